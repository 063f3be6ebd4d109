/*
 * Keeps one down flag for each virtual-key code below 256 and answers the desktop-style key
 * queries from the running application's keyboard state. IsDown counts Ctrl as Alt, while
 * CurrentKeyFlags reports the keys as they physically are.
 */
#include "framework/keyboard_state.h"

#include "framework/messages.h"
#include "framework/win_app.h"

void CKeyboardState::SetKey(UINT vk, bool down) {
    // Codes of 256 and above are ignored rather than stored.
    if (vk < m_down.size()) m_down[vk] = down;
}

void CKeyboardState::SetModifiers(const ModifierState& mods) {
    // All five keys are overwritten, so a modifier that is false in mods counts as released.
    m_down[VK_MENU] = mods.alt;
    m_down[VK_SHIFT] = mods.shift;
    m_down[VK_CONTROL] = mods.ctrl;
    m_down[VK_INSERT] = mods.insert;
    m_down[VK_DELETE] = mods.del;
}

ModifierState CKeyboardState::Modifiers() const {
    return {m_down[VK_MENU], m_down[VK_SHIFT], m_down[VK_CONTROL], m_down[VK_INSERT],
            m_down[VK_DELETE]};
}

bool CKeyboardState::IsPhysicallyDown(UINT vk) const {
    return vk < m_down.size() && m_down[vk];
}

bool CKeyboardState::IsDown(UINT vk) const {
    if (vk == VK_MENU) return m_down[VK_MENU] || m_down[VK_CONTROL];
    return IsPhysicallyDown(vk);
}

short GetKeyState(int vk) {
    CWinApp* app = AfxGetApp();
    if (app == nullptr || vk < 0) return 0;
    // -32768 sets only the high bit, which makes the result negative for a held key.
    return app->Keyboard().IsDown(static_cast<UINT>(vk)) ? static_cast<short>(-32768) : 0;
}

UINT CurrentKeyFlags() {
    CWinApp* app = AfxGetApp();
    if (app == nullptr) return 0;
    const CKeyboardState& k = app->Keyboard();
    UINT flags = 0;
    // The physical state is used here, so Ctrl alone gives MK_CONTROL without MK_ALT.
    if (k.IsPhysicallyDown(VK_SHIFT)) flags |= MK_SHIFT;
    if (k.IsPhysicallyDown(VK_CONTROL)) flags |= MK_CONTROL;
    if (k.IsPhysicallyDown(VK_MENU)) flags |= MK_ALT;
    return flags;
}
