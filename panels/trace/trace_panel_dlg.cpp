#include "panels/trace/trace_panel_dlg.h"

#include <algorithm>
#include <cstdio>
#include <vector>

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
#include "panels/trace/fill_patterns.h"
#include "panels/trace/select_trace_name_dlg.h"
#include "panels/trace/trace_file.h"
#include "panels/trace_obj.h"
#include "panels/ui_operation.h"
#include "resources/resource_ids.h"

namespace {

constexpr int kRowHexIds[3] = {IDC_ROW1_HEX, IDC_ROW2_HEX, IDC_ROW3_HEX};
constexpr int kRowCharIds[3] = {IDC_ROW1_CHR, IDC_ROW2_CHR, IDC_ROW3_CHR};
constexpr int kRowIndexIds[2] = {IDC_ROW2_INDEX, IDC_ROW3_INDEX};

// Index scroll positions are kept within this range; longer traces are scaled onto it.
constexpr int kIndexBarMax = 32767;
constexpr int kMaxFill = kTraceFillMax;

constexpr const char* kMsgUnknownOption = "& Option not recognized.";
constexpr const char* kTitleSelectTrace = "Select Trace Name";
constexpr const char* kNoIndex = "- - - -";

std::string Format(const char* format, long value) {
    char text[32];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

std::string FileMessage(const char* format, const std::string& fileName) {
    std::string text(format);
    text.replace(text.find("%s"), 2, fileName);
    return text;
}

// The decimal digits of a field's text, at most `limit` of them.
std::string DigitsOf(const std::string& text, std::size_t limit) {
    std::string digits;
    for (char c : text) {
        if (c >= '0' && c <= '9' && digits.size() < limit) digits.push_back(c);
    }
    return digits;
}

bool AltHeld() { return AfxGetApp() != nullptr && AfxGetApp()->Keyboard().IsDown(VK_MENU); }
bool KeyHeld(UINT vk) { return AfxGetApp() != nullptr && AfxGetApp()->Keyboard().IsDown(vk); }

// Sets a flag for its lifetime.
class CFlagGuard {
public:
    explicit CFlagGuard(bool& flag) : m_flag(flag) { m_flag = true; }
    ~CFlagGuard() { m_flag = false; }
    CFlagGuard(const CFlagGuard&) = delete;
    CFlagGuard& operator=(const CFlagGuard&) = delete;

private:
    bool& m_flag;
};

bool IsUpCode(UINT code) { return code == SB_LINEUP || code == SB_PAGEUP || code == SB_TOP; }
bool IsDownCode(UINT code) {
    return code == SB_LINEDOWN || code == SB_PAGEDOWN || code == SB_BOTTOM;
}

}  // namespace

CTracePanelDlg::CTracePanelDlg(CTraceObj* owner) : CPanelDlg(owner, IDD_TRACE_PANEL) {}

CTracePanelDlg::~CTracePanelDlg() = default;

CInstrument& CTracePanelDlg::Instrument() const { return GetInstrument(); }

int CTracePanelDlg::EntryWidth() const {
    const CInstrument& inst = Instrument();
    if (inst.currentPort < 0 || inst.currentPort >= kPortCount) return 1;
    const int w = inst.width[static_cast<std::size_t>(inst.currentPort)];
    return w >= 1 && w <= 12 ? w : 1;
}

int CTracePanelDlg::TraceSize() const { return Instrument().GetTraceSize(0); }

std::span<unsigned char> CTracePanelDlg::TraceBytes() const {
    CTraceBuffer& buffer = Instrument().TraceData();
    const int size = std::clamp(TraceSize(), 0, buffer.Size());
    return buffer.Bytes().first(static_cast<std::size_t>(size));
}

// ---- Start-up and painting --------------------------------------------------------------

bool CTracePanelDlg::OnInitDialog() {
    FitMainWindowToPanel();
    CPanelDlg::OnInitDialog();
    UseCondensedLabels();

    m_title = std::make_unique<CFrameStatic>(PaletteColour(8), PaletteColour(1), PaletteColour(2),
                                             PaletteColour(3));
    m_title->SubclassDlgItem(IDC_TRACE_TITLE, this);
    m_title->SetText(AfxLoadString(IDS_TRACE_PANEL));

    if (auto* name = GetDlgItemAs<CEdit>(IDC_TRACE_NAME)) name->SetLimitText(kTraceNameMax);
    if (auto* size = GetDlgItemAs<CEdit>(IDC_TRACE_SIZE)) size->SetLimitText(8);
    if (auto* index = GetDlgItemAs<CEdit>(IDC_TRACE_INDEX)) index->SetLimitText(8);
    if (auto* fill = GetDlgItemAs<CEdit>(IDC_TRACE_FILL)) fill->SetLimitText(3);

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
    m_fileType = std::make_unique<CToggleButton>(IDS_BINARY, IDS_ASCII_HEX);
    m_fileType->SubclassDlgItem(IDC_FILE_TYPE, this);

    if (auto* fillBar = GetDlgItemAs<CScrollBar>(IDC_TRACE_FILL_SPIN)) {
        fillBar->SetScrollRange(0, kMaxFill);
    }

    OnNotify(IDC_TRACE_PORT, CBN_SELCHANGE, [this] { OnPortChanged(); });
    // A dialog or message box opened from a focus handler gives the focus back to the field
    // when it closes; with the key still held that must not start the action again.
    OnNotify(IDC_TRACE_NAME, EN_SETFOCUS, [this] {
        if (!AltHeld() || m_inFocusAction) return;
        CFlagGuard guard(m_inFocusAction);
        SelectTraceName();
    });
    OnNotify(IDC_TRACE_NAME, EN_KILLFOCUS, [this] { ShowTraceName(); });
    OnNotify(IDC_TRACE_SIZE, EN_SETFOCUS, [this] {
        if (!AltHeld() || m_inFocusAction) return;
        CFlagGuard guard(m_inFocusAction);
        int size = 0;
        if (RunUiOperation(UiWait::duringCall, [&] { size = Instrument().GetTraceSize(1); })) {
            ShowTraceSize();
            FocusTitle();
        }
    });
    OnNotify(IDC_TRACE_SIZE, EN_KILLFOCUS, [this] { ShowTraceSize(); });
    OnNotify(IDC_TRACE_FILL, EN_KILLFOCUS, [this] { ShowTraceFill(); });
    OnNotify(IDC_TRACE_INDEX, EN_SETFOCUS, [this] {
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

    if (auto* port = GetDlgItemAs<CComboBox>(IDC_TRACE_PORT)) {
        for (int i = port->GetCount() - 1; i >= Instrument().Traits().ports; --i) port->DeleteString(i);
    }
    RefreshFromInstrument();
    return true;
}

void CTracePanelDlg::RefreshFromInstrument() {
    ShowTraceName();
    ShowTraceSize();
    ShowTraceFill();
    ShowIndex();
    ShowRows();
    m_fileType->SetState(Instrument().traceFileType != 0 ? 1 : 0);
    ShowPort();
}

bool CTracePanelDlg::OnEraseBkgnd(CDC& dc) {
    dc.FillSolidRect(GetClientRect(), PaletteColour(4));
    return true;
}

void CTracePanelDlg::OnPaint(CDC& dc) {
    dc.FillSolidRect(GetClientRect(), PaletteColour(4));
    CWnd* plate = GetDlgItem(IDC_TRACE_PLATE);
    if (plate == nullptr) return;
    const CRect r = plate->GetWindowRectInParent();
    CPen highlight(PS_SOLID, 2, PaletteColour(3));
    CPen shadow(PS_SOLID, 2, PaletteColour(2));
    const CPen old = dc.SelectObject(highlight);
    dc.MoveTo(r.left, r.bottom);
    dc.LineTo(r.left, r.top);
    dc.LineTo(r.right, r.top);
    dc.SelectObject(shadow);
    dc.LineTo(r.right, r.bottom);
    dc.LineTo(r.left, r.bottom);
    dc.SelectObject(old);
    CRect inside = r;
    inside.DeflateRect(1, 1);
    dc.FillSolidRect(inside, PaletteColour(6));
}

// ---- Show operations --------------------------------------------------------------------

void CTracePanelDlg::ShowTraceName() { SetDlgItemText(IDC_TRACE_NAME, Instrument().traceName); }

void CTracePanelDlg::ShowTraceSize() {
    const int size = TraceSize();
    SetDlgItemText(IDC_TRACE_SIZE, Format("%ld", size));
    if (auto* bar = GetDlgItemAs<CScrollBar>(IDC_TRACE_INDEX_SPIN)) {
        const int max = size <= kIndexBarMax + 1 ? size - 1 : kIndexBarMax;
        bar->SetScrollRange(0, std::max(max, 1));
    }
}

void CTracePanelDlg::ShowTraceFill() {
    CInstrument& inst = Instrument();
    inst.SetTraceFill(inst.traceFill);
    const short fill = inst.traceFill;
    SetDlgItemText(IDC_TRACE_FILL, Format("%d", fill));
    if (auto* bar = GetDlgItemAs<CScrollBar>(IDC_TRACE_FILL_SPIN)) bar->SetScrollPos(fill);
}

void CTracePanelDlg::ShowPort() {
    if (auto* port = GetDlgItemAs<CComboBox>(IDC_TRACE_PORT)) {
        port->SetCurSel(Instrument().currentPort < port->GetCount() ? Instrument().currentPort : -1);
    }
    SetRowTextLimits();
    short direction = 0;
    RunUiOperation(UiWait::duringCall, [&] { direction = Instrument().GetPortDirection(0); });
    SetDlgItemText(IDC_MEAS_APPLY, direction != 0 ? "Apply" : "Measure");
    MoveIndex(0);
}

void CTracePanelDlg::SetRowTextLimits() {
    const int w = EntryWidth();
    const int limit = w <= 4 ? 2 * w : 8;
    for (int id : kRowHexIds) {
        if (auto* edit = GetDlgItemAs<CEdit>(id)) edit->SetLimitText(limit);
    }
}

void CTracePanelDlg::ShowIndex() {
    const CInstrument& inst = Instrument();
    const int size = TraceSize();
    const int index = inst.traceIndex;
    const int b = RowBytes(EntryWidth());
    SetDlgItemText(IDC_TRACE_INDEX, Format("%ld", index));
    if (auto* bar = GetDlgItemAs<CScrollBar>(IDC_TRACE_INDEX_SPIN)) {
        int pos = index;
        if (index >= size || size > kIndexBarMax + 1) {
            // Scaled onto the bar; a 1-byte trace has nothing to scale.
            pos = size > 1 ? static_cast<int>(static_cast<double>(index) * kIndexBarMax / (size - 1))
                           : 0;
        }
        bar->SetScrollPos(pos);
    }
    for (int k = 0; k < 2; ++k) {
        const long start = static_cast<long>(index) + static_cast<long>(k + 1) * b;
        if (m_rowIndex[k]) m_rowIndex[k]->SetText(start < size ? Format("%ld", start) : kNoIndex);
    }
}

TraceRowText CTracePanelDlg::FormatRow(int row) const {
    const CInstrument& inst = Instrument();
    const int b = RowBytes(EntryWidth());
    std::vector<unsigned char> bytes;
    for (int j = 0; j < b; ++j) {
        const short v = inst.GetTraceByte(row * b + j);
        bytes.push_back(static_cast<unsigned char>(v < 0 ? v + 256 : v));
    }
    return FormatTraceRow(bytes);
}

void CTracePanelDlg::ShowRow(int row) {
    if (row < 0 || row > 2) return;
    const TraceRowText text = FormatRow(row);
    SetDlgItemText(kRowHexIds[row], text.hex);
    if (m_rowChars[row]) m_rowChars[row]->SetText(text.chars);
}

void CTracePanelDlg::ShowRows() {
    for (int r = 0; r < 3; ++r) ShowRow(r);
}

void CTracePanelDlg::FocusTitle() {
    if (m_title && m_title->IsWindow()) m_title->SetFocus();
}

// ---- Commits ----------------------------------------------------------------------------

void CTracePanelDlg::OnOK() {
    CWnd* focus = GetFocus();
    if (focus == nullptr || !IsChild(focus)) return;
    switch (focus->GetDlgCtrlID()) {
        case IDC_TRACE_NAME: CommitTraceName(); break;
        case IDC_TRACE_SIZE: CommitTraceSize(); break;
        case IDC_TRACE_FILL: CommitTraceFill(); break;
        case IDC_TRACE_INDEX: CommitIndex(); break;
        case IDC_ROW1_HEX: CommitRow(0); break;
        case IDC_ROW2_HEX: CommitRow(1); break;
        case IDC_ROW3_HEX: CommitRow(2); break;
        case IDC_FILE_TYPE:
            // The type Write and Read use follows the look, as a click does.
            m_fileType->ToggleFromKeyboard();
            OnTypeButton();
            break;
        default: break;
    }
}

void CTracePanelDlg::CommitTraceName() {
    const std::string name = GetDlgItemText(IDC_TRACE_NAME).substr(0, kTraceNameMax);
    RunUiOperation(UiWait::duringCall, [&] { Instrument().SetTraceName(name); });
    ShowTraceName();
    ShowTraceSize();
    ShowIndex();
    ShowRows();
    FocusTitle();
}

void CTracePanelDlg::CommitTraceSize() {
    const int size = CInstrument::ParseDecimal(DigitsOf(GetDlgItemText(IDC_TRACE_SIZE), 9));
    RunUiOperation(UiWait::duringCall, [&] { Instrument().SetTraceSize(size); });
    ShowTraceSize();
    ShowIndex();
    ShowRows();
}

void CTracePanelDlg::CommitTraceFill() {
    const int fill = CInstrument::ParseDecimal(DigitsOf(GetDlgItemText(IDC_TRACE_FILL), 4));
    Instrument().SetTraceFill(fill);
    ShowTraceFill();
}

void CTracePanelDlg::CommitIndex() {
    Instrument().SetTraceIndex(
        CommitTraceIndex(GetDlgItemText(IDC_TRACE_INDEX), EntryWidth(), TraceSize()));
    ShowIndex();
    ShowRows();
}

void CTracePanelDlg::CommitRow(int row) {
    if (row < 0 || row > 2) return;
    const int b = RowBytes(EntryWidth());
    const auto bytes = ParseRowBytes(GetDlgItemText(kRowHexIds[row]), b);
    for (int j = 0; j < b; ++j) Instrument().SetTraceByte(bytes[static_cast<std::size_t>(j)], row * b + j);
    ShowRow(row);
}

void CTracePanelDlg::RevertField(int id) {
    switch (id) {
        case IDC_TRACE_NAME: ShowTraceName(); break;
        case IDC_TRACE_SIZE: ShowTraceSize(); break;
        case IDC_TRACE_FILL: ShowTraceFill(); break;
        case IDC_TRACE_INDEX: ShowIndex(); break;
        case IDC_ROW1_HEX: ShowRow(0); break;
        case IDC_ROW2_HEX: ShowRow(1); break;
        case IDC_ROW3_HEX: ShowRow(2); break;
        default: return;
    }
    FocusTitle();
}

void CTracePanelDlg::OnLButtonDown(UINT flags, CPoint point) {
    CWnd* focus = GetFocus();
    if (focus != nullptr && IsChild(focus)) RevertField(focus->GetDlgCtrlID());
    CPanelDlg::OnLButtonDown(flags, point);
}

void CTracePanelDlg::OnLButtonDblClk(UINT flags, CPoint point) {
    // The Type button forwards its double-clicks here; the file type follows its state.
    if (m_fileType && m_fileType->IsWindow() &&
        m_fileType->GetWindowRectInParent().PtInRect(point)) {
        OnTypeButton();
    }
    CPanelDlg::OnLButtonDblClk(flags, point);
}

void CTracePanelDlg::OnTypeButton() {
    Instrument().SetTraceFileType(m_fileType->GetState());
}

// ---- Port and entry window --------------------------------------------------------------

void CTracePanelDlg::OnPortChanged() {
    auto* port = GetDlgItemAs<CComboBox>(IDC_TRACE_PORT);
    if (port == nullptr || port->GetCurSel() < 0) return;
    Instrument().SelectPort(port->GetCurSel());
    SetRowTextLimits();
    short direction = 0;
    RunUiOperation(UiWait::duringCall, [&] { direction = Instrument().GetPortDirection(0); });
    SetDlgItemText(IDC_MEAS_APPLY, direction != 0 ? "Apply" : "Measure");
    MoveIndex(0);
}

void CTracePanelDlg::MoveIndex(int delta) {
    Instrument().SetTraceIndex(
        MoveTraceIndex(Instrument().traceIndex, delta, EntryWidth(), TraceSize()));
    ShowIndex();
    ShowRows();
}

void CTracePanelDlg::InsertEntry() {
    InsertTraceEntry(TraceBytes(), Instrument().traceIndex, EntryWidth());
    ShowRows();
    FocusTitle();
}

void CTracePanelDlg::DeleteEntry() {
    DeleteTraceEntry(TraceBytes(), Instrument().traceIndex, EntryWidth());
    ShowRows();
    FocusTitle();
}

void CTracePanelDlg::OnVScroll(UINT code, UINT pos, CScrollBar* bar) {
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
    auto* bar = GetDlgItemAs<CScrollBar>(IDC_TRACE_FILL_SPIN);
    if (bar == nullptr) return;
    int position = bar->GetScrollPos();
    if (IsUpCode(code)) {
        if (position < kMaxFill) ++position;
    } else if (IsDownCode(code)) {
        if (position > 0) --position;
    } else {
        return;
    }
    bar->SetScrollPos(position);
    Instrument().SetTraceFill(position);
    ShowTraceFill();
}

void CTracePanelDlg::OnIndexScroll(UINT code) {
    auto* bar = GetDlgItemAs<CScrollBar>(IDC_TRACE_INDEX_SPIN);
    if (bar == nullptr) return;
    const int size = TraceSize();
    const int max = size <= kIndexBarMax + 1 ? size - 1 : kIndexBarMax;
    const int w = EntryWidth();
    int position = bar->GetScrollPos();
    if (IsUpCode(code)) {
        if (position < max) bar->SetScrollPos(position + 1);
        MoveIndex(+w);
    } else if (IsDownCode(code)) {
        if (position > 0) bar->SetScrollPos(position - 1);
        MoveIndex(-w);
    }
}

// ---- Patterns ---------------------------------------------------------------------------

void CTracePanelDlg::FillWalkOne() {
    GenerateWalkOne(TraceBytes(), EntryWidth());
    ShowRows();
}

void CTracePanelDlg::FillRamp() {
    GenerateRamp(TraceBytes(), EntryWidth());
    ShowRows();
}

void CTracePanelDlg::FillTriangle() {
    GenerateTriangle(TraceBytes(), EntryWidth());
    ShowRows();
}

bool CTracePanelDlg::DispatchPattern(const std::string& name) {
    std::string upper = name;
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c); });
    if (upper == "&WALKONE") {
        FillWalkOne();
    } else if (upper == "&RAMP") {
        FillRamp();
    } else if (upper == "&TRIANGLE") {
        FillTriangle();
    } else {
        return false;
    }
    return true;
}

// ---- Trace files ------------------------------------------------------------------------

void CTracePanelDlg::WriteTraceFile() {
    const std::string name = Instrument().traceName;
    const std::string fileName = TraceFileName(name, Instrument().traceFileType);
    if (const std::string refusal = TraceWriteRefusal(name, fileName); !refusal.empty()) {
        MessageBox(refusal);
        return;
    }
    TraceWriteResult result;
    {
        CWaitCursor wait;
        const std::span<const unsigned char> bytes = TraceBytes();
        const std::string contents =
            Instrument().traceFileType != kTraceFileBinary
                ? FormatHexTraceText(bytes, EntryWidth())
                : std::string(bytes.begin(), bytes.end());
        result = WriteTraceFileContents(fileName, contents);
    }
    if (result == TraceWriteResult::cannotOpen) {
        MessageBox(FileMessage("Cannot open File %s for writing.", fileName));
    } else if (result == TraceWriteResult::writeFailed) {
        MessageBox(FileMessage("Cannot write File %s.", fileName));
    }
}

bool CTracePanelDlg::ReadHexFile(const std::string& fileName) {
    return ReadHexTraceFile(fileName, TraceBytes());
}

void CTracePanelDlg::ReadTraceFile() {
    const std::string name = Instrument().traceName;
    if (name.empty()) {
        MessageBox(kMsgSetNameFirst);
        return;
    }
    if (name[0] == '&') {
        bool recognised = false;
        {
            CWaitCursor wait;
            recognised = DispatchPattern(name);
        }
        if (!recognised) MessageBox(kMsgUnknownOption);
        return;
    }
    const std::string fileName = TraceFileName(name, Instrument().traceFileType);
    bool opened = false;
    if (TraceNameStaysLocal(name)) {
        CWaitCursor wait;
        opened = Instrument().traceFileType != kTraceFileBinary
                     ? ReadHexFile(fileName)
                     : ReadBinaryTraceFile(fileName, TraceBytes());
    }
    if (!opened) {
        MessageBox(FileMessage("Cannot open File %s for reading.", fileName));
        return;
    }
    ShowRows();
}

// ---- Instrument buttons and the catalogue -----------------------------------------------

void CTracePanelDlg::OnSendTrace() {
    RunUiOperation(UiWait::duringCall, [this] { Instrument().SendTrace(); });
}

void CTracePanelDlg::OnGetTrace() {
    if (RunUiOperation(UiWait::duringCall, [this] { Instrument().FetchTrace(); })) ShowRows();
}

void CTracePanelDlg::OnDeleteTrace() {
    RunUiOperation(UiWait::duringCall, [this] { Instrument().DeleteTrace(); });
    ShowTraceName();
}

void CTracePanelDlg::OnDeleteAllTraces() {
    if (RunUiOperation(UiWait::duringCall, [this] { Instrument().DeleteAllTraces(); })) {
        ShowTraceName();
    }
}

void CTracePanelDlg::OnMeasureApply() {
    RunUiOperation(UiWait::duringCall, [this] { Instrument().TransferTrace(); });
    short direction = 1;
    RunUiOperation(UiWait::duringCall, [&] { direction = Instrument().GetPortDirection(0); });
    if (direction == 0) ShowRows();
}

void CTracePanelDlg::SelectTraceName() {
    std::string catalog;
    int length = 0;
    if (!RunUiOperation(UiWait::duringCall,
                        [&] { length = Instrument().GetTraceCatalog(catalog); })) {
        length = 0;
    }
    std::vector<std::string> names;
    if (length != 0) {
        // Every call takes at least the opening quote off the text, so this ends; the bound
        // only guards against a catalogue that would not shrink.
        for (int guard = 0; !catalog.empty() && guard < kCatalogSize; ++guard) {
            std::string name;
            CInstrument::NextCatalogEntry(catalog, name);
            names.push_back(name);
        }
    }
    names.insert(names.end(), {"&RAMP", "&TRIANGLE", "&WALKONE"});

    CSelectTraceNameDlg dialog(GetPanelHost().GetMainWindow(), names, kTitleSelectTrace);
    if (dialog.DoModal() == IDCANCEL) return;
    SetDlgItemText(IDC_TRACE_NAME, dialog.m_strSelected.substr(0, kTraceNameMax));
    CommitTraceName();
}
