// CWnd geometry: client and window rectangles, coordinate conversion, moving and centring.

#include "framework/wnd.h"

#include <algorithm>

#include "framework/presenter.h"
#include "framework/win_app.h"
#include "framework/wnd_top_level.h"

// A top-level window's m_rect is its outer rectangle on the desktop, so its client area leaves out
// the non-client strip at the top: a 400x300 window with NonClientTop() of 20 gives (0, 0, 400,
// 280). Children have no non-client part.
CRect CWnd::GetClientRect() const {
    if (m_parent == nullptr) return CRect(0, 0, m_rect.Width(), m_rect.Height() - NonClientTop());
    return CRect(0, 0, m_rect.Width(), m_rect.Height());
}

// Recurses up the parent chain, adding each child's offset to the top level's (0, NonClientTop()).
// A child at (10, 5) in a top level with a 20-pixel menu bar has its client origin at (10, 25).
CPoint CWnd::ClientOriginInTopLevel() const {
    if (m_parent == nullptr) return CPoint(0, NonClientTop());
    return m_parent->ClientOriginInTopLevel() + m_rect.TopLeft();
}

// A child's window rectangle is its own size placed at its client origin, since children have no
// non-client area.
CRect CWnd::RectInTopLevel() const {
    if (m_parent == nullptr) return CRect(0, 0, m_rect.Width(), m_rect.Height());
    return CRect(ClientOriginInTopLevel(), m_rect.Size());
}

// Moves the rectangle from the top level's drawn area to the desktop by adding the top-level
// window's desktop position.
CRect CWnd::GetWindowRect() const {
    if (m_parent == nullptr) return m_rect;
    const CWnd* top = this;
    while (top->m_parent != nullptr) top = top->m_parent;
    CRect r = RectInTopLevel();
    r.OffsetRect(top->m_rect.TopLeft());
    return r;
}

// Adds the client origin in the top level, then the top level's desktop position; ScreenToClient
// subtracts the same two offsets.
void CWnd::ClientToScreen(CPoint* p) const {
    const CWnd* top = this;
    while (top->m_parent != nullptr) top = top->m_parent;
    *p = *p + ClientOriginInTopLevel() + top->m_rect.TopLeft();
}

void CWnd::ScreenToClient(CPoint* p) const {
    const CWnd* top = this;
    while (top->m_parent != nullptr) top = top->m_parent;
    *p = *p - ClientOriginInTopLevel() - top->m_rect.TopLeft();
}

// Only the corner is converted and the size is kept, because each conversion is a pure
// translation.
void CWnd::ClientToScreen(CRect* r) const {
    CPoint tl = r->TopLeft();
    ClientToScreen(&tl);
    *r = CRect(tl, r->Size());
}

void CWnd::ScreenToClient(CRect* r) const {
    CPoint tl = r->TopLeft();
    ScreenToClient(&tl);
    *r = CRect(tl, r->Size());
}

// Converts by way of desktop coordinates. With a null other, the result stays in desktop
// coordinates.
CPoint CWnd::MapPointTo(const CWnd* other, CPoint p) const {
    CPoint s = p;
    ClientToScreen(&s);
    if (other != nullptr) other->ScreenToClient(&s);
    return s;
}

void CWnd::MoveWindow(const CRect& rect, bool repaint) {
    // Top-level windows go through SetWindowPos so that their surface and native window follow the
    // new rectangle.
    if (m_parent == nullptr) {
        SetWindowPos(nullptr, rect.left, rect.top, rect.Width(), rect.Height(),
                     SWP_NOZORDER | (repaint ? 0u : SWP_NOREDRAW));
        return;
    }
    // The old area is invalidated in the parent before m_rect changes, and the new one after, so
    // both places get repainted.
    if (repaint) m_parent->InvalidateRect(&m_rect);
    const bool resized = rect.Size() != m_rect.Size();
    m_rect = rect;
    if (repaint) Invalidate();
    // A pure move does not call OnSize.
    if (resized) OnSize(rect.Width(), rect.Height());
}

// insertAfter is not used; returns false before the window is created.
bool CWnd::SetWindowPos(const CWnd* /*insertAfter*/, int x, int y, int cx, int cy, UINT flags) {
    if (!m_created) return false;
    CRect r = m_rect;
    if (!(flags & SWP_NOMOVE)) r = CRect(CPoint(x, y), r.Size());
    // Negative sizes are clamped to zero.
    if (!(flags & SWP_NOSIZE)) r = CRect(r.TopLeft(), CSize(std::max(0, cx), std::max(0, cy)));
    if (m_parent != nullptr) {
        MoveWindow(r, !(flags & SWP_NOREDRAW));
        return true;
    }
    const bool resized = r.Size() != m_rect.Size();
    m_rect = r;
    // The surface is rebuilt before OnSize runs, so the handler draws on a surface of the new
    // size.
    if (resized) ResizeSurface();
    CWinApp* app = AfxGetApp();
    if (app != nullptr && app->GetPresenter() != nullptr && m_top && m_top->native != 0) {
        app->GetPresenter()->SetNativeBounds(m_top->native, m_rect);
    }
    // For a top level the whole window is invalidated even when SWP_NOREDRAW is given.
    Invalidate();
    if (resized) {
        CRect c = GetClientRect();
        // OnSize gets the client size, which is the outer size less the non-client strip.
        OnSize(c.Width(), c.Height());
    }
    return true;
}

void CWnd::BringWindowToTop() {
    // Does nothing for children or for a top level without a native window.
    if (!IsTopLevel() || !m_top || m_top->native == 0) return;
    CWinApp* app = AfxGetApp();
    if (app != nullptr && app->GetPresenter() != nullptr) {
        app->GetPresenter()->RaiseNativeWindow(m_top->native);
    }
}

void CWnd::CenterWindow(CWnd* alternateOwner) {
    CWnd* owner = alternateOwner ? alternateOwner : m_owner;
    CRect area;
    if (m_parent != nullptr) {
        // A child is centred in its parent's client area, and any owner is ignored.
        area = m_parent->GetClientRect();
        MoveWindow(CRect(CPoint(area.left + (area.Width() - m_rect.Width()) / 2,
                                area.top + (area.Height() - m_rect.Height()) / 2),
                         m_rect.Size()));
        return;
    }
    // A top level is centred over its owner's top-level window, or over the desktop. A 400x300
    // window on a 1024x768 desktop goes to (312, 234).
    if (owner != nullptr && owner->IsWindow()) {
        area = owner->GetTopLevelParent()->GetWindowRect();
    } else {
        CWinApp* app = AfxGetApp();
        CSize desk =
            (app && app->GetPresenter()) ? app->GetPresenter()->GetDesktopSize() : CSize(1024, 768);
        area = CRect(0, 0, desk.cx, desk.cy);
    }
    SetWindowPos(nullptr, area.left + (area.Width() - m_rect.Width()) / 2,
                 area.top + (area.Height() - m_rect.Height()) / 2, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
}
