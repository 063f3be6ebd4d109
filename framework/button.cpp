/*
 * Implements the CButton mouse, Space-key and focus handling around the m_pressed flag. Each
 * change of look goes through SetPressedLook, which redraws at once: owner-drawn buttons through
 * an immediate DRAWITEMSTRUCT, the others through Invalidate and UpdateWindow. A completed press
 * sends BN_CLICKED to the parent. Handlers recheck IsWindow after calls that can run other code,
 * since the button may be destroyed in between.
 */
#include "framework/button.h"

#include "framework/classic_look.h"
#include "framework/client_dc.h"

bool CButton::Create(const std::string& text, DWORD style, const CRect& rect, CWnd* parent,
                     int id) {
    // WS_CHILD is added to whatever style the caller passes.
    return CreateChild(parent, id, rect, text, style | WS_CHILD);
}

UINT CButton::OnGetDlgCode() {
    if (IsOwnerDraw()) return DLGC_BUTTON;
    return DLGC_BUTTON | (IsDefault() ? DLGC_DEFPUSHBUTTON : DLGC_UNDEFPUSHBUTTON);
}

void CButton::DrawItem(DRAWITEMSTRUCT* item) {
    if (CWnd* parent = GetParent()) {
        // The control id travels in WPARAM and the request pointer in LPARAM; a subclass that
        // overrides DrawItem draws the button itself.
        parent->SendMessage(WM_DRAWITEM, static_cast<WPARAM>(GetDlgCtrlID()),
                            reinterpret_cast<LPARAM>(item));
    }
}

// Draws through a CClientDC at once, without waiting for a paint pass; a hidden button is skipped.
void CButton::DrawOwner(UINT action) {
    if (!IsWindowVisible()) return;
    CClientDC dc(this);
    DRAWITEMSTRUCT dis;
    dis.CtlType = ODT_BUTTON;
    dis.CtlID = GetDlgCtrlID();
    dis.itemAction = action;
    // ODS_SELECTED while pressed, ODS_FOCUS while focused, ODS_DISABLED while disabled; otherwise
    // 0.
    dis.itemState = (m_pressed ? ODS_SELECTED : 0u) | (GetFocus() == this ? ODS_FOCUS : 0u) |
                    (IsWindowEnabled() ? 0u : ODS_DISABLED);
    dis.pWnd = this;
    dis.pDC = &dc;
    dis.rcItem = GetClientRect();
    DrawItem(&dis);
}

void CButton::OnPaint(CDC& dc) {
    const CRect rc = GetClientRect();
    if (IsOwnerDraw()) {
        DRAWITEMSTRUCT dis;
        dis.CtlType = ODT_BUTTON;
        dis.CtlID = GetDlgCtrlID();
        dis.itemAction = ODA_DRAWENTIRE;
        dis.itemState = (m_pressed ? ODS_SELECTED : 0u) | (GetFocus() == this ? ODS_FOCUS : 0u) |
                        (IsWindowEnabled() ? 0u : ODS_DISABLED);
        dis.pWnd = this;
        dis.pDC = &dc;
        dis.rcItem = rc;
        DrawItem(&dis);
        return;
    }
    classic::DrawPushButton(dc, rc, GetWindowText(), EffectiveFont(), m_pressed, GetFocus() == this,
                            IsDefault(), IsWindowEnabled());
}

bool CButton::OnEraseBkgnd(CDC&) {
    // The face is left to OnPaint, so no separate background erase happens.
    return false;
}

void CButton::SetPressedLook(bool pressed) {
    // An unchanged state causes no redraw, so mouse moves that stay inside or outside do not
    // repaint.
    if (m_pressed == pressed) return;
    m_pressed = pressed;
    if (IsOwnerDraw()) {
        DrawOwner(ODA_SELECT);
    } else {
        Invalidate();
        UpdateWindow();
    }
}

void CButton::SetState(bool pressed) {
    SetPressedLook(pressed);
}

void CButton::Click() {
    SetPressedLook(true);
    // The redraw of the press can run owner code that destroys the button, so the release and
    // click wait for this check.
    if (!IsWindow()) return;
    SetPressedLook(false);
    if (IsWindow()) NotifyParent(BN_CLICKED);
}

void CButton::OnLButtonDown(UINT, CPoint) {
    // Capture comes first so the release is seen even outside the button; SetFocus can run
    // handlers that destroy it.
    SetCapture();
    m_tracking = true;
    if (GetFocus() != this) {
        SetFocus();
        if (!IsWindow()) return;
    }
    SetPressedLook(true);
}

void CButton::OnCancelMode() {
    m_tracking = false;
    SetPressedLook(false);
}

void CButton::OnMouseMove(UINT, CPoint point) {
    if (!m_tracking) return;
    SetPressedLook(GetClientRect().PtInRect(point));
}

void CButton::OnLButtonUp(UINT, CPoint point) {
    if (!m_tracking) return;
    m_tracking = false;
    if (GetCapture() == this) ReleaseCapture();
    // A click counts only when the button is still pressed and released inside: pressing, moving
    // out and releasing outside sends nothing.
    const bool click = m_pressed && GetClientRect().PtInRect(point);
    SetPressedLook(false);
    if (click && IsWindow()) NotifyParent(BN_CLICKED);
}

void CButton::OnLButtonDblClk(UINT flags, CPoint point) {
    if (IsOwnerDraw()) {
        NotifyParent(BN_DOUBLECLICKED);
        return;
    }
    OnLButtonDown(flags, point);
}

void CButton::OnKeyDown(UINT nChar, UINT, UINT) {
    // m_spaceDown ignores auto-repeated Space downs until the key comes up.
    if (nChar != VK_SPACE || m_spaceDown) return;
    m_spaceDown = true;
    SetPressedLook(true);
}

void CButton::OnKeyUp(UINT nChar, UINT, UINT) {
    if (nChar != VK_SPACE || !m_spaceDown) return;
    m_spaceDown = false;
    SetPressedLook(false);
    if (IsWindow()) NotifyParent(BN_CLICKED);
}

void CButton::OnSetFocus(CWnd*) {
    if (IsOwnerDraw()) {
        DrawOwner(ODA_FOCUS);
    } else {
        Invalidate();
    }
}

void CButton::OnKillFocus(CWnd*) {
    // Losing the focus while Space is held restores the look without a click.
    if (m_spaceDown) {
        m_spaceDown = false;
        SetPressedLook(false);
    }
    if (!IsWindow()) return;
    if (IsOwnerDraw()) {
        DrawOwner(ODA_FOCUS);
    } else {
        Invalidate();
    }
}
