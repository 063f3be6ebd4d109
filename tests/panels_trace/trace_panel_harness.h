#pragma once

// A small application for driving the trace panel headless: a main window, the trace panel
// object, and an instrument that keeps the non-live behaviour, logs every trace operation
// that would reach the module, answers with a given catalogue and fails on demand.

#include <string>
#include <vector>

#include "panels/trace/trace_panel_dlg.h"
#include "panels/trace_obj.h"
#include "tests/panels_common/panel_harness.h"

class CTraceTestInstrument : public CPanelTestInstrument {
public:
    using CPanelTestInstrument::CPanelTestInstrument;

    std::string catalog;                // what GetTraceCatalog answers
    std::vector<unsigned char> module;  // the bytes FetchTrace brings from the module

    void SetTraceName(const std::string& name) override {
        Hit("SetTraceName", name);
        CNonLiveInstrument::SetTraceName(name);
    }
    void SetTraceSize(int size) override {
        Hit("SetTraceSize", std::to_string(size));
        CNonLiveInstrument::SetTraceSize(size);
    }
    int GetTraceSize(int refresh) override {
        if (refresh != 0) Hit("GetTraceSize", "1");
        return CNonLiveInstrument::GetTraceSize(refresh);
    }
    void SendTrace() override { Hit("SendTrace", ""); }
    // The transfers change the host bytes before they fail, as a transfer broken off
    // part-way would.
    void FetchTrace() override {
        CopyFromModule();
        Hit("FetchTrace", "");
    }
    void TransferTrace() override {
        if (direction[static_cast<std::size_t>(currentPort)] == 0) CopyFromModule();
        Hit("TransferTrace", "");
    }
    void DeleteAllTraces() override {
        Hit("DeleteAllTraces", "");
        ClearTraceName();
    }
    void DeleteTrace() override {
        Hit("DeleteTrace", "");
        ClearTraceName();
    }
    int GetTraceCatalog(std::string& text) override {
        text.clear();
        Hit("GetTraceCatalog", "");
        text = catalog;
        return static_cast<int>(text.size());
    }

private:
    void CopyFromModule() {
        auto bytes = TraceData().Bytes();
        for (std::size_t i = 0; i < bytes.size() && i < module.size(); ++i) bytes[i] = module[i];
    }
};

// The application around one trace panel; the model number is set before the panel opens,
// and `prepare` may shape the instrument's state first; `scale` is the UI scale factor.
class CTracePanelTestApp : public CPanelTestAppBase<CTraceTestInstrument, CTraceObj> {
public:
    template <class Prepare>
    CTracePanelTestApp(short modelNumber, Prepare prepare, double scale = 1.0)
        : CPanelTestAppBase(modelNumber, scale) {
        In().Reset();
        prepare(In());
        In().Take();
        OpenPanel(CRect(100, 100, 502, 504));
    }
    explicit CTracePanelTestApp(short modelNumber = 5150)
        : CTracePanelTestApp(modelNumber, [](CTraceTestInstrument&) {}) {}

    CTracePanelDlg& Panel() { return *static_cast<CTracePanelDlg*>(Object().m_pWnd); }
    std::vector<unsigned char> Bytes() {
        auto b = traceBuffer.Bytes();
        return {b.begin(), b.end()};
    }
    void SetBytes(const std::vector<unsigned char>& bytes) {
        auto b = traceBuffer.Bytes();
        for (std::size_t i = 0; i < b.size() && i < bytes.size(); ++i) b[i] = bytes[i];
    }
    // Replaces a field's text as the user would (focus, type) and presses Enter.
    void Enter(int id, const std::string& text) {
        Type(id, text);
        Ui().PressKey(VK_RETURN);
    }
    void Type(int id, const std::string& text) {
        Ui().FocusControl(id);
        Ui().TypeText(text);
    }
    std::vector<std::string> Messages() {
        std::vector<std::string> texts;
        for (const auto& box : Ui().TakeMessageBoxes()) texts.push_back(box.text);
        return texts;
    }
};
