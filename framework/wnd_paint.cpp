// CWnd painting: invalid regions, painting the tree into the top-level surface, fonts, the
// default background, and CClientDC for drawing outside a paint.

#include "framework/wnd.h"

#include "framework/client_dc.h"
#include "framework/system_colours.h"
#include "framework/win_app.h"
#include "framework/wnd_top_level.h"

// Passes null, so InvalidateRect marks the whole client area, or for a top-level window its whole
// rectangle.
void CWnd::Invalidate(bool erase) {
    InvalidateRect(nullptr, erase);
}

// Adds the area to the one dirty rectangle that the top-level window keeps, in top-level
// drawn-area coordinates. The area is given in client coordinates and shifted by the client
// origin. Nothing happens before creation, or when the top-level window has no TopLevel part. The
// union is a bounding rectangle: dirtying (0,0,10,10) and then (50,50,60,60) gives (0,0,60,60).
void CWnd::InvalidateRect(const CRect* rect, bool /*erase*/) {
    if (!m_created) return;
    CWnd* top = GetTopLevelParent();
    if (!top->m_top) return;
    CRect r = rect ? *rect : GetClientRect();
    // A top-level window invalidated as a whole includes its non-client strip: a 300x200 frame
    // dirties (0,0,300,200).
    if (m_parent == nullptr && rect == nullptr) {
        r = CRect(0, 0, m_rect.Width(), m_rect.Height());
    } else {
        r.OffsetRect(ClientOriginInTopLevel());
    }
    // The clip keeps the dirty rectangle inside the surface, which is what PaintTree and Present
    // expect.
    r = r.Intersect(CRect(0, 0, top->m_rect.Width(), top->m_rect.Height()));
    top->m_top->dirty = top->m_top->dirty.Union(r);
}

void CWnd::UpdateWindow() {
    if (!m_created) return;
    CWnd* top = GetTopLevelParent();
    if (!top->m_top || top->m_top->dirty.IsRectEmpty()) return;
    CRect dirty = top->m_top->dirty;
    // The dirty rectangle is cleared before painting, so anything invalidated during OnPaint stays
    // dirty for the next update instead of being wiped out.
    top->m_top->dirty = CRect();
    cairo_t* cr = cairo_create(top->m_top->surface.get());
    top->PaintTree(cr, dirty);
    cairo_destroy(cr);
    CWinApp* app = AfxGetApp();
    // Only the dirty part is copied out. Without an app or presenter, or with a native id of 0,
    // the surface is painted but not shown.
    if (app != nullptr && app->GetPresenter() != nullptr && top->m_top && top->m_top->native != 0) {
        app->GetPresenter()->Present(top->m_top->native, top->m_top->surface.get(), dirty);
    }
}

void CWnd::PaintTree(cairo_t* cr, const CRect& clipInTopLevel) {
    if (!m_created) return;
    if (m_parent == nullptr) {
        const int nc = NonClientTop();
        // The non-client strip is repainted only when the clip reaches into it: with nc = 20, a
        // clip whose top is 30 skips it.
        if (nc > 0 && clipInTopLevel.top < nc) {
            CDC dc(cr);
            dc.IntersectClipRect(CRect(0, 0, m_rect.Width(), nc));
            PaintNonClient(dc);
        }
    }
    PaintSelf(cr, clipInTopLevel);
}

// All windows of a tree share the top-level window's dirty rectangle, so any window answers for
// the whole tree.
bool CWnd::NeedsPaint() const {
    const CWnd* top = this;
    while (top->m_parent != nullptr) top = top->m_parent;
    return top->m_top && !top->m_top->dirty.IsRectEmpty();
}

// Paints this window and then its children, each clipped to its parent's painted area, so a
// child's part outside its parent never shows. A hidden window skips its whole subtree.
void CWnd::PaintSelf(cairo_t* cr, const CRect& clip) {
    if (!m_visible) return;
    CRect mine = RectInTopLevel();
    // The top-level window's client area starts below the non-client strip, so erasing does not
    // paint over the title.
    if (m_parent == nullptr) mine.top += NonClientTop();
    CRect area = mine.Intersect(clip);
    if (area.IsRectEmpty()) return;
    {
        CDC dc(cr);
        dc.IntersectClipRect(area);
        CPoint o = ClientOriginInTopLevel();
        // With the origin at the client top-left, OnEraseBkgnd and OnPaint draw in client
        // coordinates.
        dc.OffsetOrigin(o.x, o.y);
        dc.SelectObject(EffectiveFont());
        OnEraseBkgnd(dc);
        OnPaint(dc);
    }
    // The list is copied, so a child that adds or removes windows while it paints does not break
    // the loop.
    std::vector<CWnd*> kids = m_children;
    for (CWnd* k : kids) {
        if (k->m_created) k->PaintSelf(cr, area);
    }
}

void CWnd::SetFont(const CFont* font, bool redraw) {
    if (font != nullptr) {
        // Copying the font lets the caller's font go away; clearing it with null makes the window
        // inherit again.
        m_ownFont = std::make_unique<CFont>(*font);
        m_font = m_ownFont.get();
    } else {
        m_ownFont.reset();
        m_font = nullptr;
    }
    if (redraw) Invalidate();
}

const CFont* CWnd::GetFont() const {
    // The nearest window up the parent chain that has a font supplies it.
    for (const CWnd* w = this; w != nullptr; w = w->m_parent) {
        if (w->m_font != nullptr) return w->m_font;
    }
    return nullptr;
}

const CFont& CWnd::EffectiveFont() const {
    const CFont* f = GetFont();
    return f ? *f : CFont::DialogFont();
}
void CWnd::OnPaint(CDC& /*dc*/) {}

bool CWnd::OnEraseBkgnd(CDC& dc) {
    dc.FillSolidRect(GetClientRect(), GetBackgroundColour());
    return true;
}

// The colour is inherited up to the root, which uses the COLOR_BTNFACE system colour.
COLORREF CWnd::GetBackgroundColour() const {
    if (m_parent != nullptr) return m_parent->GetBackgroundColour();
    return GetSysColor(COLOR_BTNFACE);
}
// CClientDC: a context on the top-level surface positioned on the window.
namespace {

// A null or hidden window, or a top-level window with no surface, gets a context on a 1x1 scratch
// surface clipped to nothing, so drawing through it has no effect.
cairo_t* ClientContext(CWnd* wnd) {
    if (wnd != nullptr && wnd->IsWindowVisible()) {
        CWnd* top = wnd->GetTopLevelParent();
        if (cairo_surface_t* s = top->GetSurface()) return cairo_create(s);
    }
    cairo_surface_t* scratch = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1, 1);
    cairo_t* cr = cairo_create(scratch);
    // The context holds its own reference to the surface, so destroying the surface here leaves it
    // alive for as long as the context exists.
    cairo_surface_destroy(scratch);
    cairo_rectangle(cr, 0, 0, 0, 0);
    cairo_clip(cr);
    return cr;
}

}  // namespace

CClientDC::CClientDC(CWnd* wnd)
    : CDC(ClientContext(wnd), true), m_wnd(wnd), m_live(wnd != nullptr && wnd->IsWindowVisible()) {
    if (!m_live) return;
    // Clip to what every ancestor shows, then move the origin to the client top left.
    CRect visible = m_wnd->GetWindowRect();
    for (CWnd* w = m_wnd->GetParent(); w != nullptr; w = w->GetParent()) {
        CRect r = w->GetClientRect();
        w->ClientToScreen(&r);
        visible = visible.Intersect(r);
    }
    CWnd* top = m_wnd->GetTopLevelParent();
    CRect topRect = top->GetWindowRect();
    visible.OffsetRect(-topRect.left, -topRect.top);
    IntersectClipRect(visible);
    CPoint o = m_wnd->ClientOriginInTopLevel();
    OffsetOrigin(o.x, o.y);
    // Uses the window's font, or an inherited one, or the dialog font, which is the same choice
    // EffectiveFont makes.
    SelectObject(CFont(*(m_wnd->GetFont() ? m_wnd->GetFont() : &CFont::DialogFont())));
}

// Shows what was drawn without waiting for a paint. This is skipped if the window was destroyed
// meanwhile, or if there is no presenter or native window.
CClientDC::~CClientDC() {
    if (!m_live || !m_wnd->IsWindow()) return;
    CWnd* top = m_wnd->GetTopLevelParent();
    CWinApp* app = AfxGetApp();
    if (app == nullptr || app->GetPresenter() == nullptr || top->GetNativeId() == 0) return;
    // The flush makes sure the drawing has reached the surface's pixels before the presenter reads
    // them.
    cairo_surface_flush(top->GetSurface());
    CRect r(m_wnd->ClientOriginInTopLevel(), m_wnd->GetClientRect().Size());
    app->GetPresenter()->Present(top->GetNativeId(), top->GetSurface(), r);
}
