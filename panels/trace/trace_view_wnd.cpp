/*
 * Shows the instrument's trace in a top-level window, drawn by DrawTraceView from a private copy
 * of the bytes and width. OnIdle refreshes that copy only when the instrument's bytes or width
 * differ. m_state holds zoom, scroll, cursor, period text and status. Zoom, scroll and resize all
 * pass through Clamp, then FollowPointer, then Invalidate. Tool bar buttons export the live trace
 * or import a file straight into the instrument's buffer, and the next idle snapshot picks up what
 * an import changed.
 */
#include "panels/trace/trace_view_wnd.h"

#include <algorithm>
#include <cmath>

#include "framework/dc.h"
#include "framework/wait_cursor.h"
#include "framework/win_app.h"
#include "instrument/instrument.h"
#include "panels/panel.h"
#include "panels/panel_host.h"
#include "panels/trace/trace_file.h"
#include "panels/trace/trace_panel_dlg.h"

namespace tx = trace_exchange;

namespace {

constexpr const char* kTitle = "Trace View";
constexpr const char* kMsgReadInternal = "Cannot read from internal file.";
constexpr int kGap = 8;  // between the main window and the view
// Each wheel notch scales pixels per entry by 1.25; the zoom keys double or halve it.
constexpr double kWheelZoom = 1.25;
constexpr double kKeyZoom = 2;

const char* Extension(tx::Format format) {
    return format == tx::Format::vcd ? ".vcd" : ".csv";
}

std::string Plural(int n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// The trace panel on screen, whose entry rows must show what an import changed.
CTracePanelDlg* OpenTracePanel() {
    CPanel* panel = GetPanelHost().GetCurrentPanel();
    return panel != nullptr ? DynamicDowncast<CTracePanelDlg>(panel->m_pWnd) : nullptr;
}

}  // namespace

CTraceViewWnd::CTraceViewWnd() = default;

CTraceViewWnd::~CTraceViewWnd() = default;

bool CTraceViewWnd::Create(CWnd* beside) {
    // Set before the window exists so the first paint shows the period.
    m_state.periodText = tx::FormatSamplePeriod(m_period);
    const CSize size(kInitialWidth, kInitialHeight);
    const CSize desktop = AfxGetApp() != nullptr ? AfxGetApp()->GetDesktopSize() : CSize(1024, 768);
    // Right of the main window, else left of it, else as far right as the desktop allows.
    CPoint at(kGap, kGap);
    if (beside != nullptr && beside->IsWindow()) {
        const CRect main = beside->GetTopLevelParent()->GetWindowRect();
        at = CPoint(main.right + kGap, main.top);
        // When the window would pass the desktop's right edge and fits left of the main window, it
        // goes there instead.
        if (at.x + size.cx > desktop.cx && main.left - kGap - size.cx >= 0)
            at.x = main.left - kGap - size.cx;
    }
    // Whatever was chosen is pulled inside the desktop, down to 0 when the window is larger than
    // the desktop.
    at.x = std::max(0, std::min(at.x, desktop.cx - size.cx));
    at.y = std::max(0, std::min(at.y, desktop.cy - size.cy));
    ModifyStyle(0, WS_CAPTION | WS_SYSMENU | WS_VISIBLE);
    if (!CreateTopLevel(kTitle, CRect(at, size), WindowRole::Sizable, nullptr)) return false;
    // The snapshot comes first because the fitted zoom depends on the entry count.
    TakeSnapshot();
    ZoomToFit();
    return true;
}

// ---- The trace --------------------------------------------------------------------------

int CTraceViewWnd::TraceWidth() {
    const CInstrument& inst = GetInstrument();
    // An invalid port, or a width IsTraceWidth rejects, reads as one byte per entry.
    if (inst.currentPort < 0 || inst.currentPort >= kPortCount) return 1;
    const int w = inst.width[static_cast<std::size_t>(inst.currentPort)];
    return tx::IsTraceWidth(w) ? w : 1;
}

std::span<unsigned char> CTraceViewWnd::TraceBytes() {
    CInstrument& inst = GetInstrument();
    CTraceBuffer& buffer = inst.TraceData();
    // The reported trace size is clamped into the buffer so the span never reaches past it.
    const int size = std::clamp(inst.GetTraceSize(0), 0, buffer.Size());
    return buffer.Bytes().first(static_cast<std::size_t>(size));
}

int CTraceViewWnd::EntryCount() const {
    // The width is raised to 1 at least before counting entries.
    return tx::EntryCount(m_shown.size(), std::max(m_shownWidth, 1));
}

bool CTraceViewWnd::TakeSnapshot() {
    const std::span<const unsigned char> bytes = TraceBytes();
    const int width = TraceWidth();
    // The four-iterator std::equal also compares lengths, so a longer or shorter trace counts as a
    // change.
    if (width == m_shownWidth &&
        std::equal(bytes.begin(), bytes.end(), m_shown.begin(), m_shown.end()))
        return false;
    m_shown.assign(bytes.begin(), bytes.end());
    m_shownWidth = width;
    return true;
}

void CTraceViewWnd::OnIdle() {
    // Count and width are taken before the snapshot to tell a new trace from edited bytes; edited
    // bytes keep the zoom and scroll.
    const int entriesBefore = EntryCount();
    const int widthBefore = m_shownWidth;
    if (!TakeSnapshot()) return;
    if (EntryCount() != entriesBefore || m_shownWidth != widthBefore) {
        // Another trace (or the same one seen with another width): show all of it.
        if (m_state.cursorEntry >= EntryCount()) m_state.cursorEntry = -1;
        ZoomToFit();
    }
    Invalidate();
}

// ---- Geometry, zoom and scrolling -------------------------------------------------------

CSize CTraceViewWnd::LogicalSize() const {
    return GetClientRect().Size();
}

TraceViewLayout CTraceViewWnd::Layout() const {
    return LayOutTraceView(LogicalSize(), 8 * std::max(m_shownWidth, 1));
}

double CTraceViewWnd::MinPixelsPerEntry() const {
    // Lanes 800 pixels wide and 16000 entries give 0.05; 10 entries would give 80, capped at the
    // maximum.
    const double fit = static_cast<double>(Layout().lanes.Width()) / std::max(EntryCount(), 1);
    return std::min(fit, kMaxPixelsPerEntry);
}

double CTraceViewWnd::VisibleEntryCount() const {
    // Fractional when the lanes' width is not a multiple of the entry width.
    return Layout().lanes.Width() / m_state.pixelsPerEntry;
}

void CTraceViewWnd::Clamp() {
    m_state.pixelsPerEntry =
        std::clamp(m_state.pixelsPerEntry, MinPixelsPerEntry(), kMaxPixelsPerEntry);
    // The left edge may go no further than leaves the last entry at the right edge; when
    // everything fits this is 0.
    const double last = std::max(0.0, EntryCount() - VisibleEntryCount());
    m_state.firstEntry = std::clamp(m_state.firstEntry, 0.0, last);
}

void CTraceViewWnd::ZoomToFit() {
    m_state.pixelsPerEntry = MinPixelsPerEntry();
    m_state.firstEntry = 0;
    Clamp();
    FollowPointer();
    Invalidate();
}

void CTraceViewWnd::FollowPointer() {
    // Zooming or scrolling moves entries under a still pointer, so the cursor follows the entry
    // now beneath it; off the entries the cursor stays.
    if (!m_pointerOverLanes) return;
    const int entry = EntryAt(m_pointer.x);
    if (entry >= 0) m_state.cursorEntry = entry;
}

void CTraceViewWnd::ZoomAround(double factor, double logicalX) {
    const TraceViewLayout layout = Layout();
    const double x = std::clamp(logicalX, static_cast<double>(layout.lanes.left),
                                static_cast<double>(layout.lanes.right));
    // The entry under x stays under x: firstEntry 100, 2 pixels per entry and x 100 pixels into
    // the lanes give anchor 150; doubling to 4 gives firstEntry 150 - 25 = 125.
    const double anchor = m_state.firstEntry + (x - layout.lanes.left) / m_state.pixelsPerEntry;
    m_state.pixelsPerEntry *= factor;
    // Clamping the zoom first makes the anchor computation use the final zoom; the second Clamp
    // bounds the new left edge.
    Clamp();
    m_state.firstEntry = anchor - (x - layout.lanes.left) / m_state.pixelsPerEntry;
    Clamp();
    FollowPointer();
    Invalidate();
}

void CTraceViewWnd::ScrollBy(double entries) {
    m_state.firstEntry += entries;
    Clamp();
    FollowPointer();
    Invalidate();
}

void CTraceViewWnd::ScrollHome() {
    // Scrolling back by the whole trace lets Clamp stop it at entry 0; ScrollEnd does the same
    // toward the end.
    ScrollBy(-static_cast<double>(EntryCount()));
}

void CTraceViewWnd::ScrollEnd() {
    ScrollBy(static_cast<double>(EntryCount()));
}

int CTraceViewWnd::EntryAt(int logicalX) const {
    const TraceViewLayout layout = Layout();
    if (logicalX < layout.lanes.left || logicalX >= layout.lanes.right) return -1;
    // firstEntry 10.5, 4 pixels per entry and x 6 pixels into the lanes give 12.0, entry 12.
    const double e = m_state.firstEntry + (logicalX - layout.lanes.left) / m_state.pixelsPerEntry;
    const int entry = static_cast<int>(std::floor(e));
    return entry >= 0 && entry < EntryCount() ? entry : -1;
}

// Returns a logical point over the entry, scrolling and zooming in so it shows; (-1, -1) for no
// such point.
CPoint CTraceViewWnd::PointOfEntry(int entry) {
    if (entry < 0 || entry >= EntryCount()) return CPoint(-1, -1);
    // Zoomed out, one logical pixel covers several entries: zoom in until each has its own,
    // as a user would to point at one.
    if (m_state.pixelsPerEntry < 1) {
        m_state.pixelsPerEntry = 1;
        m_state.firstEntry = entry - VisibleEntryCount() / 2;
        Clamp();
        Invalidate();
    }
    const double visible = VisibleEntryCount();
    // An entry outside or only partly inside the view is centred.
    if (entry < m_state.firstEntry || entry + 1 > m_state.firstEntry + visible) {
        m_state.firstEntry = entry - visible / 2;
        Clamp();
        Invalidate();
    }
    // The logical pixel in the middle of the entry's columns.
    const TraceViewLayout layout = Layout();
    const double left = layout.lanes.left + (entry - m_state.firstEntry) * m_state.pixelsPerEntry;
    int logicalX = static_cast<int>(std::floor(left + m_state.pixelsPerEntry / 2));
    while (logicalX < layout.lanes.right - 1 && EntryAt(logicalX) < entry) ++logicalX;
    while (logicalX > layout.lanes.left && EntryAt(logicalX) > entry) --logicalX;
    if (EntryAt(logicalX) != entry) return CPoint(-1, -1);
    // Half-way up the lowest band, lane 0.
    const int y = layout.lanes.bottom - layout.laneHeight / 2 - 1;
    return CPoint(logicalX, y);
}

std::string CTraceViewWnd::CursorHex() const {
    // Empty when no entry is under the cursor.
    if (m_state.cursorEntry < 0 || m_state.cursorEntry >= EntryCount()) return {};
    return TraceViewCursorHex(m_shown, m_shownWidth, m_state.cursorEntry);
}

std::string CTraceViewWnd::ReadoutText() const {
    return TraceViewReadout(m_shown, std::max(m_shownWidth, 1), m_state);
}

void CTraceViewWnd::SetPeriod(tx::SamplePeriod period) {
    m_period = period;
    m_state.periodText = tx::FormatSamplePeriod(period);
    Invalidate();
}

void CTraceViewWnd::StepPeriod(int delta) {
    const std::vector<tx::SamplePeriod> all = tx::AllSamplePeriods();
    const auto it = std::find(all.begin(), all.end(), m_period);
    const int n = static_cast<int>(all.size());
    // An unlisted period counts as the first; the index wraps: with 5 periods, first stepping -1
    // gives the last.
    const int at = it == all.end() ? 0 : static_cast<int>(it - all.begin());
    SetPeriod(all[static_cast<std::size_t>((at + delta + n) % n)]);
}

// ---- Painting and input -----------------------------------------------------------------

bool CTraceViewWnd::OnEraseBkgnd(CDC&) {
    return true;
}  // the drawing covers every pixel

void CTraceViewWnd::OnPaint(CDC& dc) {
    // The context draws in logical pixels at the framework's scale; the drawing places its
    // lanes on whole device pixels itself, so it gets a context in device pixels.
    const double scale = AfxGetApp() != nullptr ? AfxGetApp()->GetScale() : 1.0;
    cairo_t* cr = dc.Context();
    cairo_save(cr);
    // Undoes the framework's scale so DrawTraceView receives a context in device pixels.
    cairo_scale(cr, 1.0 / scale, 1.0 / scale);
    DrawTraceView(cr, LogicalSize(), scale, m_shown, std::max(m_shownWidth, 1), m_state);
    cairo_restore(cr);
}

void CTraceViewWnd::OnSize(int, int) {
    // A new size changes the lanes' width, and with it the fitted zoom and the furthest scroll.
    Clamp();
    FollowPointer();
    Invalidate();
}

void CTraceViewWnd::OnLButtonDown(UINT, CPoint point) {
    const CPoint p = point;
    const TraceViewLayout layout = Layout();
    // A press on a button only records it; the button acts on release over the same button.
    m_pressed = layout.ButtonAt(p);
    if (m_pressed != TraceViewButton::none) return;
    if (layout.lanes.PtInRect(p) || layout.ruler.PtInRect(p)) {
        m_dragging = true;
        m_dragX = p.x;
        m_dragFirst = m_state.firstEntry;
        // Captured so moves and the release arrive even outside the window.
        SetCapture();
    }
}

void CTraceViewWnd::OnLButtonUp(UINT, CPoint point) {
    // The end of a drag takes precedence over any button press.
    if (m_dragging) {
        m_dragging = false;
        if (GetCapture() == this) ReleaseCapture();
        return;
    }
    const TraceViewButton pressed = m_pressed;
    m_pressed = TraceViewButton::none;
    if (pressed != TraceViewButton::none && Layout().ButtonAt(point) == pressed) OnButton(pressed);
}

void CTraceViewWnd::OnRButtonDown(UINT, CPoint point) {
    // Right click on the period button steps backward; a left click steps forward.
    if (Layout().ButtonAt(point) == TraceViewButton::period) StepPeriod(-1);
}

void CTraceViewWnd::OnCancelMode() {
    m_dragging = false;
    // Abandons a drag or a pending press without acting on it.
    m_pressed = TraceViewButton::none;
}

void CTraceViewWnd::OnMouseMove(UINT, CPoint point) {
    const CPoint p = point;
    if (m_dragging) {
        // Measured from where the drag began: moving right 40 pixels at 4 pixels per entry shows
        // the entries 10 earlier.
        m_state.firstEntry = m_dragFirst - (p.x - m_dragX) / m_state.pixelsPerEntry;
        Clamp();
        Invalidate();
    }
    const int entry = EntryAt(p.x);
    const TraceViewLayout layout = Layout();
    // Over covers the ruler and lanes rows at any x; EntryAt gives -1 outside the lanes' columns.
    const bool over = p.y >= layout.ruler.top && p.y < layout.lanes.bottom;
    m_pointer = p;
    m_pointerOverLanes = over;
    const int cursor = over ? entry : m_state.cursorEntry;
    // Leaving the lanes or hovering past the entries keeps the last cursor.
    if (cursor != m_state.cursorEntry && cursor >= 0) {
        m_state.cursorEntry = cursor;
        Invalidate();
    }
}

void CTraceViewWnd::OnMouseWheel(UINT, int delta, CPoint point) {
    // Whole notches are multiples of WHEEL_DELTA: -240 gives -2 notches and a factor of 1.25^-2 =
    // 0.64.
    const double notches = static_cast<double>(delta) / WHEEL_DELTA;
    const TraceViewLayout layout = Layout();
    m_pointer = point;
    m_pointerOverLanes = m_pointer.y >= layout.ruler.top && m_pointer.y < layout.lanes.bottom;
    ZoomAround(std::pow(kWheelZoom, notches), m_pointer.x);
}

void CTraceViewWnd::OnKeyDown(UINT nChar, UINT, UINT) {
    // A page is the whole entries in view, at least 1, and an arrow step an eighth of it: 100.7
    // visible gives 100 and 12.
    const double page = std::max(1.0, std::floor(VisibleEntryCount()));
    const double step = std::max(1.0, std::floor(page / 8));
    switch (nChar) {
        case VK_LEFT:
            ScrollBy(-step);
            break;
        case VK_RIGHT:
            ScrollBy(step);
            break;
        case VK_PRIOR:
            ScrollBy(-page);
            break;
        case VK_NEXT:
            ScrollBy(page);
            break;
        case VK_HOME:
            ScrollHome();
            break;
        case VK_END:
            ScrollEnd();
            break;
        default:
            break;
    }
}

void CTraceViewWnd::OnChar(UINT nChar, UINT, UINT) {
    // Around the cursor when it is in view, else around the middle.
    const TraceViewLayout layout = Layout();
    // Zoom centre: the middle of the lanes, or the middle of the cursor's entry when that lies in
    // view.
    double x = (layout.lanes.left + layout.lanes.right) / 2.0;
    if (m_state.cursorEntry >= 0) {
        const double cx = layout.lanes.left +
                          (m_state.cursorEntry + 0.5 - m_state.firstEntry) * m_state.pixelsPerEntry;
        if (cx >= layout.lanes.left && cx < layout.lanes.right) x = cx;
    }
    if (nChar == '+' || nChar == '=') ZoomAround(kKeyZoom, x);
    if (nChar == '-') ZoomAround(1 / kKeyZoom, x);
    // '0' shows the whole trace.
    if (nChar == '0') ZoomToFit();
}

void CTraceViewWnd::OnButton(TraceViewButton button) {
    switch (button) {
        case TraceViewButton::exportVcd:
            ExportTrace(tx::Format::vcd);
            break;
        case TraceViewButton::exportCsv:
            ExportTrace(tx::Format::csv);
            break;
        case TraceViewButton::importVcd:
            ImportTrace(tx::Format::vcd);
            break;
        case TraceViewButton::importCsv:
            ImportTrace(tx::Format::csv);
            break;
        case TraceViewButton::period:
            StepPeriod(1);
            break;
        default:
            break;
    }
}

// ---- Export and import ------------------------------------------------------------------

void CTraceViewWnd::ExportTrace(tx::Format format) {
    const std::string name = GetInstrument().traceName;
    const std::string fileName = name + Extension(format);
    // A non-empty refusal is shown and nothing is written.
    if (const std::string refusal = TraceWriteRefusal(name, fileName); !refusal.empty()) {
        MessageBox(refusal);
        return;
    }
    TraceWriteResult result;
    {
        CWaitCursor wait;
        // Exports the instrument's live trace, not the view's snapshot.
        const std::span<const unsigned char> bytes = TraceBytes();
        const int width = TraceWidth();
        result = WriteTraceFileContents(fileName, format == tx::Format::vcd
                                                      ? tx::FormatVcd(bytes, width, m_period)
                                                      : tx::FormatCsv(bytes, width));
    }
    if (result == TraceWriteResult::cannotOpen) {
        MessageBox("Cannot open File " + fileName + " for writing.");
    } else if (result == TraceWriteResult::writeFailed) {
        MessageBox("Cannot write File " + fileName + ".");
    } else {
        m_state.status =
            "Wrote " + fileName + ": " +
            Plural(tx::EntryCount(TraceBytes().size(), TraceWidth()), "entry", "entries") + ".";
        Invalidate();
    }
}

void CTraceViewWnd::ImportTrace(tx::Format format) {
    const std::string name = GetInstrument().traceName;
    if (name.empty()) {
        MessageBox(kMsgSetNameFirst);
        return;
    }
    // A name starting with '&' is refused for reading.
    if (name[0] == '&') {
        MessageBox(kMsgReadInternal);
        return;
    }
    const std::string fileName = name + Extension(format);
    std::string text;
    // A name TraceNameStaysLocal rejects is reported like a file that cannot be opened.
    if (!TraceNameStaysLocal(name) ||
        tx::ReadExchangeFile(fileName, text) != tx::FileReadResult::ok) {
        MessageBox("Cannot open File " + fileName + " for reading.");
        return;
    }
    const std::span<unsigned char> trace = TraceBytes();
    const int width = TraceWidth();
    const int entries = tx::EntryCount(trace.size(), width);
    tx::ParsedTrace parsed;
    {
        CWaitCursor wait;
        // The parser is given the current width and entry count of the trace it will fill.
        parsed = format == tx::Format::vcd ? tx::ParseVcd(text, width, entries)
                                           : tx::ParseCsv(text, width, entries);
    }
    if (!parsed.ok) {
        MessageBox("Cannot read File " + fileName +
                   (parsed.errorLine > 0 ? ", line " + std::to_string(parsed.errorLine) : "") +
                   ": " + parsed.error + ".");
        return;
    }
    // The entries that fit are taken; the rest of the trace keeps its bytes.
    const std::size_t taken = std::min(parsed.bytes.size(), trace.size());
    // Parsed bytes overwrite the trace in place from the start; bytes past the parsed data stay as
    // they were.
    std::copy_n(parsed.bytes.begin(), taken, trace.begin());
    if (parsed.period) SetPeriod(*parsed.period);
    if (CTracePanelDlg* panel = OpenTracePanel(); panel != nullptr) {
        // Rows 0 to 2 of an open trace panel are shown again so they reflect the new bytes.
        for (int row = 0; row < 3; ++row) panel->ShowRow(row);
    }
    const int took = std::min(parsed.entries, entries);
    m_state.status = "Read " + fileName + ": " + Plural(took, "entry", "entries") + ".";
    Invalidate();
    // A file holding more or fewer entries than the trace is reported after the status is set.
    if (parsed.entries > entries) {
        MessageBox(fileName + " holds " + Plural(parsed.entries, "entry", "entries") +
                   "; the trace holds " + std::to_string(entries) + ": the first " +
                   std::to_string(took) + " were taken.");
    } else if (parsed.entries < entries) {
        MessageBox(fileName + " holds " + Plural(parsed.entries, "entry", "entries") +
                   "; the trace holds " + std::to_string(entries) + ": " + std::to_string(took) +
                   " were taken, the other entries keep their values.");
    }
}
