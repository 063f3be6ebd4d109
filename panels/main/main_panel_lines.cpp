// The main panel's line settings: data, flag and control polarities, the control line, the
// flag, the handshake mode and the handshake delay.
#include <algorithm>
#include <string>

#include "framework/combo_box.h"
#include "framework/scroll_bar.h"
#include "framework/wait_cursor.h"
#include "instrument/instrument.h"
#include "panels/display_button.h"
#include "panels/main/handshake_delay.h"
#include "panels/main/main_panel_dlg.h"
#include "panels/main/main_panel_text.h"
#include "panels/main/unit_field.h"
#include "panels/toggle_button.h"
#include "panels/ui_operation.h"

// ---- Polarities, control line, flag and handshake -------------------------------------------

void CMainPanelDlg::ShowDataPolarity(short value) {
    dataPolarityButton->SetState(value);
}
void CMainPanelDlg::ShowFlagPolarity(short value) {
    flagPolarityButton->SetState(value);
}
void CMainPanelDlg::ShowControlPolarity(short value) {
    controlPolarityButton->SetState(value);
}
void CMainPanelDlg::ShowControlLine(short value) {
    controlStateButton->SetState(value);
}

// Alt (or Ctrl) writes nothing: the polarity is read again with refresh argument 1 and only the
// button is updated. Otherwise the button's new state is sent.
void CMainPanelDlg::OnDataPolarityClicked() {
    CInstrument& in = Instrument();
    if (AltHeld()) {
        RunUiOperation(UiWait::throughReport,
                       [this, &in] { ShowDataPolarity(in.GetDataPolarity(1)); });
        return;
    }
    const auto state = static_cast<short>(dataPolarityButton->GetState());
    RunUiOperation(UiWait::throughReport, [this, &in, state] {
        in.SetDataPolarity(state);
        // With stored direction 0, the data no longer matches the new polarity: it is invalidated
        // and shown again, and the bit display becomes "*" until read.
        if (in.GetPortDirection(0) == 0) {
            in.InvalidateData();
            ShowData(0);
            bitButton->SetText("*");
        }
    });
}

// The operations here run with UiWait::none because this function holds its own wait cursor for
// the whole block.
void CMainPanelDlg::OnFlagPolarityClicked() {
    CInstrument& in = Instrument();
    {
        // The Flag button goes stale while the wait cursor is still up, also after a failure.
        const CWaitCursor wait;
        if (AltHeld()) {
            RunUiOperation(UiWait::none, [this, &in] { ShowFlagPolarity(in.GetFlagPolarity(1)); });
        } else {
            const auto state = static_cast<short>(flagPolarityButton->GetState());
            RunUiOperation(UiWait::none, [&in, state] { in.SetFlagPolarity(state); });
        }
        // The flag reading taken under the old polarity no longer holds, so it shows "*" until
        // OnFlagClicked measures it again.
        flagButton->SetText("*");
    }
    // Focus moves to the main frame only after the wait cursor is released at the end of the
    // block.
    FocusMainFrame();
}

void CMainPanelDlg::OnControlPolarityClicked() {
    CInstrument& in = Instrument();
    if (AltHeld()) {
        RunUiOperation(UiWait::throughReport,
                       [this, &in] { ShowControlPolarity(in.GetControlPolarity(1)); });
        return;
    }
    const auto state = static_cast<short>(controlPolarityButton->GetState());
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
    // The state is taken from the button before the operation runs, so the value sent is the one
    // the click produced.
    const auto state = static_cast<short>(controlStateButton->GetState());
    RunUiOperation(UiWait::throughReport, [&in, state] { in.SetControlLine(state); });
}

void CMainPanelDlg::OnFlagClicked() {
    RunUiOperation(UiWait::throughReport, [this] {
        const int v = Instrument().MeasureFlag();
        // DigitText shows any reply outside 0..9 as "*".
        flagButton->SetText(DigitText(v));
    });
}

void CMainPanelDlg::ShowHandshake(short mode) {
    // The list index is the mode itself, so the list entries must stay in mode order, with None at
    // index 0.
    HandshakeList().SetCurSel(mode);
    // Visibility follows the instrument's stored mode, not the list selection; they agree only
    // once the mode has been stored.
    ShowControlStateForMode();
}

// Cont State is there only while the port has no handshake mode: with one, the module drives
// the control line itself.
void CMainPanelDlg::ShowControlStateForMode() {
    controlStateButton->ShowWindow(Instrument().GetHandshake(0) == 0 ? SW_SHOW : SW_HIDE);
}

void CMainPanelDlg::OnHandshakeChanged() {
    CInstrument& in = Instrument();
    RunUiOperation(UiWait::throughReport, [this, &in] {
        // With Alt the user's selection is discarded: the list is reset to the mode read back from
        // the module, and focus returns to the main frame.
        if (AltHeld()) {
            ShowHandshake(in.GetHandshake(1));
            FocusMainFrame();
            return;
        }
        const auto mode = static_cast<short>(HandshakeList().GetCurSel());
        in.SetHandshake(mode);
        // Back to None: the line gets the state stored for it again.
        if (in.GetHandshake(0) == 0) in.SetControlLine(in.GetControlLine(0));
        // The button's visibility is updated only when SetHandshake returns, since it sits after
        // that call in the operation.
        ShowControlStateForMode();
    });
}

void CMainPanelDlg::OnHandshakeDropDown() {
    // Without Alt the list opens as it is; with Alt it is refreshed from the module before it
    // opens.
    if (!AltHeld()) return;
    RunUiOperation(UiWait::throughReport, [this] { ShowHandshake(Instrument().GetHandshake(1)); });
}

// ---- Handshake delay ------------------------------------------------------------------------

double CMainPanelDlg::QuantizeDelay(double seconds) {
    return ::QuantizeDelay(seconds);
}

void CMainPanelDlg::ShowDelay(int refresh) {
    const double x = Instrument().GetHandshakeDelay(refresh);
    delayField->Display(x);
    ShowDelaySpin(x);
}

void CMainPanelDlg::ShowDelaySpin(double seconds) {
    // A delay beyond the spin's range pins the spin at kMaxDelaySpin rather than passing an
    // out-of-range position.
    DelaySpin().SetScrollPos(static_cast<int>(std::min(DelaySpinPosition(seconds), kMaxDelaySpin)),
                             true);
}

void CMainPanelDlg::CommitDelay() {
    // Text holding no number parses to 0. The value is quantized before it is sent, and the field
    // is redrawn with the quantized value, so it shows what the module was given.
    const double x = ::QuantizeDelay(delayField->Parse());
    RunUiOperation(UiWait::throughReport, [this, x] {
        Instrument().SetHandshakeDelay(x);
        // The field and spin are updated only when SetHandshakeDelay returns, since they follow it
        // in the operation.
        delayField->Display(x);
        ShowDelaySpin(x);
    });
}

void CMainPanelDlg::StepDelay(unsigned microseconds, int direction) {
    const unsigned target = DelayStepTarget(microseconds, direction);
    // The step goes through the field's text and CommitDelay, so it is parsed and quantized like a
    // typed value. A target of 150 is shown as "150 u" plus the unit and parsed back as 150e-6
    // seconds.
    delayField->Display(target * 1e-6);
    CommitDelay();
}

void CMainPanelDlg::OnDelayEditFocus() {
    if (!AltHeld()) return;
    RunUiOperation(UiWait::throughReport, [this] {
        // Alt on entering the field reads the delay again with refresh argument 1, then moves
        // focus to the main frame, away from the edit.
        ShowDelay(1);
        FocusMainFrame();
    });
}
