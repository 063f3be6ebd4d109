#pragma once

#include "framework/system_colours.h"
#include "framework/types.h"

// The program's small colour palette, used by the panels and widgets (values 0x00BBGGRR):
// 1 black, 2 button shadow, 3 button highlight, 4 dark grey, 5 grey, 6 light grey,
// 7 button face, 8 teal; every other index is white.
inline COLORREF PaletteColour(int index) {
    switch (index) {
        case 1:
            return 0x000000;
        case 2:
            return GetSysColor(COLOR_BTNSHADOW);
        case 3:
            return GetSysColor(COLOR_BTNHIGHLIGHT);
        case 4:
            return 0x404040;
        case 5:
            return 0x808080;
        case 6:
            return 0xC0C0C0;
        case 7:
            return GetSysColor(COLOR_BTNFACE);
        case 8:
            return 0x808000;
        default:
            return 0xFFFFFF;
    }
}
