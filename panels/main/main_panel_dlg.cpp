/*
 * Implements the main instrument panel dialog. It builds the custom-drawn controls over the dialog
 * template and routes notifications, Enter, mouse and spin messages to their handlers. It keeps
 * the controls in step with the instrument returned by GetInstrument. Work that can fail runs
 * inside RunUiOperation, which also chooses whether the report wait applies. OnInitDialog attaches
 * the widgets and then fills every control from stored state through RefreshFromInstrument; a port
 * change repeats that refresh, and a width change rebuilds the bit range.
 */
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

// The dark grey that OnEraseBkgnd paints around the controls, also used as the display buttons'
// ground.
constexpr COLORREF kDisplayGround = RGB(64, 64, 64);
constexpr COLORREF kGrey = RGB(192, 192, 192);
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);
// Character limits for the data edit and the bit-number edit.
constexpr int kDataTextLimit = 32;
constexpr int kBitTextLimit = 2;
constexpr double kInitialDelay = 2e-6;

}  // namespace

CMainPanelDlg::CMainPanelDlg(CPan1Obj* ownerObject)
    : CPanelDlg(ownerObject, IDD_MAIN_PANEL), owner(ownerObject) {
    // Handlers are registered in the constructor, before the window exists.
    WireNotifications();
}

CMainPanelDlg::~CMainPanelDlg() = default;

// ---- Helpers --------------------------------------------------------------------------------

CInstrument& CMainPanelDlg::Instrument() {
    return GetInstrument();
}

bool CMainPanelDlg::AltHeld() {
    // GetKeyState sets the high bit, making the value negative, while the key is down.
    return GetKeyState(VK_MENU) < 0;
}

bool CMainPanelDlg::ShiftHeld() {
    return GetKeyState(VK_SHIFT) < 0;
}

CComboBox& CMainPanelDlg::PortList() const {
    return Control<CComboBox>(IDC_PORT);
}
CComboBox& CMainPanelDlg::WidthList() const {
    return Control<CComboBox>(IDC_WIDTH);
}
CComboBox& CMainPanelDlg::HandshakeList() const {
    return Control<CComboBox>(IDC_HANDSHAKE);
}
CEdit& CMainPanelDlg::BitEdit() const {
    return Control<CEdit>(IDC_BIT_NUMBER);
}
CEdit& CMainPanelDlg::DataEdit() const {
    return Control<CEdit>(IDC_DATA_EDIT);
}
CScrollBar& CMainPanelDlg::BitSpin() const {
    return Control<CScrollBar>(IDC_BIT_SPIN);
}
CScrollBar& CMainPanelDlg::DelaySpin() const {
    return Control<CScrollBar>(IDC_DELAY_SPIN);
}

int CMainPanelDlg::MaxBitOfCurrentPort() const {
    // The instrument's MaxBit, used both for the bit spin range and for scanning typed bit
    // numbers.
    return Instrument().MaxBit();
}

void CMainPanelDlg::SetBitSpinRange(int max) {
    // The range is set without a redraw, and the scroll bar is then redrawn once.
    BitSpin().SetScrollRange(0, max, false);
    BitSpin().RedrawWindow();
}

void CMainPanelDlg::FocusMainFrame() {
    mainFrame->SetFocus();
}

void CMainPanelDlg::MarkBitAndFlagStale() {
    // A "*" means the shown value may no longer match the module until it is shown again.
    bitButton->SetText("*");
    flagButton->SetText("*");
}

void CMainPanelDlg::ShowDataText(const std::string& text) {
    DataEdit().SetWindowText(text);
    readingsButton->SetText(text);
}

// ---- Message routing ------------------------------------------------------------------------

void CMainPanelDlg::WireNotifications() {
    // Bit typing is filtered on every EN_UPDATE. Losing focus in the data, bit or delay edit
    // restores the stored value. Single and double clicks on the readings button both read the
    // port.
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
    // Only a focused direct child of the panel is routed. Any other focus gives id 0, and Enter
    // then does nothing.
    const int id = (focus != nullptr && focus->GetParent() == this) ? focus->GetDlgCtrlID() : 0;
    switch (id) {
        case IDC_BIT_NUMBER:
            CommitBitNumber();
            break;
        case IDC_DATA_EDIT:
            WriteData();
            break;
        case IDC_DELAY:
            CommitDelay();
            break;
        case IDC_MODE:
            // Enter flips the button as Space does, and the direction follows, so that the
            // button never shows a direction the panel is not in.
            modeButton->ToggleFromKeyboard();
            OnModeClicked();
            break;
        default:
            break;
    }
}

// An empty override, so Escape does nothing on the panel.
void CMainPanelDlg::OnCancel() {}

bool CMainPanelDlg::OnEraseBkgnd(CDC& dc) {
    dc.FillSolidRect(GetClientRect(), kDisplayGround);
    return true;
}

// The colour the panel's labels and other plain controls draw on: the dialog colour, like the
// main frame they sit on. The panel itself is painted dark grey outside its controls.
COLORREF CMainPanelDlg::GetBackgroundColour() const {
    return CDialog::GetBackgroundColour();
}

void CMainPanelDlg::OnLButtonDown(UINT flags, CPoint point) {
    CWnd* focus = GetFocus();
    const int id = (focus != nullptr && focus->GetParent() == this) ? focus->GetDlgCtrlID() : 0;
    // A click on the panel's own area while one of the three edits has focus abandons the typing
    // there, as leaving the field would, and then moves focus to the main frame. Any other click
    // goes to the base handler.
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
    // The point is in panel client coordinates and is tested against each toggle button's
    // rectangle in the parent. The first hit runs that button's click handler once; a double click
    // anywhere else is ignored.
    for (const Target& t : targets) {
        if (t.button->GetWindowRectInParent().PtInRect(point)) {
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
    // Up codes raise the position and down codes lower it, one step for line, page and end codes
    // alike, stopping at the range limits. The direction still records the request when the
    // position is already at a limit.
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
    // Delay spin positions are microseconds within kMinDelaySpin..kMaxDelaySpin, and max(…, 0)
    // guards the unsigned conversion. For the bit spin, the position is the bit number itself.
    if (id == IDC_DELAY_SPIN) {
        StepDelay(static_cast<unsigned>(std::max(position, 0)), direction);
    } else {
        SetBitNumber(position);
    }
}

// ---- Set-up ---------------------------------------------------------------------------------

bool CMainPanelDlg::OnInitDialog() {
    // The widgets are attached before any text is shown in them. RefreshFromInstrument runs last
    // because its Show calls use the display and toggle buttons created here.
    CPanelDlg::OnInitDialog();
    FitMainWindowToPanel();
    AttachWidgets();
    UseCondensedLabels();

    CInstrument& in = Instrument();
    // Port entries beyond the model's port count are removed from the end, so the remaining list
    // indices still equal the port numbers used by SetCurSel and SelectPort.
    for (int i = kPortCount - 1; i >= in.Traits().ports; --i) PortList().DeleteString(i);
    DataEdit().SetLimitText(kDataTextLimit);

    const COLORREF shadow = GetSysColor(COLOR_BTNSHADOW);
    const COLORREF highlight = GetSysColor(COLOR_BTNHIGHLIGHT);
    // The three display buttons share the dark ground and white text, with edges in shadow then
    // highlight.
    readingsButton =
        std::make_unique<CDisplayButton>(kDisplayGround, kWhite, shadow, highlight, nullptr);
    readingsButton->SubclassDlgItem(IDC_READINGS, this);
    bitButton =
        std::make_unique<CDisplayButton>(kDisplayGround, kWhite, shadow, highlight, nullptr);
    bitButton->SubclassDlgItem(IDC_BIT_VALUE, this);
    flagButton =
        std::make_unique<CDisplayButton>(kDisplayGround, kWhite, shadow, highlight, nullptr);
    flagButton->SubclassDlgItem(IDC_FLAG, this);
    BitEdit().SetLimitText(kBitTextLimit);

    dataPolarityButton = std::make_unique<CToggleButton>(IDS_POSITIVE, IDS_NEGATIVE);
    dataPolarityButton->SubclassDlgItem(IDC_DATA_POL, this);
    flagPolarityButton = std::make_unique<CToggleButton>(IDS_POSITIVE, IDS_NEGATIVE);
    flagPolarityButton->SubclassDlgItem(IDC_FLAG_POL, this);
    controlPolarityButton = std::make_unique<CToggleButton>(IDS_POSITIVE, IDS_NEGATIVE);
    controlPolarityButton->SubclassDlgItem(IDC_CONT_POL, this);
    controlStateButton = std::make_unique<CToggleButton>(IDS_OFF, IDS_ON);
    controlStateButton->SubclassDlgItem(IDC_CONT_STATE, this);

    // Spin positions are whole microseconds, matching DelaySpinPosition and DelayStepTarget.
    DelaySpin().SetScrollRange(static_cast<int>(kMinDelaySpin), static_cast<int>(kMaxDelaySpin),
                               false);
    DelaySpin().RedrawWindow();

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

    // The lamp takes the host's panel colour on a grey ground.
    activeLamp = std::make_unique<CLampButton>(GetPanelHost().GetPanelColour(), kGrey);
    activeLamp->SubclassDlgItem(IDC_ACTIVE_LAMP, this);

    titleBand = std::make_unique<CFrameStatic>(titleColour, kBlack, shadow, highlight, nullptr);
    // SwapEdges must come before subclassing so that the first paint already shows the raised
    // edge.
    titleBand->SwapEdges();
    titleBand->SubclassDlgItem(IDC_MAIN_TITLE_BAND, this);

    instrumentBand = std::make_unique<CFrameStatic>(kGrey, kBlack, shadow, highlight, nullptr);
    instrumentBand->SubclassDlgItem(IDC_INSTRUMENT_BAND, this);

    logo = std::make_unique<CBitmapStatic>(IDB_LOGO);
    logo->SubclassDlgItem(IDC_LOGO, this);
    modelPicture = std::make_unique<CBitmapStatic>(IDB_MODEL);
    modelPicture->SubclassDlgItem(IDC_MODEL_PICTURE, this);

    addressBox = std::make_unique<CFrameStatic>(kWhite, kBlack, shadow, highlight, nullptr);
    // Fitting is switched on before ShowAddress sets the text, so even the first paint condenses
    // or shortens a long address.
    addressBox->FitTextToWidth();
    addressBox->SubclassDlgItem(IDC_ADDRESS_BOX, this);
    ShowAddress();

    // The main frame is where FocusMainFrame parks the focus after an edit is left.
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
    // Every getter here is called with 0, reading stored state. RebuildWidthList runs before
    // ShowWidth so the selected width index exists, and the port is clamped before it indexes
    // width.
    PortList().SetCurSel(Instrument().currentPort);
    CInstrument& in = Instrument();
    ShowDirection(in.GetPortDirection(0));
    ShowDataPolarity(in.GetDataPolarity(0));
    ShowFlagPolarity(in.GetFlagPolarity(0));
    ShowControlPolarity(in.GetControlPolarity(0));
    ShowControlLine(in.GetControlLine(0));
    ShowHandshake(in.GetHandshake(0));
    RebuildWidthList();
    ShowWidth(
        in.width[static_cast<std::size_t>(std::clamp<int>(in.currentPort, 0, kPortCount - 1))]);
    ShowDelay(0);
}

void CMainPanelDlg::OnPortChanged() {
    const CComboBox& ports = PortList();
    // With no selection (-1), the port is left unchanged.
    if (ports.GetCurSel() < 0) return;
    CInstrument& in = Instrument();
    in.SelectPort(ports.GetCurSel());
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
    CComboBox& list = WidthList();
    CInstrument& in = Instrument();
    // Entries above maxIndex are deleted from the end. WidthEntriesToAppend receives the count
    // from before the deletion, and whatever it returns is appended.
    const int maxIndex = MaxWidthIndex(in.currentPort, in.GetModelNumber());
    const int count = list.GetCount();
    for (int i = count - 1; i > maxIndex; --i) list.DeleteString(i);
    for (const std::string& entry : WidthEntriesToAppend(count, maxIndex)) list.AddString(entry);
}

void CMainPanelDlg::ShowWidth(short w) {
    // The bit spin range follows the width, and the current bit is pulled down to the new top bit;
    // for example, bit 12 with a top bit of 7 becomes 7.
    WidthList().SetCurSel(GroupWidthIndex(w));
    const int max = MaxBitOfCurrentPort();
    SetBitSpinRange(max);
    SetBitNumber(std::min<int>(Instrument().currentBit, max));
}

void CMainPanelDlg::OnWidthChanged() {
    const CWaitCursor wait;
    CInstrument& in = Instrument();
    const std::size_t port =
        static_cast<std::size_t>(std::clamp<int>(in.currentPort, 0, kPortCount - 1));
    const short w = WidthOfIndex(WidthList().GetCurSel());
    // widened is computed before SetPortWidth, while width still holds the old value.
    const bool widened = w > in.width[port];
    in.SetPortWidth(w);
    RunUiOperation(UiWait::none, [&] {
        // After a widening, each stored setting is sent again with its current value. The control
        // line is sent only when the handshake getter returns 0.
        if (widened) {
            in.SetDataPolarity(in.GetDataPolarity(0));
            in.SetHandshake(in.GetHandshake(0));
            in.SetHandshakeDelay(in.GetHandshakeDelay(0));
            in.SetFlagPolarity(in.GetFlagPolarity(0));
            in.SetControlPolarity(in.GetControlPolarity(0));
            if (in.GetHandshake(0) == 0) in.SetControlLine(in.GetControlLine(0));
        }
        ShowData(0);
        // The top bit comes from the new width: a width of 2 gives bits 0..15.
        const int max = 8 * w - 1;
        SetBitSpinRange(max);
        SetBitNumber(std::min<int>(in.currentBit, max));
    });
}
