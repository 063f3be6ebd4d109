// Injected input: modifier keys, mouse and keyboard events sent through the application's
// dispatch point as the desktop sends them, and clicks on controls found by id.

#include "framework/headless/headless_presenter.h"

#include <vector>

#include "framework/dialog.h"
#include "framework/win_app.h"
#include "framework/wnd.h"

namespace {

// Decodes UTF-8 into code points, one lead byte at a time; continuation bytes are taken as they
// come, by their low six bits.
std::vector<char32_t> DecodeUtf8(const std::string& s) {
    std::vector<char32_t> out;
    for (size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        // The lead byte fixes the length: 0xxxxxxx is 1, 110xxxxx 2, 1110xxxx 3 and 11110xxx 4;
        // any other byte, such as a stray continuation byte, counts as a one-byte sequence.
        size_t len = c < 0x80             ? 1
                     : (c & 0xE0) == 0xC0 ? 2
                     : (c & 0xF0) == 0xE0 ? 3
                     : (c & 0xF8) == 0xF0 ? 4
                                          : 1;
        // A sequence cut off by the end of the string falls back to one byte, so reads never pass
        // the end; that byte then becomes a code point equal to its value.
        if (i + len > s.size()) len = 1;
        // 0x7F >> len keeps the payload bits of the lead byte. For "é" (C3 A9): len 2, mask 0x1F,
        // cp = 0x03, then (0x03 << 6) | 0x29 = 0xE9.
        char32_t cp = len == 1 ? c : (c & (0x7F >> len));
        for (size_t k = 1; k < len; ++k)
            cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
        out.push_back(cp);
        i += len;
    }
    return out;
}

CPoint CentreOf(CWnd& w) {
    return w.GetClientRect().CenterPoint();
}

}  // namespace

// The state is stored even with no application, so later input still carries it; the application's
// keyboard state is updated only when one exists.
void CHeadlessPresenter::SetModifiers(const ModifierState& mods) {
    m_mods = mods;
    if (AfxGetApp() == nullptr) return;
    App().Keyboard().SetModifiers(mods);
}

void CHeadlessPresenter::HoldAlt(bool down) {
    ModifierState m = m_mods;
    m.alt = down;
    SetModifiers(m);
}
void CHeadlessPresenter::HoldShift(bool down) {
    ModifierState m = m_mods;
    m.shift = down;
    SetModifiers(m);
}
void CHeadlessPresenter::HoldCtrl(bool down) {
    ModifierState m = m_mods;
    m.ctrl = down;
    SetModifiers(m);
}
void CHeadlessPresenter::HoldInsert(bool down) {
    ModifierState m = m_mods;
    m.insert = down;
    SetModifiers(m);
}
void CHeadlessPresenter::HoldDelete(bool down) {
    ModifierState m = m_mods;
    m.del = down;
    SetModifiers(m);
}

// Input for a window that is gone, or sent with no application, is dropped. The held modifiers
// replace whatever the event carried, and the event goes to the top-level window.
void CHeadlessPresenter::Send(CWnd& window, const InputEvent& event) {
    if (AfxGetApp() == nullptr || !App().IsLive(&window)) return;
    InputEvent e = event;
    e.hasModifiers = true;
    e.modifiers = m_mods;
    App().DispatchInput(*window.GetTopLevelParent(), e);
}

InputEvent CHeadlessPresenter::MouseEvent(InputType type, CWnd& window, CPoint point,
                                          MouseButton button) {
    InputEvent e;
    e.type = type;
    // The point is turned from the window's client coordinates into its top level's: (5, 5) in a
    // control whose client origin lies at (100, 40) becomes (105, 45).
    e.point = point + window.ClientOriginInTopLevel();
    e.button = button;
    return e;
}

void CHeadlessPresenter::MouseDown(CWnd& window, CPoint point, MouseButton button) {
    Send(window, MouseEvent(InputType::MouseDown, window, point, button));
}

void CHeadlessPresenter::MouseUp(CWnd& window, CPoint point, MouseButton button) {
    if (AfxGetApp() == nullptr || !App().IsLive(&window)) return;
    Send(window, MouseEvent(InputType::MouseUp, window, point, button));
}

void CHeadlessPresenter::MouseMove(CWnd& window, CPoint point) {
    Send(window, MouseEvent(InputType::MouseMove, window, point, MouseButton::Left));
}

void CHeadlessPresenter::MouseWheel(CWnd& window, CPoint point, int steps) {
    InputEvent e = MouseEvent(InputType::MouseWheel, window, point, MouseButton::Left);
    e.wheelSteps = steps;
    Send(window, e);
}

void CHeadlessPresenter::ResizeWindow(CWnd& topLevel, CSize size) {
    InputEvent e;
    e.type = InputType::Resized;
    e.size = size;
    Send(topLevel, e);
}

// Unlike PressKey, the modifier state is left unchanged, and the key goes to the given window
// instead of the active one.
void CHeadlessPresenter::PressKeyIn(CWnd& window, UINT vk) {
    InputEvent e;
    e.type = InputType::KeyDown;
    e.key = vk;
    Send(window, e);
    e.type = InputType::KeyUp;
    Send(window, e);
}

void CHeadlessPresenter::Click(CWnd& window, CPoint point, MouseButton button) {
    // The window may go away with the press: the release then goes to its top level.
    CWnd* top = window.GetTopLevelParent();
    InputEvent down = MouseEvent(InputType::MouseDown, window, point, button);
    InputEvent up = down;
    up.type = InputType::MouseUp;
    Send(*top, down);
    if (AfxGetApp() != nullptr && App().IsLive(top)) Send(*top, up);
}

void CHeadlessPresenter::DoubleClick(CWnd& window, CPoint point, MouseButton button) {
    CWnd* top = window.GetTopLevelParent();
    InputEvent e = MouseEvent(InputType::MouseDown, window, point, button);
    const InputType sequence[] = {InputType::MouseDown, InputType::MouseUp,
                                  InputType::MouseDoubleClick, InputType::MouseUp};
    // The top level's liveness is checked before each of the four events, so the sequence stops at
    // the first event after the window closes.
    for (InputType t : sequence) {
        if (AfxGetApp() == nullptr || !App().IsLive(top)) return;
        e.type = t;
        Send(*top, e);
    }
}

// A hidden control counts as missing. The click lands on the centre of the control's client
// rectangle, in its own client coordinates.
bool CHeadlessPresenter::ClickControl(int id, MouseButton button) {
    CWnd* c = FindControl(id);
    if (c == nullptr || !c->IsWindowVisible()) return false;
    Click(*c, CentreOf(*c), button);
    return true;
}

bool CHeadlessPresenter::DoubleClickControl(int id, MouseButton button) {
    CWnd* c = FindControl(id);
    if (c == nullptr || !c->IsWindowVisible()) return false;
    DoubleClick(*c, CentreOf(*c), button);
    return true;
}

bool CHeadlessPresenter::MouseDownControl(int id, MouseButton button) {
    CWnd* c = FindControl(id);
    if (c == nullptr || !c->IsWindowVisible()) return false;
    MouseDown(*c, CentreOf(*c), button);
    return true;
}

bool CHeadlessPresenter::MouseUpControl(int id, MouseButton button) {
    CWnd* c = FindControl(id);
    if (c == nullptr || !c->IsWindowVisible()) return false;
    MouseUp(*c, CentreOf(*c), button);
    return true;
}

void CHeadlessPresenter::KeyDown(UINT vk) {
    // Alt, Shift and Ctrl are tracked before sending, so the key-down event already carries its
    // own modifier; the state changes even when no window receives the event.
    if (vk == VK_MENU) m_mods.alt = true;
    if (vk == VK_SHIFT) m_mods.shift = true;
    if (vk == VK_CONTROL) m_mods.ctrl = true;
    CWnd* target = ActiveWindow();
    if (target == nullptr) return;
    InputEvent e;
    e.type = InputType::KeyDown;
    e.key = vk;
    Send(*target, e);
}

void CHeadlessPresenter::KeyUp(UINT vk) {
    if (vk == VK_MENU) m_mods.alt = false;
    if (vk == VK_SHIFT) m_mods.shift = false;
    if (vk == VK_CONTROL) m_mods.ctrl = false;
    CWnd* target = ActiveWindow();
    if (target == nullptr) return;
    InputEvent e;
    e.type = InputType::KeyUp;
    e.key = vk;
    Send(*target, e);
}

void CHeadlessPresenter::PressKey(UINT vk) {
    KeyDown(vk);
    KeyUp(vk);
}

void CHeadlessPresenter::TypeChar(char32_t ch) {
    CWnd* target = ActiveWindow();
    if (target == nullptr) return;
    InputEvent e;
    e.type = InputType::Char;
    e.ch = ch;
    Send(*target, e);
}

void CHeadlessPresenter::TypeText(const std::string& utf8) {
    // One Char event per code point: "aé" sends two events.
    for (char32_t c : DecodeUtf8(utf8)) TypeChar(c);
}

bool CHeadlessPresenter::FocusControl(int id) {
    CWnd* c = FindControl(id);
    if (c == nullptr) return false;
    if (auto* d = DynamicDowncast<CDialog>(c->GetParent())) {
        d->GotoDlgCtrl(c);
    } else {
        c->SetFocus();
    }
    // Pending work is pumped first, so that the focus change has taken effect; the result is false
    // when the control did not end up with the focus.
    App().PumpPending();
    return CWnd::GetFocus() == c;
}
