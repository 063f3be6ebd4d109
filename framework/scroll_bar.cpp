/*
 * A framework-drawn vertical scroll bar that keeps a minimum, maximum and position and derives its
 * up arrow, track, thumb and down arrow from the client rectangle. Clicks, held arrows
 * (auto-repeated by one timer) and keys become WM_VSCROLL messages to the parent carrying the
 * current position. The bar never moves itself in response; its position changes only through
 * SetScrollPos. A press sets m_pressed and captures the mouse, mouse moves and the timer read that
 * state, and the button-up clears it and sends SB_ENDSCROLL.
 */
#include "framework/scroll_bar.h"

#include <algorithm>

#include "framework/classic_look.h"
#include "framework/system_colours.h"

bool CScrollBar::Create(DWORD style, const CRect& rect, CWnd* parent, int id) {
    // The control is always created as a vertical child, whatever style is passed.
    return CreateChild(parent, id, rect, "", style | WS_CHILD | SBS_VERT);
}

void CScrollBar::SetScrollRange(int minPos, int maxPos, bool redraw) {
    m_min = minPos;
    // A maximum below the minimum collapses the range to the single value minPos, and the position
    // is clamped into the new range.
    m_max = std::max(minPos, maxPos);
    m_pos = std::clamp(m_pos, m_min, m_max);
    if (redraw) Invalidate();
}

void CScrollBar::GetScrollRange(int* minPos, int* maxPos) const {
    if (minPos) *minPos = m_min;
    if (maxPos) *maxPos = m_max;
}

int CScrollBar::SetScrollPos(int pos, bool redraw) {
    const int old = m_pos;
    // Returns the previous position; with range 0..10, SetScrollPos(15) stores 10.
    m_pos = std::clamp(pos, m_min, m_max);
    if (redraw) Invalidate();
    return old;
}

// Arrows are square (as wide as the bar) unless the bar is too short, then they share the
// height; the thumb is as tall as an arrow when the track has room for it.
CScrollBar::Layout CScrollBar::ComputeLayout() const {
    const CRect rc = GetClientRect();
    Layout l;
    // A bar 16 wide and 100 tall gets 16-pixel arrows and a 68-pixel track; one 16 wide and 20
    // tall gets 10-pixel arrows and no track.
    const int arrow = std::min(rc.Width(), rc.Height() / 2);
    l.up = CRect(rc.left, rc.top, rc.right, rc.top + arrow);
    l.down = CRect(rc.left, rc.bottom - arrow, rc.right, rc.bottom);
    l.track = CRect(rc.left, l.up.bottom, rc.right, l.down.top);
    const int thumb = std::min(arrow, l.track.Height());
    // The thumb is placed only when it is at least 4 pixels and shorter than the track; otherwise
    // no thumb rectangle is set.
    if (thumb >= 4 && l.track.Height() > thumb) {
        const int span = l.track.Height() - thumb;
        const int range = m_max - m_min;
        const int offset =
            range > 0 ? static_cast<int>(static_cast<long long>(span) * (m_pos - m_min) / range)
                      : 0;
        l.thumb = CRect(rc.left, l.track.top + offset, rc.right, l.track.top + offset + thumb);
    }
    return l;
}

CScrollBar::Part CScrollBar::HitTest(CPoint p) const {
    const Layout l = ComputeLayout();
    if (l.up.PtInRect(p)) return Part::UpArrow;
    if (l.down.PtInRect(p)) return Part::DownArrow;
    if (!l.thumb.IsRectEmpty()) {
        if (l.thumb.PtInRect(p)) return Part::Thumb;
        if (l.track.PtInRect(p)) return p.y < l.thumb.top ? Part::PageUp : Part::PageDown;
    } else if (l.track.PtInRect(p)) {
        // Without a thumb, the upper half of the track pages up and the lower half pages down.
        return p.y < l.track.CenterPoint().y ? Part::PageUp : Part::PageDown;
    }
    return Part::None;
}

// Returns a client point inside the requested part's area, or (-1, -1) when that part has no area
// in the current layout.
CPoint CScrollBar::PointOf(Part part) const {
    const Layout l = ComputeLayout();
    switch (part) {
        case Part::UpArrow:
            return l.up.CenterPoint();
        case Part::DownArrow:
            return l.down.CenterPoint();
        case Part::Thumb:
            return l.thumb.CenterPoint();
        case Part::PageUp:
            if (!l.thumb.IsRectEmpty() && l.thumb.top > l.track.top) {
                return {l.track.CenterPoint().x, (l.track.top + l.thumb.top) / 2};
            }
            if (l.thumb.IsRectEmpty() && !l.track.IsRectEmpty())
                return {l.track.CenterPoint().x, l.track.top};
            return {-1, -1};
        case Part::PageDown:
            if (!l.thumb.IsRectEmpty() && l.thumb.bottom < l.track.bottom) {
                return {l.track.CenterPoint().x, (l.thumb.bottom + l.track.bottom) / 2};
            }
            if (l.thumb.IsRectEmpty() && !l.track.IsRectEmpty())
                return {l.track.CenterPoint().x, l.track.bottom - 1};
            return {-1, -1};
        case Part::None:
            break;
    }
    return {-1, -1};
}

void CScrollBar::Scroll(UINT code) {
    CWnd* parent = GetParent();
    if (parent == nullptr) return;
    // Only the low 16 bits of the position fit into wParam next to the code.
    parent->SendMessage(WM_VSCROLL, MAKEWPARAM(code, static_cast<UINT>(m_pos)),
                        reinterpret_cast<LPARAM>(this));
}

bool CScrollBar::OnEraseBkgnd(CDC&) {
    // Nothing is erased, because OnPaint fills the track and both arrow buttons, which together
    // cover the whole client area.
    return false;
}

void CScrollBar::OnPaint(CDC& dc) {
    const Layout l = ComputeLayout();
    const bool enabled = IsWindowEnabled();
    // The track is a light dither of face and highlight; here a plain light grey.
    dc.FillSolidRect(l.track, RGB(224, 224, 224));
    auto drawButton = [&](const CRect& r, bool pressed) {
        if (r.IsRectEmpty()) return;
        dc.FillSolidRect(r, GetSysColor(COLOR_BTNFACE));
        if (pressed) {
            dc.FrameRect(r, GetSysColor(COLOR_BTNSHADOW));
        } else {
            classic::DrawRaisedEdge(dc, r);
        }
    };
    drawButton(l.up, m_pressed == Part::UpArrow);
    drawButton(l.down, m_pressed == Part::DownArrow);
    // The arrows are drawn after the buttons so they sit on top of the button face.
    classic::DrawArrow(dc, l.up, true, enabled);
    classic::DrawArrow(dc, l.down, false, enabled);
    // The thumb is drawn last, over the track, and never looks pressed.
    drawButton(l.thumb, false);
}

namespace {

constexpr UINT_PTR kRepeatTimer = 1;

}  // namespace

void CScrollBar::OnLButtonDown(UINT, CPoint point) {
    const Part part = HitTest(point);
    m_pressed = part;
    m_overPressed = true;
    // Capture keeps the moves and the button-up coming here after the pointer leaves the bar.
    SetCapture();
    Invalidate();
    switch (part) {
        case Part::UpArrow:
        case Part::DownArrow:
            m_repeating = false;
            SetTimer(kRepeatTimer, kRepeatDelayMs);
            // One step happens at once; the timer fires first after kRepeatDelayMs.
            Scroll(part == Part::UpArrow ? SB_LINEUP : SB_LINEDOWN);
            break;
        case Part::PageUp:
            Scroll(SB_PAGEUP);
            break;
        case Part::PageDown:
            Scroll(SB_PAGEDOWN);
            break;
        // Pressing the thumb only records the press; no position is reported while it is held.
        case Part::Thumb:
        case Part::None:
            break;
    }
}

void CScrollBar::OnLButtonDblClk(UINT flags, CPoint point) {
    // A double click counts as another press, so each fast click scrolls.
    OnLButtonDown(flags, point);
}

void CScrollBar::OnMouseMove(UINT, CPoint point) {
    if (m_pressed == Part::None) return;
    // Records whether the pointer is still over the pressed part, for OnTimer.
    m_overPressed = HitTest(point) == m_pressed;
}

void CScrollBar::OnTimer(UINT_PTR id) {
    if (id != kRepeatTimer) return;
    if (m_pressed != Part::UpArrow && m_pressed != Part::DownArrow) {
        // A timer that outlives an arrow press stops itself.
        KillTimer(kRepeatTimer);
        return;
    }
    if (!m_repeating) {
        m_repeating = true;
        // The first tick swaps the initial delay for the repeat interval, so steps follow at
        // press, after kRepeatDelayMs, then every kRepeatIntervalMs.
        SetTimer(kRepeatTimer, kRepeatIntervalMs);
    }
    // Held but moved off the arrow: no step until the pointer comes back.
    if (!m_overPressed) return;
    Scroll(m_pressed == Part::UpArrow ? SB_LINEUP : SB_LINEDOWN);
}

void CScrollBar::OnCancelMode() {
    // Clears the press and stops repeating without sending SB_ENDSCROLL.
    KillTimer(kRepeatTimer);
    m_pressed = Part::None;
    Invalidate();
}

void CScrollBar::OnLButtonUp(UINT, CPoint) {
    KillTimer(kRepeatTimer);
    // A button-up with no press recorded here and no capture held is ignored.
    if (m_pressed == Part::None && GetCapture() != this) return;
    const bool wasPressed = m_pressed != Part::None;
    m_pressed = Part::None;
    if (GetCapture() == this) ReleaseCapture();
    Invalidate();
    // SB_ENDSCROLL follows only a real press, after the state is cleared.
    if (wasPressed) Scroll(SB_ENDSCROLL);
}

void CScrollBar::OnKeyDown(UINT nChar, UINT, UINT) {
    switch (nChar) {
        case VK_UP:
            Scroll(SB_LINEUP);
            break;
        case VK_DOWN:
            Scroll(SB_LINEDOWN);
            break;
        case VK_PRIOR:
            Scroll(SB_PAGEUP);
            break;
        case VK_NEXT:
            Scroll(SB_PAGEDOWN);
            break;
        case VK_HOME:
            Scroll(SB_TOP);
            break;
        case VK_END:
            Scroll(SB_BOTTOM);
            break;
        default:
            // Other keys return here, so they send no SB_ENDSCROLL either.
            return;
    }
    // The parent's handling of the first message may have destroyed the bar, so the closing
    // message is sent only while it still exists.
    if (IsWindow()) Scroll(SB_ENDSCROLL);
}
