#pragma once

// A small application for driving the trace panel headless: a main window, the trace panel
// object, and an instrument that keeps the non-live behaviour, logs every trace operation
// that would reach the module, answers with a given catalogue and fails on demand.

#include <memory>
#include <string>
#include <vector>

#include "framework/frame_wnd.h"
#include "framework/headless/headless_presenter.h"
#include "framework/win_app.h"
#include "instrument/non_live_instrument.h"
#include "panels/display_button.h"
#include "panels/frame_static.h"
#include "panels/panel_host.h"
#include "panels/toggle_button.h"
#include "panels/trace/trace_panel_dlg.h"
#include "panels/trace_obj.h"
#include "resources/dialog_templates.h"
#include "tests/instrument/fake_instrument_host.h"

class CTraceTestInstrument : public CNonLiveInstrument {
public:
    using CNonLiveInstrument::CNonLiveInstrument;

    std::vector<std::string> calls;
    std::string failOn;  // the operation (as logged, without arguments) that fails
    int failStatus = kStatusTimeout;
    int lastStatus = 0;
    std::string catalog;             // what GetTraceCatalog answers
    std::vector<unsigned char> module;  // the bytes FetchTrace brings from the module

    int GetLastStatus() override { return lastStatus; }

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

    std::vector<std::string> Take() {
        std::vector<std::string> out;
        out.swap(calls);
        return out;
    }

private:
    void CopyFromModule() {
        auto bytes = TraceData().Bytes();
        for (std::size_t i = 0; i < bytes.size() && i < module.size(); ++i) bytes[i] = module[i];
    }
    void Hit(const std::string& name, const std::string& argument) {
        calls.push_back(argument.empty() ? name : name + " " + argument);
        if (name == failOn) {
            lastStatus = failStatus;
            throw CUserException();
        }
        lastStatus = 0;
    }
};

// The application around one trace panel; the model number is set before the panel opens,
// and `prepare` may shape the instrument's state first.
class CTracePanelTestApp : public CWinApp, public CPanelHost, public CFakeInstrumentHost {
public:
    template <class Prepare>
    CTracePanelTestApp(short modelNumber, Prepare prepare) : CWinApp("Corvant T5150 SFP") {
        model = modelNumber;
        SetPresenter(std::make_unique<CHeadlessPresenter>());
        LoadSfpResources(Resources());
        instrument = std::make_unique<CTraceTestInstrument>(*this);
        instrument->Reset();
        prepare(*instrument);
        instrument->Take();
        mainWnd = std::make_unique<CFrameWnd>();
        mainWnd->Create("Corvant T5150 Digital I/O", CRect(100, 100, 502, 504));
        m_pMainWnd = mainWnd.get();
        panel = std::make_unique<CTraceObj>();
        panel->OpenPanel();
    }
    explicit CTracePanelTestApp(short modelNumber = 5150)
        : CTracePanelTestApp(modelNumber, [](CTraceTestInstrument&) {}) {}
    ~CTracePanelTestApp() override {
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
    CTracePanelDlg& Panel() { return *static_cast<CTracePanelDlg*>(panel->m_pWnd); }
    CTraceObj& Object() { return *panel; }
    CTraceTestInstrument& In() { return *instrument; }
    std::vector<unsigned char> Bytes() {
        auto b = traceBuffer.Bytes();
        return {b.begin(), b.end()};
    }
    void SetBytes(const std::vector<unsigned char>& bytes) {
        auto b = traceBuffer.Bytes();
        for (std::size_t i = 0; i < b.size() && i < bytes.size(); ++i) b[i] = bytes[i];
    }
    // What the control shows: a display or toggle button's drawn text, else the window text
    // (a list's selected entry).
    std::string Text(int id) {
        CWnd* wnd = Ui().FindControl(id);
        if (auto* display = DynamicDowncast<CDisplayButton>(wnd)) return display->GetText();
        if (auto* toggle = DynamicDowncast<CToggleButton>(wnd)) return toggle->CurrentText();
        if (auto* frame = DynamicDowncast<CFrameStatic>(wnd)) return frame->GetText();
        return Ui().ControlText(id);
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

    std::vector<int> reported;

private:
    std::unique_ptr<CTraceTestInstrument> instrument;
    std::unique_ptr<CTraceObj> panel;  // outlives the windows, which tell it when they go
    std::unique_ptr<CFrameWnd> mainWnd;
    CPanel* current = nullptr;
};
