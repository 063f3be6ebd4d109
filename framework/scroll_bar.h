#pragma once

#include "framework/wnd.h"

// Vertical scroll bar, used by the panels as a spin: a click on the up arrow sends
// SB_LINEUP, on the down arrow SB_LINEDOWN, on the track above / below the thumb SB_PAGEUP /
// SB_PAGEDOWN, each to the parent's OnVScroll with the bar's position and the bar; the
// release sends SB_ENDSCROLL. Up/Down/PageUp/PageDown/Home/End do the same from the keyboard.
// The bar never moves its own position: the parent decides (also at the range ends).
// An arrow held down repeats its code, as classic spins do: the first repeat after
// kRepeatDelayMs, then one every kRepeatIntervalMs, while the pointer stays on that arrow.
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

    static constexpr UINT kRepeatDelayMs = 400;
    static constexpr UINT kRepeatIntervalMs = 50;

protected:
    void OnPaint(CDC& dc) override;
    bool OnEraseBkgnd(CDC& dc) override;
    void OnLButtonDown(UINT flags, CPoint point) override;
    void OnLButtonUp(UINT flags, CPoint point) override;
    void OnLButtonDblClk(UINT flags, CPoint point) override;
    void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) override;
    void OnMouseMove(UINT flags, CPoint point) override;
    void OnTimer(UINT_PTR id) override;
    void OnCancelMode() override;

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
    bool m_overPressed = false;  // the pointer is on the pressed part
    bool m_repeating = false;    // the repeat timer runs at the repeat rate
};
