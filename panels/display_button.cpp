/*
 * Paints an owner-drawn button as a framed display and records the modifier keys at each press.
 * DrawItem draws the two-tone edge one pixel in, then fills the next rectangle and centres the
 * text in it. The focus dots go one more pixel in. Double clicks are also posted to the parent.
 */
#include "panels/display_button.h"

#include "framework/classic_look.h"
#include "framework/dc.h"
#include "framework/keyboard_state.h"
#include "panels/frame_static.h"

CDisplayButton::CDisplayButton(COLORREF back, COLORREF text, COLORREF topLeft, COLORREF bottomRight,
                               const CFont* font)
    : m_crBack(back),
      m_crText(text),
      m_crTopLeft(topLeft),
      m_crBottomRight(bottomRight),
      m_pFont(font) {}

const CFont& CDisplayButton::TextFont() const {
    if (m_pFont != nullptr) return *m_pFont;
    if (const CWnd* parent = GetParent(); parent != nullptr && parent->GetFont() != nullptr) {
        return *parent->GetFont();
    }
    return CFont::SystemFont();
}

void CDisplayButton::DrawInside(CDC& dc, const CRect& inside) const {
    dc.FillSolidRect(inside, m_crBack);
    if (m_strText.empty()) return;
    CDCSaver saver(dc);
    dc.SelectObject(TextFont());
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(m_crText);
    // The text is centred in the inside and clipped to it, so long text is cut rather than drawn
    // over the frame.
    const CPoint at = CFrameStatic::CentredTextOrigin(inside, dc.GetTextExtent(m_strText));
    dc.ExtTextOut(at.x, at.y, ETO_CLIPPED, &inside, m_strText);
}

void CDisplayButton::DrawItem(DRAWITEMSTRUCT* item) {
    CDC& dc = *item->pDC;
    CRect r = item->rcItem;
    // For a 40x20 item, the edges lie on a 38x18 rectangle, the inside is 36x16 and the focus dots
    // fall on 34x14.
    r.DeflateRect(1);
    DrawTwoToneEdge(dc, r, m_crTopLeft, m_crBottomRight);
    r.DeflateRect(1);
    DrawInside(dc, r);
    // The keyboard focus: dots one pixel inside the rectangle the text is clipped to.
    if ((item->itemState & ODS_FOCUS) != 0) {
        r.DeflateRect(1);
        classic::InvertFocusRect(dc, r);
    }
}

void CDisplayButton::SetText(const std::string& text) {
    m_strText = text;
    // The edges are drawn again with the inside; they do not change.
    if (IsWindow()) RedrawWindow();
}

void CDisplayButton::RecordModifiers() {
    m_nPressModifiers = 0;
    // GetKeyState is negative while the key is held. Alt and Shift together give 3.
    if (GetKeyState(VK_MENU) < 0) m_nPressModifiers += kAlt;
    if (GetKeyState(VK_SHIFT) < 0) m_nPressModifiers += kShift;
}

void CDisplayButton::OnLButtonDown(UINT flags, CPoint point) {
    RecordModifiers();
    CButton::OnLButtonDown(flags, point);
}

void CDisplayButton::OnRButtonDown(UINT flags, CPoint point) {
    RecordModifiers();
    CButton::OnRButtonDown(flags, point);
}

void CDisplayButton::OnLButtonDblClk(UINT flags, CPoint point) {
    if (CWnd* parent = GetParent(); parent != nullptr) {
        parent->PostMessage(WM_LBUTTONDBLCLK, 0, MAKELPARAM(0, 0));
    }
    CButton::OnLButtonDblClk(flags, point);
}
