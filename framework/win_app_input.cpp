// Input from the presenter: the application's single dispatch point, mouse and keyboard
// routing to the window under the pointer or with the focus, dialog keys and menu keys.

#include "framework/win_app.h"

#include <algorithm>

#include "framework/dialog.h"
#include "framework/frame_wnd.h"
#include "framework/wnd.h"

namespace {

// Besides Shift, Control and VK_MENU, Insert and Delete also count here, so DispatchKey records
// their held state in m_keyboard too.
bool IsModifierKey(UINT vk) {
    return vk == VK_SHIFT || vk == VK_CONTROL || vk == VK_MENU || vk == VK_INSERT ||
           vk == VK_DELETE;
}

}  // namespace

// Only the topmost modal dialog takes input while any dialog runs modally. For example, with one
// dialog open, the main window is blocked and the dialog is not; with an empty stack nothing is
// blocked.
bool CWinApp::IsInputBlocked(CWnd& topLevel) const {
    return !m_modalStack.empty() && m_modalStack.back() != &topLevel;
}

// Modifiers are stored before the checks below, so the keyboard state stays current even for
// events that are then dropped. m_dispatchDepth counts nested calls: a handler, or
// DispatchPopupInput, can re-enter here, and pending work is pumped only when the outermost call
// returns.
void CWinApp::DispatchInput(CWnd& topLevel, const InputEvent& event) {
    if (event.hasModifiers) m_keyboard.SetModifiers(event.modifiers);
    // Only live top-level windows take events; an event for a child window or a destroyed window
    // is ignored.
    if (!IsLive(&topLevel) || topLevel.GetParent() != nullptr) return;
    ++m_dispatchDepth;
    switch (event.type) {
        case InputType::Moved:
            // A popup stays where it opened on the desktop: it closes instead.
            if (event.point != topLevel.m_rect.TopLeft()) DismissPopups();
            topLevel.m_rect = CRect(event.point, topLevel.m_rect.Size());
            break;
        case InputType::Deactivated:
            DismissPopups();
            break;
        case InputType::Expose:
            topLevel.Invalidate();
            break;
        case InputType::ModifiersChanged:
            break;
        case InputType::Resized:
            // A zero or negative size, or one equal to the current size, is ignored, so no
            // SetWindowPos runs for it.
            if (event.size != topLevel.m_rect.Size() && event.size.cx > 0 && event.size.cy > 0) {
                topLevel.SetWindowPos(nullptr, 0, 0, event.size.cx, event.size.cy,
                                      SWP_NOMOVE | SWP_NOZORDER);
            }
            break;
        case InputType::Close:
            // A close request for a window that a modal dialog blocks is dropped, not queued.
            if (!IsInputBlocked(topLevel)) topLevel.SendMessage(WM_CLOSE);
            break;
        case InputType::KeyDown:
        case InputType::KeyUp:
        case InputType::Char:
            DispatchKey(topLevel, event);
            break;
        case InputType::MouseDown:
        case InputType::MouseUp:
        case InputType::MouseDoubleClick:
        case InputType::MouseMove:
        case InputType::MouseWheel:
            DispatchMouse(topLevel, event);
            break;
    }
    --m_dispatchDepth;
    if (m_dispatchDepth == 0) PumpPending();
}

// Runs in this order: popups of other top levels close on a press; open popups of this top level
// get the first chance; then the strip above the client area; then the captured window or the hit
// child. Coordinates arrive in the top level's space and leave in the target's client space.
void CWinApp::DispatchMouse(CWnd& topLevel, const InputEvent& event) {
    if (IsInputBlocked(topLevel)) return;
    const CPoint p = event.point;
    // A copy, because DismissPopup and SetPopupOpen edit m_popupOwners while the loops below run.
    std::vector<CWnd*> popups = m_popupOwners;
    if (event.type == InputType::MouseDown || event.type == InputType::MouseDoubleClick) {
        // A press in another top-level window closes the popups of the others.
        for (CWnd* owner : popups) {
            if (IsLive(owner) && owner->GetTopLevelParent() != &topLevel) {
                owner->DismissPopup();
                // DismissPopup may have destroyed the owner, so liveness is checked again before
                // the popup record is closed.
                if (IsLive(owner)) SetPopupOpen(owner, false);
            }
        }
    }
    for (CWnd* owner : popups) {
        if (IsLive(owner) && owner->GetTopLevelParent() == &topLevel && owner->HasOpenPopup()) {
            // PopupMouse returns true when the popup consumed the event; otherwise the event goes
            // on to normal routing.
            if (owner->PopupMouse(event)) return;
        }
    }
    // With a capture set, points in the strip still go to the captured window, so a drag keeps
    // getting moves there.
    if (m_pCapture == nullptr && p.y < topLevel.NonClientTop()) {
        topLevel.PopupMouse(event);
        return;
    }
    CWnd* target = nullptr;
    if (IsLive(m_pCapture) && m_pCapture->GetTopLevelParent() == &topLevel) {
        target = m_pCapture;
    } else {
        // For example, with NonClientTop 20, the top-level point (10, 35) hits children at client
        // point (10, 15).
        const CPoint client = p - CPoint(0, topLevel.NonClientTop());
        target = topLevel.ChildWindowFromPoint(client);
        if (target == nullptr) target = &topLevel;
        // Any disabled window from the target up to the top level, the top level included, drops
        // the event.
        for (CWnd* w = target; w != nullptr; w = w->GetParent()) {
            if (!w->IsWindowEnabled()) return;  // disabled windows drop their input
        }
    }
    const CPoint local = p - target->ClientOriginInTopLevel();
    UINT flags = CurrentKeyFlags();
    const bool left = event.button == MouseButton::Left;
    UINT message = WM_MOUSEMOVE;
    if (event.button == MouseButton::Middle) {
        // The middle button has no double click: a quick second press is another press.
        if (event.type == InputType::MouseDown || event.type == InputType::MouseDoubleClick) {
            target->SendMessage(WM_MBUTTONDOWN, flags | MK_MBUTTON, MAKELPARAM(local.x, local.y));
        } else if (event.type == InputType::MouseUp) {
            target->SendMessage(WM_MBUTTONUP, flags, MAKELPARAM(local.x, local.y));
        }
        return;
    }
    switch (event.type) {
        case InputType::MouseDown:
            // Only presses and double clicks add their button's MK_ flag; a release sends just the
            // current key flags.
            message = left ? WM_LBUTTONDOWN : WM_RBUTTONDOWN;
            flags |= left ? MK_LBUTTON : MK_RBUTTON;
            break;
        case InputType::MouseUp:
            message = left ? WM_LBUTTONUP : WM_RBUTTONUP;
            break;
        case InputType::MouseDoubleClick:
            // A window that does not want double clicks sees the second click as another press.
            if (target->WantsDoubleClicks()) {
                message = left ? WM_LBUTTONDBLCLK : WM_RBUTTONDBLCLK;
            } else {
                message = left ? WM_LBUTTONDOWN : WM_RBUTTONDOWN;
            }
            flags |= left ? MK_LBUTTON : MK_RBUTTON;
            break;
        case InputType::MouseWheel: {
            // The product is clamped to the signed 16-bit range because it travels in the high
            // word of wParam; three steps send 3 * WHEEL_DELTA.
            const int delta = std::clamp(event.wheelSteps * WHEEL_DELTA, -32768, 32767);
            target->SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(flags, static_cast<UINT>(delta)),
                                MAKELPARAM(local.x, local.y));
            return;
        }
        default:
            break;
    }
    target->SendMessage(message, flags, MAKELPARAM(local.x, local.y));
}

// Key downs run through the open menu, menu keys, accelerators and dialog keys before the focus
// window sees WM_KEYDOWN. Char and key-up events go straight to the focus.
void CWinApp::DispatchKey(CWnd& topLevel, const InputEvent& event) {
    // Held keys are recorded before the blocked check, so their state stays right while a modal
    // dialog blocks this window.
    if (event.type != InputType::Char && IsModifierKey(event.key)) {
        m_keyboard.SetKey(event.key, event.type == InputType::KeyDown);
    }
    if (IsInputBlocked(topLevel)) return;
    CWnd* focus = m_pFocus;
    // A dead focus, or one in another top level, makes the top level itself the target.
    if (!IsLive(focus) || focus->GetTopLevelParent() != &topLevel) focus = &topLevel;

    if (event.type == InputType::Char) {
        const char32_t ch = event.ch;
        // Tab, carriage return, line feed, Escape and backspace send no WM_CHAR; they reach
        // windows only as key downs.
        if (ch == U'\t' || ch == U'\r' || ch == U'\n' || ch == 0x1B || ch == 0x08) return;
        focus->SendMessage(WM_CHAR, static_cast<WPARAM>(ch));
        return;
    }
    if (event.type == InputType::KeyUp) {
        focus->SendMessage(WM_KEYUP, event.key);
        return;
    }
    const UINT vk = event.key;
    if (auto* frame = DynamicDowncast<CFrameWnd>(&topLevel)) {
        // While a frame's menu is open, every key down goes to the menu and nothing else.
        if (frame->IsMenuOpen()) {
            frame->PopupKey(vk);
            return;
        }
        const bool alt = m_keyboard.IsPhysicallyDown(VK_MENU);
        if ((vk == VK_F10 || alt) && frame->HandleMenuKey(vk, alt)) return;
        // Accelerators are tried only when neither Alt nor Control is physically held.
        if (!alt && !m_keyboard.IsPhysicallyDown(VK_CONTROL) && frame->HandleAccelerator(vk))
            return;
    }
    const UINT code = focus->OnGetDlgCode();
    CDialog* dialog = nullptr;
    // The nearest CDialog is searched from the focus window upward, the focus window included.
    for (CWnd* w = focus; w != nullptr; w = w->GetParent()) {
        if (auto* d = DynamicDowncast<CDialog>(w)) {
            dialog = d;
            break;
        }
    }
    // A window that reports DLGC_WANTALLKEYS keeps Tab, Return and Escape; DLGC_WANTTAB keeps only
    // Tab. Otherwise these keys go to the dialog, and WM_KEYDOWN is sent only if PreTranslateKey
    // does not handle them.
    if (dialog != nullptr && (code & DLGC_WANTALLKEYS) == 0) {
        const bool dialogKey =
            (vk == VK_TAB && (code & DLGC_WANTTAB) == 0) || vk == VK_RETURN || vk == VK_ESCAPE;
        if (dialogKey && dialog->PreTranslateKey(vk, true)) return;
    }
    focus->SendMessage(WM_KEYDOWN, vk);
}
