/*
 * Turns X key symbols into the framework's virtual key codes, typed characters and modifier kinds
 * through three independent lookups that a caller may apply to the same key symbol. VirtualKey
 * handles the letter and digit ranges arithmetically and otherwise searches a table. Character
 * maps Latin-1, keypad and Unicode key symbols to code points. ModifierOf sorts the Shift, Control
 * and Alt or Meta keys. Each returns its neutral value, 0 or Modifier::Plain, for a key symbol it
 * does not know.
 */
#include "framework/x11/key_mapping.h"

#include <X11/keysym.h>

#include "framework/messages.h"

namespace x11keys {

namespace {

struct KeyEntry {
    KeySym keysym;
    UINT vk;
};

// Several key symbols share one code: main and keypad variants, left and right modifiers, and
// ISO_Left_Tab (Shift+Tab) all give the same entry. F1, F4 and F10 are the only function keys
// listed, so the other function keys give 0.
constexpr KeyEntry kKeys[] = {
    {XK_Return, VK_RETURN},
    {XK_KP_Enter, VK_RETURN},
    {XK_Escape, VK_ESCAPE},
    {XK_Tab, VK_TAB},
    {XK_ISO_Left_Tab, VK_TAB},
    {XK_KP_Tab, VK_TAB},
    {XK_BackSpace, VK_BACK},
    {XK_Delete, VK_DELETE},
    {XK_KP_Delete, VK_DELETE},
    {XK_Insert, VK_INSERT},
    {XK_KP_Insert, VK_INSERT},
    {XK_space, VK_SPACE},
    {XK_KP_Space, VK_SPACE},
    {XK_Home, VK_HOME},
    {XK_KP_Home, VK_HOME},
    {XK_End, VK_END},
    {XK_KP_End, VK_END},
    {XK_Prior, VK_PRIOR},
    {XK_KP_Prior, VK_PRIOR},
    {XK_Next, VK_NEXT},
    {XK_KP_Next, VK_NEXT},
    {XK_Left, VK_LEFT},
    {XK_KP_Left, VK_LEFT},
    {XK_Right, VK_RIGHT},
    {XK_KP_Right, VK_RIGHT},
    {XK_Up, VK_UP},
    {XK_KP_Up, VK_UP},
    {XK_Down, VK_DOWN},
    {XK_KP_Down, VK_DOWN},
    {XK_F1, VK_F1},
    {XK_F4, VK_F4},
    {XK_F10, VK_F10},
    {XK_Shift_L, VK_SHIFT},
    {XK_Shift_R, VK_SHIFT},
    {XK_Control_L, VK_CONTROL},
    {XK_Control_R, VK_CONTROL},
    {XK_Alt_L, VK_MENU},
    {XK_Alt_R, VK_MENU},
    {XK_Meta_L, VK_MENU},
    {XK_Meta_R, VK_MENU},
};

}  // namespace

UINT VirtualKey(KeySym keysym) {
    // Lower-case letters give the upper-case code, so XK_c gives 'A' + 2, which is 'C'.
    if (keysym >= XK_a && keysym <= XK_z) {
        return static_cast<UINT>('A' + (keysym - XK_a));
    }
    // These key symbols equal their ASCII codes, so they are returned unchanged.
    if ((keysym >= XK_A && keysym <= XK_Z) || (keysym >= XK_0 && keysym <= XK_9)) {
        return static_cast<UINT>(keysym);
    }
    // With Num Lock on, keypad digits give the plain digit code: XK_KP_7 gives '0' + 7, which is
    // '7'. Without Num Lock, the same keys arrive as XK_KP_Home and similar symbols and are found
    // in the table.
    if (keysym >= XK_KP_0 && keysym <= XK_KP_9) {
        return static_cast<UINT>('0' + (keysym - XK_KP_0));
    }
    // A linear search in which the first match wins; the table is short and has no duplicate key
    // symbols.
    for (const KeyEntry& entry : kKeys) {
        if (entry.keysym == keysym) {
            return entry.vk;
        }
    }
    // 0 means the key has no virtual key; it may still type a character through Character.
    return 0;
}

char32_t Character(KeySym keysym) {
    // Latin-1 key symbols are their own code points; the keypad's printable keys have their
    // own symbols; other Unicode characters are 0x01000000 plus the code point.
    if ((keysym >= 0x20 && keysym <= 0x7E) || (keysym >= 0xA0 && keysym <= 0xFF)) {
        return static_cast<char32_t>(keysym);
    }
    if (keysym >= XK_KP_0 && keysym <= XK_KP_9) {
        return static_cast<char32_t>(U'0' + (keysym - XK_KP_0));
    }
    // The keypad operator keys type their ASCII sign whether or not Num Lock is on.
    switch (keysym) {
        case XK_KP_Space:
            return U' ';
        case XK_KP_Multiply:
            return U'*';
        case XK_KP_Add:
            return U'+';
        case XK_KP_Subtract:
            return U'-';
        case XK_KP_Decimal:
            return U'.';
        case XK_KP_Divide:
            return U'/';
        case XK_KP_Equal:
            return U'=';
        default:
            break;
    }
    // Code points below 0x100 already have Latin-1 key symbols, so the Unicode form starts at
    // 0x01000100. For example, 0x010020AC gives 0x20AC.
    if (keysym >= 0x01000100 && keysym <= 0x0110FFFF) {
        const auto code = static_cast<char32_t>(keysym - 0x01000000);
        // Surrogates are not characters.
        return code >= 0xD800 && code <= 0xDFFF ? 0 : code;
    }
    return 0;
}

// Meta counts as Alt, which matches the table's mapping of both to VK_MENU.
Modifier ModifierOf(KeySym keysym) {
    switch (keysym) {
        case XK_Shift_L:
        case XK_Shift_R:
            return Modifier::Shift;
        case XK_Control_L:
        case XK_Control_R:
            return Modifier::Control;
        case XK_Alt_L:
        case XK_Alt_R:
        case XK_Meta_L:
        case XK_Meta_R:
            return Modifier::Alt;
        default:
            return Modifier::Plain;
    }
}

}  // namespace x11keys
