// The scenario commands that act as the user does: menus, mouse clicks, keys, typing, lists,
// scroll bars, answers to dialogs, and snapshots of what is on screen.
#include <cstdlib>

#include "app/sfp_app.h"
#include "framework/combo_box.h"
#include "framework/dialog.h"
#include "framework/frame_wnd.h"
#include "framework/headless/headless_presenter.h"
#include "framework/messages.h"
#include "tools/scenario/scenario_quote.h"
#include "tools/scenario/scenario_runner.h"

namespace {

// "&Self Test " -> "Self Test": menu texts are compared without mnemonics and outer blanks.
std::string MenuKey(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A lone '&' is dropped, while "&&" keeps one '&' and skips the second, so "Save && &Exit"
        // becomes "Save & Exit"; a trailing '&' is dropped too.
        if (text[i] == '&') {
            if (i + 1 < text.size() && text[i + 1] == '&') out += text[++i];
            continue;
        }
        out += text[i];
    }
    // Only spaces are trimmed, not tabs; a text of nothing but spaces and mnemonics becomes empty.
    const auto first = out.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    // find_last_not_of cannot return npos here because a non-space was already found, so the
    // length is at least 1.
    return out.substr(first, out.find_last_not_of(' ') - first + 1);
}

struct SKeyName {
    const char* name;
    UINT vk;
};
// Names are matched exactly and in lower case; "delete" is a key here and also a modifier in
// kModifiers, and the word's position on the line decides which is meant.
constexpr SKeyName kKeys[] = {
    {"enter", VK_RETURN},   {"escape", VK_ESCAPE}, {"tab", VK_TAB},   {"space", VK_SPACE},
    {"backspace", VK_BACK}, {"delete", VK_DELETE}, {"home", VK_HOME}, {"end", VK_END},
    {"left", VK_LEFT},      {"right", VK_RIGHT},   {"up", VK_UP},     {"down", VK_DOWN},
    {"pageup", VK_PRIOR},   {"pagedown", VK_NEXT}, {"f4", VK_F4},     {"f10", VK_F10},
};

struct SModifierName {
    const char* name;
    // A pointer to the ModifierState member to set, so ParseModifiers can set any modifier with
    // one loop.
    bool ModifierState::*held;
};
constexpr SModifierName kModifiers[] = {
    {"alt", &ModifierState::alt},    {"shift", &ModifierState::shift},
    {"ctrl", &ModifierState::ctrl},  {"insert", &ModifierState::insert},
    {"delete", &ModifierState::del},
};

// Presses one named key, or types a single character with its own key down and up; false
// when the name is neither.
bool PressNamedKey(CHeadlessPresenter& p, const std::string& name) {
    // Named keys are tried first; no name in kKeys is one character long, so a single character
    // never collides with them.
    for (const SKeyName& key : kKeys) {
        if (name == key.name) {
            p.PressKey(key.vk);
            return true;
        }
    }
    if (name.size() != 1) return false;
    const char c = name[0];
    // Lower-case letters map to their upper-case code ('q' -> 'Q'); any other single character is
    // used as its own code, e.g. '5' gives 0x35.
    const UINT vk =
        (c >= 'a' && c <= 'z') ? static_cast<UINT>(c - 'a' + 'A') : static_cast<UINT>(c);
    p.KeyDown(vk);
    // Widening through unsigned char keeps bytes above 0x7F from becoming negative code points.
    p.TypeChar(static_cast<char32_t>(static_cast<unsigned char>(c)));
    p.KeyUp(vk);
    return true;
}

}  // namespace

// Every word from `from` on must be a modifier name; an unknown word fails the line but the loop
// goes on, so callers check m_failed afterwards. A repeated name just sets the same flag again.
ModifierState CScenarioRunner::ParseModifiers(const SScenarioLine& line, std::size_t from) {
    ModifierState mods;
    for (std::size_t i = from; i < line.words.size(); ++i) {
        const std::string& w = line.words[i].text;
        bool known = false;
        for (const SModifierName& modifier : kModifiers) {
            if (w == modifier.name) {
                mods.*modifier.held = true;
                known = true;
            }
        }
        if (!known) Fail("unknown modifier: " + w);
    }
    return mods;
}

// Both texts are normalised by MenuKey, so "&File" matches "File". Only the first popup with a
// matching text is searched, and a missing item there fails even if a later popup has the same
// text.
void CScenarioRunner::Menu(const SScenarioLine& line) {
    auto* frame = DynamicDowncast<CFrameWnd>(m_app->GetMainWnd());
    if (frame == nullptr) return Fail("the main window has no menu");
    const std::string popupKey = MenuKey(line.words[1].text);
    const std::string itemKey = MenuKey(line.words[2].text);
    for (const MenuPopup& popup : frame->GetMenu().popups) {
        if (MenuKey(popup.text) != popupKey) continue;
        for (const MenuItem& item : popup.items) {
            if (item.separator || MenuKey(item.text) != itemKey) continue;
            // Queued before choosing, so a dialog opened by the command is driven by the scenario
            // lines that follow.
            QueueDialogAction();
            if (!m_presenter->ChooseMenuCommand(item.id))
                Fail("cannot choose the menu item " + Quote(itemKey));
            return;
        }
        return Fail("no item " + Quote(itemKey) + " in the menu " + Quote(popupKey));
    }
    Fail("no menu " + Quote(popupKey));
}

// Shared by click, dblclick, rclick and focus. Modifiers start at words[2] and are held only for
// the press; they are released even when the press fails.
void CScenarioRunner::PressControl(const SScenarioLine& line,
                                   bool (*press)(CHeadlessPresenter&, int id)) {
    CWnd* control = TargetControl(line.words[1]);
    if (control == nullptr) return;
    const ModifierState mods = ParseModifiers(line, 2);
    // ParseModifiers may have failed, and then nothing is pressed.
    if (m_failed) return;
    QueueDialogAction();
    m_presenter->SetModifiers(mods);
    const int id = control->GetDlgCtrlID();
    const bool ok = press(*m_presenter, id);
    m_presenter->ReleaseModifiers();
    if (!ok) Fail("cannot " + line.words[0].text + " control " + std::to_string(id));
}

void CScenarioRunner::Click(const SScenarioLine& line) {
    PressControl(line, [](CHeadlessPresenter& p, int id) { return p.ClickControl(id); });
}

void CScenarioRunner::DoubleClick(const SScenarioLine& line) {
    PressControl(line, [](CHeadlessPresenter& p, int id) { return p.DoubleClickControl(id); });
}

void CScenarioRunner::RightClick(const SScenarioLine& line) {
    PressControl(line, [](CHeadlessPresenter& p, int id) { return p.RightClickControl(id); });
}

void CScenarioRunner::Focus(const SScenarioLine& line) {
    PressControl(line, [](CHeadlessPresenter& p, int id) { return p.FocusControl(id); });
}

// Scans the client area row by row from the top-left and clicks the first point with no child
// window under it, so the click lands on the panel or dialog itself.
void CScenarioRunner::BackgroundClick(const SScenarioLine& line) {
    const ModifierState mods = ParseModifiers(line, 1);
    if (m_failed) return;
    CWnd* window = BackgroundWindow();
    if (window == nullptr) return Fail("no panel to click on");
    const CRect client = window->GetClientRect();
    for (int y = client.top; y < client.bottom; ++y) {
        for (int x = client.left; x < client.right; ++x) {
            if (window->ChildWindowFromPoint(CPoint(x, y)) != nullptr) continue;
            QueueDialogAction();
            m_presenter->SetModifiers(mods);
            m_presenter->ClickBackground(*window, CPoint(x, y));
            m_presenter->ReleaseModifiers();
            return;
        }
    }
    // Reached when children cover every point, or when the client rectangle is empty.
    Fail("the panel has no background left to click");
}

void CScenarioRunner::Key(const SScenarioLine& line) {
    // The key name is words[1]; modifiers follow from words[2].
    const ModifierState mods = ParseModifiers(line, 2);
    if (m_failed) return;
    QueueDialogAction();
    m_presenter->SetModifiers(mods);
    const bool known = PressNamedKey(*m_presenter, line.words[1].text);
    m_presenter->ReleaseModifiers();
    if (!known) Fail("unknown key: " + line.words[1].text);
}

void CScenarioRunner::Type(const SScenarioLine& line) {
    CWnd* control = TargetControl(line.words[1]);
    if (control == nullptr) return;
    const int id = control->GetDlgCtrlID();
    CHeadlessPresenter& p = *m_presenter;
    // Type takes no modifiers. The new text is typed over a selection of the old one, so typing
    // replaces what the selection covers.
    QueueDialogAction();
    if (!p.FocusControl(id))
        return Fail("control " + std::to_string(id) + " cannot take the focus");
    // Select all the text as a user would: Home, then Shift+End.
    p.PressKey(VK_HOME);
    p.HoldShift(true);
    p.PressKey(VK_END);
    p.HoldShift(false);
    p.TypeText(line.words[2].text);
}

void CScenarioRunner::Select(const SScenarioLine& line) {
    CWnd* control = TargetControl(line.words[1]);
    if (control == nullptr) return;
    const int id = control->GetDlgCtrlID();
    const ModifierState mods = ParseModifiers(line, 3);
    if (m_failed) return;
    CHeadlessPresenter& p = *m_presenter;
    QueueDialogAction();
    p.SetModifiers(mods);
    const SScenarioWord& entry = line.words[2];
    // A quoted entry is chosen by its text, an unquoted one by index through atoi, so a word that
    // is not a number becomes index 0 rather than a usage error.
    const bool ok = entry.quoted ? p.ChooseListEntry(id, entry.text)
                                 : p.ChooseListIndex(id, std::atoi(entry.text.c_str()));
    p.ReleaseModifiers();
    if (!ok)
        Fail("cannot choose " + Quote(entry.text) + " in the list " + std::to_string(id) + ": " +
             p.FailureReason());
}

void CScenarioRunner::Scroll(const SScenarioLine& line) {
    CWnd* control = TargetControl(line.words[1]);
    if (control == nullptr) return;
    const int id = control->GetDlgCtrlID();
    QueueDialogAction();
    const std::string& direction = line.words[2].text;
    bool ok = false;
    // Any direction other than up or down is a usage error and nothing is clicked.
    if (direction == "up")
        ok = m_presenter->ClickScrollUp(id);
    else if (direction == "down")
        ok = m_presenter->ClickScrollDown(id);
    else
        return FailUsage();
    if (!ok) Fail("control " + std::to_string(id) + " is not a scroll bar");
}

void CScenarioRunner::Answer(const SScenarioLine& line) {
    const auto& modal = m_app->ModalStack();
    // Answering needs a dialog opened by an earlier command (m_modalDepth counts nested
    // RunUntilAnswer levels); the top-most modal dialog is the one answered.
    if (m_modalDepth == 0 || modal.empty()) return Fail("no dialog is open to answer");
    CDialog* dialog = modal.back();
    CHeadlessPresenter& p = *m_presenter;
    const SScenarioWord& word = line.words[1];
    // A quoted word picks that entry in the dialog's first combo box, then confirms with OK; if no
    // OK button can be clicked, the dialog is ended with IDOK directly.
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
            return Fail("cannot choose " + Quote(word.text) +
                        " in the dialog's list: " + p.FailureReason());
        if (!dialog->IsEnded()) {
            if (!p.ClickControl(IDOK)) dialog->EndDialog(IDOK);
        }
    } else if (word.text == "ok") {
        // ok and cancel prefer the buttons and fall back to Enter and Escape when no such button
        // can be clicked.
        if (!p.ClickControl(IDOK)) p.PressKey(VK_RETURN);
    } else if (word.text == "cancel") {
        if (!p.ClickControl(IDCANCEL)) p.PressKey(VK_ESCAPE);
    } else {
        return FailUsage();
    }
    // The dialog must have ended; m_answered then makes RunLines return, so the dialog's modal
    // loop can finish.
    if (!dialog->IsEnded()) return Fail("the dialog did not close");
    m_answered = true;
}

void CScenarioRunner::Snapshot(const SScenarioLine& line) {
    // Saves the active window, falling back to the main window, as NAME.png in the snapshot
    // directory.
    CWnd* window = m_app->GetActiveWindow();
    if (window == nullptr) window = m_app->GetMainWnd();
    const std::string path = m_snapshotDir + "/" + line.words[1].text + ".png";
    if (!m_presenter->SavePng(*window, path)) Fail("cannot write " + path);
}
