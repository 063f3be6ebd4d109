#include "panels/main/main_panel_dlg.h"

#include <algorithm>
#include <string>

#include "framework/combo_box.h"
#include "framework/dc.h"
#include "framework/edit.h"
#include "framework/keyboard_state.h"
#include "framework/scroll_bar.h"
#include "framework/static_ctrl.h"
#include "framework/system_colours.h"
#include "framework/wait_cursor.h"
#include "instrument/instrument.h"
#include "panels/bitmap_static.h"
#include "panels/display_button.h"
#include "panels/frame_static.h"
#include "panels/lamp_button.h"
#include "panels/main/handshake_delay.h"
#include "panels/main/main_panel_text.h"
#include "panels/main/unit_field.h"
#include "panels/pan1_obj.h"
#include "panels/panel_host.h"
#include "panels/toggle_button.h"
#include "panels/ui_operation.h"
#include "resources/resource_ids.h"

namespace {

constexpr COLORREF kDisplayGround = RGB(64, 64, 64);
constexpr COLORREF kGrey = RGB(192, 192, 192);
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr int kDataTextLimit = 32;
constexpr int kBitTextLimit = 2;
constexpr double kInitialDelay = 2e-6;

// A line or bit value as one character: its digit, or "*" when it is not known. A value that
// is no single digit (a garbled reply) counts as not known rather than showing a stray
// character.
std::string DigitText(int v) {
    if (v < 0 || v > 9) return "*";
    return std::string(1, static_cast<char>('0' + v));
}

}  // namespace

CMainPanelDlg::CMainPanelDlg(CPan1Obj* ownerObject)
    : CPanelDlg(ownerObject, IDD_MAIN_PANEL), owner(ownerObject) {
    WireNotifications();
}

CMainPanelDlg::~CMainPanelDlg() = default;

// ---- Helpers --------------------------------------------------------------------------------

CInstrument& CMainPanelDlg::Instrument() { return GetInstrument(); }

bool CMainPanelDlg::AltHeld() { return GetKeyState(VK_MENU) < 0; }

bool CMainPanelDlg::ShiftHeld() { return GetKeyState(VK_SHIFT) < 0; }

CComboBox* CMainPanelDlg::PortList() const { return GetDlgItemAs<CComboBox>(IDC_PORT); }
CComboBox* CMainPanelDlg::WidthList() const { return GetDlgItemAs<CComboBox>(IDC_WIDTH); }
CComboBox* CMainPanelDlg::HandshakeList() const { return GetDlgItemAs<CComboBox>(IDC_HANDSHAKE); }
CEdit* CMainPanelDlg::BitEdit() const { return GetDlgItemAs<CEdit>(IDC_BIT_NUMBER); }
CEdit* CMainPanelDlg::DataEdit() const { return GetDlgItemAs<CEdit>(IDC_DATA_EDIT); }
CScrollBar* CMainPanelDlg::BitSpin() const { return GetDlgItemAs<CScrollBar>(IDC_BIT_SPIN); }
CScrollBar* CMainPanelDlg::DelaySpin() const { return GetDlgItemAs<CScrollBar>(IDC_DELAY_SPIN); }

int CMainPanelDlg::MaxBitOfCurrentPort() const {
    return Instrument().MaxBit();
}

void CMainPanelDlg::SetBitSpinRange(int max) {
    if (CScrollBar* spin = BitSpin()) {
        spin->SetScrollRange(0, max, false);
        spin->RedrawWindow();
    }
}

void CMainPanelDlg::FocusMainFrame() {
    if (mainFrame) mainFrame->SetFocus();
}

void CMainPanelDlg::MarkBitAndFlagStale() {
    if (bitButton) bitButton->SetText("*");
    if (flagButton) flagButton->SetText("*");
}

void CMainPanelDlg::ShowDataText(const std::string& text) {
    if (CEdit* edit = DataEdit()) edit->SetWindowText(text);
    if (readingsButton) readingsButton->SetText(text);
}

// ---- Message routing ------------------------------------------------------------------------

void CMainPanelDlg::WireNotifications() {
    OnNotify(IDC_PORT, CBN_SELCHANGE, [this] { OnPortChanged(); });
    OnNotify(IDC_MODE, BN_CLICKED, [this] { OnModeClicked(); });
    OnNotify(IDC_WIDTH, CBN_SELCHANGE, [this] { OnWidthChanged(); });
    OnNotify(IDC_BIT_NUMBER, EN_UPDATE, [this] { FilterBitText(); });
    OnNotify(IDC_BIT_NUMBER, EN_KILLFOCUS, [this] { OnBitEditLostFocus(); });
    OnNotify(IDC_BIT_VALUE, BN_CLICKED, [this] { OnBitClicked(); });
    OnNotify(IDC_DATA_EDIT, EN_KILLFOCUS, [this] { OnDataEditLostFocus(); });
    OnNotify(IDC_DATA_EDIT, EN_SETFOCUS, [this] { OnDataEditFocus(); });
    OnNotify(IDC_READINGS, BN_CLICKED, [this] { ReadData(); });
    OnNotify(IDC_READINGS, BN_DOUBLECLICKED, [this] { ReadData(); });
    OnNotify(IDC_DATA_POL, BN_CLICKED, [this] { OnDataPolarityClicked(); });
    OnNotify(IDC_FLAG_POL, BN_CLICKED, [this] { OnFlagPolarityClicked(); });
    OnNotify(IDC_CONT_POL, BN_CLICKED, [this] { OnControlPolarityClicked(); });
    OnNotify(IDC_CONT_STATE, BN_CLICKED, [this] { OnControlStateClicked(); });
    OnNotify(IDC_FLAG, BN_CLICKED, [this] { OnFlagClicked(); });
    OnNotify(IDC_HANDSHAKE, CBN_SELCHANGE, [this] { OnHandshakeChanged(); });
    OnNotify(IDC_HANDSHAKE, CBN_DROPDOWN, [this] { OnHandshakeDropDown(); });
    OnNotify(IDC_DELAY, EN_KILLFOCUS, [this] { ShowDelay(0); });
    OnNotify(IDC_DELAY, EN_SETFOCUS, [this] { OnDelayEditFocus(); });
}

void CMainPanelDlg::OnOK() {
    CWnd* focus = GetFocus();
    const int id = (focus != nullptr && focus->GetParent() == this) ? focus->GetDlgCtrlID() : 0;
    switch (id) {
    case IDC_BIT_NUMBER: CommitBitNumber(); break;
    case IDC_DATA_EDIT: WriteData(); break;
    case IDC_DELAY: CommitDelay(); break;
    case IDC_MODE:
        // Enter flips the button as Space does, and the direction follows, so that the
        // button never shows a direction the panel is not in.
        if (modeButton) {
            modeButton->ToggleFromKeyboard();
            OnModeClicked();
        }
        break;
    default: break;
    }
}

void CMainPanelDlg::OnCancel() {}

bool CMainPanelDlg::OnEraseBkgnd(CDC& dc) {
    dc.FillSolidRect(GetClientRect(), kDisplayGround);
    return true;
}

// The colour the panel's labels and other plain controls draw on: the dialog colour, like the
// main frame they sit on. The panel itself is painted dark grey outside its controls.
COLORREF CMainPanelDlg::GetBackgroundColour() const { return CDialog::GetBackgroundColour(); }

void CMainPanelDlg::OnLButtonDown(UINT flags, CPoint point) {
    CWnd* focus = GetFocus();
    const int id = (focus != nullptr && focus->GetParent() == this) ? focus->GetDlgCtrlID() : 0;
    switch (id) {
    case IDC_BIT_NUMBER:
        SetBitNumber(Instrument().currentBit);
        break;
    case IDC_DATA_EDIT:
        OnDataEditLostFocus();
        break;
    case IDC_DELAY:
        ShowDelay(0);
        break;
    default:
        CPanelDlg::OnLButtonDown(flags, point);
        return;
    }
    FocusMainFrame();
}

void CMainPanelDlg::OnLButtonDblClk(UINT /*flags*/, CPoint point) {
    struct Target {
        CToggleButton* button;
        void (CMainPanelDlg::*click)();
    };
    const Target targets[] = {
        {modeButton.get(), &CMainPanelDlg::OnModeClicked},
        {dataPolarityButton.get(), &CMainPanelDlg::OnDataPolarityClicked},
        {flagPolarityButton.get(), &CMainPanelDlg::OnFlagPolarityClicked},
        {controlPolarityButton.get(), &CMainPanelDlg::OnControlPolarityClicked},
        {controlStateButton.get(), &CMainPanelDlg::OnControlStateClicked},
    };
    for (const Target& t : targets) {
        if (t.button != nullptr && t.button->GetWindowRectInParent().PtInRect(point)) {
            (this->*t.click)();
            return;
        }
    }
}

void CMainPanelDlg::OnVScroll(UINT code, UINT pos, CScrollBar* bar) {
    if (bar == nullptr) return;
    const int id = bar->GetDlgCtrlID();
    if (id != IDC_BIT_SPIN && id != IDC_DELAY_SPIN) {
        CPanelDlg::OnVScroll(code, pos, bar);
        return;
    }

    int minPos = 0;
    int maxPos = 0;
    bar->GetScrollRange(&minPos, &maxPos);
    int position = bar->GetScrollPos();
    int direction = 0;
    switch (code) {
    case SB_LINEUP:
    case SB_PAGEUP:
    case SB_TOP:
        if (position < maxPos) ++position;
        direction = +1;
        break;
    case SB_LINEDOWN:
    case SB_PAGEDOWN:
    case SB_BOTTOM:
        if (position > minPos) --position;
        direction = -1;
        break;
    default:
        CPanelDlg::OnVScroll(code, pos, bar);
        return;
    }
    bar->SetScrollPos(position, true);
    if (id == IDC_DELAY_SPIN) {
        StepDelay(static_cast<unsigned>(std::max(position, 0)), direction);
    } else {
        SetBitNumber(position);
    }
}

// ---- Set-up ---------------------------------------------------------------------------------

bool CMainPanelDlg::OnInitDialog() {
    CPanelDlg::OnInitDialog();
    FitMainWindowToPanel();
    AttachWidgets();
    UseCondensedLabels();

    CInstrument& in = Instrument();
    if (CComboBox* ports = PortList()) {
        for (int i = kPortCount - 1; i >= in.Traits().ports; --i) ports->DeleteString(i);
    }
    if (CEdit* edit = DataEdit()) edit->SetLimitText(kDataTextLimit);

    const COLORREF shadow = GetSysColor(COLOR_BTNSHADOW);
    const COLORREF highlight = GetSysColor(COLOR_BTNHIGHLIGHT);
    readingsButton = std::make_unique<CDisplayButton>(kDisplayGround, kWhite, shadow, highlight, nullptr);
    readingsButton->SubclassDlgItem(IDC_READINGS, this);
    bitButton = std::make_unique<CDisplayButton>(kDisplayGround, kWhite, shadow, highlight, nullptr);
    bitButton->SubclassDlgItem(IDC_BIT_VALUE, this);
    flagButton = std::make_unique<CDisplayButton>(kDisplayGround, kWhite, shadow, highlight, nullptr);
    flagButton->SubclassDlgItem(IDC_FLAG, this);
    if (CEdit* edit = BitEdit()) edit->SetLimitText(kBitTextLimit);

    dataPolarityButton = std::make_unique<CToggleButton>(IDS_POSITIVE, IDS_NEGATIVE);
    dataPolarityButton->SubclassDlgItem(IDC_DATA_POL, this);
    flagPolarityButton = std::make_unique<CToggleButton>(IDS_POSITIVE, IDS_NEGATIVE);
    flagPolarityButton->SubclassDlgItem(IDC_FLAG_POL, this);
    controlPolarityButton = std::make_unique<CToggleButton>(IDS_POSITIVE, IDS_NEGATIVE);
    controlPolarityButton->SubclassDlgItem(IDC_CONT_POL, this);
    controlStateButton = std::make_unique<CToggleButton>(IDS_OFF, IDS_ON);
    controlStateButton->SubclassDlgItem(IDC_CONT_STATE, this);

    if (CScrollBar* spin = DelaySpin()) {
        spin->SetScrollRange(static_cast<int>(kMinDelaySpin), static_cast<int>(kMaxDelaySpin), false);
        spin->RedrawWindow();
    }

    delayField = std::make_unique<CUnitField>(this, IDC_DELAY, "S");
    delayField->SetShowUnit(true);
    delayField->DisplayPlain(kInitialDelay);

    // Nothing here talks to the module (every getter uses the stored state), but a failure must
    // not escape the framework's creation of the window.
    RunUiOperation(UiWait::none, [this] { RefreshFromInstrument(); });
    return true;
}

void CMainPanelDlg::AttachWidgets() {
    const COLORREF shadow = GetSysColor(COLOR_BTNSHADOW);
    const COLORREF highlight = GetSysColor(COLOR_BTNHIGHLIGHT);

    activeLamp = std::make_unique<CLampButton>(GetPanelHost().GetPanelColour(), kGrey);
    activeLamp->SubclassDlgItem(IDC_ACTIVE_LAMP, this);

    titleBand = std::make_unique<CFrameStatic>(titleColour, kBlack, shadow, highlight, nullptr);
    titleBand->SwapEdges();
    titleBand->SubclassDlgItem(IDC_MAIN_TITLE_BAND, this);

    instrumentBand = std::make_unique<CFrameStatic>(kGrey, kBlack, shadow, highlight, nullptr);
    instrumentBand->SubclassDlgItem(IDC_INSTRUMENT_BAND, this);

    logo = std::make_unique<CBitmapStatic>(IDB_LOGO);
    logo->SubclassDlgItem(IDC_LOGO, this);
    modelPicture = std::make_unique<CBitmapStatic>(IDB_MODEL);
    modelPicture->SubclassDlgItem(IDC_MODEL_PICTURE, this);

    addressBox = std::make_unique<CFrameStatic>(kWhite, kBlack, shadow, highlight, nullptr);
    addressBox->FitTextToWidth();
    addressBox->SubclassDlgItem(IDC_ADDRESS_BOX, this);
    ShowAddress();

    mainFrame = std::make_unique<CFrameStatic>(kGrey, kBlack, shadow, highlight, nullptr);
    mainFrame->SwapEdges();
    mainFrame->SubclassDlgItem(IDC_MAIN_FRAME, this);

    modeButton = std::make_unique<CToggleButton>(IDS_READ, IDS_WRITE);
    modeButton->SubclassDlgItem(IDC_MODE, this);
}

void CMainPanelDlg::ShowAddress() {
    RunUiOperation(UiWait::none, [this] {
        CInstrument& in = Instrument();
        const std::string name = in.GetResourceName();
        addressBox->SetText(AddressBoxText(name, in.GetSlot()));
    });
}

// ---- Refresh, port and width ----------------------------------------------------------------

void CMainPanelDlg::RefreshFromInstrument() {
    if (CComboBox* ports = PortList()) ports->SetCurSel(Instrument().currentPort);
    CInstrument& in = Instrument();
    ShowDirection(in.GetPortDirection(0));
    ShowDataPolarity(in.GetDataPolarity(0));
    ShowFlagPolarity(in.GetFlagPolarity(0));
    ShowControlPolarity(in.GetControlPolarity(0));
    ShowControlLine(in.GetControlLine(0));
    ShowHandshake(in.GetHandshake(0));
    RebuildWidthList();
    ShowWidth(in.width[static_cast<std::size_t>(std::clamp<int>(in.currentPort, 0, kPortCount - 1))]);
    ShowDelay(0);
}

void CMainPanelDlg::OnPortChanged() {
    CComboBox* ports = PortList();
    if (ports == nullptr || ports->GetCurSel() < 0) return;
    CInstrument& in = Instrument();
    in.SelectPort(ports->GetCurSel());
    RunUiOperation(UiWait::none, [this, &in] {
        ShowDirection(in.GetPortDirection(0));
        ShowDataPolarity(in.GetDataPolarity(0));
        ShowFlagPolarity(in.GetFlagPolarity(0));
        ShowControlPolarity(in.GetControlPolarity(0));
        ShowControlLine(in.GetControlLine(0));
        ShowHandshake(in.GetHandshake(0));
        RebuildWidthList();
        ShowWidth(in.width[static_cast<std::size_t>(in.currentPort)]);
        ShowDelay(0);
    });
}

void CMainPanelDlg::RebuildWidthList() {
    CComboBox* list = WidthList();
    if (list == nullptr) return;
    CInstrument& in = Instrument();
    const int maxIndex = MaxWidthIndex(in.currentPort, in.GetModelNumber());
    const int count = list->GetCount();
    for (int i = count - 1; i > maxIndex; --i) list->DeleteString(i);
    for (const std::string& entry : WidthEntriesToAppend(count, maxIndex)) list->AddString(entry);
}

void CMainPanelDlg::ShowWidth(short w) {
    if (CComboBox* list = WidthList()) list->SetCurSel(IndexOfWidth(w));
    const int max = MaxBitOfCurrentPort();
    SetBitSpinRange(max);
    SetBitNumber(std::min<int>(Instrument().currentBit, max));
}

void CMainPanelDlg::OnWidthChanged() {
    CComboBox* list = WidthList();
    if (list == nullptr) return;
    const CWaitCursor wait;
    CInstrument& in = Instrument();
    const std::size_t port = static_cast<std::size_t>(std::clamp<int>(in.currentPort, 0, kPortCount - 1));
    const short w = WidthOfIndex(list->GetCurSel());
    const bool widened = w > in.width[port];
    in.SetPortWidth(w);
    RunUiOperation(UiWait::none, [&] {
        if (widened) {
            in.SetDataPolarity(in.GetDataPolarity(0));
            in.SetHandshake(in.GetHandshake(0));
            in.SetHandshakeDelay(in.GetHandshakeDelay(0));
            in.SetFlagPolarity(in.GetFlagPolarity(0));
            in.SetControlPolarity(in.GetControlPolarity(0));
            if (in.GetHandshake(0) == 0) in.SetControlLine(in.GetControlLine(0));
        }
        ShowData(0);
        const int max = 8 * w - 1;
        SetBitSpinRange(max);
        SetBitNumber(std::min<int>(in.currentBit, max));
    });
}

// ---- Data, direction and bit ----------------------------------------------------------------

void CMainPanelDlg::ShowDirection(short direction) {
    if (modeButton) modeButton->SetState(direction != 0 ? 1 : 0);
    Instrument().InvalidateData();
    ShowDataArea(direction);
}

void CMainPanelDlg::ShowDataArea(short direction) {
    CEdit* edit = DataEdit();
    const bool write = direction != 0;
    if (edit) edit->ShowWindow(write ? SW_SHOW : SW_HIDE);
    if (readingsButton) readingsButton->ShowWindow(write ? SW_HIDE : SW_SHOW);
    // Write shows what the module holds where the model can say.
    ShowData(write && Instrument().Traits().answersQueries ? 1 : 0);
}

void CMainPanelDlg::ShowData(int refresh) {
    RunUiOperation(refresh != 0 ? UiWait::throughReport : UiWait::none, [this, refresh] {
        std::string text;
        Instrument().GetPortDataText(text, refresh);
        ShowDataText(text);
    });
}

void CMainPanelDlg::ShowBit(int refresh) {
    RunUiOperation(refresh != 0 ? UiWait::throughReport : UiWait::none, [this, refresh] {
        const int v = Instrument().GetBit(refresh);
        if (bitButton) bitButton->SetText(DigitText(v));
    });
}

void CMainPanelDlg::SetBitNumber(int bit) {
    CEdit* edit = BitEdit();
    const std::string text = std::to_string(bit);
    if (edit != nullptr) {
        // Setting the same text raises no change notification; the buttons go stale anyway.
        if (edit->GetWindowText() == text) {
            FilterBitText();
        } else {
            edit->SetWindowText(text);
        }
    }
    Instrument().SelectBit(bit);
    if (CScrollBar* spin = BitSpin()) spin->SetScrollPos(bit, true);
    ShowBit(0);
}

void CMainPanelDlg::FilterBitText() {
    CEdit* edit = BitEdit();
    MarkBitAndFlagStale();
    if (edit == nullptr) return;
    const std::string typed = edit->GetWindowText();
    const BitDigits result = ScanBitDigits(typed, MaxBitOfCurrentPort());
    if (result.text != typed) edit->SetWindowText(result.text);
}

void CMainPanelDlg::CommitBitNumber() {
    CEdit* edit = BitEdit();
    if (edit == nullptr) return;
    const int a = ScanBitDigits(edit->GetWindowText(), MaxBitOfCurrentPort()).value;
    Instrument().SelectBit(a);
    if (CScrollBar* spin = BitSpin()) spin->SetScrollPos(a, true);
    ShowBit(0);
}

void CMainPanelDlg::OnBitEditLostFocus() { SetBitNumber(Instrument().currentBit); }

void CMainPanelDlg::OnModeClicked() {
    if (AltHeld()) {
        RunUiOperation(UiWait::throughReport,
                       [this] { ShowDirection(Instrument().GetPortDirection(1)); });
    } else if (modeButton) {
        CInstrument& in = Instrument();
        const short s = modeButton->GetState() != 0 ? 1 : 0;
        in.SetPortDirection(s);
        in.InvalidateData();
        ShowDataArea(s);
    }
    MarkBitAndFlagStale();
}

void CMainPanelDlg::ReadData() {
    CInstrument& in = Instrument();
    if (in.GetPortDirection(0) != 0) return;
    RunUiOperation(UiWait::throughReport, [this, &in] {
        std::string text;
        in.ReadPortData(text);
        ShowDataText(text);
        ShowBit(0);
    });
}

void CMainPanelDlg::WriteData() {
    CInstrument& in = Instrument();
    if (in.GetPortDirection(0) == 0 || AltHeld() || ShiftHeld()) return;
    CEdit* edit = DataEdit();
    const std::string text = edit != nullptr ? edit->GetWindowText() : std::string();
    RunUiOperation(UiWait::throughReport, [this, &in, &text] {
        in.WritePortData(text);
        ShowData(0);
    });
    ShowBit(0);
}

void CMainPanelDlg::OnDataEditFocus() {
    CInstrument& in = Instrument();
    if (in.GetPortDirection(0) == 0) {
        // The focus moves while the wait cursor is still up, also after a failure.
        const CWaitCursor wait;
        RunUiOperation(UiWait::none, [this, &in] {
            std::string text;
            in.ReadPortData(text);
            ShowDataText(text);
            ShowBit(0);
        });
        FocusMainFrame();
    } else if (AltHeld()) {
        ShowData(0);
        ShowBit(0);
    }
}

void CMainPanelDlg::OnDataEditLostFocus() {
    if (Instrument().GetPortDirection(0) != 0) {
        ShowData(0);
        ShowBit(0);
    }
}

void CMainPanelDlg::OnBitClicked() {
    CInstrument& in = Instrument();
    if (in.GetPortDirection(0) != 0) {
        const int mods = bitButton ? bitButton->m_nPressModifiers : 0;
        if (mods == 0) {
            const int v = in.GetBit(-1);
            RunUiOperation(UiWait::throughReport, [this, &in, v] {
                in.SetBit(v == 0 ? 1 : 0);
                ShowBit(-1);
            });
        } else if (mods == 1) {
            ShowBit(1);
        }
    } else {
        RunUiOperation(UiWait::throughReport, [this, &in] {
            in.MeasureBit();
            ShowBit(-1);
        });
    }
    ShowData(0);
}

// ---- Polarities, control line, flag and handshake -------------------------------------------

void CMainPanelDlg::ShowDataPolarity(short value) {
    if (dataPolarityButton) dataPolarityButton->SetState(value);
}
void CMainPanelDlg::ShowFlagPolarity(short value) {
    if (flagPolarityButton) flagPolarityButton->SetState(value);
}
void CMainPanelDlg::ShowControlPolarity(short value) {
    if (controlPolarityButton) controlPolarityButton->SetState(value);
}
void CMainPanelDlg::ShowControlLine(short value) {
    if (controlStateButton) controlStateButton->SetState(value);
}

void CMainPanelDlg::OnDataPolarityClicked() {
    CInstrument& in = Instrument();
    if (AltHeld()) {
        RunUiOperation(UiWait::throughReport,
                       [this, &in] { ShowDataPolarity(in.GetDataPolarity(1)); });
        return;
    }
    const short state = dataPolarityButton ? static_cast<short>(dataPolarityButton->GetState()) : 0;
    RunUiOperation(UiWait::throughReport, [this, &in, state] {
        in.SetDataPolarity(state);
        if (in.GetPortDirection(0) == 0) {
            in.InvalidateData();
            ShowData(0);
            if (bitButton) bitButton->SetText("*");
        }
    });
}

void CMainPanelDlg::OnFlagPolarityClicked() {
    CInstrument& in = Instrument();
    {
        // The Flag button goes stale while the wait cursor is still up, also after a failure.
        const CWaitCursor wait;
        if (AltHeld()) {
            RunUiOperation(UiWait::none, [this, &in] { ShowFlagPolarity(in.GetFlagPolarity(1)); });
        } else {
            const short state =
                flagPolarityButton ? static_cast<short>(flagPolarityButton->GetState()) : 0;
            RunUiOperation(UiWait::none, [&in, state] { in.SetFlagPolarity(state); });
        }
        if (flagButton) flagButton->SetText("*");
    }
    FocusMainFrame();
}

void CMainPanelDlg::OnControlPolarityClicked() {
    CInstrument& in = Instrument();
    if (AltHeld()) {
        RunUiOperation(UiWait::throughReport,
                       [this, &in] { ShowControlPolarity(in.GetControlPolarity(1)); });
        return;
    }
    const short state = controlPolarityButton ? static_cast<short>(controlPolarityButton->GetState()) : 0;
    RunUiOperation(UiWait::throughReport, [this, &in, state] {
        in.SetControlPolarity(state);
        // The line's meaning changed with its polarity: read it back.
        if (in.GetHandshake(0) == 0) ShowControlLine(in.GetControlLine(1));
    });
}

void CMainPanelDlg::OnControlStateClicked() {
    CInstrument& in = Instrument();
    if (in.GetHandshake(0) != 0) return;  // the module drives the line itself
    if (AltHeld()) {
        RunUiOperation(UiWait::throughReport,
                       [this, &in] { ShowControlLine(in.GetControlLine(1)); });
        return;
    }
    const short state = controlStateButton ? static_cast<short>(controlStateButton->GetState()) : 0;
    RunUiOperation(UiWait::throughReport, [&in, state] { in.SetControlLine(state); });
}

void CMainPanelDlg::OnFlagClicked() {
    RunUiOperation(UiWait::throughReport, [this] {
        const int v = Instrument().MeasureFlag();
        if (flagButton) flagButton->SetText(DigitText(v));
    });
}

void CMainPanelDlg::ShowHandshake(short mode) {
    if (CComboBox* list = HandshakeList()) list->SetCurSel(mode);
    ShowControlStateForMode();
}

// Cont State is there only while the port has no handshake mode: with one, the module drives
// the control line itself.
void CMainPanelDlg::ShowControlStateForMode() {
    if (controlStateButton) controlStateButton->ShowWindow(Instrument().GetHandshake(0) == 0 ? SW_SHOW : SW_HIDE);
}

void CMainPanelDlg::OnHandshakeChanged() {
    CInstrument& in = Instrument();
    RunUiOperation(UiWait::throughReport, [this, &in] {
        if (AltHeld()) {
            ShowHandshake(in.GetHandshake(1));
            FocusMainFrame();
            return;
        }
        CComboBox* list = HandshakeList();
        const short mode = list != nullptr ? static_cast<short>(list->GetCurSel()) : 0;
        in.SetHandshake(mode);
        // Back to None: the line gets the state stored for it again.
        if (in.GetHandshake(0) == 0) in.SetControlLine(in.GetControlLine(0));
        ShowControlStateForMode();
    });
}

void CMainPanelDlg::OnHandshakeDropDown() {
    if (!AltHeld()) return;
    RunUiOperation(UiWait::throughReport,
                   [this] { ShowHandshake(Instrument().GetHandshake(1)); });
}

// ---- Handshake delay ------------------------------------------------------------------------

double CMainPanelDlg::QuantizeDelay(double seconds) { return ::QuantizeDelay(seconds); }

void CMainPanelDlg::ShowDelay(int refresh) {
    const double x = Instrument().GetHandshakeDelay(refresh);
    if (delayField) delayField->Display(x);
    if (CScrollBar* spin = DelaySpin()) spin->SetScrollPos(static_cast<int>(std::min(DelaySpinPosition(x), kMaxDelaySpin)), true);
}

void CMainPanelDlg::CommitDelay() {
    if (!delayField) return;
    const double x = ::QuantizeDelay(delayField->Parse());
    RunUiOperation(UiWait::throughReport, [this, x] {
        Instrument().SetHandshakeDelay(x);
        delayField->Display(x);
        if (CScrollBar* spin = DelaySpin()) spin->SetScrollPos(static_cast<int>(std::min(DelaySpinPosition(x), kMaxDelaySpin)), true);
    });
}

void CMainPanelDlg::StepDelay(unsigned microseconds, int direction) {
    const unsigned target = DelayStepTarget(microseconds, direction);
    if (delayField) delayField->Display(target * 1e-6);
    CommitDelay();
}

void CMainPanelDlg::OnDelayEditFocus() {
    if (!AltHeld()) return;
    RunUiOperation(UiWait::throughReport, [this] {
        ShowDelay(1);
        FocusMainFrame();
    });
}
