// CWnd messages: sending and posting, WindowProc's dispatch to the handlers, command and
// notification routing, timers, and the default handlers.

#include "framework/wnd.h"

#include <cstdint>

#include "framework/scroll_bar.h"
#include "framework/win_app.h"

// Queues the message through the application and returns false when there is no application or the
// window is not created.
bool CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    CWinApp* app = AfxGetApp();
    if (app == nullptr || !m_created) return false;
    app->PostMessage(this, message, wParam, lParam);
    return true;
}

// Delivers synchronously. A window that is not created gets nothing and returns 0.
LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    if (!m_created) return 0;
    return WindowProc(message, wParam, lParam);
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // The point comes from the signed low and high words of lParam, and wParam is read as MK_
    // flags. Cases that are not mouse messages ignore both.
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
            // The low word holds the flags and the high word the signed delta, so a high word of
            // 0xFF88 becomes -120, a turn towards the user.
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
            // Key handlers always get a repeat count of 1 and flags of 0.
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
            // lParam carries the control's pointer. The result is 1 only when an OnCommandId or
            // OnNotify handler ran.
            return OnCommand(LOWORD(wParam), HIWORD(wParam), reinterpret_cast<CWnd*>(lParam)) ? 1
                                                                                              : 0;
        case WM_VSCROLL:
            OnVScroll(LOWORD(wParam), HIWORD(wParam), reinterpret_cast<CScrollBar*>(lParam));
            return 0;
        case WM_DRAWITEM:
            OnDrawItem(static_cast<int>(wParam), reinterpret_cast<DRAWITEMSTRUCT*>(lParam));
            // WM_DRAWITEM always reports that it was handled, whatever OnDrawItem did.
            return 1;
        case WM_CLOSE:
            OnClose();
            return 0;
        case WM_PAINT:
            // WM_PAINT repaints the whole window at once rather than waiting for the idle paint.
            Invalidate();
            UpdateWindow();
            return 0;
        default:
            // The default OnMessage returns 0.
            return OnMessage(message, wParam, lParam);
    }
}
// Returns the caller's id, or 0 when there is no application or the window is not created.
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
    // Registering the same id again replaces the earlier handler.
    m_commandHandlers[id] = std::move(handler);
}

void CWnd::OnNotify(int controlId, UINT code, std::function<void()> handler) {
    m_notifyHandlers[{controlId, code}] = std::move(handler);
}

bool CWnd::OnCommand(UINT id, UINT code, CWnd* /*control*/) {
    // A handler registered for the control id and code comes first. A command handler runs only
    // for code 0: button 5 sending BN_CLICKED with no OnNotify entry runs the handler registered
    // for id 5.
    auto n = m_notifyHandlers.find({static_cast<int>(id), code});
    if (n != m_notifyHandlers.end()) {
        auto handler = n->second;  // a copy: the handler may replace the map entry
        handler();
        return true;
    }
    // Any nonzero code without an OnNotify entry returns false.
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
    // The parent gets this window's id in the low word and the code in the high word,
    // synchronously. Without a created parent nothing is sent.
    if (m_parent == nullptr || !m_parent->m_created) return;
    m_parent->SendMessage(WM_COMMAND, MAKEWPARAM(static_cast<UINT>(m_id), code),
                          reinterpret_cast<LPARAM>(this));
}
void CWnd::OnLButtonDown(UINT, CPoint) {}
void CWnd::OnLButtonUp(UINT, CPoint) {}
void CWnd::OnLButtonDblClk(UINT, CPoint) {}
void CWnd::OnRButtonDown(UINT, CPoint) {}
void CWnd::OnRButtonUp(UINT, CPoint) {}
void CWnd::OnRButtonDblClk(UINT, CPoint) {}
void CWnd::OnMouseMove(UINT, CPoint) {}
void CWnd::OnMouseWheel(UINT flags, int delta, CPoint point) {
    // Passes the wheel up with the point mapped into the parent's client coordinates, so it climbs
    // the tree until a window overrides the handler.
    if (m_parent != nullptr) m_parent->OnMouseWheel(flags, delta, MapPointTo(m_parent, point));
}
void CWnd::OnKeyDown(UINT, UINT, UINT) {}
void CWnd::OnKeyUp(UINT, UINT, UINT) {}
void CWnd::OnChar(UINT, UINT, UINT) {}
// Repaints on gaining or losing the focus so that the focus look follows.
void CWnd::OnSetFocus(CWnd*) {
    Invalidate();
}
void CWnd::OnKillFocus(CWnd*) {
    Invalidate();
}
void CWnd::OnVScroll(UINT, UINT, CScrollBar*) {}
void CWnd::OnDrawItem(int, DRAWITEMSTRUCT*) {}
void CWnd::OnClose() {
    // The default close destroys the window.
    DestroyWindow();
}
void CWnd::OnDestroy() {}
void CWnd::PostNcDestroy() {}
LRESULT CWnd::OnMessage(UINT, WPARAM, LPARAM) {
    return 0;
}
