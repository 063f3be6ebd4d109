#pragma once

#include <memory>
#include <string>

#include "framework/font.h"
#include "framework/types.h"
#include "panels/panel_dlg.h"

class CBitmapStatic;
class CComboBox;
class CDisplayButton;
class CEdit;
class CFrameStatic;
class CInstrument;
class CLampButton;
class CPan1Obj;
class CScrollBar;
class CToggleButton;
class CUnitField;

// The main panel window (template 103): port, direction, width, data and bit of the current
// port group, its polarities, control line, flag line, handshake mode and handshake delay.
// It keeps no port state of its own: everything it shows comes from the instrument, which it
// fetches from the application on every use. Set-up, message routing, port and width are in
// main_panel_dlg.cpp, the data area in main_panel_data.cpp, the line settings and the handshake
// delay in main_panel_lines.cpp.
class CMainPanelDlg : public CPanelDlg {
    DECLARE_DYNAMIC(CMainPanelDlg, CPanelDlg)

public:
    // owner: the panel object that creates the window as a child of the main window.
    explicit CMainPanelDlg(CPan1Obj* owner);
    ~CMainPanelDlg() override;

    // Shows every setting of the current port from the instrument's stored state. Instrument
    // failures reach the caller.
    void RefreshFromInstrument() override;

    // Data, direction and bit.
    void ShowDirection(short direction);
    void ShowData(int refresh);
    void ShowBit(int refresh);
    void SetBitNumber(int bit);
    void OnModeClicked();
    void ReadData();
    void WriteData();
    void FilterBitText();
    void CommitBitNumber();
    void OnBitClicked();

    // Port and width.
    void OnPortChanged();
    void OnWidthChanged();
    void RebuildWidthList();
    void ShowWidth(short width);

    // Polarities, control line, flag and handshake.
    void OnDataPolarityClicked();
    void OnFlagPolarityClicked();
    void OnControlPolarityClicked();
    void OnControlStateClicked();
    void OnFlagClicked();
    void OnHandshakeChanged();
    void ShowHandshake(short mode);
    void ShowDataPolarity(short value);
    void ShowFlagPolarity(short value);
    void ShowControlPolarity(short value);
    void ShowControlLine(short value);

    // Handshake delay.
    static double QuantizeDelay(double seconds);
    void ShowDelay(int refresh);
    void CommitDelay();
    void StepDelay(unsigned microseconds, int direction);

    CPan1Obj* GetOwner() const { return owner; }

protected:
    bool OnInitDialog() override;
    void OnOK() override;      // Enter: routed by the focused control
    void OnCancel() override;  // Escape: the panel never closes itself
    bool OnEraseBkgnd(CDC& dc) override;
    COLORREF GetBackgroundColour() const override;
    void OnLButtonDown(UINT flags, CPoint point) override;
    void OnLButtonDblClk(UINT flags, CPoint point) override;
    void OnVScroll(UINT code, UINT pos, CScrollBar* bar) override;

private:
    static CInstrument& Instrument();
    static bool AltHeld();  // Ctrl counts as Alt
    static bool ShiftHeld();

    void WireNotifications();
    void AttachWidgets();
    void ShowAddress();
    void MarkBitAndFlagStale();
    void ShowDataArea(short direction);
    void ShowControlStateForMode();
    void ShowDataText(const std::string& text);
    void FocusMainFrame();
    void OnDataEditFocus();
    void OnDataEditLostFocus();
    void OnBitEditLostFocus();
    void OnHandshakeDropDown();
    void OnDelayEditFocus();
    void SetBitSpinRange(int max);
    int MaxBitOfCurrentPort() const;

    void ShowDelaySpin(double seconds);

    // The template's controls the panel works with; they exist as long as the window does.
    CComboBox& PortList() const;
    CComboBox& WidthList() const;
    CComboBox& HandshakeList() const;
    CEdit& BitEdit() const;
    CEdit& DataEdit() const;
    CScrollBar& BitSpin() const;
    CScrollBar& DelaySpin() const;

    CPan1Obj* owner;  // not owned
    std::unique_ptr<CFrameStatic> titleBand;
    std::unique_ptr<CLampButton> activeLamp;
    std::unique_ptr<CFrameStatic> instrumentBand;
    COLORREF titleColour = RGB(0, 128, 128);
    std::unique_ptr<CBitmapStatic> logo;
    std::unique_ptr<CBitmapStatic> modelPicture;
    std::unique_ptr<CFrameStatic> addressBox;
    std::unique_ptr<CFrameStatic> mainFrame;
    std::unique_ptr<CDisplayButton> readingsButton;
    std::unique_ptr<CDisplayButton> bitButton;
    std::unique_ptr<CDisplayButton> flagButton;
    std::unique_ptr<CToggleButton> modeButton;
    std::unique_ptr<CToggleButton> dataPolarityButton;
    std::unique_ptr<CToggleButton> flagPolarityButton;
    std::unique_ptr<CToggleButton> controlPolarityButton;
    std::unique_ptr<CToggleButton> controlStateButton;
    std::unique_ptr<CUnitField> delayField;
};
