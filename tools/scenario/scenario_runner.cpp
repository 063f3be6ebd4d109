#include "tools/scenario/scenario_runner.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>

#include "app/main_wnd.h"
#include "app/sfp_app.h"
#include "framework/combo_box.h"
#include "framework/dialog.h"
#include "framework/edit.h"
#include "framework/frame_wnd.h"
#include "framework/headless/headless_presenter.h"
#include "framework/messages.h"
#include "framework/static_ctrl.h"
#include "framework/text_format.h"
#include "framework/ui_scale.h"
#include "instrument/discovery.h"
#include "instrument/instrument.h"
#include "panels/main/main_panel_dlg.h"
#include "panels/panel.h"
#include "panels/status/status_panel_dlg.h"
#include "panels/toggle_button.h"
#include "panels/trace/trace_panel_dlg.h"
#include "panels/trace/trace_view_wnd.h"

namespace {

std::string Quote(const std::string& text) {
    return "\"" + text + "\"";
}

// A module command as a scenario line writes it: in double quotes, with \" and \\ inside, so a
// failure report can be copied into the file as it stands.
std::string QuoteCommand(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

// "&Self Test " -> "Self Test": menu texts are compared without mnemonics and outer blanks.
std::string MenuKey(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '&') {
            if (i + 1 < text.size() && text[i + 1] == '&') out += text[++i];
            continue;
        }
        out += text[i];
    }
    const auto first = out.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return out.substr(first, out.find_last_not_of(' ') - first + 1);
}

std::string HexOf(const std::vector<unsigned char>& bytes) {
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i > 0) out += ' ';
        out += FormatText("%02X", bytes[i]);
    }
    return out;
}

std::optional<std::vector<unsigned char>> ParseHex(const std::string& text) {
    std::vector<unsigned char> bytes;
    int pending = -1;
    for (char c : text) {
        int v = -1;
        if (c >= '0' && c <= '9')
            v = c - '0';
        else if (c >= 'a' && c <= 'f')
            v = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            v = c - 'A' + 10;
        else if (c == ' ')
            continue;
        else
            return std::nullopt;
        if (pending < 0) {
            pending = v;
        } else {
            bytes.push_back(static_cast<unsigned char>(pending * 16 + v));
            pending = -1;
        }
    }
    if (pending >= 0) return std::nullopt;
    return bytes;
}

struct SKeyName {
    const char* name;
    UINT vk;
};
constexpr SKeyName kKeys[] = {
    {"enter", VK_RETURN},   {"escape", VK_ESCAPE}, {"tab", VK_TAB},   {"space", VK_SPACE},
    {"backspace", VK_BACK}, {"delete", VK_DELETE}, {"home", VK_HOME}, {"end", VK_END},
    {"left", VK_LEFT},      {"right", VK_RIGHT},   {"up", VK_UP},     {"down", VK_DOWN},
    {"pageup", VK_PRIOR},   {"pagedown", VK_NEXT}, {"f4", VK_F4},     {"f10", VK_F10},
};

}  // namespace

CScenarioRunner::CScenarioRunner(std::string snapshotDir, std::string binDir)
    : m_snapshotDir(std::move(snapshotDir)), m_binDir(std::move(binDir)) {}

CScenarioRunner::~CScenarioRunner() {
    m_app.reset();
    RestoreEnvironment();
}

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

void CScenarioRunner::RunLines() {
    const auto& lines = m_script->Lines();
    while (!m_failed && m_next < lines.size()) {
        const SScenarioLine& line = lines[m_next++];
        Execute(line);
        if (m_answered && m_modalDepth > 0) return;
    }
}

void CScenarioRunner::RunUntilAnswer() {
    ++m_modalDepth;
    RunLines();
    if (!m_failed && !m_answered) {
        Fail("a dialog is still open at the end of the file");
    }
    m_answered = false;
    --m_modalDepth;
}

void CScenarioRunner::QueueDialogAction() {
    if (m_presenter == nullptr || m_presenter->PendingAnswers() > 0) return;
    m_presenter->QueueModalAnswer(ModalAnswer::Do([this](CHeadlessPresenter&, CDialog& dialog) {
        RunUntilAnswer();
        if (!dialog.IsEnded()) dialog.EndDialog(IDCANCEL);
    }));
}

void CScenarioRunner::Fail(const std::string& what) {
    if (m_failed) return;
    m_failed = true;
    const std::string where = m_script != nullptr ? m_script->Path() : std::string("scenario");
    *m_log << where << ":" << (m_line != nullptr ? m_line->number : 0) << ": " << what << "\n";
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

bool CScenarioRunner::RequireWords(const SScenarioLine& line, std::size_t count,
                                   const char* usage) {
    if (line.words.size() < count) {
        Fail(std::string("usage: ") + usage);
        return false;
    }
    return true;
}

std::optional<int> CScenarioRunner::ControlId(const SScenarioWord& word) {
    char* end = nullptr;
    const long id = std::strtol(word.text.c_str(), &end, 10);
    if (word.text.empty() || end == nullptr || *end != '\0') {
        Fail("not a control id: " + word.text);
        return std::nullopt;
    }
    return static_cast<int>(id);
}

CWnd* CScenarioRunner::Control(int id) {
    CWnd* control = m_presenter->FindControl(id);
    if (control == nullptr) Fail("no control " + std::to_string(id) + " in the top-most window");
    return control;
}

CWnd* CScenarioRunner::BackgroundWindow() const {
    const auto& modal = m_app->ModalStack();
    if (!modal.empty()) return modal.back();
    CPanel* panel = m_app->GetCurrentPanel();
    return panel != nullptr ? panel->m_pWnd : nullptr;
}

ModifierState CScenarioRunner::ParseModifiers(const SScenarioLine& line, std::size_t from) {
    ModifierState mods;
    for (std::size_t i = from; i < line.words.size(); ++i) {
        const std::string& w = line.words[i].text;
        if (w == "alt")
            mods.alt = true;
        else if (w == "shift")
            mods.shift = true;
        else if (w == "ctrl")
            mods.ctrl = true;
        else if (w == "insert")
            mods.insert = true;
        else if (w == "delete")
            mods.del = true;
        else
            Fail("unknown modifier: " + w);
    }
    return mods;
}

void CScenarioRunner::RestoreEnvironment() {
    for (const auto& [name, value] : m_savedEnv) {
        if (value)
            setenv(name.c_str(), value->c_str(), 1);
        else
            unsetenv(name.c_str());
    }
    m_savedEnv.clear();
}

void CScenarioRunner::Execute(const SScenarioLine& line) {
    m_line = &line;
    const std::string& verb = line.words.front().text;
    if (verb == "env") return SetEnv(line);
    if (verb == "desktop") {
        if (!RequireWords(line, 3, "desktop W H")) return;
        m_desktop =
            CSize(std::atoi(line.words[1].text.c_str()), std::atoi(line.words[2].text.c_str()));
        return;
    }
    if (verb == "start") return Start(line);
    if (verb == "expect") {
        if (m_app == nullptr) Start(SScenarioLine{line.number, {{"start", false}}, "start"});
        m_line = &line;
        return Expect(line);
    }
    if (m_app == nullptr) {
        Start(SScenarioLine{line.number, {{"start", false}}, "start"});
        m_line = &line;
        if (m_failed) return;
    }
    if (verb == "menu") return Menu(line);
    if (verb == "answer") return Answer(line);
    if (verb == "snapshot") return Snapshot(line);
    if (verb == "clear") return ClearScpi(line);
    if (verb == "module") return ModuleCommand(line);
    if (verb == "click" || verb == "dblclick" || verb == "rclick" || verb == "focus" ||
        verb == "type" || verb == "key" || verb == "select" || verb == "scroll" ||
        verb == "bgclick") {
        return Input(line);
    }
    Fail("unknown command: " + verb);
}

void CScenarioRunner::SetEnv(const SScenarioLine& line) {
    if (!RequireWords(line, 2, "env NAME=VALUE")) return;
    const std::string& assignment = line.words[1].text;
    const auto eq = assignment.find('=');
    if (eq == std::string::npos || eq == 0) return Fail("usage: env NAME=VALUE");
    const std::string name = assignment.substr(0, eq);
    if (m_savedEnv.count(name) == 0) {
        const char* old = std::getenv(name.c_str());
        m_savedEnv[name] = old != nullptr ? std::optional<std::string>(old) : std::nullopt;
    }
    setenv(name.c_str(), Expand(assignment.substr(eq + 1)).c_str(), 1);
}

void CScenarioRunner::Start(const SScenarioLine& line) {
    if (m_app != nullptr) return Fail("the program is already started");
    std::vector<std::string> args;
    for (std::size_t i = 1; i < line.words.size(); ++i) args.push_back(Expand(line.words[i].text));

    m_app = std::make_unique<CSfpApp>();
    // SFP_SCALE runs the program at a UI scale, as on the desktop (snapshots grow with it).
    std::string warning;
    UiScaleSources sources;
    if (const char* scale = std::getenv("SFP_SCALE"); scale != nullptr && *scale != '\0')
        sources.sfpScale = scale;
    const double scale = ResolveUiScale(sources, &warning);
    if (!warning.empty() && m_log != nullptr) *m_log << warning << "\n";
    auto presenter = std::make_unique<CHeadlessPresenter>(m_desktop, scale);
    m_presenter = presenter.get();
    m_app->SetPresenter(std::move(presenter));
    m_app->SetCommandLine(args);
    QueueDialogAction();
    m_app->InitInstance();
    m_app->PumpPending();
}

void CScenarioRunner::Menu(const SScenarioLine& line) {
    if (!RequireWords(line, 3, "menu POPUP ITEM") || !RequireRunning()) return;
    auto* frame = DynamicDowncast<CFrameWnd>(m_app->GetMainWnd());
    if (frame == nullptr) return Fail("the main window has no menu");
    const std::string popupKey = MenuKey(line.words[1].text);
    const std::string itemKey = MenuKey(line.words[2].text);
    for (const MenuPopup& popup : frame->GetMenu().popups) {
        if (MenuKey(popup.text) != popupKey) continue;
        for (const MenuItem& item : popup.items) {
            if (item.separator || MenuKey(item.text) != itemKey) continue;
            QueueDialogAction();
            if (!m_presenter->ChooseMenuCommand(item.id))
                Fail("cannot choose the menu item " + Quote(itemKey));
            return;
        }
        return Fail("no item " + Quote(itemKey) + " in the menu " + Quote(popupKey));
    }
    Fail("no menu " + Quote(popupKey));
}

void CScenarioRunner::Input(const SScenarioLine& line) {
    if (!RequireRunning()) return;
    const std::string& verb = line.words.front().text;
    CHeadlessPresenter& p = *m_presenter;

    if (verb == "bgclick") {
        const ModifierState mods = ParseModifiers(line, 1);
        if (m_failed) return;
        CWnd* window = BackgroundWindow();
        if (window == nullptr) return Fail("no panel to click on");
        const CRect client = window->GetClientRect();
        for (int y = client.top; y < client.bottom; ++y) {
            for (int x = client.left; x < client.right; ++x) {
                if (window->ChildWindowFromPoint(CPoint(x, y)) != nullptr) continue;
                QueueDialogAction();
                p.SetModifiers(mods);
                p.ClickBackground(*window, CPoint(x, y));
                p.ReleaseModifiers();
                return;
            }
        }
        return Fail("the panel has no background left to click");
    }

    if (verb == "key") {
        if (!RequireWords(line, 2, "key KEY [mods]")) return;
        const ModifierState mods = ParseModifiers(line, 2);
        if (m_failed) return;
        const std::string& name = line.words[1].text;
        QueueDialogAction();
        p.SetModifiers(mods);
        bool known = false;
        for (const SKeyName& key : kKeys) {
            if (name == key.name) {
                p.PressKey(key.vk);
                known = true;
                break;
            }
        }
        if (!known && name.size() == 1) {
            const char c = name[0];
            const UINT vk =
                (c >= 'a' && c <= 'z') ? static_cast<UINT>(c - 'a' + 'A') : static_cast<UINT>(c);
            p.KeyDown(vk);
            p.TypeChar(static_cast<char32_t>(static_cast<unsigned char>(c)));
            p.KeyUp(vk);
            known = true;
        }
        p.ReleaseModifiers();
        if (!known) Fail("unknown key: " + name);
        return;
    }

    if (!RequireWords(line, 2, "COMMAND ID ...")) return;
    const auto id = ControlId(line.words[1]);
    if (!id || Control(*id) == nullptr) return;

    if (verb == "type") {
        if (!RequireWords(line, 3, "type ID \"text\"")) return;
        QueueDialogAction();
        if (!p.FocusControl(*id))
            return Fail("control " + std::to_string(*id) + " cannot take the focus");
        // Select all the text as a user would: Home, then Shift+End.
        p.PressKey(VK_HOME);
        p.HoldShift(true);
        p.PressKey(VK_END);
        p.HoldShift(false);
        p.TypeText(line.words[2].text);
        return;
    }
    if (verb == "select") {
        if (!RequireWords(line, 3, "select ID N|\"text\" [mods]")) return;
        const ModifierState mods = ParseModifiers(line, 3);
        if (m_failed) return;
        QueueDialogAction();
        p.SetModifiers(mods);
        bool ok = false;
        if (line.words[2].quoted) {
            ok = p.ChooseListEntry(*id, line.words[2].text);
        } else {
            ok = p.ChooseListIndex(*id, std::atoi(line.words[2].text.c_str()));
        }
        p.ReleaseModifiers();
        if (!ok)
            Fail("cannot choose " + Quote(line.words[2].text) + " in the list " +
                 std::to_string(*id) + ": " + p.FailureReason());
        return;
    }
    if (verb == "scroll") {
        if (!RequireWords(line, 3, "scroll ID up|down")) return;
        QueueDialogAction();
        const std::string& dir = line.words[2].text;
        bool ok = false;
        if (dir == "up")
            ok = p.ClickScrollUp(*id);
        else if (dir == "down")
            ok = p.ClickScrollDown(*id);
        else
            return Fail("usage: scroll ID up|down");
        if (!ok) Fail("control " + std::to_string(*id) + " is not a scroll bar");
        return;
    }

    const ModifierState mods = ParseModifiers(line, 2);
    if (m_failed) return;
    QueueDialogAction();
    p.SetModifiers(mods);
    bool ok = true;
    if (verb == "click")
        ok = p.ClickControl(*id);
    else if (verb == "dblclick")
        ok = p.DoubleClickControl(*id);
    else if (verb == "rclick")
        ok = p.RightClickControl(*id);
    else if (verb == "focus")
        ok = p.FocusControl(*id);
    p.ReleaseModifiers();
    if (!ok) Fail("cannot " + verb + " control " + std::to_string(*id));
}

void CScenarioRunner::Answer(const SScenarioLine& line) {
    if (!RequireWords(line, 2, "answer ok|cancel|\"entry\"")) return;
    const auto& modal = m_app->ModalStack();
    if (m_modalDepth == 0 || modal.empty()) return Fail("no dialog is open to answer");
    CDialog* dialog = modal.back();
    CHeadlessPresenter& p = *m_presenter;
    const SScenarioWord& word = line.words[1];
    if (word.quoted) {
        int listId = 0;
        for (CWnd* child : dialog->GetChildren()) {
            if (DynamicDowncast<CComboBox>(child) != nullptr) {
                listId = child->GetDlgCtrlID();
                break;
            }
        }
        if (listId == 0) return Fail("the dialog has no list to choose from");
        if (!p.ChooseListEntry(listId, word.text))
            return Fail("cannot choose " + Quote(word.text) + " in the dialog's list: " +
                        p.FailureReason());
        if (!dialog->IsEnded()) {
            if (!p.ClickControl(IDOK)) dialog->EndDialog(IDOK);
        }
    } else if (word.text == "ok") {
        if (!p.ClickControl(IDOK)) p.PressKey(VK_RETURN);
    } else if (word.text == "cancel") {
        if (!p.ClickControl(IDCANCEL)) p.PressKey(VK_ESCAPE);
    } else {
        return Fail("usage: answer ok|cancel|\"entry\"");
    }
    if (!dialog->IsEnded()) return Fail("the dialog did not close");
    m_answered = true;
}

void CScenarioRunner::Snapshot(const SScenarioLine& line) {
    if (!RequireWords(line, 2, "snapshot NAME") || !RequireRunning()) return;
    CWnd* window = m_app->GetActiveWindow();
    if (window == nullptr) window = m_app->GetMainWnd();
    const std::string path = m_snapshotDir + "/" + line.words[1].text + ".png";
    if (!m_presenter->SavePng(*window, path)) Fail("cannot write " + path);
}

bool CScenarioRunner::ReachModule(const std::string& what) {
    if (m_scpi.IsAttached()) return true;
    if (m_app != nullptr && !m_app->HasInstrument() &&
        (m_app->GetMainWnd() == nullptr || !m_app->GetMainWnd()->IsWindow())) {
        Fail(what + ": the program ended before the module's commands were first read");
        return false;
    }
    if (m_app == nullptr || !m_app->HasInstrument() || m_app->GetInstrument().sessionValid == 0) {
        Fail(what + ": the instrument is not live, so no module receives commands");
        return false;
    }
    const std::string reason = m_scpi.Attach(VisaLibraryName(), m_app->m_strResourceName);
    if (!reason.empty()) {
        Fail(what + ": " + reason);
        return false;
    }
    return true;
}

void CScenarioRunner::ExpectScpi(const SScenarioLine& line) {
    constexpr const char* kUsage = "expect scpi \"command\" ...|none";
    if (!RequireWords(line, 3, kUsage)) return;
    const bool none = line.words.size() == 3 && !line.words[2].quoted &&
                      line.words[2].text == "none";
    if (!none) {
        for (std::size_t i = 2; i < line.words.size(); ++i) {
            if (!line.words[i].quoted) return Fail(std::string("usage: ") + kUsage);
        }
    }
    if (!ReachModule("expect scpi")) return;

    if (none) {
        const auto& unread = m_scpi.Unread();
        if (unread.empty()) return;
        constexpr std::size_t kShown = 5;
        std::string listed;
        for (std::size_t i = 0; i < unread.size() && i < kShown; ++i)
            listed += (i == 0 ? "" : ", ") + QuoteCommand(unread[i]);
        if (unread.size() > kShown)
            listed += " and " + std::to_string(unread.size() - kShown) + " more";
        return Mismatch("expect scpi none", "no command", listed);
    }
    const std::size_t count = line.words.size() - 2;
    for (std::size_t i = 0; i < count; ++i) {
        const std::string& expected = line.words[i + 2].text;
        const std::string label =
            count == 1 ? std::string("expect scpi")
                       : "expect scpi (" + std::to_string(i + 1) + " of " +
                             std::to_string(count) + ")";
        const auto actual = m_scpi.Take();
        if (!actual) return Mismatch(label, QuoteCommand(expected), "no command");
        if (*actual != expected)
            return Mismatch(label, QuoteCommand(expected), QuoteCommand(*actual));
    }
}

void CScenarioRunner::ClearScpi(const SScenarioLine& line) {
    if (line.words.size() != 2 || line.words[1].text != "scpi") return Fail("usage: clear scpi");
    if (!ReachModule("clear scpi")) return;
    m_scpi.Clear();
}

namespace {

// A whole decimal number within [lo, hi] (a leading minus allowed), or nothing.
std::optional<long> WholeNumber(const std::string& text, long lo, long hi) {
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || end == nullptr || *end != '\0' || value < lo || value > hi) return std::nullopt;
    return value;
}

}  // namespace

void CScenarioRunner::ModuleCommand(const SScenarioLine& line) {
    constexpr const char* kUsage =
        "module fault noreply [N]|fault delay MS [N]|fault error CODE|fault drop|fault none|"
        "selftest CODE|input PORT BYTE|auto|flag PORT 0|1|trace-size N|auto";
    const auto& w = line.words;
    const auto word = [&](std::size_t i) { return i < w.size() ? w[i].text : std::string(); };
    const auto number = [&](std::size_t i, long lo, long hi) {
        return i < w.size() ? WholeNumber(w[i].text, lo, hi) : std::nullopt;
    };
    // Counts as the simulator takes them: 0 = every reply until `module fault none`.
    const auto optionalCount = [&](std::size_t i) -> std::optional<long> {
        return i < w.size() ? number(i, 0, 1000000) : std::optional<long>(1);
    };
    std::string command;
    std::size_t words = 0;
    if (word(1) == "fault" && word(2) == "noreply") {
        if (const auto n = optionalCount(3)) command = "SIM:FAULt NOREPly," + std::to_string(*n);
        words = w.size() > 3 ? 4 : 3;
    } else if (word(1) == "fault" && word(2) == "delay") {
        const auto ms = number(3, 0, 60000);
        const auto n = optionalCount(4);
        if (ms && n) command = "SIM:FAULt DELay," + std::to_string(*ms) + "," + std::to_string(*n);
        words = w.size() > 4 ? 5 : 4;
    } else if (word(1) == "fault" && word(2) == "error") {
        if (const auto code = number(3, -32768, 32767); code && *code != 0)
            command = "SIM:FAULt ERRor," + std::to_string(*code);
        words = 4;
    } else if (word(1) == "fault" && (word(2) == "drop" || word(2) == "none")) {
        command = word(2) == "drop" ? "SIM:FAULt DROP" : "SIM:FAULt NONE";
        words = 3;
    } else if (word(1) == "selftest") {
        if (const auto code = number(2, -32768, 32767)) command = "SIM:TST " + std::to_string(*code);
        words = 3;
    } else if (word(1) == "input") {
        const auto port = number(2, 0, kPortCount - 1);
        const auto byte = word(3) == "auto" ? std::optional<long>(-1) : number(3, 0, 255);
        if (port && byte)
            command = "SIM:INPut" + std::to_string(*port) + " " +
                      (*byte < 0 ? std::string("AUTO") : std::to_string(*byte));
        words = 4;
    } else if (word(1) == "flag") {
        const auto port = number(2, 0, kPortCount - 1);
        const auto level = number(3, 0, 1);
        if (port && level) command = "SIM:FLAG" + std::to_string(*port) + " " + std::to_string(*level);
        words = 4;
    } else if (word(1) == "trace-size") {
        const auto size = word(2) == "auto" ? std::optional<long>(0) : number(2, 1, 0x7FFFFFFF);
        if (size) command = "SIM:TRACe:SIZe " + (*size == 0 ? std::string("AUTO") : std::to_string(*size));
        words = 3;
    }
    if (command.empty() || w.size() != words) return Fail(std::string("usage: ") + kUsage);
    if (!ReachModule("module")) return;
    if (!m_scpi.Configure(command)) Fail("module: the module refused " + QuoteCommand(command));
}

void CScenarioRunner::ExpectDialogText(const SScenarioLine& line) {
    if (!RequireWords(line, 3, "expect dialog-text \"text\"") || !RequireRunning()) return;
    const auto& modal = m_app->ModalStack();
    if (modal.empty()) return Fail("expect dialog-text: no dialog is open");
    CDialog& dialog = *modal.back();
    const std::string& wanted = line.words[2].text;
    std::vector<std::string> shown{dialog.GetWindowText()};
    for (CWnd* child : dialog.GetChildren()) {
        if (child->GetDlgCtrlID() == IDC_STATIC && DynamicDowncast<CStatic>(child) != nullptr)
            shown.push_back(child->GetWindowText());
    }
    for (const std::string& text : shown) {
        if (text == wanted) return;
    }
    std::string listed;
    for (const std::string& text : shown) listed += (listed.empty() ? "" : ", ") + Quote(text);
    Mismatch("expect dialog-text", Quote(wanted), listed);
}

void CScenarioRunner::Expect(const SScenarioLine& line) {
    if (!RequireWords(line, 2, "expect WHAT ...")) return;
    const std::string& what = line.words[1].text;
    CHeadlessPresenter& p = *m_presenter;

    if (what == "message") {
        if (!RequireWords(line, 3, "expect message \"text\"")) return;
        const auto& boxes = p.MessageBoxes();
        if (m_messagesRead >= boxes.size())
            return Mismatch("expect message", Quote(line.words[2].text), "no message");
        const std::string& text = boxes[m_messagesRead++].text;
        if (text != line.words[2].text)
            Mismatch("expect message", Quote(line.words[2].text), Quote(text));
        return;
    }
    if (what == "no-message") {
        const auto& boxes = p.MessageBoxes();
        if (m_messagesRead < boxes.size())
            Mismatch("expect no-message", "no message", Quote(boxes[m_messagesRead].text));
        return;
    }
    if (what == "beeps") {
        if (!RequireWords(line, 3, "expect beeps N")) return;
        const int expected = std::atoi(line.words[2].text.c_str());
        const int actual = p.Beeps() - m_beepsSeen;
        m_beepsSeen = p.Beeps();
        if (actual != expected)
            Mismatch("expect beeps", std::to_string(expected), std::to_string(actual));
        return;
    }
    if (what == "help-requests") {
        if (!RequireWords(line, 3, "expect help-requests N")) return;
        const int expected = std::atoi(line.words[2].text.c_str());
        const int actual = static_cast<int>(p.HelpRequests().size());
        if (actual != expected)
            Mismatch("expect help-requests", std::to_string(expected), std::to_string(actual));
        return;
    }
    if (what == "running") {
        if (!RequireWords(line, 3, "expect running yes|no")) return;
        const bool running = m_app->GetMainWnd() != nullptr && m_app->GetMainWnd()->IsWindow();
        const bool expected = line.words[2].text == "yes";
        if (running != expected)
            Mismatch("expect running", line.words[2].text, running ? "yes" : "no");
        return;
    }
    if (what == "file") {
        if (!RequireWords(line, 5, "expect file PATH hex \"..\"")) return;
        if (line.words[3].text != "hex") return Fail("usage: expect file PATH hex \"..\"");
        const auto expected = ParseHex(line.words[4].text);
        if (!expected) return Fail("not hexadecimal pairs: " + Quote(line.words[4].text));
        const std::string path = Expand(line.words[2].text);
        std::ifstream file(path, std::ios::binary);
        if (!file) return Mismatch("expect file " + path, HexOf(*expected), "no such file");
        const std::vector<unsigned char> actual((std::istreambuf_iterator<char>(file)),
                                                std::istreambuf_iterator<char>());
        if (actual != *expected)
            Mismatch("expect file " + path, Quote(HexOf(*expected)), Quote(HexOf(actual)));
        return;
    }
    if (what == "no-file") {
        if (!RequireWords(line, 3, "expect no-file PATH")) return;
        const std::string path = Expand(line.words[2].text);
        std::error_code error;
        if (std::filesystem::exists(path, error))
            Mismatch("expect no-file " + path, "no such file", "a file");
        return;
    }
    if (what == "scpi") return ExpectScpi(line);
    if (what == "dialog-text") return ExpectDialogText(line);

    if (!RequireRunning()) return;
    if (what == "trace-view") return ExpectTraceView(line);
    if (what == "window") {
        if (!RequireWords(line, 4, "expect window W H")) return;
        const CRect rect = m_app->GetMainWnd()->GetWindowRect();
        const std::string expected = line.words[2].text + " x " + line.words[3].text;
        const std::string actual =
            std::to_string(rect.Width()) + " x " + std::to_string(rect.Height());
        if (expected != actual) Mismatch("expect window", expected, actual);
        return;
    }
    if (what == "panel") {
        if (!RequireWords(line, 3, "expect panel main|status|trace")) return;
        CPanel* panel = m_app->GetCurrentPanel();
        CWnd* wnd = panel != nullptr ? panel->m_pWnd : nullptr;
        std::string actual = "none";
        if (DynamicDowncast<CMainPanelDlg>(wnd) != nullptr)
            actual = "main";
        else if (DynamicDowncast<CStatusPanelDlg>(wnd) != nullptr)
            actual = "status";
        else if (DynamicDowncast<CTracePanelDlg>(wnd) != nullptr)
            actual = "trace";
        if (actual != line.words[2].text) Mismatch("expect panel", line.words[2].text, actual);
        return;
    }

    if (!RequireWords(line, 3, "expect WHAT ID ...")) return;
    const auto id = ControlId(line.words[2]);
    if (!id) return;
    if (what == "visible") {
        if (!RequireWords(line, 4, "expect visible ID yes|no")) return;
        if (Control(*id) == nullptr) return;
        const bool visible = p.IsControlVisible(*id);
        if ((line.words[3].text == "yes") != visible)
            Mismatch("expect visible " + std::to_string(*id), line.words[3].text,
                     visible ? "yes" : "no");
        return;
    }
    if (what == "focus") {
        const int actual = p.FocusedControlId();
        if (actual != *id) Mismatch("expect focus", std::to_string(*id), std::to_string(actual));
        return;
    }
    CWnd* control = Control(*id);
    if (control == nullptr) return;
    const std::string label = "expect " + what + " " + std::to_string(*id);
    if (what == "text") {
        if (!RequireWords(line, 4, "expect text ID \"text\"")) return;
        const std::string actual = control->ShownText();
        if (actual != line.words[3].text) Mismatch(label, Quote(line.words[3].text), Quote(actual));
        return;
    }
    if (what == "state") {
        if (!RequireWords(line, 4, "expect state ID N")) return;
        auto* toggle = DynamicDowncast<CToggleButton>(control);
        if (toggle == nullptr) return Fail(label + ": not a two-state button");
        const std::string actual = std::to_string(toggle->state);
        if (actual != line.words[3].text) Mismatch(label, line.words[3].text, actual);
        return;
    }
    if (what == "entries") {
        std::vector<std::string> expected;
        for (std::size_t i = 3; i < line.words.size(); ++i) expected.push_back(line.words[i].text);
        const auto actual = p.ListEntries(*id);
        if (actual != expected) {
            auto join = [](const std::vector<std::string>& v) {
                std::string s;
                for (const auto& e : v) s += (s.empty() ? "" : " ") + Quote(e);
                return s.empty() ? std::string("(none)") : s;
            };
            Mismatch(label, join(expected), join(actual));
        }
        return;
    }
    if (what == "selected") {
        if (!RequireWords(line, 4, "expect selected ID N")) return;
        const std::string actual = std::to_string(p.ListSelection(*id));
        if (actual != line.words[3].text) Mismatch(label, line.words[3].text, actual);
        return;
    }
    Fail("unknown expectation: " + what);
}

// Moves the mouse over the entry in the trace view (scrolling it into view first, as a user
// would) and compares the value the view's read-out shows for it.
void CScenarioRunner::ExpectTraceView(const SScenarioLine& line) {
    if (!RequireWords(line, 4, "expect trace-view ENTRY \"hex\"")) return;
    const std::string& entryText = line.words[2].text;
    const std::string label = "expect trace-view " + entryText;
    char* end = nullptr;
    const long entry = std::strtol(entryText.c_str(), &end, 10);
    if (entryText.empty() || *end != '\0' || entry < 0 || entry > 1000000)
        return Fail("usage: expect trace-view ENTRY \"hex\" (ENTRY a number from 0)");
    auto* mainWnd = DynamicDowncast<CMainWnd>(m_app->GetMainWnd());
    CTraceViewWnd* view = mainWnd != nullptr ? mainWnd->GetTraceView() : nullptr;
    if (view == nullptr) return Mismatch(label, Quote(line.words[3].text), "no trace view open");
    const CPoint point = view->PointOfEntry(static_cast<int>(entry));
    if (point.x < 0) {
        return Mismatch(label, Quote(line.words[3].text),
                        "no such entry: the trace has " + std::to_string(view->EntryCount()));
    }
    m_presenter->MouseMove(*view, point);
    const std::string actual = view->CursorHex();
    if (actual != line.words[3].text) Mismatch(label, Quote(line.words[3].text), Quote(actual));
}

void CScenarioRunner::CheckEnd() {
    if (m_app == nullptr || m_presenter == nullptr) return;
    const auto& boxes = m_presenter->MessageBoxes();
    if (m_messagesRead < boxes.size()) {
        m_line = nullptr;
        std::string unread;
        for (std::size_t i = m_messagesRead; i < boxes.size(); ++i)
            unread += (unread.empty() ? "" : ", ") + Quote(boxes[i].text);
        Fail("unread message boxes at the end of the file: " + unread);
    }
}
