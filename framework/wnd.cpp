/*
 * Implements the CWnd window tree and its lifetime: creating child and top-level windows,
 * destroying them, replacing a dialog item, hit-testing, showing and enabling, focus and capture.
 * Windows link through m_parent and the parent's ordered m_children list. Top-level windows also
 * hold a TopLevel record with a cairo surface and, when the application has a presenter, a native
 * window. The application object's m_live set, m_pFocus and m_pCapture are updated here as windows
 * are created, subclassed and destroyed, so other code can check pointers with IsLive. Destruction
 * moves focus and capture away first, runs OnDestroy from the top down, then clears each window
 * from the leaves up and hands framework-owned objects to the application for later deletion.
 */
#include "framework/wnd.h"

#include <algorithm>

#include "framework/message_box.h"
#include "framework/ui_scale.h"
#include "framework/win_app.h"
#include "framework/wnd_top_level.h"

CWnd::CWnd() = default;

// A window still created when its object dies is destroyed first, so it is unlinked from its
// parent and from the application's records.
CWnd::~CWnd() {
    if (m_created) DestroyWindow();
}

// With an application, ownership passes to its Adopt.
void CWnd::AdoptWindow(std::unique_ptr<CWnd> wnd) {
    if (CWinApp* app = AfxGetApp()) app->Adopt(std::move(wnd));
    // Without an application there is nobody to hand the window to; it is deleted here.
}

// Owned children stay owned until this window is destroyed; DestroyWindow then hands them to the
// application's buried list.
void CWnd::AdoptOwnedChild(std::unique_ptr<CWnd> child) {
    m_ownedChildren.push_back(std::move(child));
}

// Returns null when this window does not own the child, leaving ownership with the caller.
std::unique_ptr<CWnd> CWnd::ReleaseOwnedChild(CWnd* child) {
    auto it = std::find_if(m_ownedChildren.begin(), m_ownedChildren.end(),
                           [child](const std::unique_ptr<CWnd>& p) { return p.get() == child; });
    if (it == m_ownedChildren.end()) return nullptr;
    std::unique_ptr<CWnd> out = std::move(*it);
    m_ownedChildren.erase(it);
    return out;
}

// The child goes just before `before`, or at the end when `before` is null or not a sibling. Order
// matters: later children hit-test first.
void CWnd::AttachToParent(CWnd* parent, CWnd* before) {
    m_parent = parent;
    if (parent == nullptr) return;
    auto& kids = parent->m_children;
    auto it = before ? std::find(kids.begin(), kids.end(), before) : kids.end();
    kids.insert(it, this);
}

bool CWnd::CreateChild(CWnd* parent, int id, const CRect& rect, const std::string& text,
                       DWORD style) {
    // Fails without side effects when already created or when the parent is missing or not a
    // window.
    if (m_created || parent == nullptr || !parent->IsWindow()) return false;
    m_id = id;
    m_rect = rect;
    m_text = text;
    m_style = style;
    // A WS_CHILD style without WS_VISIBLE starts hidden; a style lacking WS_CHILD starts shown.
    m_visible = (style & WS_VISIBLE) != 0 || (style & WS_CHILD) == 0;
    m_enabled = (style & WS_DISABLED) == 0;
    AttachToParent(parent, nullptr);
    m_created = true;
    if (CWinApp* app = AfxGetApp()) app->m_live.insert(this);
    Invalidate();
    return true;
}

// Works without an application too: the window then has a surface but no m_live entry, no
// registration and no native window. The owner only decides the native window's owner id.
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
    // A zero or negative size still gives a 1 x 1 surface, and the whole window is marked dirty.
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

// Follows m_parent to the root; a top-level window returns itself.
CWnd* CWnd::GetTopLevelParent() {
    CWnd* w = this;
    while (w->m_parent != nullptr) w = w->m_parent;
    return w;
}

// Destruction: the focus leaves the tree first (its owner is told while everything still
// exists), then OnDestroy runs top down, then the windows are unlinked and PostNcDestroy runs
// bottom up. Objects the framework owns are deleted later, when none of their code runs.
bool CWnd::DestroyWindow() {
    // m_destroying stops re-entry, for example a DestroyWindow call from inside an OnDestroy
    // handler.
    if (!m_created || m_destroying) return false;
    CWinApp* app = AfxGetApp();
    if (app != nullptr) {
        CWnd* focus = app->m_pFocus;
        if (focus != nullptr && (focus == this || IsChild(focus))) {
            // Focus leaves first, so the WM_KILLFOCUS handler still sees the whole tree.
            SetFocusTo(app, nullptr);
        }
        if (app->m_pCapture != nullptr && (app->m_pCapture == this || IsChild(app->m_pCapture))) {
            app->m_pCapture = nullptr;
        }
    }
    if (!m_created) return false;  // a focus handler destroyed it already
    std::vector<CWnd*> order;
    // order lists children before their parents, so the loops below run from the leaves up.
    DestroyRecursive(order);
    if (m_parent != nullptr) {
        auto& kids = m_parent->m_children;
        kids.erase(std::remove(kids.begin(), kids.end(), this), kids.end());
        // The parent repaints the area the window covered.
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
    // Owned objects are not deleted now, because their code may still be on the stack; they go to
    // the application's buried list. Without an application they are deleted when owned goes out
    // of scope.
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

// OnDestroy runs on a window before its children. The child list is copied because handlers can
// change it; children already being destroyed are skipped.
void CWnd::DestroyRecursive(std::vector<CWnd*>& order) {
    m_destroying = true;
    OnDestroy();
    std::vector<CWnd*> kids = m_children;
    for (CWnd* k : kids) {
        if (k->m_created && !k->m_destroying) k->DestroyRecursive(order);
    }
    order.push_back(this);
}

// The new object takes the old control's id, rectangle, text, style, visibility, enabled state and
// font, and is inserted just before it so the stacking order stays. The old control is unlinked
// without OnDestroy or PostNcDestroy, and focus moves across without WM_KILLFOCUS or WM_SETFOCUS.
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
    // Only an old control the parent owned is buried; any other stays with its owner.
    if (owned && app != nullptr) app->m_buried.push_back(std::move(owned));
    Invalidate();
    return true;
}

// Searches direct children only; with duplicate ids the earliest child wins.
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

// point is in this window's client coordinates and is shifted into each child's own. For example,
// a child at (10, 10) sees (15, 20) as (5, 10). A mouse-transparent child still lets its children
// be hit.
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

// Only strict descendants count: a window is not its own child, and null gives false.
bool CWnd::IsChild(const CWnd* wnd) const {
    for (const CWnd* w = wnd ? wnd->m_parent : nullptr; w != nullptr; w = w->m_parent) {
        if (w == this) return true;
    }
    return false;
}

void CWnd::SetWindowText(const std::string& text) {
    if (m_text == text) return;
    m_text = text;
    // Only a created top-level window with a native window passes the new text on as its title.
    if (m_parent == nullptr && m_created) {
        CWinApp* app = AfxGetApp();
        if (app != nullptr && app->GetPresenter() != nullptr && m_top && m_top->native != 0) {
            app->GetPresenter()->SetNativeTitle(m_top->native, text);
        }
    }
    Invalidate();
}

// Returns the old visibility. Hiding invalidates before m_visible is cleared and has the parent
// repaint the area; showing invalidates afterwards.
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

// A window is visible only when created and when it and every ancestor are shown.
bool CWnd::IsWindowVisible() const {
    if (!m_created) return false;
    for (const CWnd* w = this; w != nullptr; w = w->m_parent) {
        if (!w->m_visible) return false;
    }
    return true;
}

// Returns whether the window was disabled before, and keeps the WS_DISABLED style bit in step with
// m_enabled.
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
    // m_pFocus changes before any message, so handlers already see the new focus.
    app->m_pFocus = target;
    if (old != nullptr && old->m_created)
        old->SendMessage(WM_KILLFOCUS, reinterpret_cast<WPARAM>(target));
    // WM_SETFOCUS goes only if the WM_KILLFOCUS handler did not move the focus elsewhere; the old
    // window is passed only while it still exists.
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
    // The previous focus is returned only if it still exists after the change.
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
    // Capturing with an uncreated window clears the capture; the previous capture is returned
    // either way.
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
void CWnd::SetIcons(const std::vector<const CBitmap*>& icons) {
    CWinApp* app = AfxGetApp();
    const NativeWindowId id = GetNativeId();
    if (app != nullptr && app->GetPresenter() != nullptr && id != 0) {
        app->GetPresenter()->SetNativeIcons(id, icons);
    }
}
int CWnd::MessageBox(const std::string& text, const std::string& caption, UINT type) {
    CWinApp* app = AfxGetApp();
    // An empty caption falls back to the application name.
    std::string cap = caption.empty() && app ? app->GetAppName() : caption;
    CMessageBox box(text, cap, type, this);
    return box.DoModal();
}
