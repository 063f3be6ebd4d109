#pragma once

#include <iosfwd>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/keyboard_state.h"
#include "framework/types.h"
#include "tools/scenario/module_command_log.h"
#include "tools/scenario/scenario_script.h"

class CSfpApp;
class CHeadlessPresenter;
class CWnd;

// Runs scenario files (see docs/scenarios.md) against the whole application with the
// headless presenter. Each file gets a fresh application object; the first failing
// expectation ends the file and is reported with the file name, line, expected and actual
// value.
//
// Every command is one row of a table: `kCommands` for the first word of a line, and
// `kExpectations` for the word after `expect`. A row names the handler, how many words the line
// needs and the usage shown when it has fewer, and what must hold before the handler runs.
// The handlers live by family: scenario_runner.cpp (running files, starting),
// scenario_input.cpp (what the user does), scenario_expect.cpp (what the panels show) and
// scenario_module.cpp (the simulated module's commands and faults).
class CScenarioRunner {
public:
    // snapshotDir: where `snapshot` writes its PNG files; binDir: what ${BIN} stands for in
    // values (the runner's own folder, where the test libraries are built).
    CScenarioRunner(std::string snapshotDir, std::string binDir);
    ~CScenarioRunner();
    CScenarioRunner(const CScenarioRunner&) = delete;
    CScenarioRunner& operator=(const CScenarioRunner&) = delete;

    // Runs one file; true when it ran to its end with every expectation met. Failures are
    // written to `log`.
    bool RunFile(const std::string& path, std::ostream& log);
    // Runs a script given as text (tests); `name` stands for the file name in messages.
    bool RunText(const std::string& name, const std::string& text, std::ostream& log);

    // Replaces ${NAME} by the environment variable NAME and ${BIN} by the runner's folder.
    std::string Expand(const std::string& text) const;

private:
    using Handler = void (CScenarioRunner::*)(const SScenarioLine& line);
    // What must hold before a command's handler runs.
    enum class ENeeds {
        nothing,  // runs before the program starts: env, desktop, start
        program,  // the program started (a file without `start` gets one here)
        running,  // the program started and its main window still open
    };
    struct SCommand {
        const char* word;
        ENeeds needs;
        std::size_t words;  // the fewest words of the line, the command's own included
        const char* usage;  // reported as "usage: ..." when the line is malformed
        Handler handler;
    };
    static const SCommand kCommands[];
    static const SCommand kExpectations[];

    bool Run(const CScenarioScript& script, std::ostream& log);
    void RunLines();
    void Execute(const SScenarioLine& line);
    void RunCommand(const SCommand& command, const SScenarioLine& line);
    // Runs the following lines from inside a modal dialog's loop until one answers it.
    void RunUntilAnswer();
    void QueueDialogAction();

    // Starting (scenario_runner.cpp).
    void Start(const SScenarioLine& line);
    void SetEnv(const SScenarioLine& line);
    void Desktop(const SScenarioLine& line);
    void CheckEnd();

    // Input (scenario_input.cpp).
    void Menu(const SScenarioLine& line);
    void Click(const SScenarioLine& line);
    void DoubleClick(const SScenarioLine& line);
    void RightClick(const SScenarioLine& line);
    void Focus(const SScenarioLine& line);
    void BackgroundClick(const SScenarioLine& line);
    void Key(const SScenarioLine& line);
    void Type(const SScenarioLine& line);
    void Select(const SScenarioLine& line);
    void Scroll(const SScenarioLine& line);
    void Answer(const SScenarioLine& line);
    void Snapshot(const SScenarioLine& line);
    // Presses on the control the line names with the modifiers after it held.
    void PressControl(const SScenarioLine& line, bool (*press)(CHeadlessPresenter&, int id));

    // Expectations (scenario_expect.cpp).
    void Expect(const SScenarioLine& line);
    void ExpectMessage(const SScenarioLine& line);
    void ExpectNoMessage(const SScenarioLine& line);
    void ExpectBeeps(const SScenarioLine& line);
    void ExpectHelpRequests(const SScenarioLine& line);
    void ExpectRunning(const SScenarioLine& line);
    void ExpectFile(const SScenarioLine& line);
    void ExpectNoFile(const SScenarioLine& line);
    void ExpectDialogText(const SScenarioLine& line);
    void ExpectTraceView(const SScenarioLine& line);
    void ExpectWindow(const SScenarioLine& line);
    void ExpectPanel(const SScenarioLine& line);
    void ExpectVisible(const SScenarioLine& line);
    void ExpectFocus(const SScenarioLine& line);
    void ExpectText(const SScenarioLine& line);
    void ExpectState(const SScenarioLine& line);
    void ExpectEntries(const SScenarioLine& line);
    void ExpectSelected(const SScenarioLine& line);

    // The simulated module (scenario_module.cpp).
    void ExpectScpi(const SScenarioLine& line);
    void ClearScpi(const SScenarioLine& line);
    void ModuleCommand(const SScenarioLine& line);
    // Reaches the simulated module behind the live instrument for `what`; fails the file with
    // the reason when there is none.
    bool ReachModule(const std::string& what);

    // Helpers.
    void Fail(const std::string& what);
    // Fails with the usage of the command being run.
    void FailUsage();
    void Mismatch(const std::string& what, const std::string& expected, const std::string& actual);
    bool RequireRunning();
    std::optional<int> ControlId(const SScenarioWord& word);
    CWnd* Control(int id);
    // The control the word names in the top-most window; nullptr (the file failed) when the
    // word is no id or no control has it.
    CWnd* TargetControl(const SScenarioWord& word);
    CWnd* BackgroundWindow() const;
    ModifierState ParseModifiers(const SScenarioLine& line, std::size_t from);
    void RestoreEnvironment();

    std::string m_snapshotDir;
    std::string m_binDir;

    const CScenarioScript* m_script = nullptr;
    std::size_t m_next = 0;
    std::ostream* m_log = nullptr;
    bool m_failed = false;
    int m_modalDepth = 0;
    bool m_answered = false;
    std::size_t m_messagesRead = 0;
    int m_beepsSeen = 0;
    CSize m_desktop{1024, 768};
    const SScenarioLine* m_line = nullptr;
    const SCommand* m_command = nullptr;

    std::unique_ptr<CSfpApp> m_app;
    CHeadlessPresenter* m_presenter = nullptr;
    std::map<std::string, std::optional<std::string>> m_savedEnv;
    CModuleCommandLog m_scpi;
};
