/*
 * Maps a system colour index to a fixed classic palette: greys for faces and shadows, white for
 * highlights and the window, navy for the selection; any index not listed comes out black.
 */
#include "framework/system_colours.h"

COLORREF GetSysColor(int index) {
    switch (index) {
        case COLOR_BTNFACE:
        case COLOR_3DLIGHT:
            return RGB(192, 192, 192);
        case COLOR_BTNSHADOW:
        case COLOR_GRAYTEXT:
            return RGB(128, 128, 128);
        case COLOR_BTNHIGHLIGHT:
        case COLOR_WINDOW:
        case COLOR_HIGHLIGHTTEXT:
            return RGB(255, 255, 255);
        case COLOR_HIGHLIGHT:
            return RGB(0, 0, 128);
        case COLOR_WINDOWTEXT:
        case COLOR_BTNTEXT:
        case COLOR_3DDKSHADOW:
        default:
            return RGB(0, 0, 0);
    }
}
