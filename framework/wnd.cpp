#include "framework/wnd.h"

#include <algorithm>
#include <cstdint>

#include "framework/client_dc.h"
#include "framework/message_box.h"
#include "framework/scroll_bar.h"
#include "framework/system_colours.h"
#include "framework/ui_scale.h"
#include "framework/win_app.h"

struct CWnd::TopLevel {
    struct SurfaceDeleter {
        void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
    };
    NativeWindowId native = 0;
    std::unique_ptr<cairo_surface_t, SurfaceDeleter> surface;
    CRect dirty;  // drawn-area coordinates
    WindowRole role = WindowRole::Frame;
};

CWnd::CWnd() = default;

CWnd::~CWnd() {
    if (m_created) DestroyWindow();
}

void CWnd::AdoptWindow(std::unique_ptr<CWnd> wnd) {
    if (CWinApp* app = AfxGetApp()) app->Adopt(std::move(wnd));
    // Without an application there is nobody to hand the window to; it is deleted here.
}

void CWnd::AdoptOwnedChild(std::unique_ptr<CWnd> child) {
    m_ownedChildren.push_back(std::move(child));
}

std::unique_ptr<CWnd> CWnd::ReleaseOwnedChild(CWnd* child) {
    auto it = std::find_if(m_ownedChildren.begin(), m_ownedChildren.end(),
                           [child](const std::unique_ptr<CWnd>& p) { return p.get() == child; });
    if (it == m_ownedChildren.end()) return nullptr;
    std::unique_ptr<CWnd> out = std::move(*it);
    m_ownedChildren.erase(it);
    return out;
}

void CWnd::AttachToParent(CWnd* parent, CWnd* before) {
    m_parent = parent;
    if (parent == nullptr) return;
    auto& kids = parent->m_children;
    auto it = before ? std::find(kids.begin(), kids.end(), before) : kids.end();
    kids.insert(it, this);
}

bool CWnd::CreateChild(CWnd* parent, int id, const CRect& rect, const std::string& text,
                       DWORD style) {
    if (m_created || parent == nullptr || !parent->IsWindow()) return false;
    m_id = id;
    m_rect = rect;
    m_text = text;
    m_style = style;
    m_visible = (style & WS_VISIBLE) != 0 || (style & WS_CHILD) == 0;
    m_enabled = (style & WS_DISABLED) == 0;
    AttachToParent(parent, nullptr);
    m_created = true;
    if (CWinApp* app = AfxGetApp()) app->m_live.insert(this);
    Invalidate();
    return true;
}

bool CWnd::CreateTopLevel(const std::string& title, const CRect& screenRect, WindowRole role,
                          CWnd* owner) {
    if (m_created) return false;
    CWinApp* app = AfxGetApp();
    m_rect = screenRect;
    m_text = title;
    m_parent = nullptr;
    m_owner = owner;
    m_top = std::make_unique<TopLevel>();
    m_top->role = role;
    m_created = true;
    ResizeSurface();
    if (app != nullptr) {
        app->m_live.insert(this);
        app->RegisterTopLevel(this);
        if (CPresenter* p = app->GetPresenter()) {
            NativeWindowSpec spec;
            spec.title = title;
            spec.screenRect = screenRect;
            spec.role = role;
            spec.owner = owner != nullptr && owner->GetTopLevelParent() != nullptr
                             ? owner->GetTopLevelParent()->GetNativeId()
                             : 0;
            m_top->native = p->CreateNativeWindow(*this, spec);
        }
    }
    Invalidate();
    return true;
}

void CWnd::ResizeSurface() {
    if (!m_top) return;
    const int w = std::max(1, m_rect.Width()), h = std::max(1, m_rect.Height());
    // The surface has the scale's device pixels; drawing on it stays in logical pixels.
    CWinApp* app = AfxGetApp();
    const double scale = app ? app->GetScale() : 1.0;
    cairo_surface_t* s = cairo_image_surface_create(
        CAIRO_FORMAT_RGB24, std::max(1, ToDevice(w, scale)), std::max(1, ToDevice(h, scale)));
    cairo_surface_set_device_scale(s, scale, scale);
    m_top->surface.reset(s);
    m_top->dirty = CRect(0, 0, w, h);
}

cairo_surface_t* CWnd::GetSurface() const {
    return m_top ? m_top->surface.get() : nullptr;
}

NativeWindowId CWnd::GetNativeId() const {
    return m_top ? m_top->native : 0;
}

CWnd* CWnd::GetTopLevelParent() {
    CWnd* w = this;
    while (w->m_parent != nullptr) w = w->m_parent;
    return w;
}

// Destruction: the focus leaves the tree first (its owner is told while everything still
// exists), then OnDestroy runs top down, then the windows are unlinked and PostNcDestroy runs
// bottom up. Objects the framework owns are deleted later, when none of their code runs.
bool CWnd::DestroyWindow() {
    if (!m_created || m_destroying) return false;
    CWinApp* app = AfxGetApp();
    if (app != nullptr) {
        CWnd* focus = app->m_pFocus;
        if (focus != nullptr && (focus == this || IsChild(focus))) {
            SetFocusTo(app, nullptr);
        }
        if (app->m_pCapture != nullptr && (app->m_pCapture == this || IsChild(app->m_pCapture))) {
            app->m_pCapture = nullptr;
        }
    }
    if (!m_created) return false;  // a focus handler destroyed it already
    std::vector<CWnd*> order;
    DestroyRecursive(order);
    if (m_parent != nullptr) {
        auto& kids = m_parent->m_children;
        kids.erase(std::remove(kids.begin(), kids.end(), this), kids.end());
        if (m_parent->m_created) m_parent->InvalidateRect(&m_rect);
    }
    for (CWnd* w : order) {
        w->m_created = false;
        if (app != nullptr) app->ForgetWindow(w);
        if (w->m_top) {
            if (app != nullptr && app->GetPresenter() != nullptr && w->m_top->native != 0) {
                app->GetPresenter()->DestroyNativeWindow(w->m_top->native);
            }
            w->m_top.reset();
        }
    }
    for (CWnd* w : order) {
        w->m_children.clear();
        std::vector<std::unique_ptr<CWnd>> owned = std::move(w->m_ownedChildren);
        w->m_ownedChildren.clear();
        for (auto& o : owned) {
            if (app != nullptr) {
                app->m_buried.push_back(std::move(o));
            }
        }
        w->m_destroying = false;
        w->m_parent = nullptr;
        w->PostNcDestroy();
        if (app != nullptr) app->Bury(w);
    }
    return true;
}

void CWnd::DestroyRecursive(std::vector<CWnd*>& order) {
    m_destroying = true;
    OnDestroy();
    std::vector<CWnd*> kids = m_children;
    for (CWnd* k : kids) {
        if (k->m_created && !k->m_destroying) k->DestroyRecursive(order);
    }
    order.push_back(this);
}

bool CWnd::SubclassDlgItem(int id, CWnd* parent) {
    if (m_created || parent == nullptr || !parent->IsWindow()) return false;
    CWnd* old = parent->GetDlgItem(id);
    if (old == nullptr || old == this) return false;
    m_id = old->m_id;
    m_rect = old->m_rect;
    m_text = old->m_text;
    m_style = old->m_style;
    m_visible = old->m_visible;
    m_enabled = old->m_enabled;
    m_font = old->m_font;
    TakeOverFrom(*old);
    AttachToParent(parent, old);
    m_created = true;
    CWinApp* app = AfxGetApp();
    if (app != nullptr) app->m_live.insert(this);
    const bool hadFocus = app != nullptr && app->m_pFocus == old;
    // The replaced control goes quietly: it is no longer part of the dialog.
    auto& kids = parent->m_children;
    kids.erase(std::remove(kids.begin(), kids.end(), old), kids.end());
    old->m_created = false;
    if (app != nullptr) {
        app->ForgetWindow(old);
        if (hadFocus) app->m_pFocus = this;
    }
    std::unique_ptr<CWnd> owned = parent->ReleaseOwnedChild(old);
    if (owned && app != nullptr) app->m_buried.push_back(std::move(owned));
    Invalidate();
    return true;
}

CWnd* CWnd::GetDlgItem(int id) const {
    for (CWnd* c : m_children) {
        if (c->m_id == id) return c;
    }
    return nullptr;
}

void CWnd::SetDlgItemText(int id, const std::string& text) {
    if (CWnd* c = GetDlgItem(id)) c->SetWindowText(text);
}

std::string CWnd::GetDlgItemText(int id) const {
    CWnd* c = GetDlgItem(id);
    return c ? c->GetWindowText() : std::string();
}

CWnd* CWnd::ChildWindowFromPoint(CPoint point) const {
    // Later children lie on top of earlier ones.
    for (auto it = m_children.rbegin(); it != m_children.rend(); ++it) {
        CWnd* c = *it;
        if (!c->m_visible || !c->m_rect.PtInRect(point)) continue;
        CWnd* deeper = c->ChildWindowFromPoint(point - c->m_rect.TopLeft());
        if (deeper != nullptr) return deeper;
        if (!c->IsMouseTransparent()) return c;
    }
    return nullptr;
}

bool CWnd::IsChild(const CWnd* wnd) const {
    for (const CWnd* w = wnd ? wnd->m_parent : nullptr; w != nullptr; w = w->m_parent) {
        if (w == this) return true;
    }
    return false;
}

CRect CWnd::GetClientRect() const {
    if (m_parent == nullptr) return CRect(0, 0, m_rect.Width(), m_rect.Height() - NonClientTop());
    return CRect(0, 0, m_rect.Width(), m_rect.Height());
}

CPoint CWnd::ClientOriginInTopLevel() const {
    if (m_parent == nullptr) return CPoint(0, NonClientTop());
    return m_parent->ClientOriginInTopLevel() + m_rect.TopLeft();
}

CRect CWnd::RectInTopLevel() const {
    if (m_parent == nullptr) return CRect(0, 0, m_rect.Width(), m_rect.Height());
    return CRect(ClientOriginInTopLevel(), m_rect.Size());
}

CRect CWnd::GetWindowRect() const {
    if (m_parent == nullptr) return m_rect;
    const CWnd* top = this;
    while (top->m_parent != nullptr) top = top->m_parent;
    CRect r = RectInTopLevel();
    r.OffsetRect(top->m_rect.TopLeft());
    return r;
}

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

CPoint CWnd::MapPointTo(const CWnd* other, CPoint p) const {
    CPoint s = p;
    ClientToScreen(&s);
    if (other != nullptr) other->ScreenToClient(&s);
    return s;
}

void CWnd::MoveWindow(const CRect& rect, bool repaint) {
    if (m_parent == nullptr) {
        SetWindowPos(nullptr, rect.left, rect.top, rect.Width(), rect.Height(),
                     SWP_NOZORDER | (repaint ? 0u : SWP_NOREDRAW));
        return;
    }
    if (repaint) m_parent->InvalidateRect(&m_rect);
    const bool resized = rect.Size() != m_rect.Size();
    m_rect = rect;
    if (repaint) Invalidate();
    if (resized) OnSize(rect.Width(), rect.Height());
}

bool CWnd::SetWindowPos(const CWnd* /*insertAfter*/, int x, int y, int cx, int cy, UINT flags) {
    if (!m_created) return false;
    CRect r = m_rect;
    if (!(flags & SWP_NOMOVE)) r = CRect(CPoint(x, y), r.Size());
    if (!(flags & SWP_NOSIZE)) r = CRect(r.TopLeft(), CSize(std::max(0, cx), std::max(0, cy)));
    if (m_parent != nullptr) {
        MoveWindow(r, !(flags & SWP_NOREDRAW));
        return true;
    }
    const bool resized = r.Size() != m_rect.Size();
    m_rect = r;
    if (resized) ResizeSurface();
    CWinApp* app = AfxGetApp();
    if (app != nullptr && app->GetPresenter() != nullptr && m_top && m_top->native != 0) {
        app->GetPresenter()->SetNativeBounds(m_top->native, m_rect);
    }
    Invalidate();
    if (resized) {
        CRect c = GetClientRect();
        OnSize(c.Width(), c.Height());
    }
    return true;
}

void CWnd::BringWindowToTop() {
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
        area = m_parent->GetClientRect();
        MoveWindow(CRect(CPoint(area.left + (area.Width() - m_rect.Width()) / 2,
                                area.top + (area.Height() - m_rect.Height()) / 2),
                         m_rect.Size()));
        return;
    }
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

void CWnd::SetWindowText(const std::string& text) {
    if (m_text == text) return;
    m_text = text;
    if (m_parent == nullptr && m_created) {
        CWinApp* app = AfxGetApp();
        if (app != nullptr && app->GetPresenter() != nullptr && m_top && m_top->native != 0) {
            app->GetPresenter()->SetNativeTitle(m_top->native, text);
        }
    }
    Invalidate();
}

bool CWnd::ShowWindow(int cmd) {
    const bool was = m_visible;
    const bool show = cmd != SW_HIDE;
    if (was == show) return was;
    if (!show) Invalidate();  // the area under it needs painting
    if (m_parent != nullptr && !show) m_parent->InvalidateRect(&m_rect);
    m_visible = show;
    if (show) Invalidate();
    if (m_parent == nullptr && m_created) {
        CWinApp* app = AfxGetApp();
        if (app != nullptr && app->GetPresenter() != nullptr && m_top && m_top->native != 0) {
            app->GetPresenter()->ShowNativeWindow(m_top->native, show);
        }
    }
    return was;
}

bool CWnd::IsWindowVisible() const {
    if (!m_created) return false;
    for (const CWnd* w = this; w != nullptr; w = w->m_parent) {
        if (!w->m_visible) return false;
    }
    return true;
}

bool CWnd::EnableWindow(bool enable) {
    const bool wasDisabled = !m_enabled;
    if (m_enabled == enable) return wasDisabled;
    m_enabled = enable;
    if (enable) {
        m_style &= ~WS_DISABLED;
    } else {
        m_style |= WS_DISABLED;
    }
    Invalidate();
    return wasDisabled;
}

void CWnd::SetFocusTo(CWinApp* app, CWnd* target) {
    CWnd* old = app->m_pFocus;
    if (old == target) return;
    app->m_pFocus = target;
    if (old != nullptr && old->m_created)
        old->SendMessage(WM_KILLFOCUS, reinterpret_cast<WPARAM>(target));
    if (target != nullptr && app->m_pFocus == target && target->m_created) {
        target->SendMessage(WM_SETFOCUS,
                            reinterpret_cast<WPARAM>(app->IsLive(old) ? old : nullptr));
    }
}

CWnd* CWnd::SetFocus() {
    CWinApp* app = AfxGetApp();
    if (app == nullptr || !m_created) return nullptr;
    CWnd* old = app->m_pFocus;
    SetFocusTo(app, this);
    return app->IsLive(old) ? old : nullptr;
}

CWnd* CWnd::GetFocus() {
    CWinApp* app = AfxGetApp();
    return app ? app->m_pFocus : nullptr;
}

CWnd* CWnd::SetCapture() {
    CWinApp* app = AfxGetApp();
    if (app == nullptr) return nullptr;
    CWnd* old = app->m_pCapture;
    app->m_pCapture = m_created ? this : nullptr;
    return old;
}

CWnd* CWnd::GetCapture() {
    CWinApp* app = AfxGetApp();
    return app ? app->m_pCapture : nullptr;
}

void CWnd::ReleaseCapture() {
    if (CWinApp* app = AfxGetApp()) app->m_pCapture = nullptr;
}

void CWnd::Invalidate(bool erase) {
    InvalidateRect(nullptr, erase);
}

void CWnd::InvalidateRect(const CRect* rect, bool /*erase*/) {
    if (!m_created) return;
    CWnd* top = GetTopLevelParent();
    if (!top->m_top) return;
    CRect r = rect ? *rect : GetClientRect();
    if (m_parent == nullptr && rect == nullptr) {
        r = CRect(0, 0, m_rect.Width(), m_rect.Height());
    } else {
        r.OffsetRect(ClientOriginInTopLevel());
    }
    r = r.Intersect(CRect(0, 0, top->m_rect.Width(), top->m_rect.Height()));
    top->m_top->dirty = top->m_top->dirty.Union(r);
}

void CWnd::UpdateWindow() {
    if (!m_created) return;
    CWnd* top = GetTopLevelParent();
    if (!top->m_top || top->m_top->dirty.IsRectEmpty()) return;
    CRect dirty = top->m_top->dirty;
    top->m_top->dirty = CRect();
    cairo_t* cr = cairo_create(top->m_top->surface.get());
    top->PaintTree(cr, dirty);
    cairo_destroy(cr);
    CWinApp* app = AfxGetApp();
    if (app != nullptr && app->GetPresenter() != nullptr && top->m_top && top->m_top->native != 0) {
        app->GetPresenter()->Present(top->m_top->native, top->m_top->surface.get(), dirty);
    }
}

void CWnd::PaintTree(cairo_t* cr, const CRect& clipInTopLevel) {
    if (!m_created) return;
    if (m_parent == nullptr) {
        const int nc = NonClientTop();
        if (nc > 0 && clipInTopLevel.top < nc) {
            CDC dc(cr);
            dc.IntersectClipRect(CRect(0, 0, m_rect.Width(), nc));
            PaintNonClient(dc);
        }
    }
    PaintSelf(cr, clipInTopLevel);
}

bool CWnd::NeedsPaint() const {
    const CWnd* top = this;
    while (top->m_parent != nullptr) top = top->m_parent;
    return top->m_top && !top->m_top->dirty.IsRectEmpty();
}

void CWnd::PaintSelf(cairo_t* cr, const CRect& clip) {
    if (!m_visible) return;
    CRect mine = RectInTopLevel();
    if (m_parent == nullptr) mine.top += NonClientTop();
    CRect area = mine.Intersect(clip);
    if (area.IsRectEmpty()) return;
    {
        CDC dc(cr);
        dc.IntersectClipRect(area);
        CPoint o = ClientOriginInTopLevel();
        dc.OffsetOrigin(o.x, o.y);
        dc.SelectObject(EffectiveFont());
        OnEraseBkgnd(dc);
        OnPaint(dc);
    }
    std::vector<CWnd*> kids = m_children;
    for (CWnd* k : kids) {
        if (k->m_created) k->PaintSelf(cr, area);
    }
}

void CWnd::SetFont(const CFont* font, bool redraw) {
    if (font != nullptr) {
        m_ownFont = std::make_unique<CFont>(*font);
        m_font = m_ownFont.get();
    } else {
        m_ownFont.reset();
        m_font = nullptr;
    }
    if (redraw) Invalidate();
}

const CFont* CWnd::GetFont() const {
    for (const CWnd* w = this; w != nullptr; w = w->m_parent) {
        if (w->m_font != nullptr) return w->m_font;
    }
    return nullptr;
}

const CFont& CWnd::EffectiveFont() const {
    const CFont* f = GetFont();
    return f ? *f : CFont::DialogFont();
}

bool CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    CWinApp* app = AfxGetApp();
    if (app == nullptr || !m_created) return false;
    app->PostMessage(this, message, wParam, lParam);
    return true;
}

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    if (!m_created) return 0;
    return WindowProc(message, wParam, lParam);
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    const CPoint pt(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
    const UINT flags = static_cast<UINT>(wParam);
    switch (message) {
        case WM_LBUTTONDOWN:
            OnLButtonDown(flags, pt);
            return 0;
        case WM_LBUTTONUP:
            OnLButtonUp(flags, pt);
            return 0;
        case WM_LBUTTONDBLCLK:
            OnLButtonDblClk(flags, pt);
            return 0;
        case WM_RBUTTONDOWN:
            OnRButtonDown(flags, pt);
            return 0;
        case WM_RBUTTONUP:
            OnRButtonUp(flags, pt);
            return 0;
        case WM_RBUTTONDBLCLK:
            OnRButtonDblClk(flags, pt);
            return 0;
        case WM_MOUSEMOVE:
            OnMouseMove(flags, pt);
            return 0;
        case WM_MOUSEWHEEL:
            OnMouseWheel(LOWORD(wParam), static_cast<std::int16_t>(HIWORD(wParam)), pt);
            return 0;
        case WM_MBUTTONDOWN:
            OnMButtonDown(flags, pt);
            return 0;
        case WM_MBUTTONUP:
            OnMButtonUp(flags, pt);
            return 0;
        case WM_TIMER:
            OnTimer(static_cast<UINT_PTR>(wParam));
            return 0;
        case WM_KEYDOWN:
            OnKeyDown(static_cast<UINT>(wParam), 1, 0);
            return 0;
        case WM_KEYUP:
            OnKeyUp(static_cast<UINT>(wParam), 1, 0);
            return 0;
        case WM_CHAR:
            OnChar(static_cast<UINT>(wParam), 1, 0);
            return 0;
        case WM_SETFOCUS:
            OnSetFocus(reinterpret_cast<CWnd*>(wParam));
            return 0;
        case WM_KILLFOCUS:
            OnKillFocus(reinterpret_cast<CWnd*>(wParam));
            return 0;
        case WM_COMMAND:
            return OnCommand(LOWORD(wParam), HIWORD(wParam), reinterpret_cast<CWnd*>(lParam)) ? 1
                                                                                              : 0;
        case WM_VSCROLL:
            OnVScroll(LOWORD(wParam), HIWORD(wParam), reinterpret_cast<CScrollBar*>(lParam));
            return 0;
        case WM_DRAWITEM:
            OnDrawItem(static_cast<int>(wParam), reinterpret_cast<DRAWITEMSTRUCT*>(lParam));
            return 1;
        case WM_CLOSE:
            OnClose();
            return 0;
        case WM_PAINT:
            Invalidate();
            UpdateWindow();
            return 0;
        default:
            return OnMessage(message, wParam, lParam);
    }
}

void CWnd::SetIcons(const std::vector<const CBitmap*>& icons) {
    CWinApp* app = AfxGetApp();
    const NativeWindowId id = GetNativeId();
    if (app != nullptr && app->GetPresenter() != nullptr && id != 0) {
        app->GetPresenter()->SetNativeIcons(id, icons);
    }
}

UINT_PTR CWnd::SetTimer(UINT_PTR id, UINT elapseMs) {
    CWinApp* app = AfxGetApp();
    if (app == nullptr || !m_created) return 0;
    app->SetTimer(this, id, std::chrono::milliseconds(elapseMs));
    return id;
}

bool CWnd::KillTimer(UINT_PTR id) {
    CWinApp* app = AfxGetApp();
    return app != nullptr && app->KillTimer(this, id);
}

void CWnd::OnCommandId(UINT id, std::function<void()> handler) {
    m_commandHandlers[id] = std::move(handler);
}

void CWnd::OnNotify(int controlId, UINT code, std::function<void()> handler) {
    m_notifyHandlers[{controlId, code}] = std::move(handler);
}

bool CWnd::OnCommand(UINT id, UINT code, CWnd* /*control*/) {
    auto n = m_notifyHandlers.find({static_cast<int>(id), code});
    if (n != m_notifyHandlers.end()) {
        auto handler = n->second;  // a copy: the handler may replace the map entry
        handler();
        return true;
    }
    if (code == 0) {
        auto c = m_commandHandlers.find(id);
        if (c != m_commandHandlers.end()) {
            auto handler = c->second;
            handler();
            return true;
        }
    }
    return false;
}

void CWnd::NotifyParent(UINT code) {
    if (m_parent == nullptr || !m_parent->m_created) return;
    m_parent->SendMessage(WM_COMMAND, MAKEWPARAM(static_cast<UINT>(m_id), code),
                          reinterpret_cast<LPARAM>(this));
}

void CWnd::BeginWaitCursor() {
    if (CWinApp* app = AfxGetApp()) app->BeginWaitCursor();
}

void CWnd::EndWaitCursor() {
    if (CWinApp* app = AfxGetApp()) app->EndWaitCursor();
}

int CWnd::MessageBox(const std::string& text, const std::string& caption, UINT type) {
    CWinApp* app = AfxGetApp();
    std::string cap = caption.empty() && app ? app->GetAppName() : caption;
    CMessageBox box(text, cap, type, this);
    return box.DoModal();
}

void CWnd::OnPaint(CDC& /*dc*/) {}

bool CWnd::OnEraseBkgnd(CDC& dc) {
    dc.FillSolidRect(GetClientRect(), GetBackgroundColour());
    return true;
}

COLORREF CWnd::GetBackgroundColour() const {
    if (m_parent != nullptr) return m_parent->GetBackgroundColour();
    return GetSysColor(COLOR_BTNFACE);
}

void CWnd::OnLButtonDown(UINT, CPoint) {}
void CWnd::OnLButtonUp(UINT, CPoint) {}
void CWnd::OnLButtonDblClk(UINT, CPoint) {}
void CWnd::OnRButtonDown(UINT, CPoint) {}
void CWnd::OnRButtonUp(UINT, CPoint) {}
void CWnd::OnRButtonDblClk(UINT, CPoint) {}
void CWnd::OnMouseMove(UINT, CPoint) {}
void CWnd::OnMouseWheel(UINT flags, int delta, CPoint point) {
    if (m_parent != nullptr) m_parent->OnMouseWheel(flags, delta, MapPointTo(m_parent, point));
}
void CWnd::OnKeyDown(UINT, UINT, UINT) {}
void CWnd::OnKeyUp(UINT, UINT, UINT) {}
void CWnd::OnChar(UINT, UINT, UINT) {}
void CWnd::OnSetFocus(CWnd*) {
    Invalidate();
}
void CWnd::OnKillFocus(CWnd*) {
    Invalidate();
}
void CWnd::OnVScroll(UINT, UINT, CScrollBar*) {}
void CWnd::OnDrawItem(int, DRAWITEMSTRUCT*) {}
void CWnd::OnClose() {
    DestroyWindow();
}
void CWnd::OnDestroy() {}
void CWnd::PostNcDestroy() {}
LRESULT CWnd::OnMessage(UINT, WPARAM, LPARAM) {
    return 0;
}

// CClientDC: a context on the top-level surface positioned on the window.
namespace {

cairo_t* ClientContext(CWnd* wnd) {
    if (wnd != nullptr && wnd->IsWindowVisible()) {
        CWnd* top = wnd->GetTopLevelParent();
        if (cairo_surface_t* s = top->GetSurface()) return cairo_create(s);
    }
    cairo_surface_t* scratch = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1, 1);
    cairo_t* cr = cairo_create(scratch);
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
    SelectObject(CFont(*(m_wnd->GetFont() ? m_wnd->GetFont() : &CFont::DialogFont())));
}

CClientDC::~CClientDC() {
    if (!m_live || !m_wnd->IsWindow()) return;
    CWnd* top = m_wnd->GetTopLevelParent();
    CWinApp* app = AfxGetApp();
    if (app == nullptr || app->GetPresenter() == nullptr || top->GetNativeId() == 0) return;
    cairo_surface_flush(top->GetSurface());
    CRect r(m_wnd->ClientOriginInTopLevel(), m_wnd->GetClientRect().Size());
    app->GetPresenter()->Present(top->GetNativeId(), top->GetSurface(), r);
}
