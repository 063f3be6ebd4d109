// The scenario runner's expectations: what the program shows (message boxes, controls, panels,
// dialogs, the trace view) and the files it wrote.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "app/main_wnd.h"
#include "app/sfp_app.h"
#include "framework/dialog.h"
#include "framework/headless/headless_presenter.h"
#include "framework/static_ctrl.h"
#include "framework/text_format.h"
#include "panels/panel.h"
#include "panels/panel_registry.h"
#include "panels/trace/trace_view_wnd.h"
#include "tools/scenario/scenario_quote.h"
#include "tools/scenario/scenario_runner.h"

// The word after `expect`. A new expectation is one row here, its handler below and a line in
// docs/scenarios.md.
const CScenarioRunner::SCommand CScenarioRunner::kExpectations[] = {
    {"message", ENeeds::program, 3, "expect message \"text\"", &CScenarioRunner::ExpectMessage},
    {"no-message", ENeeds::program, 2, "expect no-message", &CScenarioRunner::ExpectNoMessage},
    {"beeps", ENeeds::program, 3, "expect beeps N", &CScenarioRunner::ExpectBeeps},
    {"help-requests", ENeeds::program, 3, "expect help-requests N",
     &CScenarioRunner::ExpectHelpRequests},
    {"running", ENeeds::program, 3, "expect running yes|no", &CScenarioRunner::ExpectRunning},
    {"file", ENeeds::program, 5, "expect file PATH hex \"..\"", &CScenarioRunner::ExpectFile},
    {"no-file", ENeeds::program, 3, "expect no-file PATH", &CScenarioRunner::ExpectNoFile},
    {"scpi", ENeeds::program, 3, "expect scpi \"command\" ...|none", &CScenarioRunner::ExpectScpi},
    {"dialog-text", ENeeds::running, 3, "expect dialog-text \"text\"",
     &CScenarioRunner::ExpectDialogText},
    {"trace-view", ENeeds::running, 4, "expect trace-view ENTRY \"hex\"",
     &CScenarioRunner::ExpectTraceView},
    {"window", ENeeds::running, 4, "expect window W H", &CScenarioRunner::ExpectWindow},
    {"panel", ENeeds::running, 3, "expect panel main|status|trace", &CScenarioRunner::ExpectPanel},
    {"visible", ENeeds::running, 4, "expect visible ID yes|no", &CScenarioRunner::ExpectVisible},
    {"focus", ENeeds::running, 3, "expect focus ID", &CScenarioRunner::ExpectFocus},
    {"text", ENeeds::running, 4, "expect text ID \"text\"", &CScenarioRunner::ExpectText},
    {"state", ENeeds::running, 4, "expect state ID N", &CScenarioRunner::ExpectState},
    {"entries", ENeeds::running, 3, "expect entries ID \"entry\" ...",
     &CScenarioRunner::ExpectEntries},
    {"selected", ENeeds::running, 4, "expect selected ID N", &CScenarioRunner::ExpectSelected},
};

namespace {

// For example, the bytes {0x0A, 0xFF} give "0A FF": upper-case pairs, single spaces, and an empty
// string for no bytes.
std::string HexOf(const std::vector<unsigned char>& bytes) {
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i > 0) out += ' ';
        out += FormatText("%02X", bytes[i]);
    }
    return out;
}

// Spaces are skipped anywhere, even inside a pair, so "0 A" gives 0x0A; any other character or an
// odd digit count gives nullopt, and empty text gives no bytes, which expects an empty file.
std::optional<std::vector<unsigned char>> ParseHex(const std::string& text) {
    std::vector<unsigned char> bytes;
    // Holds the first digit of a pair, or −1 between pairs.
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
            // For example, 'F' then '3' gives 15 * 16 + 3 = 243 (0xF3).
            bytes.push_back(static_cast<unsigned char>(pending * 16 + v));
            pending = -1;
        }
    }
    if (pending >= 0) return std::nullopt;
    return bytes;
}

// "expect text 1063": how a control expectation names itself in a failure.
std::string Label(const SScenarioLine& line, const CWnd& control) {
    return "expect " + line.words[1].text + " " + std::to_string(control.GetDlgCtrlID());
}

}  // namespace

// The second word picks the row of kExpectations by exact, case-sensitive match; RunCommand
// receives that row together with the line.
void CScenarioRunner::Expect(const SScenarioLine& line) {
    const std::string& what = line.words[1].text;
    for (const SCommand& expectation : kExpectations) {
        if (what == expectation.word) return RunCommand(expectation, line);
    }
    Fail("unknown expectation: " + what);
}

// m_messagesRead is a cursor over the presenter's message boxes: each expect message consumes the
// next box in order, even on a mismatch, so with two boxes shown and three expects, the third
// reports "no message".
void CScenarioRunner::ExpectMessage(const SScenarioLine& line) {
    const std::string& wanted = line.words[2].text;
    const auto& boxes = m_presenter->MessageBoxes();
    if (m_messagesRead >= boxes.size())
        return Mismatch("expect message", Quote(wanted), "no message");
    const std::string& text = boxes[m_messagesRead++].text;
    if (text != wanted) Mismatch("expect message", Quote(wanted), Quote(text));
}

// Does not advance the cursor; it only requires that every box shown so far was consumed by an
// earlier expect message.
void CScenarioRunner::ExpectNoMessage(const SScenarioLine&) {
    const auto& boxes = m_presenter->MessageBoxes();
    if (m_messagesRead < boxes.size())
        Mismatch("expect no-message", "no message", Quote(boxes[m_messagesRead].text));
}

// Counts beeps since the previous expect beeps: with 5 in total and 2 already seen, "expect beeps
// 3" passes. The seen count is updated even on a mismatch, and atoi reads a non-number as 0.
void CScenarioRunner::ExpectBeeps(const SScenarioLine& line) {
    const int expected = std::atoi(line.words[2].text.c_str());
    const int actual = m_presenter->Beeps() - m_beepsSeen;
    m_beepsSeen = m_presenter->Beeps();
    if (actual != expected)
        Mismatch("expect beeps", std::to_string(expected), std::to_string(actual));
}

void CScenarioRunner::ExpectHelpRequests(const SScenarioLine& line) {
    const int expected = std::atoi(line.words[2].text.c_str());
    // Unlike beeps, help requests are counted from the start, not since the last check.
    const int actual = static_cast<int>(m_presenter->HelpRequests().size());
    if (actual != expected)
        Mismatch("expect help-requests", std::to_string(expected), std::to_string(actual));
}

void CScenarioRunner::ExpectRunning(const SScenarioLine& line) {
    // Running means that a main window object exists and still has its window.
    const bool running = m_app->GetMainWnd() != nullptr && m_app->GetMainWnd()->IsWindow();
    const bool expected = line.words[2].text == "yes";
    if (running != expected) Mismatch("expect running", line.words[2].text, running ? "yes" : "no");
}

void CScenarioRunner::ExpectFile(const SScenarioLine& line) {
    // The fourth word must be the literal hex; any other word is a usage error rather than a
    // mismatch.
    if (line.words[3].text != "hex") return FailUsage();
    const auto expected = ParseHex(line.words[4].text);
    if (!expected) return Fail("not hexadecimal pairs: " + Quote(line.words[4].text));
    // PATH goes through Expand before opening, and the failures report the expanded path.
    const std::string path = Expand(line.words[2].text);
    std::ifstream file(path, std::ios::binary);
    if (!file) return Mismatch("expect file " + path, HexOf(*expected), "no such file");
    // The extra parentheses keep the declaration from being parsed as a function; the whole file
    // is read as raw bytes.
    const std::vector<unsigned char> actual((std::istreambuf_iterator<char>(file)),
                                            std::istreambuf_iterator<char>());
    if (actual != *expected)
        Mismatch("expect file " + path, Quote(HexOf(*expected)), Quote(HexOf(actual)));
}

void CScenarioRunner::ExpectNoFile(const SScenarioLine& line) {
    const std::string path = Expand(line.words[2].text);
    std::error_code error;
    // The error_code overload does not throw; an error while checking the path counts as no file.
    if (std::filesystem::exists(path, error))
        Mismatch("expect no-file " + path, "no such file", "a file");
}

void CScenarioRunner::ExpectDialogText(const SScenarioLine& line) {
    const auto& modal = m_app->ModalStack();
    if (modal.empty()) return Fail("expect dialog-text: no dialog is open");
    // Only the topmost modal dialog, the last one on the stack, is searched.
    CDialog& dialog = *modal.back();
    const std::string& wanted = line.words[2].text;
    std::vector<std::string> shown{dialog.GetWindowText()};
    for (CWnd* child : dialog.GetChildren()) {
        // The candidates are the dialog's title and the texts of its CStatic children with the
        // IDC_STATIC ID; a match must be exact, and a failure lists all candidates.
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

// Moves the mouse over the entry in the trace view (scrolling it into view first, as a user
// would) and compares the value the view's read-out shows for it.
void CScenarioRunner::ExpectTraceView(const SScenarioLine& line) {
    const std::string& entryText = line.words[2].text;
    const std::string& wanted = line.words[3].text;
    const std::string label = "expect trace-view " + entryText;
    char* end = nullptr;
    const long entry = std::strtol(entryText.c_str(), &end, 10);
    // The empty check is needed because strtol leaves end at the terminator for "" and would
    // accept it as 0; the end check rejects trailing text such as "12x", and the upper bound keeps
    // the int cast below in range.
    if (entryText.empty() || *end != '\0' || entry < 0 || entry > 1000000)
        return Fail("usage: expect trace-view ENTRY \"hex\" (ENTRY a number from 0)");
    auto* mainWnd = DynamicDowncast<CMainWnd>(m_app->GetMainWnd());
    CTraceViewWnd* view = mainWnd != nullptr ? mainWnd->GetTraceView() : nullptr;
    if (view == nullptr) return Mismatch(label, Quote(wanted), "no trace view open");
    const CPoint point = view->PointOfEntry(static_cast<int>(entry));
    // A negative x from PointOfEntry marks an entry that the view does not have.
    if (point.x < 0) {
        return Mismatch(label, Quote(wanted),
                        "no such entry: the trace has " + std::to_string(view->EntryCount()));
    }
    // Moving the presenter's mouse to the entry updates the view's read-out, which CursorHex then
    // returns.
    m_presenter->MouseMove(*view, point);
    const std::string actual = view->CursorHex();
    if (actual != wanted) Mismatch(label, Quote(wanted), Quote(actual));
}

void CScenarioRunner::ExpectWindow(const SScenarioLine& line) {
    const CRect rect = m_app->GetMainWnd()->GetWindowRect();
    // The comparison is of text in the form "W x H": "402 x 404" passes, but "0402" as W would
    // not.
    const std::string expected = line.words[2].text + " x " + line.words[3].text;
    const std::string actual = std::to_string(rect.Width()) + " x " + std::to_string(rect.Height());
    if (expected != actual) Mismatch("expect window", expected, actual);
}

void CScenarioRunner::ExpectPanel(const SScenarioLine& line) {
    CPanel* panel = m_app->GetCurrentPanel();
    const PanelEntry* entry = FindPanelEntryOfWindow(panel != nullptr ? panel->m_pWnd : nullptr);
    // "none" when no panel is current or its window has no registry entry; otherwise the registry
    // key, such as main.
    const std::string actual = entry != nullptr ? entry->key : "none";
    if (actual != line.words[2].text) Mismatch("expect panel", line.words[2].text, actual);
}

void CScenarioRunner::ExpectVisible(const SScenarioLine& line) {
    CWnd* control = TargetControl(line.words[2]);
    if (control == nullptr) return;
    // Visibility is asked of the presenter by dialog ID, not of the window object.
    const bool visible = m_presenter->IsControlVisible(control->GetDlgCtrlID());
    if ((line.words[3].text == "yes") != visible)
        Mismatch(Label(line, *control), line.words[3].text, visible ? "yes" : "no");
}

void CScenarioRunner::ExpectFocus(const SScenarioLine& line) {
    const auto id = ControlId(line.words[2]);
    if (!id) return;
    const int actual = m_presenter->FocusedControlId();
    // The ID named in the line is compared numerically with the presenter's focused control ID.
    if (actual != *id) Mismatch("expect focus", std::to_string(*id), std::to_string(actual));
}

void CScenarioRunner::ExpectText(const SScenarioLine& line) {
    CWnd* control = TargetControl(line.words[2]);
    if (control == nullptr) return;
    const std::string actual = control->ShownText();
    if (actual != line.words[3].text)
        Mismatch(Label(line, *control), Quote(line.words[3].text), Quote(actual));
}

void CScenarioRunner::ExpectState(const SScenarioLine& line) {
    CWnd* control = TargetControl(line.words[2]);
    if (control == nullptr) return;
    const int state = control->ShownState();
    // A negative ShownState marks a control without two states; that makes the scenario line fail
    // rather than count as a mismatch.
    if (state < 0) return Fail(Label(line, *control) + ": not a two-state button");
    const std::string actual = std::to_string(state);
    if (actual != line.words[3].text) Mismatch(Label(line, *control), line.words[3].text, actual);
}

void CScenarioRunner::ExpectEntries(const SScenarioLine& line) {
    CWnd* control = TargetControl(line.words[2]);
    if (control == nullptr) return;
    std::vector<std::string> expected;
    // Every word from the fourth on is one expected entry; with none given, the list must be
    // empty, and a failure shows "(none)".
    for (std::size_t i = 3; i < line.words.size(); ++i) expected.push_back(line.words[i].text);
    const auto actual = m_presenter->ListEntries(control->GetDlgCtrlID());
    if (actual == expected) return;
    const auto join = [](const std::vector<std::string>& entries) {
        std::string joined;
        for (const auto& e : entries) joined += (joined.empty() ? "" : " ") + Quote(e);
        return joined.empty() ? std::string("(none)") : joined;
    };
    Mismatch(Label(line, *control), join(expected), join(actual));
}

void CScenarioRunner::ExpectSelected(const SScenarioLine& line) {
    CWnd* control = TargetControl(line.words[2]);
    if (control == nullptr) return;
    // The selection index is compared as text with the word given.
    const std::string actual = std::to_string(m_presenter->ListSelection(control->GetDlgCtrlID()));
    if (actual != line.words[3].text) Mismatch(Label(line, *control), line.words[3].text, actual);
}
