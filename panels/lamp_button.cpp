/*
 * Draws a round lamp button. The ground colour fills the whole item. On it sits a circle in the
 * button face colour, outlined in highlight, with its lower-right rim redrawn in shadow, and a
 * lamp-coloured disc inside that circle. CentredSquare and LampSquare give the squares the two
 * circles are inscribed in. DrawItem reads no pressed or focus state.
 */
#include "panels/lamp_button.h"

#include <cmath>

#include "framework/dc.h"
#include "framework/system_colours.h"

CLampButton::CLampButton(COLORREF lamp, COLORREF back) : m_crLamp(lamp), m_crBack(back) {}

CRect CLampButton::CentredSquare(const CRect& rect) {
    const int w = rect.Width();
    const int h = rect.Height();
    if (w > h) {
        // Example: a 30×20 rectangle gives a 20×20 square starting 5 pixels in from the left.
        const int left = rect.left + (w - h) / 2;
        return {left, rect.top, left + h, rect.bottom};
    }
    const int top = rect.top + (h - w) / 2;
    return {rect.left, top, rect.right, top + w};
}

CRect CLampButton::LampSquare(const CRect& square) {
    const int d = square.right - square.left;
    // Example: a side d of 20 gives an inset of 4, so the disc square is 12×12.
    const int inset = static_cast<int>(d * 0.2);
    CRect lamp = square;
    lamp.DeflateRect(inset);
    return lamp;
}

void CLampButton::DrawItem(DRAWITEMSTRUCT* item) {
    CDC& dc = *item->pDC;
    const CRect& rect = item->rcItem;
    CDCSaver saver(dc);
    dc.FillSolidRect(rect, m_crBack);

    const CRect s = CentredSquare(rect);
    dc.SelectObject(CPen(PS_SOLID, 1, GetSysColor(COLOR_BTNHIGHLIGHT)));
    dc.SelectObject(CBrush(GetSysColor(COLOR_BTNFACE)));
    dc.Ellipse(s);

    // The lower-right half of the rim in the shadow colour, so the circle looks raised.
    const int d = s.right - s.left;
    const int r = d / 2;
    // a is close to a quarter of pi, so dx and dy are nearly equal and the arc's ends lie on the
    // lower-left to upper-right diagonal. For d 20 and r 10, each end is about 7 pixels from the
    // centre on both axes.
    const double a = 0.7853975;
    const double dx = r * std::cos(a);
    const double dy = r * std::sin(a);
    const CPoint start(static_cast<int>(s.left + r - dx), static_cast<int>(s.top + r + dy));
    const CPoint end(static_cast<int>(s.left + r + dx), static_cast<int>(s.top + r - dy));
    dc.SelectObject(CPen(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW)));
    dc.Arc(s, start, end);

    dc.SelectObject(CPen(PS_SOLID, 1, GetSysColor(COLOR_BTNFACE)));
    dc.SelectObject(CBrush(m_crLamp));
    dc.Ellipse(LampSquare(s));
}
