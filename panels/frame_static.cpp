/*
 * Paints a static control as a framed display: a two-tone edge around the client area, a solid
 * fill one pixel inside it, and one line of centred text. OnPaint draws the edge with
 * DrawTwoToneEdge and then the inside with DrawInside. DrawInside asks TextForWidth for the font
 * and text; with fitting on, that tries the normal font, then two condensed faces, then shortens
 * the text in the middle. SetText stores the text and, if the window exists, repaints at once with
 * m_insideOnly set for that redraw only.
 */
#include "panels/frame_static.h"

#include "framework/dc.h"

void DrawTwoToneEdge(CDC& dc, const CRect& rect, COLORREF topLeft, COLORREF bottomRight) {
    CDCSaver saver(dc);
    dc.SelectObject(CPen(PS_SOLID, 2, topLeft));
    // One stroke goes up the left side and across the top. The pen then changes and the path
    // carries on from the top-right corner down and back along the bottom, so each colour covers
    // two whole sides.
    dc.MoveTo(rect.left, rect.bottom);
    dc.LineTo(rect.left, rect.top);
    dc.LineTo(rect.right, rect.top);
    dc.SelectObject(CPen(PS_SOLID, 2, bottomRight));
    dc.LineTo(rect.right, rect.bottom);
    dc.LineTo(rect.left, rect.bottom);
}

CFrameStatic::CFrameStatic(COLORREF ground, COLORREF text, COLORREF firstEdge, COLORREF secondEdge,
                           const CFont* font)
    : m_ground(ground),
      m_textColour(text),
      m_firstEdge(firstEdge),
      m_secondEdge(secondEdge),
      m_font(font) {}

CPoint CFrameStatic::CentredTextOrigin(const CRect& inside, CSize text) {
    // Example: an inside 100 wide starting at left 10, with text 40 wide, gives x = 10 + 30 = 40.
    // Text 100 or wider gives 0 on that axis.
    const int x = text.cx < inside.Width() ? inside.left + (inside.Width() - text.cx) / 2 : 0;
    const int y = text.cy < inside.Height() ? inside.top + (inside.Height() - text.cy) / 2 : 0;
    return {x, y};
}

const CFont& CFrameStatic::TextFont() const {
    return m_font != nullptr ? *m_font : CFont::SystemFont();
}

CFrameStatic::FittedText CFrameStatic::TextForWidth(int insideWidth) const {
    FittedText fitted{TextFont(), m_text};
    // With fitting off or no text, the result is the normal font and the whole text, unmeasured.
    if (!m_fitText || m_text.empty()) return fitted;
    // One pixel clear of the edge on either side.
    const int room = insideWidth - 2;
    const auto fits = [room](const CFont& font, const std::string& text) {
        return CDC::MeasureText(font, text).cx <= room;
    };
    if (fits(fitted.font, m_text)) return fitted;
    const CFont& base = TextFont();
    const CFont condensedBold("DejaVu Sans Condensed", base.PixelHeight(), base.IsBold());
    const CFont condensed("DejaVu Sans Condensed", base.PixelHeight(), false);
    // The condensed bold face keeps the base font's boldness. If neither condensed face fits, the
    // regular condensed one stays in fitted.font for the shortening below.
    for (const CFont& font : {condensedBold, condensed}) {
        fitted.font = font;
        if (fits(font, m_text)) return fitted;
    }
    // Keep the head and the tail, drop characters from the middle (never inside a UTF-8
    // sequence: the descriptors are plain ASCII, and anything else is dropped whole).
    const std::string ellipsis = "\xE2\x80\xA6";
    std::string head = m_text.substr(0, m_text.size() / 2);
    std::string tail = m_text.substr(m_text.size() / 2);
    // Each round removes one byte from the longer side: the tail's front when the tail is at least
    // as long, else the head's end. For example, "ABCDEFG" becomes "ABC…EFG", then "ABC…FG", then
    // "AB…FG". If even the ellipsis alone is too wide, the loop ends with both sides empty and the
    // ellipsis is returned anyway.
    while (!head.empty() || !tail.empty()) {
        if (tail.size() >= head.size() && !tail.empty()) {
            tail.erase(0, 1);
        } else {
            head.pop_back();
        }
        fitted.text = head + ellipsis + tail;
        if (fits(fitted.font, fitted.text)) return fitted;
    }
    fitted.text = ellipsis;
    return fitted;
}

void CFrameStatic::DrawInside(CDC& dc, const CRect& inside) const {
    dc.FillSolidRect(inside, m_ground);
    // The fill runs before the empty check, so setting empty text still clears the old text.
    if (m_text.empty()) return;
    const FittedText fitted = TextForWidth(inside.Width());
    CDCSaver saver(dc);
    dc.SelectObject(fitted.font);
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(m_textColour);
    // The extent is measured with the fitted font already selected, so the centring matches what
    // ExtTextOut draws. ETO_CLIPPED keeps over-wide text from spilling onto the edge.
    const CPoint at = CentredTextOrigin(inside, dc.GetTextExtent(fitted.text));
    dc.ExtTextOut(at.x, at.y, ETO_CLIPPED, &inside, fitted.text);
}

bool CFrameStatic::OnEraseBkgnd(CDC& /*dc*/) {
    // Nothing is erased here; OnPaint covers the whole client area itself.
    return true;
}

void CFrameStatic::OnPaint(CDC& dc) {
    CRect rect = GetClientRect();
    DrawTwoToneEdge(dc, rect, m_firstEdge, m_secondEdge);
    // The edge pen's inner pixel takes the outermost ring, so the inside starts one pixel in.
    rect.DeflateRect(1);
    DrawInside(dc, rect);
    // SetText's repaint fills the whole area when the two edges have one colour: such a
    // control shows no edge.
    if (m_insideOnly && m_firstEdge == m_secondEdge) DrawInside(dc, GetClientRect());
}

void CFrameStatic::SetText(const std::string& text) {
    m_text = text;
    // Before the window exists only the text is stored, and the first paint shows it.
    if (!IsWindow()) return;
    m_insideOnly = true;
    RedrawWindow();
    m_insideOnly = false;
}
