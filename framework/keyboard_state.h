#pragma once

#include <array>

#include "framework/types.h"

// Which of the modifier keys the panels test are held: Alt, Shift, Ctrl, Insert, Delete.
struct ModifierState {
    bool alt = false;
    bool shift = false;
    bool ctrl = false;
    bool insert = false;
    bool del = false;
    bool operator==(const ModifierState&) const = default;
};

// The keyboard state the application keeps from the input it receives (and that the headless
// presenter can set directly).
class CKeyboardState {
public:
    void SetKey(UINT vk, bool down);
    void SetModifiers(const ModifierState& mods);
    ModifierState Modifiers() const;
    // The key as it is: VK_MENU here is the Alt key alone.
    bool IsPhysicallyDown(UINT vk) const;
    // The key as the panels see it. Window managers take Alt+click for themselves, so Ctrl
    // held also counts as Alt held: VK_MENU is down when Alt or Ctrl is down.
    bool IsDown(UINT vk) const;
    void Clear() { m_down.fill(false); }

private:
    std::array<bool, 256> m_down{};
};

// Desktop-style query: negative (high bit set) when the key is held. VK_MENU reports Alt or
// Ctrl (see CKeyboardState::IsDown).
short GetKeyState(int vk);
// The mouse key flags (MK_SHIFT, MK_CONTROL, MK_ALT) of the current keyboard state.
UINT CurrentKeyFlags();
