// The main panel's data area: direction, the port data (read, written, shown) and the current
// bit.
#include <algorithm>
#include <string>

#include "framework/edit.h"
#include "framework/scroll_bar.h"
#include "framework/wait_cursor.h"
#include "instrument/instrument.h"
#include "panels/display_button.h"
#include "panels/main/main_panel_dlg.h"
#include "panels/main/main_panel_text.h"
#include "panels/toggle_button.h"
#include "panels/ui_operation.h"

// ---- Data, direction and bit ----------------------------------------------------------------

void CMainPanelDlg::ShowDirection(short direction) {
    // Any nonzero direction counts as write. The stored data is invalidated before ShowDataArea
    // asks for it again.
    modeButton->SetState(direction != 0 ? 1 : 0);
    Instrument().InvalidateData();
    ShowDataArea(direction);
}

// Write shows the editable data field and hides the readings button; read does the opposite, so
// only one of the two is visible.
void CMainPanelDlg::ShowDataArea(short direction) {
    const bool write = direction != 0;
    DataEdit().ShowWindow(write ? SW_SHOW : SW_HIDE);
    readingsButton->ShowWindow(write ? SW_HIDE : SW_SHOW);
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
    // Any nonzero refresh, including the -1 used after setting or measuring, runs under the report
    // wait.
    RunUiOperation(refresh != 0 ? UiWait::throughReport : UiWait::none, [this, refresh] {
        const int v = Instrument().GetBit(refresh);
        bitButton->SetText(DigitText(v));
    });
}

// The edit, the instrument's selected bit, the spin position and the bit display are set together.
// ShowBit(0) replaces the "*" that FilterBitText puts on the bit display.
void CMainPanelDlg::SetBitNumber(int bit) {
    CEdit& edit = BitEdit();
    const std::string text = std::to_string(bit);
    // Setting the same text raises no change notification; the buttons go stale anyway.
    if (edit.GetWindowText() == text) {
        FilterBitText();
    } else {
        edit.SetWindowText(text);
    }
    Instrument().SelectBit(bit);
    BitSpin().SetScrollPos(bit, true);
    ShowBit(0);
}

void CMainPanelDlg::FilterBitText() {
    CEdit& edit = BitEdit();
    MarkBitAndFlagStale();
    const std::string typed = edit.GetWindowText();
    const BitDigits result = ScanBitDigits(typed, MaxBitOfCurrentPort());
    // Only a scanned text that differs is written back. Writing it raises EN_UPDATE, which brings
    // this method back with the corrected text.
    if (result.text != typed) edit.SetWindowText(result.text);
}

void CMainPanelDlg::CommitBitNumber() {
    // Enter commits the scanned value of the typed digits, bounded by the current port's top bit,
    // without rewriting the edit.
    const int a = ScanBitDigits(BitEdit().GetWindowText(), MaxBitOfCurrentPort()).value;
    Instrument().SelectBit(a);
    BitSpin().SetScrollPos(a, true);
    ShowBit(0);
}

void CMainPanelDlg::OnBitEditLostFocus() {
    // Leaving the edit without Enter discards the typing: the edit goes back to the instrument's
    // current bit.
    SetBitNumber(Instrument().currentBit);
}

void CMainPanelDlg::OnModeClicked() {
    // With Alt held, the button state is not sent; the direction is read from the module and the
    // panel follows it. Either way the bit and flag displays are then marked stale.
    if (AltHeld()) {
        RunUiOperation(UiWait::throughReport,
                       [this] { ShowDirection(Instrument().GetPortDirection(1)); });
    } else {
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
    // Reading works only in the read direction (0); in write it does nothing.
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
    // Writes only in the write direction, and only when neither Alt nor Shift is held.
    if (in.GetPortDirection(0) == 0 || AltHeld() || ShiftHeld()) return;
    const std::string text = DataEdit().GetWindowText();
    RunUiOperation(UiWait::throughReport, [this, &in, &text] {
        in.WritePortData(text);
        ShowData(0);
    });
    ShowBit(0);
}

void CMainPanelDlg::OnDataEditFocus() {
    CInstrument& in = Instrument();
    // In read direction the field is not for typing: gaining focus reads the port and then hands
    // focus to the main frame.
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
    // In write direction, leaving the field drops unsent typing by showing the stored data again.
    if (Instrument().GetPortDirection(0) != 0) {
        ShowData(0);
        ShowBit(0);
    }
}

void CMainPanelDlg::OnBitClicked() {
    CInstrument& in = Instrument();
    if (in.GetPortDirection(0) != 0) {
        const int mods = bitButton->m_nPressModifiers;
        // In write direction, an unmodified click inverts the bit using GetBit(-1)'s value, and
        // modifier value 1 re-reads it. Other modifier values only refresh the data. In read
        // direction, a click measures the bit.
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
    // The data display is refreshed after every click, whichever branch ran.
    ShowData(0);
}
