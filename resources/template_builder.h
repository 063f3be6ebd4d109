/*
 * Builds a DialogControl in one expression: Control sets the id, kind, rectangle, text and style,
 * and each other helper takes a control by value, sets one more field and returns the copy, so
 * they nest as in Hidden(Control(...)).
 */
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "framework/dialog_template.h"

// Small helpers that keep the dialog templates readable as one line per control.
inline DialogControl Control(int id, ControlKind kind, DialogRect rect, std::string text = {},
                             DWORD style = 0) {
    DialogControl c;
    c.id = id;
    c.kind = kind;
    c.rect = rect;
    c.text = std::move(text);
    c.style = style;
    return c;
}

inline DialogControl Hidden(DialogControl c) {
    c.visible = false;
    return c;
}

inline DialogControl WithEntries(DialogControl c, std::vector<std::string> entries) {
    c.listEntries = std::move(entries);
    return c;
}

inline DialogControl WithImage(DialogControl c, int imageId) {
    c.imageId = imageId;
    return c;
}
