// GoogleTest comes before the X headers: Xlib's macro None would break its templates.
#include <gtest/gtest.h>

#include <X11/keysym.h>

#include "framework/messages.h"
#include "framework/x11/key_mapping.h"

namespace {

TEST(KeyMapping, EditingAndNavigationKeys) {
    // Both Enter keys map to VK_RETURN, and Shift+Tab's keysym ISO_Left_Tab maps to VK_TAB, so
    // handlers need not tell them apart.
    const struct {
        KeySym keysym;
        UINT vk;
    } cases[] = {
        {XK_Return, VK_RETURN},    {XK_KP_Enter, VK_RETURN},
        {XK_Escape, VK_ESCAPE},    {XK_Tab, VK_TAB},
        {XK_ISO_Left_Tab, VK_TAB}, {XK_Left, VK_LEFT},
        {XK_Right, VK_RIGHT},      {XK_Up, VK_UP},
        {XK_Down, VK_DOWN},        {XK_Home, VK_HOME},
        {XK_End, VK_END},          {XK_BackSpace, VK_BACK},
        {XK_Delete, VK_DELETE},    {XK_Insert, VK_INSERT},
        {XK_space, VK_SPACE},      {XK_Prior, VK_PRIOR},
        {XK_Next, VK_NEXT},        {XK_F10, VK_F10},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(x11keys::VirtualKey(c.keysym), c.vk) << "keysym 0x" << std::hex << c.keysym;
    }
}

TEST(KeyMapping, LettersAndDigitsNameTheirKey) {
    // Virtual keys name the key, not the case: lower-case a gives 'A'.
    EXPECT_EQ(x11keys::VirtualKey(XK_a), UINT('A'));
    EXPECT_EQ(x11keys::VirtualKey(XK_Z), UINT('Z'));
    EXPECT_EQ(x11keys::VirtualKey(XK_7), UINT('7'));
    // Punctuation has no virtual key of its own and maps to 0.
    EXPECT_EQ(x11keys::VirtualKey(XK_exclam), 0u);
}

TEST(KeyMapping, KeypadFollowsNumLock) {
    // Num Lock off: the keypad moves the caret; on: it types digits.
    EXPECT_EQ(x11keys::VirtualKey(XK_KP_Home), VK_HOME);
    // The keypad keysym itself carries the Num Lock state. KP_Home is a navigation key with no
    // character; KP_7 is both the '7' key and the character '7'.
    EXPECT_EQ(x11keys::Character(XK_KP_Home), U'\0');
    EXPECT_EQ(x11keys::VirtualKey(XK_KP_7), UINT('7'));
    EXPECT_EQ(x11keys::Character(XK_KP_7), U'7');
    EXPECT_EQ(x11keys::Character(XK_KP_Add), U'+');
}

TEST(KeyMapping, ControlKeysTypeNothing) {
    for (KeySym keysym : {XK_Return, XK_Escape, XK_Tab, XK_BackSpace, XK_Delete, XK_Insert, XK_Left,
                          XK_Shift_L, XK_F1}) {
        // None of these may insert text, modifiers and function keys included.
        EXPECT_EQ(x11keys::Character(keysym), U'\0') << "keysym 0x" << std::hex << keysym;
    }
}

TEST(KeyMapping, PrintableCharacters) {
    EXPECT_EQ(x11keys::Character(XK_space), U' ');
    EXPECT_EQ(x11keys::Character(XK_x), U'x');
    EXPECT_EQ(x11keys::Character(XK_X), U'X');
    EXPECT_EQ(x11keys::Character(XK_0), U'0');
    EXPECT_EQ(x11keys::Character(XK_ampersand), U'&');
    // Latin-1 keysyms equal their code points, so udiaeresis (0xFC) gives U+00FC.
    EXPECT_EQ(x11keys::Character(XK_udiaeresis), U'\u00FC');
    EXPECT_EQ(x11keys::Character(XK_EuroSign), U'\0');     // a legacy keysym, not Latin-1
    EXPECT_EQ(x11keys::Character(0x010020AC), U'\u20AC');  // the Unicode form of the euro
    EXPECT_EQ(x11keys::Character(0x0100D800), U'\0');      // a surrogate is no character
}

TEST(KeyMapping, Modifiers) {
    // Left and right variants map to the same modifier; keys that are not modifiers give Plain.
    EXPECT_EQ(x11keys::ModifierOf(XK_Shift_L), x11keys::Modifier::Shift);
    EXPECT_EQ(x11keys::ModifierOf(XK_Control_R), x11keys::Modifier::Control);
    EXPECT_EQ(x11keys::ModifierOf(XK_Alt_L), x11keys::Modifier::Alt);
    EXPECT_EQ(x11keys::ModifierOf(XK_Insert), x11keys::Modifier::Plain);
    EXPECT_EQ(x11keys::ModifierOf(XK_a), x11keys::Modifier::Plain);
}

}  // namespace
