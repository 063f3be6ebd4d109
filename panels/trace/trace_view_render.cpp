/*
 * Draws the trace view with cairo. LayOutTraceView places the tool bar, read-out, ruler, labels
 * and lanes in logical pixels. DrawTraceView scales the context, paints the face, buttons,
 * read-out and ruler, and draws lane separators and signals into an off-screen RGB image in device
 * pixels. It then paints that image over the lanes and draws the cursor line on top. Signals are
 * drawn entry by entry when an entry spans at least one device column, else column by column from
 * AND/OR summaries of the entries. An entry is `width` bytes, and lane n is bit n%8 of byte
 * width-1-n/8.
 */
#include "panels/trace/trace_view_render.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "panels/trace/exchange/trace_exchange.h"

namespace {

constexpr int kToolbarHeight = 26;
constexpr int kReadoutHeight = 18;
constexpr int kRulerHeight = 18;
constexpr int kLabelWidth = 34;
constexpr int kMargin = 4;
constexpr int kButtonWidth = 74;
constexpr int kPeriodButtonWidth = 100;
// Bounds for LayOutTraceView's lane height: tall windows stop growing lanes past the maximum, and
// crowded ones keep the minimum and cut off the lanes that no longer fit.
constexpr int kMinLaneHeight = 3;
constexpr int kMaxLaneHeight = 24;
// Font size in logical pixels; the text placement code also uses it as the height of a line of
// text when centring text vertically.
constexpr double kFontSize = 10;

struct Rgb {
    double r, g, b;
};
// Components are fractions in cairo's 0..1 range; Pixel turns them back into packed 0xRRGGBB
// values for the lane image.
constexpr Rgb kFace{0xC0 / 255.0, 0xC0 / 255.0, 0xC0 / 255.0};
constexpr Rgb kShadow{0x80 / 255.0, 0x80 / 255.0, 0x80 / 255.0};
constexpr Rgb kHighlight{1, 1, 1};
constexpr Rgb kText{0, 0, 0};
constexpr Rgb kLaneSeparator{0x30 / 255.0, 0x30 / 255.0, 0x30 / 255.0};
constexpr Rgb kByteSeparator{0x60 / 255.0, 0x60 / 255.0, 0x60 / 255.0};
constexpr Rgb kSignal{0, 0xE0 / 255.0, 0};
constexpr Rgb kToggle{0, 0x90 / 255.0, 0};
constexpr Rgb kCursor{1, 1, 0};

void SetColour(cairo_t* cr, Rgb c) {
    cairo_set_source_rgb(cr, c.r, c.g, c.b);
}

void Fill(cairo_t* cr, const CRect& r, Rgb c) {
    SetColour(cr, c);
    cairo_rectangle(cr, r.left, r.top, r.Width(), r.Height());
    cairo_fill(cr);
}

// A raised (or, pressed, sunken) classic edge one pixel wide inside r.
void Edge(cairo_t* cr, const CRect& r, bool sunken) {
    const Rgb topLeft = sunken ? kShadow : kHighlight;
    const Rgb bottomRight = sunken ? kHighlight : kShadow;
    // The bottom and right strips are filled after the top and left ones, so they own the
    // bottom-left and top-right corner pixels.
    Fill(cr, CRect(r.left, r.top, r.right, r.top + 1), topLeft);
    Fill(cr, CRect(r.left, r.top, r.left + 1, r.bottom), topLeft);
    Fill(cr, CRect(r.left, r.bottom - 1, r.right, r.bottom), bottomRight);
    Fill(cr, CRect(r.right - 1, r.top, r.right, r.bottom), bottomRight);
}

// The advance, not the ink width, is used for centring; it depends on the font set on cr, so it
// must run after DrawTraceView selects the font.
double TextWidth(cairo_t* cr, const std::string& text) {
    cairo_text_extents_t extents;
    cairo_text_extents(cr, text.c_str(), &extents);
    return extents.x_advance;
}

// Text with its baseline at y.
void Text(cairo_t* cr, double x, double y, const std::string& text, Rgb c) {
    SetColour(cr, c);
    cairo_move_to(cr, x, y);
    cairo_show_text(cr, text.c_str());
}

// Bytes of an entry run from the highest lanes to the lowest: with width 2, lane 9 of entry 3 is
// bit 1 of byte 3*2 + (2-1-1) = 6. Reads past the end of the trace give false.
bool Bit(std::span<const unsigned char> trace, int width, long entry, int lane) {
    const std::size_t at = static_cast<std::size_t>(entry) * static_cast<std::size_t>(width) +
                           static_cast<std::size_t>(width - 1 - lane / 8);
    return at < trace.size() && ((trace[at] >> (lane % 8)) & 1) != 0;
}

// The pixels of the lanes, in device pixels, filled directly: a trace zoomed out has tens of
// thousands of runs, and filling spans of an image costs a fraction of what the same runs cost
// as cairo paths. The image starts black, the lanes' ground.
class CLaneCanvas {
public:
    // Sizes are forced to at least 1. RGB24 pixels are 32-bit words with the top byte unused,
    // which is why Fill writes uint32 values in Pixel's layout.
    CLaneCanvas(int width, int height)
        : m_width(std::max(width, 1)),
          m_height(std::max(height, 1)),
          m_surface(cairo_image_surface_create(CAIRO_FORMAT_RGB24, m_width, m_height)) {
        // Pending drawing is flushed before the pixel data is taken for direct writes, as cairo
        // requires.
        cairo_surface_flush(m_surface);
        m_data = cairo_image_surface_get_data(m_surface);
        m_stride = cairo_image_surface_get_stride(m_surface);
    }
    ~CLaneCanvas() { cairo_surface_destroy(m_surface); }
    CLaneCanvas(const CLaneCanvas&) = delete;
    CLaneCanvas& operator=(const CLaneCanvas&) = delete;

    // Fills x0..x1-1, y0..y1-1, clipped to the image.
    void Fill(int x0, int y0, int x1, int y1, std::uint32_t rgb) {
        // A null data pointer, as after a failed surface creation, turns every fill into a no-op.
        if (m_data == nullptr) return;
        x0 = std::max(x0, 0);
        y0 = std::max(y0, 0);
        x1 = std::min(x1, m_width);
        y1 = std::min(y1, m_height);
        for (int y = y0; y < y1; ++y) {
            auto* row = reinterpret_cast<std::uint32_t*>(m_data +
                                                         static_cast<std::ptrdiff_t>(y) * m_stride);
            // After clipping x1 can fall below x0 (a span wholly left of the image); max makes
            // that an empty range instead of a reversed one.
            std::fill(row + x0, row + std::max(x0, x1), rgb);
        }
    }
    // Paints the image with its top left at device point (x, y) of cr's user space scaled by
    // 1 / scale.
    void Show(cairo_t* cr, int x, int y, double scale) {
        // Tells cairo the pixels were changed behind its back before the surface is used as a
        // source.
        cairo_surface_mark_dirty(m_surface);
        cairo_save(cr);
        // The caller's cr is scaled by `scale`; undoing that here puts one image pixel on one
        // device pixel, so x and y are device coordinates.
        cairo_scale(cr, 1.0 / scale, 1.0 / scale);
        cairo_set_source_surface(cr, m_surface, x, y);
        cairo_rectangle(cr, x, y, m_width, m_height);
        cairo_fill(cr);
        cairo_restore(cr);
    }

private:
    int m_width;
    int m_height;
    cairo_surface_t* m_surface;
    unsigned char* m_data = nullptr;
    int m_stride = 0;
};

// Rounds each component to 0..255 and packs it as 0x00RRGGBB; kToggle, for example, becomes
// 0x009000.
constexpr std::uint32_t Pixel(Rgb c) {
    return (static_cast<std::uint32_t>(c.r * 255 + 0.5) << 16) |
           (static_cast<std::uint32_t>(c.g * 255 + 0.5) << 8) |
           static_cast<std::uint32_t>(c.b * 255 + 0.5);
}

// A logical coordinate in device pixels, and the device thickness of a one-pixel line.
int DeviceOf(int logical, double scale) {
    // lround rounds halves away from zero: logical 15 at scale 1.5 is 22.5 and becomes device 23;
    // LineOf gives 2 at 1.5 and 1 at any scale below 1.5.
    return static_cast<int>(std::lround(logical * scale));
}
int LineOf(double scale) {
    return std::max(1, static_cast<int>(std::lround(scale)));
}

// A lane's band in device pixels from the top of the lanes: the first row of the high level
// line, of the low level line, and the line thickness.
struct LaneLevels {
    int high;
    int low;
    int line;
};

// The rows are relative to the lanes area, and the margin shrinks with the lane: height 24 puts
// the high line at top+3 and the low line at top+20, height 3 puts them at top and top+2.
LaneLevels LevelsOf(const TraceViewLayout& layout, int lane, double scale) {
    const int top = layout.LaneTop(lane) - layout.lanes.top;
    const int h = layout.laneHeight;
    const int margin = h >= 10 ? 3 : h >= 6 ? 1 : 0;
    return {DeviceOf(top + margin, scale), DeviceOf(top + h - 1 - margin, scale), LineOf(scale)};
}

// A step of the ruler: 1, 2 or 5 times a power of ten, at least 64 logical pixels apart.
long RulerStep(double pixelsPerEntry) {
    // Tries 1, 2, 5, 10, 20, 50 and so on. At 0.01 pixels per entry, 5000 gives 50 pixels and
    // 10000 gives 100, so the step is 10000.
    long step = 1;
    for (;;) {
        for (long m : {1L, 2L, 5L}) {
            if (static_cast<double>(step * m) * pixelsPerEntry >= 64) return step * m;
        }
        // Ends the search when pixelsPerEntry is zero or so small that no step reaches 64 pixels.
        if (step > 1000000000L) return step;
        step *= 10;
    }
}

void DrawToolbar(cairo_t* cr, const TraceViewLayout& layout, const TraceViewState& state) {
    for (int i = 0; i < static_cast<int>(TraceViewButton::count); ++i) {
        const CRect& r = layout.buttons[i];
        Fill(cr, r, kFace);
        Edge(cr, r, false);
        const std::string text = TraceViewButtonText(static_cast<TraceViewButton>(i), state);
        const double w = TextWidth(cr, text);
        // Horizontally centred by advance; the baseline uses the font size as the text height: a
        // 20-pixel button puts it at top + (20+10)/2 - 1 = top+14.
        Text(cr, r.left + (r.Width() - w) / 2, r.top + (r.Height() + kFontSize) / 2 - 1, text,
             kText);
    }
}

void DrawRuler(cairo_t* cr, const TraceViewLayout& layout, int entries,
               const TraceViewState& state) {
    const CRect& r = layout.ruler;
    // Starts at the labels' left edge so the corner above the lane names is painted too.
    Fill(cr, CRect(layout.labels.left, r.top, r.right, r.bottom), kFace);
    Fill(cr, CRect(r.left, r.bottom - 1, r.right, r.bottom), kShadow);
    const double ppe = state.pixelsPerEntry;
    const long step = RulerStep(ppe);
    const double last = state.firstEntry + r.Width() / ppe;
    // The first tick is the multiple of step at or before firstEntry, so a label cut by the left
    // edge still shows: firstEntry 137.4 with step 50 starts at 100.
    long tick = static_cast<long>(std::floor(state.firstEntry / static_cast<double>(step))) * step;
    cairo_save(cr);
    cairo_rectangle(cr, r.left, r.top, r.Width(), r.Height());
    cairo_clip(cr);
    // Ticks run to the last visible entry and may land on the entry count itself, marking the end
    // of the trace.
    for (; static_cast<double>(tick) <= last && tick <= entries; tick += step) {
        // A negative firstEntry is not clamped here, so ticks before entry 0 are skipped.
        if (tick < 0) continue;
        const double x = std::floor(r.left + (static_cast<double>(tick) - state.firstEntry) * ppe);
        Fill(cr, CRect(static_cast<int>(x), r.bottom - 6, static_cast<int>(x) + 1, r.bottom - 1),
             kText);
        // The label sits right of its tick; the clip keeps labels near the right edge inside the
        // ruler.
        Text(cr, x + 2, r.top + kFontSize + 1, std::to_string(tick), kText);
    }
    cairo_restore(cr);
}

// Fills the label column and writes names with cairo, but writes the separators into the canvas in
// device rows.
void DrawLaneGround(cairo_t* cr, const TraceViewLayout& layout, double scale, CLaneCanvas& canvas) {
    Fill(cr, layout.labels, kFace);
    const int h = layout.laneHeight;
    const int width = DeviceOf(layout.lanes.Width(), scale);
    const int line = LineOf(scale);
    // Lane names: every lane when there is room, else every 2nd, or every byte's first lane.
    const int every = h >= 10 ? 1 : h >= 5 ? 2 : 8;
    for (int lane = 0; lane < layout.laneCount; ++lane) {
        const int top = layout.LaneTop(lane);
        // Lanes go bottom to top; when the bands overflow the area, the first band lying wholly
        // above it ends the loop, and all later lanes are higher still.
        if (top + h <= layout.lanes.top) break;
        // Row of the band's bottom line, relative to the top of the canvas.
        const int below = DeviceOf(top + h - 1 - layout.lanes.top, scale);
        // Byte boundaries get a separator at any lane height; the others only when lanes are at
        // least 8 pixels tall.
        if (lane % 8 == 0 && lane > 0) {
            canvas.Fill(0, below, width, below + line, Pixel(kByteSeparator));
        } else if (h >= 8) {
            canvas.Fill(0, below, width, below + line, Pixel(kLaneSeparator));
        }
        // Names whose band starts more than 2 pixels above the lanes area are left out. The
        // baseline centres a 10-pixel font in min(h, 12): with h 24 it lands at top+10.
        if (lane % every == 0 && top >= layout.lanes.top - 2) {
            Text(cr, layout.labels.left + 4,
                 top + std::min<double>(h, kFontSize + 2) / 2 + kFontSize / 2 - 1,
                 "d" + std::to_string(lane), kText);
        }
    }
}

// Every device column shows the entries that fall into it: the lane's level where it keeps its
// value, a bar where it changes inside the column or from the entry before.
void DrawLanesByColumn(const TraceViewLayout& layout, double scale,
                       std::span<const unsigned char> trace, int width, int entries,
                       const TraceViewState& state, CLaneCanvas& canvas) {
    const int columns = DeviceOf(layout.lanes.Width(), scale);
    // With 0.1 logical pixels per entry at scale 2, each device column covers 5 entries.
    const double entriesPerColumn = 1.0 / (state.pixelsPerEntry * scale);
    const auto w = static_cast<std::size_t>(width);
    // Per column and per byte, the AND and the OR of every entry in the column: a bit set in both
    // was high throughout, clear in both low, different in the two changed.
    std::vector<unsigned char> andBits(static_cast<std::size_t>(columns) * w);
    std::vector<unsigned char> orBits(static_cast<std::size_t>(columns) * w);
    int used = 0;
    for (int c = 0; c < columns; ++c) {
        const double a = state.firstEntry + c * entriesPerColumn;
        const double b = a + entriesPerColumn;
        // begin reaches back one entry before the column's first whole entry, so a change from the
        // previous column shows: a=10, b=15 gives entries 9 to 14.
        const long begin = std::max(0L, static_cast<long>(std::ceil(a)) - 1);
        const long end = std::min(static_cast<long>(entries), static_cast<long>(std::ceil(b)));
        // Columns past the end of the trace stop the pass; `used` records how many columns hold a
        // summary.
        if (begin >= end || begin >= entries) break;
        unsigned char* andC = &andBits[static_cast<std::size_t>(c) * w];
        unsigned char* orC = &orBits[static_cast<std::size_t>(c) * w];
        std::fill(andC, andC + w, 0xFF);
        std::fill(orC, orC + w, 0x00);
        const std::size_t first = static_cast<std::size_t>(begin) * w;
        const std::size_t last = std::min(trace.size(), static_cast<std::size_t>(end) * w);
        // Bytes up to whole are complete entries; the loop after it folds in a trailing part-entry
        // that ends inside the trace.
        const std::size_t whole = first + (last - first) / w * w;
        const unsigned char* bytes = trace.data();
        for (std::size_t i = first; i < whole; i += w) {
            for (std::size_t k = 0; k < w; ++k) {
                andC[k] &= bytes[i + k];
                orC[k] |= bytes[i + k];
            }
        }
        for (std::size_t i = whole; i < last; ++i) {
            andC[i - whole] &= bytes[i];
            orC[i - whole] |= bytes[i];
        }
        // A partial last entry reads its missing bytes as 0.
        for (std::size_t i = last; i < static_cast<std::size_t>(end) * w; ++i) andC[i % w] = 0;
        used = c + 1;
    }
    const std::uint32_t signal = Pixel(kSignal);
    const std::uint32_t toggle = Pixel(kToggle);
    // Second pass: per lane, consecutive columns with the same state are merged into one fill.
    for (int lane = 0; lane < layout.laneCount; ++lane) {
        const LaneLevels y = LevelsOf(layout, lane, scale);
        // Lanes go bottom to top, so once a lane's low line ends above row 0 every later lane is
        // off the top.
        if (y.low + y.line <= 0) break;
        const std::size_t byte = w - 1 - static_cast<std::size_t>(lane / 8);
        const auto mask = static_cast<unsigned char>(1u << (lane % 8));
        int runStart = 0;
        // Starting at -1 makes the first column begin a run, and emit draws nothing for that empty
        // run.
        int runState = -1;  // 0 low, 1 high, 2 changing
        // A changing run fills the band from the high line to the bottom of the low line; a steady
        // run is one line thick at its level.
        auto emit = [&](int endColumn) {
            if (runState == 2) {
                canvas.Fill(runStart, y.high, endColumn, y.low + y.line, toggle);
            } else if (runState >= 0) {
                const int yy = runState == 1 ? y.high : y.low;
                canvas.Fill(runStart, yy, endColumn, yy + y.line, signal);
            }
        };
        for (int c = 0; c < used; ++c) {
            const unsigned char a = andBits[static_cast<std::size_t>(c) * w + byte] & mask;
            const unsigned char o = orBits[static_cast<std::size_t>(c) * w + byte] & mask;
            // For example AND bit 0 with OR bit set gives 2, a toggle; both set gives 1, both
            // clear 0.
            const int s = a != o ? 2 : (a != 0 ? 1 : 0);
            if (s != runState) {
                emit(c);
                runStart = c;
                runState = s;
            }
        }
        // Flushes the run still open after the last used column.
        emit(used);
    }
}

// Each entry has at least one device column: levels and the edges between them.
void DrawLanesByEntry(const TraceViewLayout& layout, double scale,
                      std::span<const unsigned char> trace, int width, int entries,
                      const TraceViewState& state, CLaneCanvas& canvas) {
    const double ppe = state.pixelsPerEntry;
    // end lies one past the last entry that shows, plus one, capped at the entry count.
    const long first = std::max(0L, static_cast<long>(std::floor(state.firstEntry)));
    const long end =
        std::min(static_cast<long>(entries),
                 static_cast<long>(std::ceil(state.firstEntry + layout.lanes.Width() / ppe)) + 1);
    if (first >= end) return;
    // Device column of entry e's left edge, relative to the canvas; a fractional firstEntry makes
    // the first x negative, which the canvas clips.
    auto xOf = [&](long e) {
        return static_cast<int>(
            std::lround((static_cast<double>(e) - state.firstEntry) * ppe * scale));
    };
    const std::uint32_t signal = Pixel(kSignal);
    for (int lane = 0; lane < layout.laneCount; ++lane) {
        const LaneLevels y = LevelsOf(layout, lane, scale);
        if (y.low + y.line <= 0) break;
        long runStart = first;
        bool bit = Bit(trace, width, first, lane);
        for (long e = first + 1; e <= end; ++e) {
            // At e == end a change is forced so the last run is drawn; the guard below keeps that
            // forced change from drawing an edge.
            const bool next = e < end ? Bit(trace, width, e, lane) : !bit;
            if (next == bit) continue;
            const int yy = bit ? y.high : y.low;
            const int x = xOf(e);
            // The run reaches x + line, so it meets the full thickness of the vertical edge drawn
            // at x.
            canvas.Fill(xOf(runStart), yy, x + y.line, yy + y.line, signal);
            if (e < end) canvas.Fill(x, y.high, x + y.line, y.low + y.line, signal);
            runStart = e;
            bit = next;
        }
    }
}

void DrawCursor(cairo_t* cr, const TraceViewLayout& layout, int entries,
                const TraceViewState& state) {
    if (state.cursorEntry < 0 || state.cursorEntry >= entries) return;
    const double ppe = state.pixelsPerEntry;
    double x = layout.lanes.left + (state.cursorEntry - state.firstEntry) * ppe;
    // Entries at least 4 pixels wide get the line through their middle; narrower ones at their
    // left edge.
    if (ppe >= 4) x += ppe / 2;
    x = std::floor(x);
    if (x < layout.lanes.left || x >= layout.lanes.right) return;
    // Spans the ruler and the lanes; drawn after the canvas so it lies over the signals.
    Fill(cr,
         CRect(static_cast<int>(x), layout.ruler.top, static_cast<int>(x) + 1, layout.lanes.bottom),
         kCursor);
}

}  // namespace

// Returns the first button containing the point, none when it is over no button.
TraceViewButton TraceViewLayout::ButtonAt(CPoint logical) const {
    for (int i = 0; i < static_cast<int>(TraceViewButton::count); ++i) {
        if (buttons[i].PtInRect(logical)) return static_cast<TraceViewButton>(i);
    }
    return TraceViewButton::none;
}

TraceViewLayout LayOutTraceView(CSize size, int laneCount) {
    TraceViewLayout l;
    // At least one lane, which also keeps the height division below from dividing by zero.
    l.laneCount = std::max(laneCount, 1);
    l.toolbar = CRect(0, 0, size.cx, kToolbarHeight);
    int x = kMargin;
    for (int i = 0; i < static_cast<int>(TraceViewButton::count); ++i) {
        const int w = static_cast<TraceViewButton>(i) == TraceViewButton::period
                          ? kPeriodButtonWidth
                          : kButtonWidth;
        // Buttons sit 3 pixels inside the tool bar top and bottom, laid left to right with a
        // margin between them.
        l.buttons[i] = CRect(x, 3, x + w, kToolbarHeight - 3);
        x += w + kMargin;
    }
    l.readout = CRect(kMargin, kToolbarHeight, size.cx - kMargin, kToolbarHeight + kReadoutHeight);
    const int lanesTop = l.readout.bottom + kRulerHeight;
    l.ruler = CRect(kLabelWidth, l.readout.bottom, size.cx - kMargin, lanesTop);
    const int available = std::max(0, size.cy - kMargin - lanesTop);
    // In a 400-pixel-high view the lanes start at 62, leaving 334 pixels: 16 lanes get 20 each, 64
    // lanes 5, and 200 lanes the minimum of 3, overflowing the area.
    l.laneHeight = std::clamp(available / l.laneCount, kMinLaneHeight, kMaxLaneHeight);
    // Overflowing bands are cut at the window bottom less the margin; the draw loops then stop at
    // the first band above the area.
    const int bottom = std::min(lanesTop + l.laneHeight * l.laneCount, size.cy - kMargin);
    // Keeps the lanes at least one pixel wide and tall in tiny windows.
    l.lanes = CRect(kLabelWidth, lanesTop, std::max(kLabelWidth + 1, size.cx - kMargin),
                    std::max(lanesTop + 1, bottom));
    l.labels = CRect(0, lanesTop, kLabelWidth, l.lanes.bottom);
    return l;
}

std::string TraceViewButtonText(TraceViewButton button, const TraceViewState& state) {
    switch (button) {
        case TraceViewButton::exportVcd:
            return "Export VCD";
        case TraceViewButton::exportCsv:
            return "Export CSV";
        case TraceViewButton::importVcd:
            return "Import VCD";
        case TraceViewButton::importCsv:
            return "Import CSV";
        case TraceViewButton::period:
            return "Period " + state.periodText;
        // Covers none and count.
        default:
            return {};
    }
}

std::string TraceViewCursorHex(std::span<const unsigned char> trace, int width, int entry) {
    return trace_exchange::EntryHex(trace, width, entry);
}

std::string TraceViewReadout(std::span<const unsigned char> trace, int width,
                             const TraceViewState& state) {
    const int entries = trace_exchange::EntryCount(trace.size(), width);
    // Without a cursor on an entry, an export or import status is shown if set, else the trace
    // size and the keys.
    if (state.cursorEntry < 0 || state.cursorEntry >= entries) {
        if (!state.status.empty()) return state.status;
        return std::to_string(entries) + (entries == 1 ? " entry of " : " entries of ") +
               std::to_string(width) + (width == 1 ? " byte" : " bytes") +
               "   wheel or +/- zoom, drag or arrows scroll, Home/End jump";
    }
    const std::string hex = TraceViewCursorHex(trace, width, state.cursorEntry);
    std::string bits;
    for (std::size_t i = 0; i < hex.size(); ++i) {
        // Each hex digit becomes four bits, groups separated by spaces, and digits above '9' are
        // read as uppercase letters: "0A" gives "0000 1010".
        const int v = hex[i] <= '9' ? hex[i] - '0' : hex[i] - 'A' + 10;
        if (i > 0) bits += ' ';
        for (int b = 3; b >= 0; --b) bits += ((v >> b) & 1) != 0 ? '1' : '0';
    }
    return "Entry " + std::to_string(state.cursorEntry) + ":  0x" + hex + "   " + bits;
}

void DrawTraceView(cairo_t* cr, CSize logicalSize, double scale,
                   std::span<const unsigned char> trace, int width, const TraceViewState& state) {
    const int entries = trace_exchange::EntryCount(trace.size(), width);
    // Eight lanes per byte of an entry.
    const TraceViewLayout layout = LayOutTraceView(logicalSize, 8 * width);
    cairo_save(cr);
    // Everything below draws in logical pixels except the lane canvas, which undoes this scale
    // itself.
    cairo_scale(cr, scale, scale);
    // No antialiasing keeps filled rectangles sharp; text keeps gray antialiasing through the font
    // options, and unhinted metrics keep text widths proportional to the scale.
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, kFontSize);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_set_font_options(cr, options);
    cairo_font_options_destroy(options);

    Fill(cr, CRect(0, 0, logicalSize.cx, logicalSize.cy), kFace);
    DrawToolbar(cr, layout, state);
    Text(cr, layout.readout.left, layout.readout.top + kFontSize + 3,
         TraceViewReadout(trace, width, state), kText);
    DrawRuler(cr, layout, entries, state);
    {
        // Scoped so the canvas surface is destroyed right after it has been painted.
        CLaneCanvas canvas(DeviceOf(layout.lanes.Width(), scale),
                           DeviceOf(layout.lanes.Height(), scale));
        DrawLaneGround(cr, layout, scale, canvas);
        // Per entry when an entry spans at least one device column: 0.5 logical pixels per entry
        // at scale 2 gives 1, so per entry; at scale 1 it gives 0.5, so per column.
        if (state.pixelsPerEntry * scale >= 1) {
            DrawLanesByEntry(layout, scale, trace, width, entries, state, canvas);
        } else {
            DrawLanesByColumn(layout, scale, trace, width, entries, state, canvas);
        }
        canvas.Show(cr, DeviceOf(layout.lanes.left, scale), DeviceOf(layout.lanes.top, scale),
                    scale);
    }
    // Drawn last so the cursor stays visible over the canvas.
    DrawCursor(cr, layout, entries, state);
    cairo_restore(cr);
}
