#pragma once

// A small application for driving the main panel headless: a main window, the main panel
// object, and an instrument that records every operation that would reach the module and can
// be made to fail like a live one.

#include <memory>
#include <string>
#include <vector>

#include "framework/frame_wnd.h"
#include "framework/headless/headless_presenter.h"
#include "framework/win_app.h"
#include "instrument/non_live_instrument.h"
#include "panels/main/main_panel_dlg.h"
#include "panels/display_button.h"
#include "panels/frame_static.h"
#include "panels/main/unit_field.h"
#include "panels/pan1_obj.h"
#include "panels/panel_host.h"
#include "panels/toggle_button.h"
#include "resources/dialog_templates.h"
#include "tests/instrument/fake_instrument_host.h"

// The non-live instrument's behaviour, with a log of the module traffic a live instrument
// would cause: every setter, read and measurement, and every getter asked to refresh.
class CRecordingInstrument : public CNonLiveInstrument {
public:
    using CNonLiveInstrument::CNonLiveInstrument;

    std::vector<std::string> calls;
    std::string failOn;  // the operation (as logged, without arguments) that fails
    int failStatus = kStatusTimeout;
    int lastStatus = 0;
    std::string resourceName = "Addr Unknown";
    int slot = -1;

    int GetLastStatus() override { return lastStatus; }
    std::string GetResourceName() override { return resourceName; }
    int GetSlot() override { return slot; }

    short GetPortDirection(int refresh) override {
        if (refresh != 0) Hit("GetPortDirection", "1");
        return CNonLiveInstrument::GetPortDirection(refresh);
    }
    void ReadPortData(std::string& text) override {
        Hit("ReadPortData", "");
        CNonLiveInstrument::ReadPortData(text);
    }
    void GetPortDataText(std::string& text, int refresh) override {
        if (refresh != 0) Hit("GetPortDataText", "1");
        CNonLiveInstrument::GetPortDataText(text, refresh);
    }
    void WritePortData(const std::string& text) override {
        Hit("WritePortData", text);
        CNonLiveInstrument::WritePortData(text);
    }
    int MeasureBit() override {
        Hit("MeasureBit", "");
        return CNonLiveInstrument::MeasureBit();
    }
    int GetBit(int refresh) override {
        if (refresh > 0) Hit("GetBit", std::to_string(refresh));
        return CNonLiveInstrument::GetBit(refresh);
    }
    void SetBit(int value) override {
        Hit("SetBit", std::to_string(value));
        CNonLiveInstrument::SetBit(value);
    }
    void SetDataPolarity(short v) override {
        Hit("SetDataPolarity", std::to_string(v));
        CNonLiveInstrument::SetDataPolarity(v);
    }
    short GetDataPolarity(int refresh) override {
        if (refresh != 0) Hit("GetDataPolarity", "1");
        return CNonLiveInstrument::GetDataPolarity(refresh);
    }
    void SetFlagPolarity(short v) override {
        Hit("SetFlagPolarity", std::to_string(v));
        CNonLiveInstrument::SetFlagPolarity(v);
    }
    short GetFlagPolarity(int refresh) override {
        if (refresh != 0) Hit("GetFlagPolarity", "1");
        return CNonLiveInstrument::GetFlagPolarity(refresh);
    }
    void SetControlPolarity(short v) override {
        Hit("SetControlPolarity", std::to_string(v));
        CNonLiveInstrument::SetControlPolarity(v);
    }
    short GetControlPolarity(int refresh) override {
        if (refresh != 0) Hit("GetControlPolarity", "1");
        return CNonLiveInstrument::GetControlPolarity(refresh);
    }
    void SetControlLine(short v) override {
        Hit("SetControlLine", std::to_string(v));
        CNonLiveInstrument::SetControlLine(v);
    }
    short GetControlLine(int refresh) override {
        if (refresh != 0) Hit("GetControlLine", "1");
        return CNonLiveInstrument::GetControlLine(refresh);
    }
    int MeasureFlag() override {
        Hit("MeasureFlag", "");
        return CNonLiveInstrument::MeasureFlag();
    }
    void SetHandshake(short mode) override {
        Hit("SetHandshake", std::to_string(mode));
        CNonLiveInstrument::SetHandshake(mode);
    }
    short GetHandshake(int refresh) override {
        if (refresh != 0) Hit("GetHandshake", "1");
        return CNonLiveInstrument::GetHandshake(refresh);
    }
    void SetHandshakeDelay(double seconds) override {
        Hit("SetHandshakeDelay", CUnitField::FormatNumber(seconds));
        CNonLiveInstrument::SetHandshakeDelay(seconds);
    }
    double GetHandshakeDelay(int refresh) override {
        if (refresh != 0) Hit("GetHandshakeDelay", "1");
        return CNonLiveInstrument::GetHandshakeDelay(refresh);
    }

    std::vector<std::string> Take() {
        std::vector<std::string> out;
        out.swap(calls);
        return out;
    }

private:
    void Hit(const std::string& name, const std::string& argument) {
        calls.push_back(argument.empty() ? name : name + " " + argument);
        if (name == failOn) {
            lastStatus = failStatus;
            throw CUserException();
        }
        lastStatus = 0;
    }
};

// The application around one main panel. The instrument's model, resource name and slot are
// set before the panel opens.
class CMainPanelTestApp : public CWinApp, public CPanelHost, public CFakeInstrumentHost {
public:
    explicit CMainPanelTestApp(short modelNumber = 5150, std::string resource = "Addr Unknown",
                               int moduleSlot = -1)
        : CWinApp("Corvant T5150 SFP") {
        model = modelNumber;
        SetPresenter(std::make_unique<CHeadlessPresenter>());
        LoadSfpResources(Resources());
        instrument = std::make_unique<CRecordingInstrument>(*this);
        instrument->resourceName = std::move(resource);
        instrument->slot = moduleSlot;
        instrument->Reset();
        mainWnd = std::make_unique<CFrameWnd>();
        mainWnd->Create("Corvant T5150 Digital I/O", CRect(100, 100, 500, 500));
        m_pMainWnd = mainWnd.get();
        panel = std::make_unique<CPan1Obj>();
        panel->OpenPanel();
    }
    ~CMainPanelTestApp() override {
        if (mainWnd && mainWnd->IsWindow()) mainWnd->DestroyWindow();
        m_pMainWnd = nullptr;
    }

    // CPanelHost.
    CInstrument& GetInstrument() override { return *instrument; }
    CWnd* GetMainWindow() override { return m_pMainWnd; }
    CPanel* GetCurrentPanel() const override { return current; }
    void SetCurrentPanel(CPanel* p) override { current = p; }
    COLORREF GetPanelColour() const override { return 0x404040; }
    void ReportInstrumentError(int status) override { reported.push_back(status); }
    void DrainErrorQueue() override {}

    CHeadlessPresenter& Ui() { return static_cast<CHeadlessPresenter&>(*GetPresenter()); }
    CMainPanelDlg& Panel() { return *static_cast<CMainPanelDlg*>(panel->m_pWnd); }
    CRecordingInstrument& In() { return *instrument; }
    // What the control shows: a display or toggle button's drawn text, else the window text
    // (a list's selected entry).
    std::string Text(int id) {
        CWnd* wnd = Ui().FindControl(id);
        if (auto* display = DynamicDowncast<CDisplayButton>(wnd)) return display->GetText();
        if (auto* toggle = DynamicDowncast<CToggleButton>(wnd)) return toggle->CurrentText();
        if (auto* frame = DynamicDowncast<CFrameStatic>(wnd)) return frame->GetText();
        return Ui().ControlText(id);
    }

    std::vector<int> reported;

private:
    std::unique_ptr<CRecordingInstrument> instrument;
    std::unique_ptr<CPan1Obj> panel;  // outlives the windows, which tell it when they go
    std::unique_ptr<CFrameWnd> mainWnd;
    CPanel* current = nullptr;
};
