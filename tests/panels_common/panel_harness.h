#pragma once

// What the headless panel tests share: an instrument with the non-live behaviour that logs the
// operations a test watches and fails on demand, and the small application around one panel
// object (presenter, resources, main window, panel host).

#include <memory>
#include <string>
#include <vector>

#include "framework/frame_wnd.h"
#include "framework/headless/headless_presenter.h"
#include "framework/user_exception.h"
#include "framework/win_app.h"
#include "instrument/non_live_instrument.h"
#include "panels/display_button.h"
#include "panels/frame_static.h"
#include "panels/panel_host.h"
#include "panels/toggle_button.h"
#include "resources/dialog_templates.h"
#include "tests/instrument/fake_instrument_host.h"

// The non-live instrument with a log of the operations that would reach the module. Derived
// test instruments call Hit from the operations they watch.
class CPanelTestInstrument : public CNonLiveInstrument {
public:
    using CNonLiveInstrument::CNonLiveInstrument;

    std::vector<std::string> calls;
    std::string failOn;  // the operation (as logged, without arguments) that fails
    int failStatus = kStatusTimeout;
    int lastStatus = 0;

    int GetLastStatus() override { return lastStatus; }

    // The log so far, emptied.
    std::vector<std::string> Take() {
        std::vector<std::string> out;
        out.swap(calls);
        return out;
    }

protected:
    // Logs "name argument" (or the name alone); fails like a live instrument when the name is
    // failOn, with failStatus as the last status.
    void Hit(const std::string& name, const std::string& argument) {
        calls.push_back(argument.empty() ? name : name + " " + argument);
        if (name == failOn) {
            lastStatus = failStatus;
            throw CUserException();
        }
        lastStatus = 0;
    }
};

// The application around one panel object of type `PanelObject`, with an `Instrument` on the
// fake host. The derived harness shapes the instrument in its constructor and then calls
// OpenPanel.
template <class Instrument, class PanelObject>
class CPanelTestAppBase : public CWinApp, public CPanelHost, public CFakeInstrumentHost {
public:
    ~CPanelTestAppBase() override {
        if (m_mainWnd && m_mainWnd->IsWindow()) m_mainWnd->DestroyWindow();
        m_pMainWnd = nullptr;
    }

    // CPanelHost.
    CInstrument& GetInstrument() override { return *m_instrument; }
    CWnd* GetMainWindow() override { return m_pMainWnd; }
    CPanel* GetCurrentPanel() const override { return m_current; }
    void SetCurrentPanel(CPanel* p) override { m_current = p; }
    COLORREF GetPanelColour() const override { return 0x404040; }
    void ReportInstrumentError(int status) override { reported.push_back(status); }
    void DrainErrorQueue() override {}

    CHeadlessPresenter& Ui() { return static_cast<CHeadlessPresenter&>(*GetPresenter()); }
    PanelObject& Object() { return *m_panel; }
    Instrument& In() { return *m_instrument; }
    // What the control shows (CWnd::ShownText).
    std::string Text(int id) { return Ui().ControlText(id); }

    std::vector<int> reported;  // every status passed to ReportInstrumentError, in order

protected:
    // `scale` is the UI scale factor of the headless presenter.
    explicit CPanelTestAppBase(short modelNumber, double scale = 1.0)
        : CWinApp("Corvant T5150 SFP") {
        model = modelNumber;
        SetPresenter(std::make_unique<CHeadlessPresenter>(CSize(1024, 768), scale));
        LoadSfpResources(Resources());
        m_instrument = std::make_unique<Instrument>(*this);
    }

    // Creates the main window with the given rectangle and opens the panel in it.
    void OpenPanel(const CRect& mainRect) {
        m_mainWnd = std::make_unique<CFrameWnd>();
        m_mainWnd->Create("Corvant T5150 Digital I/O", mainRect);
        m_pMainWnd = m_mainWnd.get();
        m_panel = std::make_unique<PanelObject>();
        m_panel->OpenPanel();
    }

private:
    std::unique_ptr<Instrument> m_instrument;
    std::unique_ptr<PanelObject> m_panel;  // outlives the windows, which tell it when they go
    std::unique_ptr<CFrameWnd> m_mainWnd;
    CPanel* m_current = nullptr;
};
