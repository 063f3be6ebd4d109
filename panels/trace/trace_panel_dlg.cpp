/*
 * The trace panel's start-up, painting, field display, Enter commits and scroll handling.
 * OnInitDialog fits the main window to the panel, subclasses the display widgets, wires the focus
 * and command notifications, trims the port list to the instrument's port count and then fills
 * every field through the Show operations. Typed text reaches the instrument only through OnOK,
 * which picks a Commit method by the focused control; a click on the background runs RevertField
 * instead. Every Show reads CInstrument, so the dialog keeps no trace values of its own, and
 * m_inFocusAction stops focus-gained actions from starting again while one runs.
 */
#include "panels/trace/trace_panel_dlg.h"

#include <algorithm>
#include <string>

#include "framework/combo_box.h"
#include "framework/dc.h"
#include "framework/edit.h"
#include "framework/keyboard_state.h"
#include "framework/scroll_bar.h"
#include "framework/wait_cursor.h"
#include "framework/win_app.h"
#include "instrument/instrument.h"
#include "panels/display_button.h"
#include "panels/frame_static.h"
#include "panels/palette_colour.h"
#include "panels/panel_host.h"
#include "panels/toggle_button.h"
#include "panels/trace/trace_panel_parts.h"
#include "panels/trace_obj.h"
#include "panels/ui_operation.h"
#include "resources/resource_ids.h"

using namespace trace_panel;

namespace {

// The character displays of the three data rows, in the same row order as kRowHexIds.
constexpr int kRowCharIds[3] = {IDC_ROW1_CHR, IDC_ROW2_CHR, IDC_ROW3_CHR};
// Only rows 2 and 3 get an index display: ShowIndex writes index + b and index + 2b into them,
// while row 1 starts at the Index field's own value.
constexpr int kRowIndexIds[2] = {IDC_ROW2_INDEX, IDC_ROW3_INDEX};
// Top of the fill bar's range and the ceiling OnFillScroll steps up to.
constexpr int kMaxFill = kTraceFillMax;

// The decimal digits of a field's text, at most `limit` of them.
std::string DigitsOf(const std::string& text, std::size_t limit) {
    std::string digits;
    for (char c : text) {
        // Characters past the limit are dropped rather than the text refused, e.g. "1a2345" with
        // limit 4 gives "1234"; with at most nine digits the value stays below 2^31.
        if (c >= '0' && c <= '9' && digits.size() < limit) digits.push_back(c);
    }
    return digits;
}

// Alt is VK_MENU in the application's keyboard state; with no application object both helpers
// report the key as up.
bool AltHeld() {
    return AfxGetApp() != nullptr && AfxGetApp()->Keyboard().IsDown(VK_MENU);
}
bool KeyHeld(UINT vk) {
    return AfxGetApp() != nullptr && AfxGetApp()->Keyboard().IsDown(vk);
}

// Sets a flag for its lifetime.
class CFlagGuard {
public:
    explicit CFlagGuard(bool& flag) : m_flag(flag) { m_flag = true; }
    // The flag is cleared on every way out of the guarded scope, including an early return or an
    // exception, so it can never stay set and block later focus actions.
    ~CFlagGuard() { m_flag = false; }
    CFlagGuard(const CFlagGuard&) = delete;
    CFlagGuard& operator=(const CFlagGuard&) = delete;

private:
    bool& m_flag;
};

}  // namespace

// Only the owner and the template id are stored here; the widgets are made in AttachWidgets during
// OnInitDialog.
CTracePanelDlg::CTracePanelDlg(CTraceObj* owner) : CPanelDlg(owner, IDD_TRACE_PANEL) {}

CTracePanelDlg::~CTracePanelDlg() = default;

CInstrument& CTracePanelDlg::Instrument() const {
    return GetInstrument();
}

CComboBox& CTracePanelDlg::PortList() const {
    return Control<CComboBox>(IDC_TRACE_PORT);
}
CScrollBar& CTracePanelDlg::FillBar() const {
    return Control<CScrollBar>(IDC_TRACE_FILL_SPIN);
}
CScrollBar& CTracePanelDlg::IndexBar() const {
    return Control<CScrollBar>(IDC_TRACE_INDEX_SPIN);
}

int CTracePanelDlg::EntryWidth() const {
    const CInstrument& inst = Instrument();
    // A port outside 0..kPortCount-1 would index width out of range, so it counts as width 1.
    if (inst.currentPort < 0 || inst.currentPort >= kPortCount) return 1;
    const int w = inst.width[static_cast<std::size_t>(inst.currentPort)];
    // Stored widths outside 1..12 also fall back to 1, e.g. 0 or 13 give 1.
    return w >= 1 && w <= 12 ? w : 1;
}

int CTracePanelDlg::TraceSize() const {
    return Instrument().GetTraceSize(0);
}

std::span<unsigned char> CTracePanelDlg::TraceBytes() const {
    CTraceBuffer& buffer = Instrument().TraceData();
    // The size is clamped to 0..buffer.Size(), so first() never runs past the allocation: a
    // negative size gives an empty span, and a size of 5000 with 4096 bytes allocated gives 4096.
    const int size = std::clamp(TraceSize(), 0, buffer.Size());
    return buffer.Bytes().first(static_cast<std::size_t>(size));
}

// ---- Start-up and painting --------------------------------------------------------------

bool CTracePanelDlg::OnInitDialog() {
    FitMainWindowToPanel();
    CPanelDlg::OnInitDialog();
    UseCondensedLabels();

    AttachWidgets();
    WireNotifications();
    // Deletes from the last entry down to the port count, e.g. 8 entries and 4 ports remove
    // indices 7, 6, 5 and 4; going downward keeps the remaining indices unchanged while deleting.
    for (int i = PortList().GetCount() - 1; i >= Instrument().Traits().ports; --i) {
        PortList().DeleteString(i);
    }
    // Runs after the trim, so ShowPort compares currentPort with the trimmed list's count.
    RefreshFromInstrument();
    return true;
}

void CTracePanelDlg::AttachWidgets() {
    m_title = std::make_unique<CFrameStatic>(PaletteColour(8), PaletteColour(1), PaletteColour(2),
                                             PaletteColour(3));
    m_title->SubclassDlgItem(IDC_TRACE_TITLE, this);
    m_title->SetText(AfxLoadString(IDS_TRACE_PANEL));

    Control<CEdit>(IDC_TRACE_NAME).SetLimitText(kTraceNameMax);
    // These limits bound the length only; the commits still strip non-digits with DigitsOf.
    Control<CEdit>(IDC_TRACE_SIZE).SetLimitText(8);
    Control<CEdit>(IDC_TRACE_INDEX).SetLimitText(8);
    Control<CEdit>(IDC_TRACE_FILL).SetLimitText(3);

    for (int r = 0; r < 3; ++r) {
        m_rowChars[r] = std::make_unique<CDisplayButton>(PaletteColour(4), PaletteColour(0),
                                                         PaletteColour(2), PaletteColour(3));
        m_rowChars[r]->SubclassDlgItem(kRowCharIds[r], this);
    }
    for (int k = 0; k < 2; ++k) {
        m_rowIndex[k] = std::make_unique<CDisplayButton>(PaletteColour(4), PaletteColour(0),
                                                         PaletteColour(2), PaletteColour(3));
        m_rowIndex[k]->SubclassDlgItem(kRowIndexIds[k], this);
    }
    // State 0 stands for kTraceFileBinary and 1 for ASCII-Hex, as RefreshFromInstrument and
    // OnTypeButton map traceFileType onto it.
    m_fileType = std::make_unique<CToggleButton>(IDS_BINARY, IDS_ASCII_HEX);
    m_fileType->SubclassDlgItem(IDC_FILE_TYPE, this);

    // Same bounds as the steps in OnFillScroll, so the thumb can never show a fill beyond
    // kMaxFill.
    FillBar().SetScrollRange(0, kMaxFill);
}

void CTracePanelDlg::WireNotifications() {
    OnNotify(IDC_TRACE_PORT, CBN_SELCHANGE, [this] { OnPortChanged(); });
    // A dialog or message box opened from a focus handler gives the focus back to the field
    // when it closes; with the key still held that must not start the action again.
    OnNotify(IDC_TRACE_NAME, EN_SETFOCUS, [this] {
        // Without Alt a focus change is plain editing; the catalogue list opens only when Alt is
        // down as the field gains the focus.
        if (!AltHeld() || m_inFocusAction) return;
        CFlagGuard guard(m_inFocusAction);
        SelectTraceName();
    });
    OnNotify(IDC_TRACE_NAME, EN_KILLFOCUS, [this] { ShowTraceName(); });
    OnNotify(IDC_TRACE_SIZE, EN_SETFOCUS, [this] {
        if (!AltHeld() || m_inFocusAction) return;
        CFlagGuard guard(m_inFocusAction);
        int size = 0;
        // Alt on the size field queries the size with GetTraceSize(1); the field is redrawn and
        // left only when the operation succeeds.
        if (RunUiOperation(UiWait::duringCall, [&] { size = Instrument().GetTraceSize(1); })) {
            ShowTraceSize();
            FocusTitle();
        }
    });
    OnNotify(IDC_TRACE_SIZE, EN_KILLFOCUS, [this] { ShowTraceSize(); });
    OnNotify(IDC_TRACE_FILL, EN_KILLFOCUS, [this] { ShowTraceFill(); });
    OnNotify(IDC_TRACE_INDEX, EN_SETFOCUS, [this] {
        // No Alt here: Insert or Delete held as the field gains the focus inserts or deletes the
        // entry at traceIndex.
        if (m_inFocusAction) return;
        CFlagGuard guard(m_inFocusAction);
        if (KeyHeld(VK_INSERT)) {
            InsertEntry();
        } else if (KeyHeld(VK_DELETE)) {
            DeleteEntry();
        }
    });
    OnNotify(IDC_TRACE_INDEX, EN_KILLFOCUS, [this] { ShowIndex(); });
    for (int r = 0; r < 3; ++r) {
        // r is captured by value, so each row's handler redraws its own row.
        OnNotify(kRowHexIds[r], EN_KILLFOCUS, [this, r] { ShowRow(r); });
    }
    OnCommandId(IDC_SEND_TRACE, [this] { OnSendTrace(); });
    OnCommandId(IDC_GET_TRACE, [this] { OnGetTrace(); });
    OnCommandId(IDC_DELETE_TRACE, [this] { OnDeleteTrace(); });
    OnCommandId(IDC_DELETE_ALL_TRACES, [this] { OnDeleteAllTraces(); });
    OnCommandId(IDC_MEAS_APPLY, [this] { OnMeasureApply(); });
    OnCommandId(IDC_FILE_TYPE, [this] { OnTypeButton(); });
    OnCommandId(IDC_READ_FILE, [this] { ReadTraceFile(); });
    OnCommandId(IDC_WRITE_FILE, [this] { WriteTraceFile(); });
}

void CTracePanelDlg::RefreshFromInstrument() {
    ShowTraceName();
    ShowTraceSize();
    ShowTraceFill();
    ShowIndex();
    ShowRows();
    // Any nonzero traceFileType shows ASCII-Hex, as the file code treats every non-binary value as
    // hex.
    m_fileType->SetState(Instrument().traceFileType != 0 ? 1 : 0);
    // Last, because ShowPort ends with MoveIndex(0), which re-clamps the index to the port's width
    // and redraws the index and the rows.
    ShowPort();
}

bool CTracePanelDlg::OnEraseBkgnd(CDC& dc) {
    // Returning true keeps the default erase from painting over this colour.
    dc.FillSolidRect(GetClientRect(), PaletteColour(4));
    return true;
}

void CTracePanelDlg::OnPaint(CDC& dc) {
    dc.FillSolidRect(GetClientRect(), PaletteColour(4));
    // The plate's rectangle in the dialog's client coordinates; it gets a 2-pixel bevel, highlight
    // on the left and top and shadow on the right and bottom, then a fill one pixel inside.
    const CRect r = Control<CWnd>(IDC_TRACE_PLATE).GetWindowRectInParent();
    CPen highlight(PS_SOLID, 2, PaletteColour(3));
    CPen shadow(PS_SOLID, 2, PaletteColour(2));
    const CPen old = dc.SelectObject(highlight);
    dc.MoveTo(r.left, r.bottom);
    dc.LineTo(r.left, r.top);
    dc.LineTo(r.right, r.top);
    dc.SelectObject(shadow);
    dc.LineTo(r.right, r.bottom);
    dc.LineTo(r.left, r.bottom);
    // The earlier pen goes back into the DC before the two CPen objects go out of scope.
    dc.SelectObject(old);
    CRect inside = r;
    inside.DeflateRect(1, 1);
    dc.FillSolidRect(inside, PaletteColour(6));
}

// ---- Show operations --------------------------------------------------------------------

void CTracePanelDlg::ShowTraceName() {
    SetDlgItemText(IDC_TRACE_NAME, Instrument().traceName);
}

void CTracePanelDlg::ShowTraceSize() {
    const int size = TraceSize();
    SetDlgItemText(IDC_TRACE_SIZE, Format("%ld", size));
    // One bar position per byte while the trace fits, otherwise kIndexBarMax with ShowIndex
    // scaling the positions, e.g. size 100 gives 99, size 100000 gives 32767.
    const int max = size <= kIndexBarMax + 1 ? size - 1 : kIndexBarMax;
    // For sizes 0 and 1, size - 1 is -1 or 0, so the range is held at 0..1 at least.
    IndexBar().SetScrollRange(0, std::max(max, 1));
}

void CTracePanelDlg::ShowTraceFill() {
    CInstrument& inst = Instrument();
    // The stored fill goes back through SetTraceFill before it is read, so the text and the bar
    // show whatever SetTraceFill leaves in traceFill.
    inst.SetTraceFill(inst.traceFill);
    const short fill = inst.traceFill;
    SetDlgItemText(IDC_TRACE_FILL, Format("%d", fill));
    FillBar().SetScrollPos(fill);
}

void CTracePanelDlg::ShowPort() {
    CComboBox& port = PortList();
    // A port beyond the trimmed list clears the selection instead of selecting a wrong entry.
    port.SetCurSel(Instrument().currentPort < port.GetCount() ? Instrument().currentPort : -1);
    SetRowTextLimits();
    short direction = 0;
    // If the query fails, direction stays 0 and the button reads "Measure".
    RunUiOperation(UiWait::duringCall, [&] { direction = Instrument().GetPortDirection(0); });
    SetDlgItemText(IDC_MEAS_APPLY, direction != 0 ? "Apply" : "Measure");
    MoveIndex(0);
}

void CTracePanelDlg::FocusTitle() {
    // Taking the focus off an edit fires its EN_KILLFOCUS handler, which rewrites that field from
    // the instrument.
    if (m_title->IsWindow()) m_title->SetFocus();
}

// ---- Commits ----------------------------------------------------------------------------

void CTracePanelDlg::OnOK() {
    CWnd* focus = GetFocus();
    // Enter with no focus, or with the focus outside the panel, commits nothing.
    if (focus == nullptr || !IsChild(focus)) return;
    switch (focus->GetDlgCtrlID()) {
        case IDC_TRACE_NAME:
            CommitTraceName();
            break;
        case IDC_TRACE_SIZE:
            CommitTraceSize();
            break;
        case IDC_TRACE_FILL:
            CommitTraceFill();
            break;
        case IDC_TRACE_INDEX:
            CommitIndex();
            break;
        case IDC_ROW1_HEX:
            CommitRow(0);
            break;
        case IDC_ROW2_HEX:
            CommitRow(1);
            break;
        case IDC_ROW3_HEX:
            CommitRow(2);
            break;
        case IDC_FILE_TYPE:
            // The type Write and Read use follows the look, as a click does.
            m_fileType->ToggleFromKeyboard();
            OnTypeButton();
            break;
        default:
            break;
    }
}

void CTracePanelDlg::CommitTraceName() {
    // Text past kTraceNameMax is cut off before the instrument sees it.
    const std::string name = GetDlgItemText(IDC_TRACE_NAME).substr(0, kTraceNameMax);
    RunUiOperation(UiWait::duringCall, [&] { Instrument().SetTraceName(name); });
    // After the name change, the size, index and rows are read again from the instrument, not only
    // the name.
    ShowTraceName();
    ShowTraceSize();
    ShowIndex();
    ShowRows();
    FocusTitle();
}

void CTracePanelDlg::CommitTraceSize() {
    // Non-digits are dropped first, e.g. "1 024" gives "1024" and so 1024.
    const int size = CInstrument::ParseDecimal(DigitsOf(GetDlgItemText(IDC_TRACE_SIZE), 9));
    RunUiOperation(UiWait::duringCall, [&] { Instrument().SetTraceSize(size); });
    // ShowTraceSize also resets the index bar's range to the new size.
    ShowTraceSize();
    ShowIndex();
    ShowRows();
}

void CTracePanelDlg::CommitTraceFill() {
    // The value goes through SetTraceFill, and ShowTraceFill then shows what the instrument holds.
    const int fill = CInstrument::ParseDecimal(DigitsOf(GetDlgItemText(IDC_TRACE_FILL), 4));
    Instrument().SetTraceFill(fill);
    ShowTraceFill();
}

void CTracePanelDlg::RevertField(int id) {
    switch (id) {
        case IDC_TRACE_NAME:
            ShowTraceName();
            break;
        case IDC_TRACE_SIZE:
            ShowTraceSize();
            break;
        case IDC_TRACE_FILL:
            ShowTraceFill();
            break;
        case IDC_TRACE_INDEX:
            ShowIndex();
            break;
        case IDC_ROW1_HEX:
            ShowRow(0);
            break;
        case IDC_ROW2_HEX:
            ShowRow(1);
            break;
        case IDC_ROW3_HEX:
            ShowRow(2);
            break;
        default:
            // Controls without a field to revert return here, so the focus stays where it was.
            return;
    }
    FocusTitle();
}

void CTracePanelDlg::OnLButtonDown(UINT flags, CPoint point) {
    CWnd* focus = GetFocus();
    // A background click throws away the focused field's typed text and moves the focus to the
    // title.
    if (focus != nullptr && IsChild(focus)) RevertField(focus->GetDlgCtrlID());
    CPanelDlg::OnLButtonDown(flags, point);
}

void CTracePanelDlg::OnLButtonDblClk(UINT flags, CPoint point) {
    // The Type button forwards its double-clicks here; the file type follows its state.
    if (m_fileType->IsWindow() && m_fileType->GetWindowRectInParent().PtInRect(point)) {
        OnTypeButton();
    }
    CPanelDlg::OnLButtonDblClk(flags, point);
}

void CTracePanelDlg::OnTypeButton() {
    // The toggle's 0/1 state becomes traceFileType, the type Read File and Write File use.
    Instrument().SetTraceFileType(m_fileType->GetState());
}

// ---- Scroll bars ------------------------------------------------------------------------

void CTracePanelDlg::OnVScroll(UINT code, UINT pos, CScrollBar* bar) {
    // A message without a control, from the window's own scroll bar, is ignored.
    if (bar == nullptr) return;
    if (bar->GetDlgCtrlID() == IDC_TRACE_FILL_SPIN) {
        OnFillScroll(code);
    } else if (bar->GetDlgCtrlID() == IDC_TRACE_INDEX_SPIN) {
        OnIndexScroll(code);
    } else {
        CPanelDlg::OnVScroll(code, pos, bar);
    }
}

void CTracePanelDlg::OnFillScroll(UINT code) {
    CScrollBar& bar = FillBar();
    int position = bar.GetScrollPos();
    // Line, page and end codes in one direction all move the fill by exactly one; any other code,
    // such as thumb tracking, returns without a change.
    if (IsUpCode(code)) {
        if (position < kMaxFill) ++position;
    } else if (IsDownCode(code)) {
        if (position > 0) --position;
    } else {
        return;
    }
    bar.SetScrollPos(position);
    // The bar's new position goes to the instrument, and ShowTraceFill then rewrites the text and
    // the bar from what it keeps.
    Instrument().SetTraceFill(position);
    ShowTraceFill();
}
