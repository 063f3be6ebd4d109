/*
 * Clamps the left edge first against the right side of the screen and then against the left side,
 * so a popup wider than the screen starts at screen.left. It then opens below the anchor, above
 * it, or on the larger side cut to fit the screen.
 */
#include "framework/popup_placement.h"

#include <algorithm>

CRect PlacePopup(const CRect& anchor, CSize size, const CRect& screen) {
    int left = anchor.left;
    if (left + size.cx > screen.right) left = screen.right - size.cx;
    left = std::max(left, screen.left);
    const int below = screen.bottom - anchor.bottom;
    const int above = anchor.top - screen.top;
    if (size.cy <= below)
        return CRect(left, anchor.bottom, left + size.cx, anchor.bottom + size.cy);
    // A screen 768 tall, an anchor spanning 680 to 700 and a popup 200 tall leave 68 below and 680
    // above, so the popup spans 480 to 680.
    if (size.cy <= above) return CRect(left, anchor.top - size.cy, left + size.cx, anchor.top);
    if (below >= above) return CRect(left, anchor.bottom, left + size.cx, screen.bottom);
    return CRect(left, screen.top, left + size.cx, anchor.top);
}
