#pragma once

#include <string>
#include <vector>

#include "framework/messages.h"
#include "framework/types.h"

// Dialog templates are plain C++ data in dialog units. Dialog units convert with the base
// units of the 8-point dialog font: 4 horizontal units are 6 pixels, 8 vertical units are 13
// pixels; each coordinate is converted on its own and rounded half away from zero (the classic
// conversion), so 177 x 173 units are 266 x 281 pixels and a 12-unit high control is 20 pixels.
constexpr int kDialogBaseUnitX = 6;
constexpr int kDialogBaseUnitY = 13;

// units * base / divisor, rounded half away from zero.
constexpr int ScaleDialogUnits(int units, int base, int divisor) {
    const int n = units * base;
    const int magnitude = ((n < 0 ? -n : n) * 2 + divisor) / (2 * divisor);
    return n < 0 ? -magnitude : magnitude;
}

struct DialogRect {
    int x = 0;
    int y = 0;
    int cx = 0;
    int cy = 0;
};

constexpr int DialogUnitsToPixelsX(int units) {
    return ScaleDialogUnits(units, kDialogBaseUnitX, 4);
}
constexpr int DialogUnitsToPixelsY(int units) {
    return ScaleDialogUnits(units, kDialogBaseUnitY, 8);
}
// Left and top, right (x + cx) and bottom (y + cy) converted each on its own.
constexpr CRect MapDialogRect(const DialogRect& r) {
    return {DialogUnitsToPixelsX(r.x), DialogUnitsToPixelsY(r.y), DialogUnitsToPixelsX(r.x + r.cx),
            DialogUnitsToPixelsY(r.y + r.cy)};
}

enum class ControlKind {
    LeftText,     // static text, left aligned
    CentredText,  // static text, centred
    RightText,    // static text, right aligned
    Frame,        // static frame (an etched rectangle)
    Icon,         // static showing an icon resource (imageId)
    Picture,      // static showing a bitmap resource (imageId)
    PushButton,
    DefaultPushButton,  // the push button Enter presses
    OwnerDrawButton,    // a push button whose look is drawn by its owner (draw-item requests)
    Edit,               // single-line edit
    DropDownList,       // drop-down list; rect height is the height of the open list
    VerticalScrollBar,
};

struct DialogControl {
    int id = IDC_STATIC;
    ControlKind kind = ControlKind::LeftText;
    DialogRect rect{};
    std::string text{};
    DWORD style = 0;  // extra WS_ / SS_ / ES_ flags (WS_TABSTOP, WS_BORDER, ES_AUTOHSCROLL ...)
    bool visible = true;
    bool enabled = true;
    std::vector<std::string> listEntries{};  // initial entries of a drop-down list
    int imageId = 0;                         // icon or bitmap resource of an Icon or Picture
};

struct DialogFont {
    std::string face = "MS Sans Serif";
    int pointSize = 8;
};

struct DialogTemplate {
    int id = 0;
    DialogRect rect{};  // position (relative to the owner) and size, in dialog units
    std::string caption{};
    DialogFont font{};
    DWORD style = 0;  // WS_CHILD for panels; DS_MODALFRAME | WS_CAPTION | WS_SYSMENU for boxes
    std::vector<DialogControl> controls{};
};
