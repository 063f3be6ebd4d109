// Thousands of random user actions on every panel of the whole application, headless, against
// the live instrument (our driver and VISA libraries over the in-process simulated module),
// with time-outs, queued module errors, dropped connections and slow replies injected between
// them. Checks after every action that:
// - nothing crashed or hung (a watchdog ends the run with the seed and step when an action
//   takes far too long; modal loops the presenter cannot answer are cancelled by it);
// - every box the user saw came from the right place: each status handed to the error report
//   gave exactly the message the report maps it to, in order; every other box is one of the
//   program's fixed texts;
// - no failure passed silently: a fault the module met reached the user, and every module
//   error queued on purpose was shown to the user sooner or later;
// - no box appeared without a fault, unless the module rightly refused what it was sent;
// - the instrument is usable afterwards: data written and read through the main panel, a
//   trace sent and fetched through the trace panel, the lamp green, the error queue empty.
//
// Reproducible: the run is fixed by its seed (SFP_SOAK_SEED), which every failure names with
// the step and the last actions; SFP_SOAK_STEPS changes the length.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/error_report.h"
#include "app/sfp_app.h"
#include "framework/dialog.h"
#include "framework/headless/headless_presenter.h"
#include "framework/wnd.h"
#include "instrument/live_instrument.h"
#include "instrument/shared_library.h"
#include "instrument/visa_library.h"
#include "panels/display_button.h"
#include "panels/frame_static.h"
#include "panels/lamp_button.h"
#include "panels/panel.h"
#include "panels/toggle_button.h"
#include "resources/resource_ids.h"
#include "sim/module.h"
#include "tests/soak/soak_common.h"
#include "visa/sim_access.h"

namespace {

using namespace soak;

constexpr const char* kDescriptor = "GPIB-VXI0::24::INSTR";
constexpr const char* kBus = "GPIB-VXI0::24::INSTR slot=4 manf=0xF5C model=0x515 backend=sim\n";

// The module error armed on purpose: a command for a port the module does not have, sent on
// the test's own session, queues it at once. The panels never address such a port.
constexpr const char* kMarkerCommand = "DIG:DATA99:BYTE 1\n";
constexpr int kMarkerError = -114;
constexpr const char* kMarkerErrorText = "Header suffix out of range";

// The texts the user must see.
constexpr const char* kBusyText = "The SFP is already busy doing Instrument IO.";
constexpr const char* kTimeOutText = "Time Out !";
constexpr const char* kSystemErrorText = "System Error/Time Out!";
constexpr const char* kApiFailureText = "API failure.";
constexpr const char* kQueuedPrefix = "Instrument reports error: ";

constexpr auto kWatchdogLimit = std::chrono::seconds(30);
constexpr int kCheckpointEvery = 250;
constexpr int kHistoryLength = 8;

std::string Hex(int status) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(status));
    return text;
}

// The one message the error report gives for a status other than queued module errors.
std::string ReportText(int status) {
    switch (status) {
        case kStatusBusy:
            return kBusyText;
        case kStatusTimeout:
            return kTimeOutText;
        case kStatusSystemError:
            return kSystemErrorText;
        default:
            return kApiFailureText;
    }
}

// "Instrument reports error: <code>  <text>" split into its code, or nothing.
std::optional<int> QueuedErrorCode(const std::string& box) {
    if (box.rfind(kQueuedPrefix, 0) != 0) return std::nullopt;
    const std::string rest = box.substr(std::string(kQueuedPrefix).size());
    char* end = nullptr;
    const long code = std::strtol(rest.c_str(), &end, 10);
    if (end == rest.c_str() || std::string(end).rfind("  ", 0) != 0) return std::nullopt;
    return static_cast<int>(code);
}

// Boxes a panel or a menu command shows itself, without an instrument failure.
bool IsPanelText(const std::string& text) {
    static const char* const kTexts[] = {"Please set the Trace Name first",
                                         "Cannot write to internal file.",
                                         "& Option not recognized."};
    for (const char* t : kTexts) {
        if (text == t) return true;
    }
    return text.rfind("Cannot open File ", 0) == 0;
}

// Boxes the instrument shows itself (through the application's message box).
bool IsInstrumentText(const std::string& text) {
    static const char* const kTexts[] = {kMsgOutOfCatalogSpace,  kMsgCautionSizeMismatch,
                                         kMsgCautionCannotAgree, kMsgErrorsMayOccur,
                                         kMsgCannotSendInternal, kMsgCannotGetInternal,
                                         kMsgSetTraceNameFirst,  kMsgInsufficientMemory};
    for (const char* t : kTexts) {
        if (text == t) return true;
    }
    return false;
}

// Sets environment variables for the run and puts the old values back afterwards.
class CEnvironment {
public:
    ~CEnvironment() {
        for (const auto& [name, value] : m_saved) {
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
    }
    void Set(const std::string& name, const std::optional<std::string>& value) {
        if (m_saved.count(name) == 0) {
            const char* old = std::getenv(name.c_str());
            m_saved[name] = old != nullptr ? std::optional<std::string>(old) : std::nullopt;
        }
        if (value)
            setenv(name.c_str(), value->c_str(), 1);
        else
            unsetenv(name.c_str());
    }

private:
    std::map<std::string, std::optional<std::string>> m_saved;
};

// A scratch directory that is the current directory while it lives: the trace panel writes
// and reads its trace files there.
class CScratchDirectory {
public:
    CScratchDirectory() : m_old(std::filesystem::current_path()) {
        char pattern[] = "/tmp/sfp-panel-soakXXXXXX";
        if (mkdtemp(pattern) != nullptr) m_path = pattern;
        if (!m_path.empty()) std::filesystem::current_path(m_path);
    }
    ~CScratchDirectory() {
        std::error_code ignored;
        std::filesystem::current_path(m_old, ignored);
        if (!m_path.empty()) std::filesystem::remove_all(m_path, ignored);
    }
    const std::string& Path() const { return m_path; }

private:
    std::filesystem::path m_old;
    std::string m_path;
};

// Ends the whole run when one action takes far too long: an endless loop in the program
// cannot be broken from the thread it runs on, so the watchdog names the action and stops.
class CWatchdog {
public:
    CWatchdog() : m_thread([this] { Watch(); }) {}
    ~CWatchdog() {
        {
            std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }
    // A new action starts; what describes it is printed if it never ends.
    void Pet(std::string what) {
        std::lock_guard lock(m_mutex);
        m_what = std::move(what);
        m_deadline = std::chrono::steady_clock::now() + kWatchdogLimit;
        m_wake.notify_all();
    }

private:
    void Watch() {
        std::unique_lock lock(m_mutex);
        while (!m_stop) {
            if (m_wake.wait_until(lock, m_deadline) == std::cv_status::timeout && !m_stop &&
                std::chrono::steady_clock::now() >= m_deadline) {
                std::fprintf(stderr, "panel fault soak: hung for %lld s in %s\n",
                             static_cast<long long>(kWatchdogLimit.count()), m_what.c_str());
                std::fflush(stderr);
                std::_Exit(3);
            }
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::string m_what = "start-up";
    std::chrono::steady_clock::time_point m_deadline =
        std::chrono::steady_clock::now() + kWatchdogLimit;
    bool m_stop = false;
    std::thread m_thread;
};

// One call of the error report, with the boxes it showed (indices into the presenter's list).
struct SReport {
    int status = 0;
    std::size_t firstBox = 0;
    std::size_t endBox = 0;
};

// The application as it runs, recording every status handed to the error report and every box
// the instrument shows on its own, so that each box can be traced back to its cause.
class CSoakApp final : public CSfpApp {
public:
    CHeadlessPresenter* presenter = nullptr;
    std::vector<SReport> reports;
    std::vector<std::size_t> instrumentBoxes;  // where the instrument's own boxes start

    void ReportInstrumentError(int status) override {
        const std::size_t first = Boxes();
        CSfpApp::ReportInstrumentError(status);
        reports.push_back({status, first, Boxes()});
    }
    void MessageBox(const std::string& text) override {
        instrumentBoxes.push_back(Boxes());
        CSfpApp::MessageBox(text);
    }

private:
    std::size_t Boxes() const { return presenter->MessageBoxes().size(); }
};

// How the next modal dialog (About, Select Trace Name) is to be answered.
enum class EAnswer { ok, enter, escape, chooseAny };

class CPanelSoak {
public:
    explicit CPanelSoak(unsigned long seed) : m_random(seed), m_seed(seed) {}

    ~CPanelSoak() {
        m_app.reset();
        if (m_module != nullptr) m_module->SetCommandObserver({});
        if (m_visa) {
            if (m_vi != 0) m_visa->Close(m_vi);
            if (m_rm != 0) m_visa->Close(m_rm);
        }
        if (!m_busPath.empty()) unlink(m_busPath.c_str());
    }

    // Starts the program on the simulated bus and reaches its module from a session of ours.
    void Start() {
        m_busPath = m_scratch.Path() + "/bus.conf";
        std::ofstream(m_busPath) << kBus;
        m_env.Set("SFP_BUS_CONFIG", m_busPath);
        m_env.Set("SFP_VISA_LIBRARY", std::string(SFP_TEST_VISA_LIBRARY));
        m_env.Set("SFP_DRIVER_LIBRARY", std::string(SFP_TEST_DRIVER_LIBRARY));
        m_env.Set("SFP_IO_TRACE", std::nullopt);

        m_app = std::make_unique<CSoakApp>();
        auto presenter = std::make_unique<CHeadlessPresenter>();
        m_ui = presenter.get();
        m_app->presenter = m_ui;
        m_app->SetPresenter(std::move(presenter));
        m_ui->SetUnansweredDialogAction(
            [this](CHeadlessPresenter& p, CDialog& dialog) { Answer(p, dialog); });
        m_app->SetCommandLine({});
        m_app->InitInstance();
        m_app->PumpPending();

        ASSERT_TRUE(m_visaLibrary.Load(SFP_TEST_VISA_LIBRARY));
        m_visa = std::make_unique<CVisaLibrary>(m_visaLibrary);
        ASSERT_EQ(m_visa->OpenDefaultRM(m_rm), VI_SUCCESS);
        ASSERT_EQ(m_visa->Open(m_rm, kDescriptor, m_vi), VI_SUCCESS);
        auto simModule = m_visaLibrary.Function<SfpVisaSimModuleFn>("sfpvisa_SimModule");
        ASSERT_NE(simModule, nullptr);
        m_module = static_cast<sim::Module*>(simModule(m_vi));
        ASSERT_NE(m_module, nullptr);
        m_module->SetCommandObserver(
            [this](unsigned, std::string_view message, std::string_view, const sim::ReplyFate&) {
                if (message.rfind("SYST:ERR?", 0) == 0) ++m_errorQueries;
            });

        m_live = dynamic_cast<CLiveInstrument*>(m_app->m_pInstrument.get());
        ASSERT_NE(m_live, nullptr) << "the program did not open the simulated module live";
        ASSERT_TRUE(m_ui->MessageBoxTexts().empty())
            << "start-up showed " << m_ui->MessageBoxTexts().front();
        ASSERT_EQ(PanelName(), "Main Panel");
    }

    // One random action, maybe under a fault, then every check.
    void Step(int index) {
        m_index = index;
        const EFault fault = ArmFault();
        const SAction& action = PickAction();
        m_action = action.name;
        m_detail.clear();
        m_typed = false;
        m_watchdog.Pet(Where());

        const std::size_t boxes0 = m_ui->MessageBoxes().size();
        const std::size_t reports0 = m_app->reports.size();
        const std::size_t own0 = m_app->instrumentBoxes.size();
        const int beeps0 = m_ui->Beeps();
        const std::size_t unanswered0 = m_ui->UnansweredDialogs().size();
        const int errorQueries0 = m_errorQueries;
        const std::string panel0 = PanelName();
        const auto start = std::chrono::steady_clock::now();

        action.run();
        m_ui->ReleaseModifiers();

        m_slowest = std::max(m_slowest, std::chrono::steady_clock::now() - start);
        const sim::Faults left = m_module->GetFaults();
        const bool timeOutMet = fault == EFault::timeOut && left.noReplyCount < m_armedNoReply;
        const bool dropMet = fault == EFault::drop && !left.dropConnection;
        m_module->ClearFaults();
        if (timeOutMet) ++m_faultsMet[static_cast<int>(EFault::timeOut)];
        if (dropMet) ++m_faultsMet[static_cast<int>(EFault::drop)];
        // A fault that met a query of the error queue may have lost the entry it read: the
        // module gave it away, and its reply never arrived (the user is told of the fault).
        if ((timeOutMet || dropMet) && m_errorQueries != errorQueries0) ++m_entriesMaybeLost;
        // The module error of a command whose reply was lost is met only later.
        const bool metNow = timeOutMet || dropMet;

        if (PanelName() != panel0) ++m_panelSwitches;
        Remember(fault, boxes0);
        CheckProgramState(unanswered0);
        CheckBoxes(fault, timeOutMet, dropMet, boxes0, reports0, own0, beeps0);
        if (metNow) m_hiddenErrorsPossible = true;
        if (index % kCheckpointEvery == kCheckpointEvery - 1) Checkpoint();
    }

    // Reads the module's error queue through the status panel until it is empty, and checks
    // that every module error armed on purpose has reached the user by then.
    void Checkpoint() {
        m_action = "checkpoint";
        m_watchdog.Pet(Where());
        m_module->ClearFaults();
        const std::size_t boxes0 = m_ui->MessageBoxes().size();
        Menu(ID_STATUS_PANEL);
        for (int i = 0; i < 64; ++i) {
            if (ReadErrorQueueEntry() == std::optional<int>(0)) break;
        }
        EXPECT_EQ(Frame(IDC_ERROR_NUMBER), "0") << Where() << ": the error queue never emptied";
        EXPECT_LE(m_owedMarkers, m_entriesMaybeLost)
            << Where() << ": " << m_owedMarkers
            << " module error(s) queued on purpose never reached the user";
        m_owedMarkers = 0;
        m_entriesMaybeLost = 0;
        EXPECT_EQ(m_ui->MessageBoxes().size(), boxes0)
            << Where() << ": reading the queue showed " << m_ui->MessageBoxes().back().text;
    }

    // The instrument after the soak: the faults cleared, it must work as after start-up.
    void CheckUsable() {
        m_action = "final check";
        m_watchdog.Pet(Where());
        m_module->ClearFaults();
        Checkpoint();
        m_action = "final check";
        const std::size_t boxes0 = m_ui->MessageBoxes().size();

        // The main panel: reset, port 0 as one byte written, then read from outside lines.
        Menu(ID_RESET);
        Menu(ID_MAIN_PANEL);
        m_ui->ChooseListIndex(IDC_PORT, 0);
        m_ui->ChooseListIndex(IDC_WIDTH, 0);
        if (Toggle(IDC_MODE) == "Read") m_ui->ClickControl(IDC_MODE);
        EXPECT_EQ(Toggle(IDC_MODE), "Write") << Where();
        TypeAndEnter(IDC_DATA_EDIT, "0x5A");
        EXPECT_EQ(m_ui->ControlText(IDC_DATA_EDIT), "0x5A") << Where();
        EXPECT_EQ(Query("DIG:DATA0:BYTE:MON?"), "90")
            << Where() << ": the write did not reach the module";
        Send("SIM:INPut0 165");
        m_ui->ClickControl(IDC_MODE);
        EXPECT_EQ(Toggle(IDC_MODE), "Read") << Where();
        m_ui->ClickControl(IDC_READINGS);
        EXPECT_EQ(Display(IDC_READINGS), "0xA5")
            << Where() << ": the read did not come from the module";
        Send("SIM:INPut0 AUTO");
        auto* lamp = DynamicDowncast<CLampButton>(m_ui->FindControl(IDC_ACTIVE_LAMP));
        ASSERT_NE(lamp, nullptr);
        EXPECT_EQ(lamp->m_crLamp, RGB(0, 255, 0)) << Where() << ": the lamp is not green";

        // The trace panel: a trace sent to the module and fetched back over local changes.
        Menu(ID_TRACE_PANEL);
        m_ui->ChooseListIndex(IDC_TRACE_PORT, 0);
        TypeAndEnter(IDC_TRACE_NAME, "SOAKEND");
        EXPECT_EQ(m_ui->ControlText(IDC_TRACE_NAME), "SOAKEND") << Where();
        TypeAndEnter(IDC_TRACE_SIZE, "3");
        EXPECT_EQ(m_ui->ControlText(IDC_TRACE_SIZE), "3") << Where();
        TypeAndEnter(IDC_ROW1_HEX, "12");
        TypeAndEnter(IDC_ROW2_HEX, "34");
        TypeAndEnter(IDC_ROW3_HEX, "56");
        m_ui->ClickControl(IDC_SEND_TRACE);
        TypeAndEnter(IDC_ROW1_HEX, "00");
        TypeAndEnter(IDC_ROW3_HEX, "00");
        m_ui->ClickControl(IDC_GET_TRACE);
        EXPECT_EQ(m_ui->ControlText(IDC_ROW1_HEX), "12")
            << Where() << ": the trace did not come back";
        EXPECT_EQ(m_ui->ControlText(IDC_ROW2_HEX), "34") << Where();
        EXPECT_EQ(m_ui->ControlText(IDC_ROW3_HEX), "56") << Where();

        // The status panel: the queue is empty, the status byte and OPC? answer.
        Menu(ID_STATUS_PANEL);
        EXPECT_EQ(ReadErrorQueueEntry(), std::optional<int>(0)) << Where();
        EXPECT_EQ(Frame(IDC_ERROR_MESSAGE), "No error") << Where();
        m_ui->ClickControl(IDC_STATUS_BYTE);
        EXPECT_EQ(Display(IDC_STATUS_BYTE), "0") << Where();
        m_ui->ClickControl(IDC_OPC);

        const auto& boxes = m_ui->MessageBoxes();
        for (std::size_t i = boxes0; i < boxes.size(); ++i) {
            ADD_FAILURE() << Where() << ": the usable instrument showed \"" << boxes[i].text
                          << "\"";
        }
        EXPECT_EQ(m_live->IsBusy(), 0);
    }

    // Exit through the menu: the program ends without a question or a message.
    void Exit() {
        const std::size_t boxes0 = m_ui->MessageBoxes().size();
        Menu(ID_APP_EXIT_CMD);
        EXPECT_TRUE(m_app->GetMainWnd() == nullptr || !m_app->GetMainWnd()->IsWindow());
        EXPECT_EQ(m_ui->MessageBoxes().size(), boxes0);
    }

    int Faults(EFault kind, bool met) const {
        return (met ? m_faultsMet : m_faultsArmed)[static_cast<std::size_t>(kind)];
    }
    int Reports(int status) const {
        int n = 0;
        for (const SReport& r : m_app->reports) n += r.status == status ? 1 : 0;
        return n;
    }
    int OtherReports() const {
        return static_cast<int>(m_app->reports.size()) - Reports(kStatusTimeout) -
               Reports(kStatusErrorsQueued);
    }
    std::size_t MessageBoxCount() const { return m_ui->MessageBoxes().size(); }
    int PanelSwitches() const { return m_panelSwitches; }
    int MarkersShown() const { return m_markersShown; }
    int MarkersArmed() const { return m_markersArmed; }
    std::chrono::steady_clock::duration Slowest() const { return m_slowest; }

private:
    struct SAction {
        const char* name;
        std::function<void()> run;
    };

    // ---- Randomness ----

    std::size_t Pick(std::size_t n) {
        return std::uniform_int_distribution<std::size_t>(0, n - 1)(m_random);
    }
    bool Chance(int percent) { return static_cast<int>(Pick(100)) < percent; }
    template <std::size_t N>
    const char* PickText(const char* const (&texts)[N]) {
        return texts[Pick(N)];
    }

    EFault ArmFault() {
        const int roll = static_cast<int>(Pick(100));
        EFault fault = EFault::none;
        m_armedNoReply = 0;
        if (roll < 8) {
            // Now and then two replies are lost, or a module error waits in the queue as well.
            fault = EFault::timeOut;
            m_armedNoReply = roll < 2 ? 2 : 1;
            m_module->SetFaults(sim::Faults{.noReplyCount = m_armedNoReply});
            if (roll == 2) {
                Send(kMarkerCommand);
                ++m_owedMarkers;
                ++m_markersArmed;
            }
        } else if (roll < 14) {
            fault = EFault::queuedError;
            Send(kMarkerCommand);
            ++m_owedMarkers;
            ++m_markersArmed;
        } else if (roll < 17) {
            fault = EFault::drop;
            m_module->SetFaults(sim::Faults{.dropConnection = true});
        } else if (roll < 20) {
            fault = EFault::slowReply;
            m_module->SetFaults(
                sim::Faults{.replyDelay = std::chrono::milliseconds(3), .delayCount = 1});
        }
        ++m_faultsArmed[static_cast<std::size_t>(fault)];
        return fault;
    }

    // ---- Reaching the program ----

    std::string PanelName() const {
        CPanel* panel = m_app->GetCurrentPanel();
        return panel != nullptr ? panel->m_strName : std::string();
    }

    void Menu(unsigned command) {
        EXPECT_TRUE(m_ui->ChooseMenuCommand(command)) << Where() << ": no menu item " << command;
    }

    void With(ModifierState mods, const std::function<void()>& input) {
        m_ui->SetModifiers(mods);
        input();
        m_ui->ReleaseModifiers();
    }
    static ModifierState Alt() { return {.alt = true}; }

    void TypeText(const std::string& text) {
        m_typed = true;
        m_ui->TypeText(text);
    }

    void TypeAndEnter(int id, const std::string& text) {
        m_ui->FocusControl(id);
        TypeText(text);
        m_ui->PressKey(VK_RETURN);
    }

    // Gives a field the focus afresh (from elsewhere first), with the modifiers held.
    void FocusFresh(int id, int away, ModifierState mods) {
        m_ui->FocusControl(away);
        With(mods, [&] { m_ui->FocusControl(id); });
    }

    void ChooseAnyEntry(int listId, ModifierState mods = {}) {
        const std::size_t count = m_ui->ListEntries(listId).size();
        if (count == 0) return;
        const int index = static_cast<int>(Pick(count));
        m_detail += " entry " + std::to_string(index);
        With(mods, [&] { m_ui->ChooseListIndex(listId, index); });
    }

    std::string Toggle(int id) const {
        auto* toggle = DynamicDowncast<CToggleButton>(m_ui->FindControl(id));
        return toggle != nullptr ? toggle->CurrentText() : std::string();
    }
    std::string Display(int id) const {
        auto* display = DynamicDowncast<CDisplayButton>(m_ui->FindControl(id));
        return display != nullptr ? display->GetText() : std::string();
    }
    std::string Frame(int id) const {
        auto* frame = DynamicDowncast<CFrameStatic>(m_ui->FindControl(id));
        return frame != nullptr ? frame->GetText() : std::string();
    }

    // One click on Read Error Queue; the number shown, or nothing when the query failed (the
    // displays then keep the entry read before). A module error armed on purpose that shows up
    // here has reached the user.
    std::optional<int> ReadErrorQueueEntry() {
        m_ui->ClickControl(IDC_READ_ERROR_QUEUE);
        if (m_live->GetLastStatus() < 0) return std::nullopt;
        const int code = std::atoi(Frame(IDC_ERROR_NUMBER).c_str());
        if (code == kMarkerError && Frame(IDC_ERROR_MESSAGE) == kMarkerErrorText) PayMarker();
        if (code == 0) m_hiddenErrorsPossible = false;
        return code;
    }

    void PayMarker() {
        ++m_markersShown;
        if (m_owedMarkers > 0) {
            --m_owedMarkers;
        } else {
            ADD_FAILURE() << Where() << ": module error " << kMarkerError
                          << " shown more often than queued";
        }
    }

    // The test's own session to the module: SIM commands, the armed errors, read-backs.
    void Send(const std::string& message) {
        const std::string line = message.back() == '\n' ? message : message + "\n";
        ViUInt32 count = 0;
        m_visa->Write(m_vi, line.data(), static_cast<ViUInt32>(line.size()), count);
    }
    std::string Query(const std::string& message) {
        Send(message);
        char buffer[256] = {};
        ViUInt32 count = 0;
        if (m_visa->Read(m_vi, buffer, sizeof buffer - 1, count) < VI_SUCCESS) return "(no reply)";
        std::string reply(buffer, count);
        while (!reply.empty() && (reply.back() == '\n' || reply.back() == '\r')) reply.pop_back();
        return reply;
    }

    // The next modal dialog is answered as planned: OK, Enter, Escape, or (a list dialog) any
    // of its entries.
    void Answer(CHeadlessPresenter& p, CDialog& dialog) {
        m_detail += " [dialog \"" + dialog.GetWindowText() + "\"]";
        if (p.FindControl(IDC_SELECT_LIST) != nullptr && m_answer == EAnswer::chooseAny) {
            const std::size_t count = p.ListEntries(IDC_SELECT_LIST).size();
            if (count > 0) p.ChooseListIndex(IDC_SELECT_LIST, static_cast<int>(Pick(count)));
            m_detail += " chose \"" + p.ControlText(IDC_SELECT_LIST) + "\"";
            p.ClickControl(IDOK);
            return;
        }
        switch (m_answer) {
            case EAnswer::ok:
            case EAnswer::chooseAny:
                p.ClickControl(IDOK);
                break;
            case EAnswer::enter:
                p.PressKey(VK_RETURN);
                break;
            case EAnswer::escape:
                p.PressKey(VK_ESCAPE);
                break;
        }
    }

    // ---- The actions ----

    const SAction& PickAction() {
        if (Chance(8)) return m_menuActions[Pick(m_menuActions.size())];
        const std::string panel = PanelName();
        const std::vector<SAction>& actions = panel == "Trace Panel"    ? m_traceActions
                                              : panel == "Status Panel" ? m_statusActions
                                                                        : m_mainActions;
        return actions[Pick(actions.size())];
    }

    void Detail(const std::string& text) { m_detail += " " + text; }

    const std::vector<SAction> m_menuActions{
        {"menu Reset", [this] { Menu(ID_RESET); }},
        {"menu Self Test", [this] { Menu(ID_SELF_TEST); }},
        {"menu Main Panel", [this] { Menu(ID_MAIN_PANEL); }},
        {"menu Trace Panel", [this] { Menu(ID_TRACE_PANEL); }},
        {"menu Status", [this] { Menu(ID_STATUS_PANEL); }},
        {"menu Help Contents",
         [this] {
             const std::size_t asked = m_ui->HelpRequests().size();
             Menu(ID_HELP_CONTENTS);
             EXPECT_EQ(m_ui->HelpRequests().size(), asked + 1)
                 << Where() << ": help was not asked for";
         }},
        {"menu About",
         [this] {
             m_answer = static_cast<EAnswer>(Pick(3));
             Menu(ID_APP_ABOUT_CMD);
         }},
    };

    const std::vector<SAction> m_mainActions{
        {"choose port", [this] { ChooseAnyEntry(IDC_PORT); }},
        {"choose width", [this] { ChooseAnyEntry(IDC_WIDTH); }},
        {"click Mode",
         [this] {
             With(Chance(25) ? Alt() : ModifierState{}, [&] { m_ui->ClickControl(IDC_MODE); });
         }},
        {"double-click a toggle",
         [this] {
             static constexpr int kIds[] = {IDC_MODE, IDC_DATA_POL, IDC_FLAG_POL, IDC_CONT_POL,
                                            IDC_CONT_STATE};
             const int id = kIds[Pick(5)];
             Detail(std::to_string(id));
             m_ui->DoubleClickControl(id);
         }},
        {"click Readings",
         [this] {
             if (Chance(30))
                 m_ui->DoubleClickControl(IDC_READINGS);
             else
                 m_ui->ClickControl(IDC_READINGS);
         }},
        {"type data",
         [this] {
             static const char* const kTexts[] = {
                 "0x5A",     "255",         "0x0102 0x03040506",
                 "-1",       "abc",         "",
                 "0x",       "99999999999", "0xFFFFFFFF 0xFFFFFFFF 0xFFFFFFFF",
                 "12 34 56", "0x1",         "0X1F"};
             const std::string text = PickText(kTexts);
             Detail("\"" + text + "\"");
             m_ui->FocusControl(IDC_DATA_EDIT);
             TypeText(text);
             const int ending = static_cast<int>(Pick(6));
             if (ending == 0) {
                 m_ui->ClickBackground(*m_app->GetCurrentPanel()->m_pWnd);
             } else {
                 With(ending == 1 ? ModifierState{.shift = true} : ModifierState{},
                      [&] { m_ui->PressKey(VK_RETURN); });
             }
         }},
        {"Alt-focus data",
         [this] {
             FocusFresh(IDC_DATA_EDIT, IDC_BIT_NUMBER, Chance(50) ? Alt() : ModifierState{});
         }},
        {"type bit number",
         [this] {
             static const char* const kTexts[] = {"0", "7", "15", "31", "a7", "99", "", "9"};
             const std::string text = PickText(kTexts);
             Detail("\"" + text + "\"");
             m_ui->FocusControl(IDC_BIT_NUMBER);
             TypeText(text);
             if (Chance(70))
                 m_ui->PressKey(VK_RETURN);
             else
                 m_ui->ClickBackground(*m_app->GetCurrentPanel()->m_pWnd);
         }},
        {"bit spin",
         [this] {
             if (Chance(50))
                 m_ui->ClickScrollUp(IDC_BIT_SPIN);
             else
                 m_ui->ClickScrollDown(IDC_BIT_SPIN);
         }},
        {"click bit",
         [this] {
             static const ModifierState kMods[] = {
                 {}, {}, {.alt = true}, {.shift = true}, {.alt = true, .shift = true}};
             With(kMods[Pick(5)], [&] { m_ui->ClickControl(IDC_BIT_VALUE); });
         }},
        {"click a polarity or line",
         [this] {
             static constexpr int kIds[] = {IDC_DATA_POL, IDC_FLAG_POL, IDC_CONT_POL,
                                            IDC_CONT_STATE};
             const int id = kIds[Pick(4)];
             const bool alt = Chance(30);
             Detail(std::to_string(id) + (alt ? " alt" : ""));
             With(alt ? Alt() : ModifierState{}, [&] { m_ui->ClickControl(id); });
         }},
        {"click Flag", [this] { m_ui->ClickControl(IDC_FLAG); }},
        {"choose handshake",
         [this] { ChooseAnyEntry(IDC_HANDSHAKE, Chance(25) ? Alt() : ModifierState{}); }},
        {"type delay",
         [this] {
             static const char* const kTexts[] = {"2u",    "150 uS", "1.5 m", "5", "abc", "3 M",
                                                  "16.9u", "-1",     "1e-13", "0", "26u", "1.74 m"};
             const std::string text = PickText(kTexts);
             Detail("\"" + text + "\"");
             m_ui->FocusControl(IDC_DELAY);
             TypeText(text);
             if (Chance(75))
                 m_ui->PressKey(VK_RETURN);
             else
                 m_ui->ClickBackground(*m_app->GetCurrentPanel()->m_pWnd);
         }},
        {"delay spin",
         [this] {
             if (Chance(50))
                 m_ui->ClickScrollUp(IDC_DELAY_SPIN);
             else
                 m_ui->ClickScrollDown(IDC_DELAY_SPIN);
         }},
        {"Alt-focus delay", [this] { FocusFresh(IDC_DELAY, IDC_BIT_NUMBER, Alt()); }},
        {"click background", [this] { m_ui->ClickBackground(*m_app->GetCurrentPanel()->m_pWnd); }},
        {"press Enter or Escape", [this] { m_ui->PressKey(Chance(50) ? VK_RETURN : VK_ESCAPE); }},
    };

    const std::vector<SAction> m_traceActions{
        {"choose trace port", [this] { ChooseAnyEntry(IDC_TRACE_PORT); }},
        {"type trace name",
         [this] {
             static const char* const kNames[] = {
                 "T1",        "T2",       "ramp",   "WALK", "&RAMP",
                 "&TRIANGLE", "&WALKONE", "&BOGUS", "",     "A_VERY_LONG_NAME",
                 " t1 "};
             const std::string name = PickText(kNames);
             Detail("\"" + name + "\"");
             TypeAndEnter(IDC_TRACE_NAME, name);
         }},
        {"Alt-focus trace name",
         [this] {
             m_answer = Chance(70) ? EAnswer::chooseAny : EAnswer::escape;
             FocusFresh(IDC_TRACE_NAME, IDC_TRACE_FILL, Alt());
         }},
        {"type trace size",
         [this] {
             static const char* const kSizes[] = {"1",     "3",   "10", "100", "0", "32000",
                                                  "40000", "abc", "-5", "2a5", "7"};
             const std::string size = PickText(kSizes);
             Detail("\"" + size + "\"");
             TypeAndEnter(IDC_TRACE_SIZE, size);
         }},
        {"Alt-focus trace size", [this] { FocusFresh(IDC_TRACE_SIZE, IDC_TRACE_FILL, Alt()); }},
        {"type trace fill",
         [this] {
             static const char* const kFills[] = {"0", "255", "300", "2a5", "", "65"};
             TypeAndEnter(IDC_TRACE_FILL, PickText(kFills));
         }},
        {"fill spin",
         [this] {
             if (Chance(50))
                 m_ui->ClickScrollUp(IDC_TRACE_FILL_SPIN);
             else
                 m_ui->ClickScrollDown(IDC_TRACE_FILL_SPIN);
         }},
        {"type index",
         [this] {
             static const char* const kIndexes[] = {"0", "1", "9", "99", "31999", "x"};
             TypeAndEnter(IDC_TRACE_INDEX, PickText(kIndexes));
         }},
        {"index spin",
         [this] {
             if (Chance(50))
                 m_ui->ClickScrollUp(IDC_TRACE_INDEX_SPIN);
             else
                 m_ui->ClickScrollDown(IDC_TRACE_INDEX_SPIN);
         }},
        {"insert or delete entry",
         [this] {
             FocusFresh(IDC_TRACE_INDEX, IDC_TRACE_FILL,
                        Chance(50) ? ModifierState{.insert = true} : ModifierState{.del = true});
         }},
        {"type row",
         [this] {
             static constexpr int kRows[] = {IDC_ROW1_HEX, IDC_ROW2_HEX, IDC_ROW3_HEX};
             static const char* const kTexts[] = {"12", "A", "7g8", "FFFFFFFFFF", "", "123", "41"};
             TypeAndEnter(kRows[Pick(3)], PickText(kTexts));
         }},
        {"Send Trace", [this] { m_ui->ClickControl(IDC_SEND_TRACE); }},
        {"Get Trace", [this] { m_ui->ClickControl(IDC_GET_TRACE); }},
        {"Delete Trace", [this] { m_ui->ClickControl(IDC_DELETE_TRACE); }},
        {"Delete All Traces",
         [this] {
             if (Chance(25)) m_ui->ClickControl(IDC_DELETE_ALL_TRACES);
         }},
        {"Measure or Apply", [this] { m_ui->ClickControl(IDC_MEAS_APPLY); }},
        {"file Type",
         [this] {
             if (Chance(50))
                 m_ui->ClickControl(IDC_FILE_TYPE);
             else
                 m_ui->DoubleClickControl(IDC_FILE_TYPE);
         }},
        {"file Read", [this] { m_ui->ClickControl(IDC_READ_FILE); }},
        {"file Write", [this] { m_ui->ClickControl(IDC_WRITE_FILE); }},
        {"click trace background",
         [this] { m_ui->ClickBackground(*m_app->GetCurrentPanel()->m_pWnd); }},
    };

    const std::vector<SAction> m_statusActions{
        {"Read Error Queue", [this] { (void)ReadErrorQueueEntry(); }},
        {"OPC?", [this] { m_ui->ClickControl(IDC_OPC); }},
        {"Status Byte", [this] { m_ui->ClickControl(IDC_STATUS_BYTE); }},
    };

    // ---- The checks ----

    std::string Where() const {
        std::ostringstream s;
        s << "seed " << m_seed << ", step " << m_index << " (" << m_action << m_detail << ")";
        if (!m_history.empty()) {
            s << "; last actions:";
            for (const std::string& h : m_history) s << "\n    " << h;
        }
        return s.str();
    }

    void Remember(EFault fault, std::size_t boxes0) {
        std::ostringstream s;
        s << "[" << m_index << "] " << m_action << m_detail << ", fault " << FaultName(fault)
          << ", port " << m_live->currentPort << " width " << m_live->CurrentGroupLength();
        const auto& boxes = m_ui->MessageBoxes();
        for (std::size_t i = boxes0; i < boxes.size(); ++i) s << " | \"" << boxes[i].text << "\"";
        m_history.push_back(s.str());
        while (m_history.size() > kHistoryLength) m_history.pop_front();
    }

    void CheckProgramState(std::size_t unanswered0) {
        ASSERT_TRUE(m_app->GetMainWnd() != nullptr && m_app->GetMainWnd()->IsWindow())
            << Where() << ": the program ended";
        EXPECT_TRUE(m_app->ModalStack().empty()) << Where() << ": a dialog is still open";
        EXPECT_EQ(m_ui->Cursor(), CursorShape::Arrow) << Where() << ": the wait cursor stayed on";
        EXPECT_EQ(m_live->IsBusy(), 0) << Where() << ": the instrument's busy flag stayed set";
        CPanel* panel = m_app->GetCurrentPanel();
        EXPECT_TRUE(panel != nullptr && panel->m_pWnd != nullptr)
            << Where() << ": no panel is shown";
        const auto& unanswered = m_ui->UnansweredDialogs();
        for (std::size_t i = unanswered0; i < unanswered.size(); ++i) {
            ADD_FAILURE() << Where() << ": the dialog \"" << unanswered[i]
                          << "\" did not close on its answer";
        }
    }

    // Traces every new box back to its cause and checks it is the right one.
    void CheckBoxes(EFault fault, bool timeOutMet, bool dropMet, std::size_t boxes0,
                    std::size_t reports0, std::size_t own0, int beeps0) {
        const auto& boxes = m_ui->MessageBoxes();
        const std::size_t end = boxes.size();
        std::vector<int> owner(end - boxes0, -1);  // innermost report of each box
        std::vector<bool> own(end - boxes0, false);
        for (std::size_t i = own0; i < m_app->instrumentBoxes.size(); ++i) {
            const std::size_t at = m_app->instrumentBoxes[i];
            if (at >= boxes0 && at < end) own[at - boxes0] = true;
        }
        // Reports are recorded as they end, so an inner report comes before the one around it.
        for (std::size_t r = reports0; r < m_app->reports.size(); ++r) {
            const SReport& report = m_app->reports[r];
            for (std::size_t b = report.firstBox; b < report.endBox; ++b) {
                if (b >= boxes0 && b < end && owner[b - boxes0] < 0)
                    owner[b - boxes0] = static_cast<int>(r);
            }
        }

        int queuedBoxes = 0;
        bool userToldOfFault = false;
        for (std::size_t r = reports0; r < m_app->reports.size(); ++r) {
            const SReport& report = m_app->reports[r];
            std::vector<std::string> texts;
            std::vector<bool> fromInstrument;
            for (std::size_t b = report.firstBox; b < report.endBox; ++b) {
                if (owner[b - boxes0] != static_cast<int>(r)) continue;
                texts.push_back(boxes[b].text);
                fromInstrument.push_back(own[b - boxes0]);
            }
            CheckStatus(fault, timeOutMet, dropMet, report.status);
            if (report.status == kStatusTimeout || report.status == kStatusConnectionLost)
                userToldOfFault = true;
            if (report.status != kStatusErrorsQueued) {
                EXPECT_EQ(texts, std::vector<std::string>{ReportText(report.status)})
                    << Where() << ": status " << Hex(report.status)
                    << " reported with the wrong boxes";
                continue;
            }
            // Queued module errors: one box each, in queue order; the query of the queue may
            // itself time out, which the instrument shows as its own time-out box, last.
            for (std::size_t i = 0; i < texts.size(); ++i) {
                if (fromInstrument[i]) {
                    EXPECT_TRUE(texts[i] == kTimeOutText && timeOutMet && i + 1 == texts.size())
                        << Where() << ": \"" << texts[i]
                        << "\" while the module's errors were shown";
                    userToldOfFault = true;
                    continue;
                }
                const std::optional<int> code = QueuedErrorCode(texts[i]);
                if (!code) {
                    ADD_FAILURE() << Where() << ": \"" << texts[i]
                                  << "\" where a module error was due";
                    continue;
                }
                ++queuedBoxes;
                if (*code == kMarkerError) {
                    EXPECT_EQ(texts[i], FormatInstrumentError(kMarkerError, kMarkerErrorText))
                        << Where();
                    PayMarker();
                } else if (*code == -161 || *code == -223) {
                    // A block that does not fit the module's trace (too short, too long): the
                    // program's size is not the module's, as after a name change that failed
                    // part-way. The module rightly refuses it; anything else would be a fault.
                    // A command whose reply a fault swallowed may have queued it, unseen until now.
                    EXPECT_TRUE(m_hiddenErrorsPossible || !TraceSizesAgree())
                        << Where() << ": block refused although the sizes agree ("
                        << m_live->traceName << ")";
                } else {
                    // The module refuses values: execution errors, and string data errors for
                    // trace names it cannot take (Measure/Apply sends the name unchecked; with
                    // detection off its refusal surfaces on the next operation). Any other
                    // command or query error means the program sent something malformed.
                    EXPECT_TRUE((*code <= -200 && *code > -300) || (*code <= -150 && *code > -160))
                        << Where()
                        << ": the module refused a command the program built: " << texts[i];
                }
            }
            EXPECT_TRUE(!texts.empty() || fault != EFault::none)
                << Where() << ": queued module errors reported, but none was shown";
            if (!texts.empty() && !fromInstrument.back())
                m_hiddenErrorsPossible = false;  // drained
        }

        // Boxes outside any report: the instrument's and the panels' own fixed texts.
        for (std::size_t i = 0; i < owner.size(); ++i) {
            if (owner[i] >= 0) continue;
            const std::string& text = boxes[boxes0 + i].text;
            if (own[i] && text == kTimeOutText) {
                // The error query timed out (the status panel's Read Error Queue).
                EXPECT_TRUE(timeOutMet) << Where() << ": \"Time Out !\" without a time-out";
                userToldOfFault = true;
            } else if (own[i]) {
                EXPECT_TRUE(IsInstrumentText(text))
                    << Where() << ": the instrument showed \"" << text << "\"";
            } else if (m_action == std::string("menu Self Test")) {
                EXPECT_EQ(text, "0, Self test passed") << Where() << ": the self-test result";
            } else {
                EXPECT_TRUE(IsPanelText(text)) << Where() << ": unexpected box \"" << text << "\"";
            }
        }

        // One beep per module error shown; an edit field also beeps at typing past its limit.
        if (m_typed)
            EXPECT_GE(m_ui->Beeps() - beeps0, queuedBoxes)
                << Where() << ": one beep per module error";
        else
            EXPECT_EQ(m_ui->Beeps() - beeps0, queuedBoxes)
                << Where() << ": one beep per module error";
        if (timeOutMet || dropMet) {
            EXPECT_TRUE(userToldOfFault) << Where() << ": the module met the " << FaultName(fault)
                                         << " but the user was not told";
        }
    }

    // The statuses a failure may carry: the module's refusal of a value or the driver's of a
    // parameter always; a time-out or a lost connection only when the module met that fault.
    void CheckStatus(EFault fault, bool timeOutMet, bool dropMet, int status) {
        if (status == kStatusErrorsQueued || DriverRefused(status)) return;
        if (status == kStatusTimeout && (timeOutMet || dropMet)) return;
        if (status == kStatusConnectionLost && dropMet) return;
        if (status == kStatusInvalidResponse && !TraceSizesAgree())
            return;  // the driver refused the block
        ADD_FAILURE() << Where() << ": fault " << FaultName(fault) << " gave status "
                      << Hex(status);
    }

    // Whether the module's trace of the current name has the program's size.
    bool TraceSizesAgree() {
        const std::string size = Query(std::string("TRAC:DEF? \"") + m_live->traceName + "\"");
        return std::atoi(size.c_str()) == m_live->traceSize;
    }

    CEnvironment m_env;
    CScratchDirectory m_scratch;
    CWatchdog m_watchdog;
    std::string m_busPath;
    std::unique_ptr<CSoakApp> m_app;
    CHeadlessPresenter* m_ui = nullptr;
    CLiveInstrument* m_live = nullptr;
    CSharedLibrary m_visaLibrary;
    std::unique_ptr<CVisaLibrary> m_visa;
    ViSession m_rm = 0;
    ViSession m_vi = 0;
    sim::Module* m_module = nullptr;

    std::mt19937 m_random;
    unsigned long m_seed;
    int m_index = 0;
    std::string m_action = "start-up";
    std::string m_detail;
    std::deque<std::string> m_history;
    EAnswer m_answer = EAnswer::ok;
    bool m_typed = false;
    bool m_hiddenErrorsPossible =
        false;  // a fault met since the error queue was last empty  // the action typed text
    int m_armedNoReply = 0;  // replies the module is to swallow in this step
    int m_owedMarkers = 0;   // armed module errors not yet shown to the user
    int m_entriesMaybeLost =
        0;                   // queue entries a fault may have swallowed since the last checkpoint
    int m_errorQueries = 0;  // error queue queries the module executed
    int m_markersShown = 0;
    int m_markersArmed = 0;
    int m_panelSwitches = 0;
    std::vector<int> m_faultsArmed = std::vector<int>(5, 0);
    std::vector<int> m_faultsMet = std::vector<int>(5, 0);
    std::chrono::steady_clock::duration m_slowest{};
};

TEST(PanelFaultSoak, RandomUserActionsWithInjectedFaultsReachTheUserAndLeaveTheInstrumentUsable) {
    const unsigned long seed = EnvNumber("SFP_SOAK_SEED", 5150);
    const int steps = static_cast<int>(EnvNumber("SFP_SOAK_STEPS", 10000));
    CPanelSoak soak(seed);
    soak.Start();
    if (HasFatalFailure()) return;
    for (int i = 0; i < steps && !HasFailure(); ++i) soak.Step(i);
    if (HasFailure()) return;

    soak.CheckUsable();
    soak.Exit();

    // The run met every kind of fault, and the user saw their messages.
    EXPECT_GT(soak.Faults(EFault::timeOut, true), 0) << "seed " << seed << ": no time-out was met";
    EXPECT_GT(soak.Faults(EFault::drop, true), 0)
        << "seed " << seed << ": no dropped connection was met";
    EXPECT_GT(soak.Faults(EFault::slowReply, false), 0);
    EXPECT_GT(soak.MarkersShown(), 0) << "seed " << seed << ": no queued module error was shown";
    EXPECT_GT(soak.Reports(kStatusTimeout), 0);
    EXPECT_GT(soak.Reports(kStatusErrorsQueued), 0);
    std::printf(
        "panel fault soak, seed %lu, %d actions: time-outs %d armed / %d met, dropped connections "
        "%d / %d, module errors %d queued / %d shown, slow replies %d; reports: time-out %d, "
        "errors queued %d, other %d; %zu message boxes, %d panel switches; slowest action %lld "
        "ms\n",
        seed, steps, soak.Faults(EFault::timeOut, false), soak.Faults(EFault::timeOut, true),
        soak.Faults(EFault::drop, false), soak.Faults(EFault::drop, true), soak.MarkersArmed(),
        soak.MarkersShown(), soak.Faults(EFault::slowReply, false), soak.Reports(kStatusTimeout),
        soak.Reports(kStatusErrorsQueued), soak.OtherReports(), soak.MessageBoxCount(),
        soak.PanelSwitches(),
        static_cast<long long>(
            std::chrono::duration_cast<std::chrono::milliseconds>(soak.Slowest()).count()));
    RecordProperty(
        "slowest_action_ms",
        static_cast<int>(
            std::chrono::duration_cast<std::chrono::milliseconds>(soak.Slowest()).count()));
}

}  // namespace
