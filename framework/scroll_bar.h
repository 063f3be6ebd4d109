#pragma once

#include "framework/wnd.h"

// Vertical scroll bar, used by the panels as a spin: a click on the up arrow sends
// SB_LINEUP, on the down arrow SB_LINEDOWN, on the track above / below the thumb SB_PAGEUP /
// SB_PAGEDOWN, each to the parent's OnVScroll with the bar's position and the bar; the
// release sends SB_ENDSCROLL. Up/Down/PageUp/PageDown/Home/End do the same from the keyboard.
// The bar never moves its own position: the parent decides (also at the range ends).
class CScrollBar : public CWnd {
    DECLARE_DYNAMIC(CScrollBar, CWnd)

  public:
    bool Create(DWORD style, const CRect& rect, CWnd* parent, int id);

    void SetScrollRange(int minPos, int maxPos, bool redraw = true);
    void GetScrollRange(int* minPos, int* maxPos) const;
    int GetScrollLimit() const { return m_max; }
    int SetScrollPos(int pos, bool redraw = true);  // clamped to the range; returns the old one
    int GetScrollPos() const { return m_pos; }

    enum class Part { None, UpArrow, DownArrow, PageUp, PageDown, Thumb };
    Part HitTest(CPoint clientPoint) const;
    // A point inside the part, in client coordinates (for tests and scenarios).
    CPoint PointOf(Part part) const;

    UINT OnGetDlgCode() override { return DLGC_WANTARROWS; }

  protected:
    void OnPaint(CDC& dc) override;
    bool OnEraseBkgnd(CDC& dc) override;
    void OnLButtonDown(UINT flags, CPoint point) override;
    void OnLButtonUp(UINT flags, CPoint point) override;
    void OnLButtonDblClk(UINT flags, CPoint point) override;
    void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) override;
    void OnCancelMode() override {
        m_pressed = Part::None;
        Invalidate();
    }

  private:
    struct Layout {
        CRect up, down, track, thumb;
    };
    Layout ComputeLayout() const;
    void Scroll(UINT code);

    int m_min = 0;
    int m_max = 100;
    int m_pos = 0;
    Part m_pressed = Part::None;
};
