// The scenario runner's core: reading and running a file line by line, the command table,
// starting the program and the checks every command shares.
#include "tools/scenario/scenario_runner.h"

#include <cstdlib>
#include <ostream>

#include "app/sfp_app.h"
#include "framework/dialog.h"
#include "framework/headless/headless_presenter.h"
#include "framework/ui_scale.h"
#include "panels/panel.h"
#include "tools/scenario/scenario_quote.h"

// The first word of every line. A new command is one row here, its handler in the file of its
// family and a line in docs/scenarios.md.
const CScenarioRunner::SCommand CScenarioRunner::kCommands[] = {
    {"env", ENeeds::nothing, 2, "env NAME=VALUE", &CScenarioRunner::SetEnv},
    {"desktop", ENeeds::nothing, 3, "desktop W H", &CScenarioRunner::Desktop},
    {"start", ENeeds::nothing, 1, "start [command line]", &CScenarioRunner::Start},
    {"expect", ENeeds::program, 2, "expect WHAT ...", &CScenarioRunner::Expect},
    {"menu", ENeeds::running, 3, "menu POPUP ITEM", &CScenarioRunner::Menu},
    {"answer", ENeeds::program, 2, "answer ok|cancel|\"entry\"", &CScenarioRunner::Answer},
    {"snapshot", ENeeds::running, 2, "snapshot NAME", &CScenarioRunner::Snapshot},
    {"clear", ENeeds::program, 2, "clear scpi", &CScenarioRunner::ClearScpi},
    {"module", ENeeds::program, 2,
     "module fault noreply [N]|fault delay MS [N]|fault error CODE|fault drop|fault none|"
     "selftest CODE|input PORT BYTE|auto|flag PORT 0|1|trace-size N|auto",
     &CScenarioRunner::ModuleCommand},
    {"click", ENeeds::running, 2, "click ID [mods]", &CScenarioRunner::Click},
    {"dblclick", ENeeds::running, 2, "dblclick ID [mods]", &CScenarioRunner::DoubleClick},
    {"rclick", ENeeds::running, 2, "rclick ID [mods]", &CScenarioRunner::RightClick},
    {"focus", ENeeds::running, 2, "focus ID [mods]", &CScenarioRunner::Focus},
    {"bgclick", ENeeds::running, 1, "bgclick [mods]", &CScenarioRunner::BackgroundClick},
    {"key", ENeeds::running, 2, "key KEY [mods]", &CScenarioRunner::Key},
    {"type", ENeeds::running, 3, "type ID \"text\"", &CScenarioRunner::Type},
    {"select", ENeeds::running, 3, "select ID N|\"text\" [mods]", &CScenarioRunner::Select},
    {"scroll", ENeeds::running, 3, "scroll ID up|down", &CScenarioRunner::Scroll},
};

// snapshotDir is where Snapshot writes; binDir is what ${BIN} expands to.
CScenarioRunner::CScenarioRunner(std::string snapshotDir, std::string binDir)
    : m_snapshotDir(std::move(snapshotDir)), m_binDir(std::move(binDir)) {}

// The program is destroyed before the environment is restored, so its shutdown still sees the
// values the scenario set.
CScenarioRunner::~CScenarioRunner() {
    m_app.reset();
    RestoreEnvironment();
}

// ${BIN} becomes m_binDir, and any other ${NAME} becomes that environment variable, or nothing
// when it is unset. A "${" with no closing brace is copied as is; e.g. with HOME=/h and NOPE
// unset, "${HOME}/x${NOPE}" gives "/h/x".
std::string CScenarioRunner::Expand(const std::string& text) const {
    std::string out;
    std::size_t i = 0;
    while (i < text.size()) {
        if (text.compare(i, 2, "${") == 0) {
            const auto close = text.find('}', i + 2);
            if (close != std::string::npos) {
                const std::string name = text.substr(i + 2, close - i - 2);
                if (name == "BIN") {
                    out += m_binDir;
                } else if (const char* value = std::getenv(name.c_str()); value != nullptr) {
                    out += value;
                }
                i = close + 1;
                continue;
            }
        }
        out += text[i++];
    }
    return out;
}

bool CScenarioRunner::RunFile(const std::string& path, std::ostream& log) {
    CScenarioScript script;
    // Load errors are logged as they are, and the run returns false without starting anything.
    if (!script.Load(path)) {
        log << script.Error() << "\n";
        return false;
    }
    return Run(script, log);
}

bool CScenarioRunner::RunText(const std::string& name, const std::string& text, std::ostream& log) {
    CScenarioScript script;
    script.SetPath(name);
    if (!script.Parse(text)) {
        log << script.Error() << "\n";
        return false;
    }
    return Run(script, log);
}

// Resets all per-run state so one runner can run several scripts; the desktop is 1024x768 unless a
// desktop line changes it before the program starts.
bool CScenarioRunner::Run(const CScenarioScript& script, std::ostream& log) {
    m_script = &script;
    m_log = &log;
    m_next = 0;
    m_failed = false;
    m_modalDepth = 0;
    m_answered = false;
    m_messagesRead = 0;
    m_beepsSeen = 0;
    m_desktop = CSize(1024, 768);
    m_line = nullptr;
    m_command = nullptr;

    RunLines();
    if (!m_failed) CheckEnd();
    m_app.reset();
    m_presenter = nullptr;
    // After the program: its shutdown may still talk to the module, and the module lives as
    // long as any session on it.
    m_scpi.Detach();
    RestoreEnvironment();
    m_script = nullptr;
    return !m_failed;
}

// Stops at the first failure or, inside a dialog, as soon as an answer line has closed it, leaving
// m_next at the following line for the outer level.
void CScenarioRunner::RunLines() {
    const auto& lines = m_script->Lines();
    while (!m_failed && m_next < lines.size()) {
        const SScenarioLine& line = lines[m_next++];
        Execute(line);
        if (m_answered && m_modalDepth > 0) return;
    }
}

// Called from inside a dialog's modal loop: it runs the following lines one depth deeper until one
// answers the dialog. Reaching the end of the file unanswered is a failure.
void CScenarioRunner::RunUntilAnswer() {
    // The command that opened the dialog goes on once it is answered: its failures name its
    // own line.
    const SScenarioLine* const opener = m_line;
    const SCommand* const openerCommand = m_command;
    ++m_modalDepth;
    RunLines();
    if (!m_failed && !m_answered) {
        Fail("a dialog is still open at the end of the file");
    }
    // Clearing m_answered lets the outer RunLines go on instead of returning as well.
    m_answered = false;
    --m_modalDepth;
    m_line = opener;
    m_command = openerCommand;
}

// At most one answer is queued; while one waits, it serves whatever dialog opens next. When a
// dialog opens, the queued action runs the next lines and cancels the dialog if they leave it
// open, e.g. after a failure.
void CScenarioRunner::QueueDialogAction() {
    if (m_presenter == nullptr || m_presenter->PendingAnswers() > 0) return;
    m_presenter->QueueModalAnswer(ModalAnswer::Do([this](CHeadlessPresenter&, CDialog& dialog) {
        RunUntilAnswer();
        if (!dialog.IsEnded()) dialog.EndDialog(IDCANCEL);
    }));
}

// Commands are matched by their exact first word, in table order.
void CScenarioRunner::Execute(const SScenarioLine& line) {
    m_line = &line;
    const std::string& word = line.words.front().text;
    for (const SCommand& command : kCommands) {
        if (word == command.word) return RunCommand(command, line);
    }
    Fail("unknown command: " + word);
}

void CScenarioRunner::RunCommand(const SCommand& command, const SScenarioLine& line) {
    // A command that needs the program starts it, with an empty command line, the first time;
    // m_line is set back so later failures name this line and not the implicit start.
    if (command.needs != ENeeds::nothing && m_app == nullptr) {
        Start(SScenarioLine{line.number, {{"start", false}}, "start"});
        m_line = &line;
        if (m_failed) return;
    }
    m_command = &command;
    // The word count includes the command word, so click needs at least an ID after it.
    if (line.words.size() < command.words) return FailUsage();
    // Running commands also need a live main window; program commands only need the app to exist,
    // so they still work after the program has ended.
    if (command.needs == ENeeds::running && !RequireRunning()) return;
    (this->*command.handler)(line);
}

void CScenarioRunner::Fail(const std::string& what) {
    if (m_failed) return;
    m_failed = true;
    const std::string where = m_script != nullptr ? m_script->Path() : std::string("scenario");
    *m_log << where << ":" << (m_line != nullptr ? m_line->number : 0) << ": " << what << "\n";
}

void CScenarioRunner::FailUsage() {
    Fail(std::string("usage: ") + (m_command != nullptr ? m_command->usage : "?"));
}

void CScenarioRunner::Mismatch(const std::string& what, const std::string& expected,
                               const std::string& actual) {
    Fail(what + ": expected " + expected + ", got " + actual);
}

bool CScenarioRunner::RequireRunning() {
    if (m_app == nullptr) {
        Fail("the program has not been started");
        return false;
    }
    if (m_app->GetMainWnd() == nullptr || !m_app->GetMainWnd()->IsWindow()) {
        Fail("the program has ended");
        return false;
    }
    return true;
}

std::optional<int> CScenarioRunner::ControlId(const SScenarioWord& word) {
    char* end = nullptr;
    const long id = std::strtol(word.text.c_str(), &end, 10);
    // Only a whole decimal number, optionally signed and led by blanks, is accepted; any trailing
    // text fails.
    if (word.text.empty() || end == nullptr || *end != '\0') {
        Fail("not a control id: " + word.text);
        return std::nullopt;
    }
    return static_cast<int>(id);
}

CWnd* CScenarioRunner::Control(int id) {
    CWnd* control = m_presenter->FindControl(id);
    // The presenter searches the top-most window, so while a dialog is open the ids refer to its
    // controls.
    if (control == nullptr) Fail("no control " + std::to_string(id) + " in the top-most window");
    return control;
}

CWnd* CScenarioRunner::TargetControl(const SScenarioWord& word) {
    const auto id = ControlId(word);
    return id ? Control(*id) : nullptr;
}

// The top-most modal dialog comes before the current panel; the result is null when neither
// exists. m_app must not be null.
CWnd* CScenarioRunner::BackgroundWindow() const {
    const auto& modal = m_app->ModalStack();
    if (!modal.empty()) return modal.back();
    CPanel* panel = m_app->GetCurrentPanel();
    return panel != nullptr ? panel->m_pWnd : nullptr;
}

void CScenarioRunner::RestoreEnvironment() {
    // Each variable the scenario changed gets back its value from before the first change, or is
    // unset if it had none.
    for (const auto& [name, value] : m_savedEnv) {
        if (value)
            setenv(name.c_str(), value->c_str(), 1);
        else
            unsetenv(name.c_str());
    }
    m_savedEnv.clear();
}

void CScenarioRunner::SetEnv(const SScenarioLine& line) {
    const std::string& assignment = line.words[1].text;
    const auto eq = assignment.find('=');
    if (eq == std::string::npos || eq == 0) return FailUsage();
    const std::string name = assignment.substr(0, eq);
    // Only the first change of a name saves the old value, so repeated env lines still restore the
    // value from before the scenario.
    if (m_savedEnv.count(name) == 0) {
        const char* old = std::getenv(name.c_str());
        m_savedEnv[name] = old != nullptr ? std::optional<std::string>(old) : std::nullopt;
    }
    // The value is expanded now, so a ${NAME} in it sees the environment as set by earlier lines.
    setenv(name.c_str(), Expand(assignment.substr(eq + 1)).c_str(), 1);
}

void CScenarioRunner::Desktop(const SScenarioLine& line) {
    // atoi gives 0 for a word that is not a number. The size only takes effect at a later start,
    // since the presenter is made in Start.
    m_desktop = CSize(std::atoi(line.words[1].text.c_str()), std::atoi(line.words[2].text.c_str()));
}

void CScenarioRunner::Start(const SScenarioLine& line) {
    if (m_app != nullptr) return Fail("the program is already started");
    std::vector<std::string> args;
    for (std::size_t i = 1; i < line.words.size(); ++i) args.push_back(Expand(line.words[i].text));

    m_app = std::make_unique<CSfpApp>();
    // SFP_SCALE runs the program at a UI scale, as on the desktop (snapshots grow with it).
    std::string warning;
    UiScaleSources sources;
    // SFP_SCALE, when set and not empty, is the only source passed to ResolveUiScale; a warning
    // from it is logged but does not fail the run.
    if (const char* scale = std::getenv("SFP_SCALE"); scale != nullptr && *scale != '\0')
        sources.sfpScale = scale;
    const double scale = ResolveUiScale(sources, &warning);
    if (!warning.empty() && m_log != nullptr) *m_log << warning << "\n";
    auto presenter = std::make_unique<CHeadlessPresenter>(m_desktop, scale);
    m_presenter = presenter.get();
    m_app->SetPresenter(std::move(presenter));
    m_app->SetCommandLine(args);
    // Queued before InitInstance, so a dialog shown during startup is driven by the lines after
    // start.
    QueueDialogAction();
    m_app->InitInstance();
    m_app->PumpPending();
}

void CScenarioRunner::CheckEnd() {
    if (m_app == nullptr || m_presenter == nullptr) return;
    const auto& boxes = m_presenter->MessageBoxes();
    // Message boxes that no expect line has read are listed and fail the run with no line number.
    if (m_messagesRead < boxes.size()) {
        m_line = nullptr;
        std::string unread;
        for (std::size_t i = m_messagesRead; i < boxes.size(); ++i)
            unread += (unread.empty() ? "" : ", ") + Quote(boxes[i].text);
        Fail("unread message boxes at the end of the file: " + unread);
    }
}
