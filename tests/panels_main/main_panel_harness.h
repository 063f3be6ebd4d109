#pragma once

// A small application for driving the main panel headless: a main window, the main panel
// object, and an instrument that records every operation that would reach the module and can
// be made to fail like a live one.

#include <string>
#include <utility>

#include "panels/main/main_panel_dlg.h"
#include "panels/main/unit_field.h"
#include "panels/pan1_obj.h"
#include "tests/panels_common/panel_harness.h"

// The non-live instrument's behaviour, with a log of the module traffic a live instrument
// would cause: every setter, read and measurement, and every getter asked to refresh.
class CRecordingInstrument : public CPanelTestInstrument {
public:
    using CPanelTestInstrument::CPanelTestInstrument;

    std::string resourceName = "Addr Unknown";
    int slot = -1;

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
};

// The application around one main panel. The instrument's model, resource name and slot are
// set before the panel opens.
class CMainPanelTestApp : public CPanelTestAppBase<CRecordingInstrument, CPan1Obj> {
public:
    explicit CMainPanelTestApp(short modelNumber = 5150, std::string resource = "Addr Unknown",
                               int moduleSlot = -1)
        : CPanelTestAppBase(modelNumber) {
        In().resourceName = std::move(resource);
        In().slot = moduleSlot;
        In().Reset();
        OpenPanel(CRect(100, 100, 500, 500));
    }

    CMainPanelDlg& Panel() { return *static_cast<CMainPanelDlg*>(Object().m_pWnd); }
};
