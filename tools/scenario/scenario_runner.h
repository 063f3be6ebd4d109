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
    bool Run(const CScenarioScript& script, std::ostream& log);
    void RunLines();
    void Execute(const SScenarioLine& line);
    // Runs the following lines from inside a modal dialog's loop until one answers it.
    void RunUntilAnswer();
    void QueueDialogAction();

    // Commands.
    void Start(const SScenarioLine& line);
    void SetEnv(const SScenarioLine& line);
    void Menu(const SScenarioLine& line);
    void Input(const SScenarioLine& line);
    void Answer(const SScenarioLine& line);
    void Expect(const SScenarioLine& line);
    void Snapshot(const SScenarioLine& line);
    void ExpectScpi(const SScenarioLine& line);
    void ClearScpi(const SScenarioLine& line);
    void ModuleCommand(const SScenarioLine& line);
    void ExpectDialogText(const SScenarioLine& line);
    void ExpectTraceView(const SScenarioLine& line);
    void CheckEnd();

    // Helpers.
    void Fail(const std::string& what);
    void Mismatch(const std::string& what, const std::string& expected, const std::string& actual);
    bool RequireRunning();
    bool RequireWords(const SScenarioLine& line, std::size_t count, const char* usage);
    std::optional<int> ControlId(const SScenarioWord& word);
    CWnd* Control(int id);
    CWnd* BackgroundWindow() const;
    ModifierState ParseModifiers(const SScenarioLine& line, std::size_t from);
    void RestoreEnvironment();
    // Reaches the simulated module behind the live instrument for `what`; fails the file with
    // the reason when there is none.
    bool ReachModule(const std::string& what);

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

    std::unique_ptr<CSfpApp> m_app;
    CHeadlessPresenter* m_presenter = nullptr;
    std::map<std::string, std::optional<std::string>> m_savedEnv;
    CModuleCommandLog m_scpi;
};
