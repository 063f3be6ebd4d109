// The application's popups: an open list or menu gets a native window of its own, painted
// from its owner and closed when the owner's window moves or the program loses the keyboard.

#include "framework/win_app.h"

#include <algorithm>

#include "framework/ui_scale.h"
#include "framework/win_app_popup.h"
#include "framework/wnd.h"

// A popup is drawn again when it opened or moved, or when its top level painted (its owner
// invalidates the top level when the popup's look changes).
void CWinApp::PaintPopups(const std::vector<CWnd*>& paintedTops) {
    for (const auto& popup : m_popups) {
        CWnd* owner = popup->owner;
        // Popups whose owner is gone, or which have no surface yet, are skipped.
        if (!IsLive(owner) || !popup->surface) continue;
        CWnd* top = owner->GetTopLevelParent();
        if (!popup->dirty &&
            std::find(paintedTops.begin(), paintedTops.end(), top) == paintedTops.end()) {
            continue;
        }
        popup->dirty = false;
        cairo_t* cr = cairo_create(popup->surface.get());
        {
            CDC dc(cr);
            // The owner paints in its top level's coordinates; the offset moves the popup rect to
            // the surface's origin. For example, with the rect at (40, 100), the point (40, 100)
            // lands on surface pixel (0, 0).
            dc.OffsetOrigin(-popup->rect.left, -popup->rect.top);
            dc.IntersectClipRect(popup->rect);
            dc.SelectObject(owner->EffectiveFont());
            owner->PaintPopup(dc);
        }
        cairo_destroy(cr);
        // The surface is flushed so the presenter reads the finished pixels; the whole surface is
        // then presented.
        cairo_surface_flush(popup->surface.get());
        if (m_presenter && popup->native != 0) {
            m_presenter->Present(popup->native, popup->surface.get(),
                                 CRect(CPoint(0, 0), popup->rect.Size()));
        }
    }
}

// Opening again, after a move, updates the existing record instead of adding one. Closing, a null
// owner or an owner that is no longer a window all take the close path.
void CWinApp::SetPopupOpen(CWnd* owner, bool open) {
    // The owner is removed first, so repeated opens never list it twice, and an open adds it at
    // the end.
    m_popupOwners.erase(std::remove(m_popupOwners.begin(), m_popupOwners.end(), owner),
                        m_popupOwners.end());
    if (open) m_popupOwners.push_back(owner);
    if (!open || owner == nullptr || !owner->IsWindow()) {
        ClosePopupWindow(owner);
    } else {
        const CRect rect = owner->OpenPopupRect();
        PopupWindow* popup = FindPopup(owner);
        if (popup == nullptr) {
            m_popups.push_back(std::make_unique<PopupWindow>());
            popup = m_popups.back().get();
            popup->owner = owner;
        }
        // The surface is made again only when it is missing or the size changed; a pure move keeps
        // it and just marks it dirty.
        const bool resized = !popup->surface || popup->rect.Size() != rect.Size();
        popup->rect = rect;
        popup->dirty = true;
        const double scale = GetScale();
        if (resized) {
            // Each side is at least one device pixel, so an empty rect still gives a usable
            // surface. The device scale lets drawing stay in logical pixels.
            cairo_surface_t* s = cairo_image_surface_create(
                CAIRO_FORMAT_RGB24, std::max(1, ToDevice(rect.Width(), scale)),
                std::max(1, ToDevice(rect.Height(), scale)));
            cairo_surface_set_device_scale(s, scale, scale);
            popup->surface.reset(s);
        }
        const CRect screen = PopupScreenRect(owner);
        // The native window is created once, owned by the top level's native window; later calls
        // only move it.
        if (m_presenter && popup->native == 0) {
            CWnd* top = owner->GetTopLevelParent();
            NativeWindowSpec spec;
            spec.screenRect = screen;
            spec.role = WindowRole::Popup;
            spec.owner = top->GetNativeId();
            popup->native = m_presenter->CreateNativeWindow(*owner, spec);
        } else if (m_presenter) {
            m_presenter->SetNativeBounds(popup->native, screen);
        }
    }
    // Invalidating the top level makes its next paint include the owner and, through PaintPopups,
    // the popup.
    if (owner && owner->IsWindow()) owner->GetTopLevelParent()->Invalidate();
}

CWinApp::PopupWindow* CWinApp::FindPopup(const CWnd* owner) const {
    for (const auto& p : m_popups) {
        if (p->owner == owner) return p.get();
    }
    return nullptr;
}

void CWinApp::ClosePopupWindow(CWnd* owner) {
    auto it = std::find_if(m_popups.begin(), m_popups.end(),
                           [owner](const auto& p) { return p->owner == owner; });
    if (it == m_popups.end()) return;
    // The record leaves m_popups before its native window is destroyed; the surface is freed when
    // popup goes out of scope.
    std::unique_ptr<PopupWindow> popup = std::move(*it);
    m_popups.erase(it);
    if (m_presenter && popup->native != 0) m_presenter->DestroyNativeWindow(popup->native);
}

NativeWindowId CWinApp::PopupNativeId(const CWnd* owner) const {
    const PopupWindow* p = FindPopup(owner);
    return p ? p->native : 0;
}

CRect CWinApp::PopupScreenRect(const CWnd* owner) const {
    const PopupWindow* p = FindPopup(owner);
    if (p == nullptr) return {};
    CRect r = p->rect;
    // The rect is in top-level coordinates; adding the top level's desktop position gives desktop
    // coordinates. For example, rect (40, 100) in a top level at (300, 200) gives (340, 300).
    r.OffsetRect(const_cast<CWnd*>(owner)->GetTopLevelParent()->GetWindowRect().TopLeft());
    return r;
}

cairo_surface_t* CWinApp::PopupSurface(const CWnd* owner) const {
    const PopupWindow* p = FindPopup(owner);
    return p ? p->surface.get() : nullptr;
}

void CWinApp::DismissPopups() {
    // A copy, because DismissPopup and SetPopupOpen edit m_popupOwners. A live owner's record is
    // closed even when it reports no open popup.
    std::vector<CWnd*> owners = m_popupOwners;
    for (CWnd* owner : owners) {
        if (IsLive(owner) && owner->HasOpenPopup()) owner->DismissPopup();
        if (IsLive(owner)) SetPopupOpen(owner, false);
    }
}

void CWinApp::DispatchPopupInput(CWnd& owner, const InputEvent& event) {
    const PopupWindow* popup = FindPopup(&owner);
    if (popup == nullptr || !IsLive(&owner)) return;
    InputEvent e = event;
    // Popup-window points become top-level points. For example, (5, 7) in a popup at (40, 100)
    // becomes (45, 107), which DispatchMouse offers to the owner's PopupMouse first.
    e.point = event.point + popup->rect.TopLeft();
    DispatchInput(*owner.GetTopLevelParent(), e);
}
