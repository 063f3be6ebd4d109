// The trace view headless: its drawing at 1x, 1.5x and 2x zoomed in and out, how it follows the
// trace, zoom and scrolling by mouse and keys, and export and import through its tool bar.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "panels/trace/exchange/trace_exchange.h"
#include "panels/trace/trace_view_wnd.h"
#include "resources/resource_ids.h"
#include "tests/panels_trace/trace_panel_harness.h"

namespace tx = trace_exchange;

namespace {

constexpr COLORREF kSignal = RGB(0, 0xE0, 0);
constexpr COLORREF kToggle = RGB(0, 0x90, 0);
constexpr COLORREF kGround = RGB(0, 0, 0);

// The trace panel application at the UI scale factor `scale` with a trace of `size` bytes (a
// ramp) and a trace view open.
struct ViewFixture {
    explicit ViewFixture(int size, double scale = 1, int width = 1)
        : app(
              5150, [](CTraceTestInstrument&) {}, scale) {
        app.In().width[0] = static_cast<short>(width);
        app.Enter(IDC_TRACE_SIZE, std::to_string(size));
        auto bytes = app.traceBuffer.Bytes();
        for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<unsigned char>(i);
        view = std::make_unique<CTraceViewWnd>();
        EXPECT_TRUE(view->Create(app.GetMainWindow()));
        app.PumpPending();
    }
    ~ViewFixture() { view.reset(); }

    // The value the read-out shows with the mouse over the entry.
    std::string Under(int entry) {
        const CPoint p = view->PointOfEntry(entry);
        if (p.x < 0) return "(no entry)";
        app.Ui().MouseMove(*view, p);
        return view->CursorHex();
    }
    COLORREF At(int x, int y) { return app.Ui().PixelAt(*view, CPoint(x, y)); }
    void ClickButton(TraceViewButton button) {
        const CRect r = view->Layout().buttons[static_cast<int>(button)];
        app.Ui().Click(*view, r.CenterPoint());
    }

    CTracePanelTestApp app;
    std::unique_ptr<CTraceViewWnd> view;
};

// A file name of this process: tests running side by side do not share it.
std::string ProcessTraceName() {
    return "TV" + std::to_string(::getpid() % 100000);
}

std::string FileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(TraceView, DrawsTheSameAtEveryScaleZoomedInAndOut) {
    for (double scale : {1.0, 1.5, 2.0}) {
        const std::string x = scale == 1.5 ? "1.5x" : std::to_string(static_cast<int>(scale)) + "x";
        SCOPED_TRACE("scale " + x);
        // One application at a time: each fixture's windows go with its own application.
        {
            // Zoomed in: 16 entries of a ramp fill the lanes, d0 alternates low and high.
            ViewFixture in(16, scale);
            // The same logical size at every scale, drawn on a surface of scale x that size.
            EXPECT_EQ(in.view->GetClientRect().Size(),
                      CSize(CTraceViewWnd::kInitialWidth, CTraceViewWnd::kInitialHeight));
            EXPECT_EQ(cairo_image_surface_get_width(in.view->GetSurface()),
                      static_cast<int>(std::lround(CTraceViewWnd::kInitialWidth * scale)));
            const TraceViewLayout l = in.view->Layout();
            const double ppe = in.view->State().pixelsPerEntry;
            EXPECT_GE(ppe, 16);
            const int lowY = l.LaneTop(0) + l.laneHeight - 1 - 3;
            const int highY = l.LaneTop(0) + 3;
            const int x0 = l.lanes.left + static_cast<int>(ppe / 2);    // inside entry 0
            const int x1 = l.lanes.left + static_cast<int>(ppe * 1.5);  // inside entry 1
            EXPECT_EQ(in.At(x0, lowY), kSignal);
            EXPECT_EQ(in.At(x0, highY), kGround);
            EXPECT_EQ(in.At(x1, highY), kSignal);
            EXPECT_EQ(in.At(x1, lowY), kGround);
            // The edge between them spans the lane.
            EXPECT_EQ(in.At(static_cast<int>(std::lround(l.lanes.left + ppe)), (lowY + highY) / 2),
                      kSignal);
            EXPECT_TRUE(in.app.Ui().SavePng(*in.view,
                                            ::testing::TempDir() + "trace_view_in_" + x + ".png"));
        }

        // Zoomed out: 32000 entries share the columns; d0 toggles in every column and shows as
        // a bar, d7 (bit 7, 128 entries high, 128 low) keeps a level in most columns.
        ViewFixture out(32000, scale);
        const TraceViewLayout lo = out.view->Layout();
        EXPECT_LT(out.view->State().pixelsPerEntry, 0.1);
        const int mid0 = lo.LaneTop(0) + lo.laneHeight / 2;
        for (int column = lo.lanes.left; column < lo.lanes.right; column += 37) {
            EXPECT_EQ(out.At(column, mid0), kToggle) << "d0 at x " << column;
        }
        EXPECT_EQ(out.At(lo.lanes.left + 1, lo.LaneTop(7) + lo.laneHeight - 1 - 3), kSignal);
        EXPECT_TRUE(
            out.app.Ui().SavePng(*out.view, ::testing::TempDir() + "trace_view_out_" + x + ".png"));
    }
}

TEST(TraceView, ReadoutShowsIndexHexAndBinary) {
    ViewFixture f(8, 2, 2);
    f.app.SetBytes({0x12, 0x34, 0xA0, 0x05});
    f.app.PumpPending();
    EXPECT_EQ(f.Under(1), "A005");
    EXPECT_EQ(f.view->ReadoutText(), "Entry 1:  0xA005   1010 0000 0000 0101");
    EXPECT_EQ(f.view->Layout().laneCount, 16);
    EXPECT_EQ(f.Under(4), "(no entry)");
}

TEST(TraceView, FollowsEditsFillsSizesAndWidthsWithoutReopening) {
    ViewFixture f(6);
    EXPECT_EQ(f.Under(5), "05");
    // An entry typed into the panel.
    f.app.Enter(IDC_ROW1_HEX, "7e");
    EXPECT_EQ(f.Under(0), "7E");
    // A new size: the view shows all of the new trace.
    f.app.Enter(IDC_TRACE_SIZE, "3000");
    EXPECT_EQ(f.view->EntryCount(), 3000);
    EXPECT_EQ(f.view->State().firstEntry, 0);
    f.app.SetBytes(std::vector<unsigned char>(3000, 0x5A));
    f.app.PumpPending();
    EXPECT_EQ(f.Under(2999), "5A");
    EXPECT_EQ(f.view->State().cursorEntry, 2999);
    // Another width: the same bytes as 2-byte entries.
    f.app.In().width[0] = 2;
    f.app.SetBytes({0xAB, 0xCD});
    f.app.PumpPending();
    EXPECT_EQ(f.view->EntryCount(), 1500);
    EXPECT_EQ(f.Under(0), "ABCD");
}

TEST(TraceView, WheelKeysAndDragZoomAndScroll) {
    ViewFixture f(1000);
    CHeadlessPresenter& ui = f.app.Ui();
    const TraceViewLayout l = f.view->Layout();
    const double fit = f.view->State().pixelsPerEntry;
    // The wheel zooms around the pointer: the entry under it stays under it.
    const CPoint p(l.lanes.left + 300, l.lanes.top + 10);
    const double anchor = f.view->State().firstEntry + 300 / fit;
    ui.MouseWheel(*f.view, p, 3);
    const TraceViewState& s = f.view->State();
    EXPECT_NEAR(s.pixelsPerEntry, fit * 1.25 * 1.25 * 1.25, 1e-9);
    EXPECT_NEAR(s.firstEntry + 300 / s.pixelsPerEntry, anchor, 1e-6);
    // Zooming out stops at the whole trace.
    ui.MouseWheel(*f.view, p, -20);
    EXPECT_DOUBLE_EQ(s.pixelsPerEntry, fit);
    EXPECT_EQ(s.firstEntry, 0);
    // + zooms in twice; End and Home jump; the arrows scroll by an eighth of the view.
    ui.PressKeyIn(*f.view, VK_END);
    f.view->SendMessage(WM_CHAR, '+');
    EXPECT_DOUBLE_EQ(s.pixelsPerEntry, 2 * fit);
    ui.PressKeyIn(*f.view, VK_END);
    EXPECT_NEAR(s.firstEntry + l.lanes.Width() / s.pixelsPerEntry, 1000, 1e-6);
    ui.PressKeyIn(*f.view, VK_HOME);
    EXPECT_EQ(s.firstEntry, 0);
    ui.PressKeyIn(*f.view, VK_RIGHT);
    const double step = s.firstEntry;
    EXPECT_GE(step, 1);
    // Dragging to the left moves later entries into view.
    ui.MouseDown(*f.view, p);
    ui.MouseMove(*f.view, CPoint(p.x - 100, p.y));
    ui.MouseUp(*f.view, CPoint(p.x - 100, p.y));
    EXPECT_NEAR(s.firstEntry, step + 100 / s.pixelsPerEntry, 1e-6);
    f.view->SendMessage(WM_CHAR, '-');
    EXPECT_DOUBLE_EQ(s.pixelsPerEntry, fit);
}

TEST(TraceView, ExportsAndImportsVcdAndCsvNamedAfterTheTrace) {
    ViewFixture f(8);
    const std::string name = ProcessTraceName();
    // Without a name, and with an internal one.
    f.ClickButton(TraceViewButton::exportVcd);
    f.ClickButton(TraceViewButton::importCsv);
    EXPECT_EQ(f.app.Messages(), (std::vector<std::string>{"Please set the Trace Name first",
                                                          "Please set the Trace Name first"}));
    f.app.Enter(IDC_TRACE_NAME, "&RAMP");
    f.ClickButton(TraceViewButton::exportCsv);
    f.ClickButton(TraceViewButton::importVcd);
    EXPECT_EQ(f.app.Messages(), (std::vector<std::string>{"Cannot write to internal file.",
                                                          "Cannot read from internal file."}));

    f.app.Enter(IDC_TRACE_NAME, name);
    f.app.Enter(IDC_TRACE_SIZE, "8");
    f.app.SetBytes({1, 2, 3, 4, 5, 6, 7, 8});
    f.ClickButton(TraceViewButton::period);  // 1 us -> 10 us
    f.ClickButton(TraceViewButton::exportVcd);
    f.ClickButton(TraceViewButton::exportCsv);
    EXPECT_TRUE(f.app.Messages().empty());
    const std::vector<unsigned char> bytes{1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_EQ(FileText(name + ".vcd"), tx::FormatVcd(bytes, 1, {10, tx::TimeUnit::us}));
    EXPECT_EQ(FileText(name + ".csv"), tx::FormatCsv(bytes, 1));

    // Import takes back what was exported; the open panel's rows show it.
    f.app.SetBytes({0, 0, 0, 0, 0, 0, 0, 0});
    f.ClickButton(TraceViewButton::importVcd);
    EXPECT_TRUE(f.app.Messages().empty());
    EXPECT_EQ(f.app.Bytes(), bytes);
    EXPECT_EQ(f.app.Text(IDC_ROW1_HEX), "01");

    // More entries than the trace holds: the first ones; fewer: those, the rest stays.
    std::ofstream(name + ".csv") << "index,value\n0,A0\n1,A1\n2,A2\n";
    f.ClickButton(TraceViewButton::importCsv);
    EXPECT_EQ(f.app.Bytes(), (std::vector<unsigned char>{0xA0, 0xA1, 0xA2, 4, 5, 6, 7, 8}));
    EXPECT_EQ(f.app.Messages(),
              std::vector<std::string>{name + ".csv holds 3 entries; the trace holds 8: 3 were "
                                              "taken, the other entries keep their values."});
    std::ofstream(name + ".vcd") << tx::FormatVcd(std::vector<unsigned char>(10, 0xEE), 1, {});
    f.ClickButton(TraceViewButton::importVcd);
    EXPECT_EQ(f.app.Bytes(), std::vector<unsigned char>(8, 0xEE));
    EXPECT_EQ(f.app.Messages(),
              std::vector<std::string>{name + ".vcd holds 10 entries; the trace "
                                              "holds 8: the first 8 were taken."});
    // A file that cannot be read changes nothing and says where.
    std::ofstream(name + ".csv") << "index,value\n0,XY\n";
    f.ClickButton(TraceViewButton::importCsv);
    EXPECT_EQ(f.app.Bytes(), std::vector<unsigned char>(8, 0xEE));
    EXPECT_EQ(f.app.Messages(), std::vector<std::string>{"Cannot read File " + name +
                                                         ".csv, line 2: value \"XY\" is not "
                                                         "hexadecimal."});
    std::remove((name + ".csv").c_str());
    f.ClickButton(TraceViewButton::importCsv);
    EXPECT_EQ(f.app.Messages(),
              std::vector<std::string>{"Cannot open File " + name + ".csv for reading."});
    std::remove((name + ".vcd").c_str());
}

}  // namespace
