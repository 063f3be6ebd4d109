/*
 * Input handlers never flip the state directly: they only note that a press is under way. DrawItem
 * flips when the framework asks for the pressed look, then paints a raised or sunken frame and the
 * state's text. The handlers and DrawItem share m_pressActive and m_flippedInPress, which limit a
 * press to one flip. OnLButtonUp undoes that flip when the release lands outside the button.
 */
#include "panels/toggle_button.h"

#include "framework/classic_look.h"
#include "framework/dc.h"
#include "framework/system_colours.h"
#include "framework/win_app.h"
#include "panels/frame_static.h"

CToggleButton::CToggleButton(unsigned text0Id, unsigned text1Id)
    : text0(AfxLoadString(text0Id)), text1(AfxLoadString(text1Id)) {}

CToggleButton::CToggleButton(std::string t0, std::string t1)
    : text0(std::move(t0)), text1(std::move(t1)) {}

void CToggleButton::RepaintNow() {
    // Without a window there is nothing to paint, though the stored state has already changed.
    if (!IsWindow()) return;
    Invalidate(true);
    UpdateWindow();
}

void CToggleButton::SetState(int newState) {
    state = newState;
    RepaintNow();
}

void CToggleButton::ToggleFromKeyboard() {
    pending = 1;
    RepaintNow();
}

std::string CToggleButton::CurrentText() const {
    if (state == 1) return text1;
    // An empty text0 falls back to the window text, so a button may keep its dialog caption as its
    // state-0 text.
    return text0.empty() ? GetWindowText() : text0;
}

void CToggleButton::DrawItem(DRAWITEMSTRUCT* item) {
    // The framework's press highlight (mouse or Space) asks for the pressed look: that is the
    // moment a press flips the state, once per press.
    if (item->IsSelectionIntoPressed() && !(m_pressActive && m_flippedInPress)) {
        pending = 1;
        if (m_pressActive) m_flippedInPress = true;
    }
    if (pending != 0) {
        pending = 0;
        // With state 0 or 1, 1 - state swaps the two.
        state = 1 - state;
    }

    CDC& dc = *item->pDC;
    CDCSaver saver(dc);
    CRect r = item->rcItem;
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    dc.SelectObject(CPen(PS_SOLID, 1, 0x000000));
    dc.SelectObject(CBrush(face));
    dc.Rectangle(r);

    r.DeflateRect(2);
    const COLORREF shadow = GetSysColor(COLOR_BTNSHADOW);
    const COLORREF highlight = GetSysColor(COLOR_BTNHIGHLIGHT);
    // A light top-left edge over a dark bottom-right edge draws the raised state 0; the swapped
    // colours draw the sunken state 1.
    dc.SelectObject(CPen(PS_SOLID, 2, state == 1 ? shadow : highlight));
    dc.MoveTo(r.left, r.bottom);
    dc.LineTo(r.left, r.top);
    dc.LineTo(r.right, r.top);
    dc.SelectObject(CPen(PS_SOLID, 2, state == 1 ? highlight : shadow));
    dc.LineTo(r.right, r.bottom);
    dc.LineTo(r.left, r.bottom);

    r.DeflateRect(1);
    const std::string text = CurrentText();
    dc.SelectObject(EffectiveFont());
    dc.SetTextColor(0x000000);
    dc.SetBkColor(face);
    dc.SetBkMode(OPAQUE);
    const CPoint at = CFrameStatic::CentredTextOrigin(r, dc.GetTextExtent(text));
    dc.ExtTextOut(at.x, at.y, ETO_CLIPPED, &r, text);
    // The keyboard focus: dots one pixel inside the rectangle the text is clipped to.
    if ((item->itemState & ODS_FOCUS) != 0) {
        r.DeflateRect(1);
        classic::InvertFocusRect(dc, r);
    }
}

void CToggleButton::OnLButtonDown(UINT flags, CPoint point) {
    m_pressActive = true;
    m_flippedInPress = false;
    CButton::OnLButtonDown(flags, point);
}

void CToggleButton::OnLButtonUp(UINT flags, CPoint point) {
    const bool wasPress = m_pressActive;
    const bool flipped = m_flippedInPress;
    m_pressActive = false;
    m_flippedInPress = false;
    // A press released outside the button gives no click: the shown state goes back to the
    // one the panel knows.
    if (wasPress && flipped && !GetClientRect().PtInRect(point)) {
        // Flips back the state that DrawItem flipped for this press.
        state = 1 - state;
        RepaintNow();
    }
    CButton::OnLButtonUp(flags, point);
}

void CToggleButton::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) {
    // Auto-repeated key-downs while Space is held keep the flags of the press already under way,
    // so m_flippedInPress is not reset mid-press.
    if (nChar == VK_SPACE && !m_pressActive) {
        m_pressActive = true;
        m_flippedInPress = false;
    }
    CButton::OnKeyDown(nChar, nRepCnt, nFlags);
}

void CToggleButton::OnKeyUp(UINT nChar, UINT nRepCnt, UINT nFlags) {
    if (nChar == VK_SPACE) {
        m_pressActive = false;
        m_flippedInPress = false;
    }
    CButton::OnKeyUp(nChar, nRepCnt, nFlags);
}

void CToggleButton::OnLButtonDblClk(UINT flags, CPoint point) {
    pending = 1;
    RepaintNow();
    if (CWnd* parent = GetParent(); parent != nullptr) {
        const CPoint inParent = MapPointTo(parent, point);
        // The point is remapped from button to parent client coordinates, since WM_LBUTTONDBLCLK
        // carries client coordinates in lParam.
        parent->PostMessage(WM_LBUTTONDBLCLK, flags, MAKELPARAM(inParent.x, inParent.y));
    }
    CButton::OnLButtonDblClk(flags, point);
}
