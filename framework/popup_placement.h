#pragma once

#include "framework/types.h"

// Where a popup (an open drop-down list, a menu) goes on the desktop: below its anchor (the
// closed box, the menu title), left edges aligned, moved left as far as needed to stay on the
// screen. When there is no room below it opens upwards, ending at the anchor's top; when
// neither side has room it takes the side with more room and is cut to it (the caller shows
// fewer entries and a scroll bar).
CRect PlacePopup(const CRect& anchor, CSize size, const CRect& screen);
