#pragma once

#include "framework/wnd.h"

// Push button (BS_PUSHBUTTON, BS_DEFPUSHBUTTON) and owner-drawn button (BS_OWNERDRAW).
//
// Behaviour: a left press takes the focus and the capture and shows the pressed look; a
// release inside the button shows it released and sends BN_CLICKED to the parent; moving
// out while pressed shows it released, moving back in pressed again. Space does the same
// from the keyboard. A double click on an owner-drawn button sends BN_DOUBLECLICKED and does
// not press it; on a plain push button it counts as a second press.
//
// An owner-drawn button is drawn by DrawItem, which the framework calls with a draw-item
// request: ODA_DRAWENTIRE for a full paint, ODA_FOCUS when the focus changes and ODA_SELECT
// when the pressed look changes (ODS_SELECTED set while pressed). The sequence of one mouse
// press and release on an unfocused owner-drawn button is: OnLButtonDown, focus change
// (ODA_FOCUS with ODS_FOCUS), ODA_SELECT with ODS_SELECTED | ODS_FOCUS; then on release
// ODA_SELECT with ODS_FOCUS, then BN_CLICKED. The default DrawItem hands the request to the
// parent's OnDrawItem.
class CButton : public CWnd {
    DECLARE_DYNAMIC(CButton, CWnd)

public:
    bool Create(const std::string& text, DWORD style, const CRect& rect, CWnd* parent, int id);

    bool IsOwnerDraw() const { return (GetStyle() & BS_TYPEMASK) == BS_OWNERDRAW; }
    bool IsDefault() const { return (GetStyle() & BS_TYPEMASK) == BS_DEFPUSHBUTTON; }
    bool IsPressed() const { return m_pressed; }
    // Shows the pressed look (as the mouse and Space do), without a click.
    void SetState(bool pressed);
    // Presses and releases the button as a click does (focus unchanged).
    void Click();

    virtual void DrawItem(DRAWITEMSTRUCT* item);
    UINT OnGetDlgCode() override;

protected:
    void OnPaint(CDC& dc) override;
    bool OnEraseBkgnd(CDC& dc) override;
    void OnLButtonDown(UINT flags, CPoint point) override;
    void OnLButtonUp(UINT flags, CPoint point) override;
    void OnLButtonDblClk(UINT flags, CPoint point) override;
    void OnMouseMove(UINT flags, CPoint point) override;
    void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) override;
    void OnKeyUp(UINT nChar, UINT nRepCnt, UINT nFlags) override;
    void OnSetFocus(CWnd* oldWnd) override;
    void OnKillFocus(CWnd* newWnd) override;
    void OnCancelMode() override;

    // Draws an owner-drawn button for the action now (used by the handlers above).
    void DrawOwner(UINT action);

private:
    void SetPressedLook(bool pressed);
    bool m_pressed = false;
    bool m_tracking = false;  // left button held after a press on the button
    bool m_spaceDown = false;
};
