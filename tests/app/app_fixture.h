#pragma once

#include <cstdlib>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/sfp_app.h"
#include "framework/headless/headless_presenter.h"
#include "framework/user_exception.h"
#include "framework/wnd.h"
#include "instrument/non_live_instrument.h"
#include "panels/status/status_panel_dlg.h"
#include "resources/resource_ids.h"

// An instrument for the application tests: the non-live instrument with a scripted error
// queue, a settable last status, failures on demand and a hook that runs when it is deleted.
class CTestInstrument : public CNonLiveInstrument {
public:
    using CNonLiveInstrument::CNonLiveInstrument;
    ~CTestInstrument() override {
        if (onDestroy) onDestroy();
    }

    void ErrorQuery(int& code, std::string& message) override {
        ++errorQueries;
        if (errorQueue.empty()) {
            code = 0;
            message = "None";
            return;
        }
        code = errorQueue.front().first;
        message = errorQueue.front().second;
        errorQueue.pop_front();
    }
    void DeviceClear() override { ++deviceClears; }
    int GetLastStatus() override { return lastStatus; }
    void Reset() override {
        ++resets;
        if (failStatus != 0) Fail();
        CNonLiveInstrument::Reset();
    }
    void SelfTest(std::string& result) override {
        if (failStatus != 0) Fail();
        CNonLiveInstrument::SelfTest(result);
    }

    short ReadStatusByte() override {
        if (failStatus != 0) Fail();
        return statusByte;
    }
    short QueryOperationComplete() override {
        if (failStatus != 0) Fail();
        return 1;
    }

    std::deque<std::pair<int, std::string>> errorQueue;
    short statusByte = 0;
    int lastStatus = 0;
    int failStatus = 0;  // nonzero: Reset, SelfTest and the status queries fail with it
    int deviceClears = 0;
    int errorQueries = 0;
    int resets = 0;
    std::function<void()> onDestroy;

private:
    [[noreturn]] void Fail() {
        lastStatus = failStatus;
        throw CUserException();
    }
};

// Starts the whole application headless, with the library variables set for the run and
// restored afterwards.
class CAppFixture {
public:
    ~CAppFixture() {
        app.reset();
        for (const auto& [name, value] : saved) {
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
    }

    void SetEnv(const std::string& name, const std::string& value) {
        if (saved.count(name) == 0) {
            const char* old = std::getenv(name.c_str());
            saved[name] = old != nullptr ? std::optional<std::string>(old) : std::nullopt;
        }
        setenv(name.c_str(), value.c_str(), 1);
    }

    // Creates the application; call Run afterwards (a test may set an instrument in between).
    CSfpApp& Create(const std::string& visa = "/nonexistent/libvisa.so",
                    const std::string& driver = "/nonexistent/libtqt5150.so") {
        SetEnv("SFP_VISA_LIBRARY", visa);
        SetEnv("SFP_DRIVER_LIBRARY", driver);
        app = std::make_unique<CSfpApp>();
        auto owned = std::make_unique<CHeadlessPresenter>();
        presenter = owned.get();
        app->SetPresenter(std::move(owned));
        return *app;
    }

    // A test instrument installed before start-up (the search then keeps it).
    CTestInstrument& InstallTestInstrument() {
        auto instrument = std::make_unique<CTestInstrument>(*app);
        CTestInstrument& ref = *instrument;
        app->SetInstrument(std::move(instrument));
        return ref;
    }

    void Run(std::vector<std::string> args = {}) {
        app->SetCommandLine(std::move(args));
        app->InitInstance();
        app->PumpPending();
    }

    CSfpApp& Start(const std::string& visa = "/nonexistent/libvisa.so",
                   const std::string& driver = "/nonexistent/libtqt5150.so") {
        Create(visa, driver);
        Run();
        return *app;
    }

    std::vector<std::string> Messages() const { return presenter->MessageBoxTexts(); }
    CWnd* PanelWindow() const {
        CPanel* panel = app->GetCurrentPanel();
        return panel != nullptr ? panel->m_pWnd : nullptr;
    }
    // Opens the status panel through its menu command; nullptr when that did not show it.
    CStatusPanelDlg* OpenStatusPanel() {
        if (!presenter->ChooseMenuCommand(ID_STATUS_PANEL)) return nullptr;
        return DynamicDowncast<CStatusPanelDlg>(PanelWindow());
    }

    std::unique_ptr<CSfpApp> app;
    CHeadlessPresenter* presenter = nullptr;
    std::map<std::string, std::optional<std::string>> saved;
};

inline constexpr const char* kMsg27 = "Cannot load visa32.dll, Creating non-live panel.";
inline constexpr const char* kMsg28 =
    "Cannot load tqt5150_32.dll, tqparse32.dll or tqlowio32.dll, Creating non-live panel.";
