// Rendering cost of a panel-sized dialog: 177 x 173 dialog units with 40 controls of every
// kind, painted from scratch into its surface. The goal is at most 1 ms median.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "framework/dialog.h"
#include "framework/frame_wnd.h"
#include "framework/headless/headless_presenter.h"
#include "framework/win_app.h"

namespace {

// The template gets id 103, which the fixture registers and the benchmarks create. Its 40 controls
// cycle through the 8 kinds, so each kind appears five times.
DialogTemplate FortyControls() {
    DialogTemplate t;
    t.id = 103;
    t.rect = {0, 0, 177, 173};
    t.style = WS_CHILD | WS_VISIBLE;
    const ControlKind kinds[] = {ControlKind::Frame,
                                 ControlKind::LeftText,
                                 ControlKind::CentredText,
                                 ControlKind::OwnerDrawButton,
                                 ControlKind::Edit,
                                 ControlKind::DropDownList,
                                 ControlKind::VerticalScrollBar,
                                 ControlKind::PushButton};
    for (int i = 0; i < 40; ++i) {
        DialogControl c;
        c.id = 1000 + i;
        c.kind = kinds[i % 8];
        // Controls sit in 4 columns 43 units apart and 10 rows 16 units apart. For example, i = 13
        // lands at column 1, row 3, giving x 47 and y 52. The last row starts at y 148 and ends at
        // 160, inside the height of 173. Drop-down lists are 60 high to include their list.
        c.rect = {4 + (i % 4) * 43, 4 + (i / 4) * 16, 40,
                  c.kind == ControlKind::DropDownList ? 60 : 12};
        // Frames carry no text; every other control gets its index as text.
        c.text = c.kind == ControlKind::Frame ? "" : "Text " + std::to_string(i);
        c.style = WS_TABSTOP | (c.kind == ControlKind::Edit ? WS_BORDER : 0u);
        if (c.kind == ControlKind::DropDownList) c.listEntries = {"None", "Lead", "Trail"};
        t.controls.push_back(c);
    }
    return t;
}

// Draws the owner-drawn buttons the way the panels' display buttons do.
class PanelLikeDialog : public CDialog {
protected:
    // Draws a 2-pixel bevel: grey down the left and across the top, then white down the right and
    // along the bottom. It then fills the inside dark grey and centres fixed white text on it.
    void OnDrawItem(int, DRAWITEMSTRUCT* item) override {
        CDC& dc = *item->pDC;
        CRect r = item->rcItem;
        r.DeflateRect(1);
        dc.SelectObject(CPen(PS_SOLID, 2, RGB(128, 128, 128)));
        dc.MoveTo(r.left, r.bottom);
        dc.LineTo(r.left, r.top);
        dc.LineTo(r.right, r.top);
        dc.SelectObject(CPen(PS_SOLID, 2, RGB(255, 255, 255)));
        dc.LineTo(r.right, r.bottom);
        dc.LineTo(r.left, r.bottom);
        // A second deflate keeps the fill inside the bevel lines.
        r.DeflateRect(1);
        dc.FillSolidRect(r, RGB(64, 64, 64));
        dc.SetBkMode(TRANSPARENT);
        dc.SetTextColor(RGB(255, 255, 255));
        dc.DrawText("0x3A", r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
};

// Sets up an application with a headless presenter and registers the template before any dialog is
// created from id 103. It makes a frame the main window, and that frame is the dialog's parent.
struct Fixture {
    CWinApp app{"Corvant T5150 SFP"};
    CFrameWnd* frame = nullptr;
    Fixture() {
        app.SetPresenter(std::make_unique<CHeadlessPresenter>());
        app.Resources().AddDialog(FortyControls());
        auto f = std::make_unique<CFrameWnd>();
        f->Create("Corvant T5150 Digital I/O", CRect(0, 0, 266, 301), MenuTemplate{});
        frame = CWnd::Adopt(std::move(f));
        app.m_pMainWnd = frame;
    }
};

void BM_RepaintFortyControlDialog(benchmark::State& state) {
    Fixture fx;
    PanelLikeDialog dialog;
    dialog.Create(103, fx.frame);
    // Pending work from creation is processed before timing, so only repainting is measured.
    fx.app.PumpPending();
    for (auto _ : state) {
        dialog.Invalidate();
        dialog.UpdateWindow();
    }
}
BENCHMARK(BM_RepaintFortyControlDialog)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

void BM_BuildAndPaintFortyControlDialog(benchmark::State& state) {
    Fixture fx;
    // Each iteration times creating, painting and destroying the dialog. Pumping inside the loop
    // finishes each destruction in the same iteration.
    for (auto _ : state) {
        PanelLikeDialog dialog;
        dialog.Create(103, fx.frame);
        dialog.UpdateWindow();
        dialog.DestroyWindow();
        fx.app.PumpPending();
    }
}
BENCHMARK(BM_BuildAndPaintFortyControlDialog)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
