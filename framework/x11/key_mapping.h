#pragma once

#include <X11/X.h>

#include "framework/types.h"

// How X key symbols become the framework's key input. A key press gives a KeyDown with a
// virtual key code when the key has one (0: none), and a Char when it types a printable
// character (0: none). Enter, Escape, Tab and Backspace act through their key codes alone, as
// the framework's controls expect.
namespace x11keys {

// The virtual key code of a key symbol as XLookupString gives it (Shift and Num Lock already
// applied): letters give their upper-case letter, digits their digit, keypad keys follow Num
// Lock (Home without it, a digit with it).
UINT VirtualKey(KeySym keysym);

// The Unicode character a key symbol types, or 0 when it types none (control keys, function
// keys, modifiers, dead keys).
char32_t Character(KeySym keysym);

// Shift, Control and Alt keys: they only change the modifier state.
enum class Modifier { Plain, Shift, Control, Alt };
Modifier ModifierOf(KeySym keysym);

}  // namespace x11keys
