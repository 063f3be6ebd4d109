#include "framework/win_app.h"

#include <algorithm>

#include "framework/dialog.h"
#include "framework/frame_wnd.h"
#include "framework/message_box.h"
#include "framework/ui_scale.h"
#include "framework/wnd.h"

namespace {

// The one running application object: the accessor's only state.
CWinApp* g_app = nullptr;

bool IsModifierKey(UINT vk) {
    return vk == VK_SHIFT || vk == VK_CONTROL || vk == VK_MENU || vk == VK_INSERT ||
           vk == VK_DELETE;
}

}  // namespace

// The native window of an open popup and the pixels drawn for it.
struct CWinApp::PopupWindow {
    struct SurfaceDeleter {
        void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
    };
    CWnd* owner = nullptr;
    CRect rect;  // in the owner's top-level coordinates
    NativeWindowId native = 0;
    std::unique_ptr<cairo_surface_t, SurfaceDeleter> surface;
    bool dirty = true;
};

CWinApp* AfxGetApp() {
    return g_app;
}

CWnd* AfxGetMainWnd() {
    return g_app ? g_app->m_pMainWnd : nullptr;
}

std::string AfxLoadString(UINT id) {
    return g_app ? g_app->LoadString(id) : std::string();
}

void AfxMessageBeep() {
    if (g_app) g_app->MessageBeep();
}

CWinApp::CWinApp(std::string appName) : m_appName(std::move(appName)) {
    g_app = this;
}

CWinApp::~CWinApp() {
    // Windows still open go first, while the application they call into still exists.
    for (int guard = 0; !m_topLevels.empty() && guard < 1000; ++guard) {
        m_topLevels.back()->DestroyWindow();
    }
    m_posted.clear();
    m_buried.clear();
    while (!m_popups.empty()) ClosePopupWindow(m_popups.back()->owner);
    std::vector<std::unique_ptr<CWnd>> adopted = std::move(m_adopted);
    adopted.clear();
    m_buried.clear();
    if (g_app == this) g_app = nullptr;
}

void CWinApp::SetCommandLine(std::vector<std::string> args) {
    m_args = std::move(args);
}

std::string CWinApp::CommandLine() const {
    std::string out;
    for (const std::string& a : m_args) {
        if (!out.empty()) out += ' ';
        out += a;
    }
    return out;
}

void CWinApp::SetPresenter(std::unique_ptr<CPresenter> presenter) {
    m_presenter = std::move(presenter);
}

CSize CWinApp::GetDesktopSize() const {
    return m_presenter ? m_presenter->GetDesktopSize() : CSize(1024, 768);
}

double CWinApp::GetScale() const {
    return m_presenter ? m_presenter->GetScale() : 1.0;
}

void CWinApp::SetDialogBkColor(COLORREF background, COLORREF text) {
    m_dialogBk = background;
    m_dialogText = text;
}

int CWinApp::Run(int argc, char** argv) {
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i] ? argv[i] : "");
    SetCommandLine(std::move(args));
    return Run();
}

int CWinApp::Run() {
    if (InitInstance()) {
        ++m_loopDepth;
        while (!m_quit && m_pMainWnd != nullptr) {
            PumpPending();
            if (m_quit || m_pMainWnd == nullptr) break;
            if (m_presenter == nullptr || !m_presenter->PumpEvents(true)) break;
        }
        --m_loopDepth;
        PumpPending();
    }
    return ExitInstance();
}

void CWinApp::BeginWaitCursor() {
    if (++m_waitCount == 1 && m_presenter) m_presenter->SetCursor(CursorShape::Wait);
}

void CWinApp::EndWaitCursor() {
    if (m_waitCount == 0) return;
    if (--m_waitCount == 0 && m_presenter) m_presenter->SetCursor(CursorShape::Arrow);
}

void CWinApp::RestoreWaitCursor() {
    if (m_waitCount > 0 && m_presenter) m_presenter->SetCursor(CursorShape::Wait);
}

void CWinApp::MessageBeep(UINT /*type*/) {
    if (m_presenter) m_presenter->Beep();
}

void CWinApp::WinHelp(const std::string& helpFile) {
    if (m_presenter) m_presenter->RequestHelp(helpFile);
}

void CWinApp::PostMessage(CWnd* target, UINT message, WPARAM wParam, LPARAM lParam) {
    if (!IsLive(target)) return;
    m_posted.push_back({target, message, wParam, lParam});
}

void CWinApp::PostQuitMessage(int exitCode) {
    m_quit = true;
    m_exitCode = exitCode;
}

bool CWinApp::DeliverPosted() {
    bool did = false;
    while (!m_posted.empty()) {
        Posted m = m_posted.front();
        m_posted.pop_front();
        if (IsLive(m.target)) {
            ++m_dispatchDepth;
            m.target->SendMessage(m.message, m.wParam, m.lParam);
            --m_dispatchDepth;
        }
        did = true;
    }
    return did;
}

bool CWinApp::PumpPending() {
    bool did = DeliverPosted();
    if (FireDueTimers()) {
        did = true;
        DeliverPosted();  // what the timers' handlers posted
    }
    if (m_modalStack.empty() && m_dispatchDepth == 0) DeleteBuried();
    std::vector<CWnd*> tops = m_topLevels;
    for (CWnd* t : tops) {
        if (IsLive(t)) t->OnIdle();
    }
    PaintAll();
    return did;
}

void CWinApp::RunModalLoop(CDialog& dialog) {
    // A press in progress elsewhere is cancelled: its release will go to the dialog.
    if (CWnd* capture = m_pCapture; IsLive(capture) && capture->GetTopLevelParent() != &dialog) {
        m_pCapture = nullptr;
        capture->OnCancelMode();
    }
    m_modalStack.push_back(&dialog);
    if (m_presenter) m_presenter->OnModalStarted(dialog);
    while (!dialog.IsEnded() && dialog.IsWindow()) {
        PumpPending();
        if (dialog.IsEnded() || !dialog.IsWindow()) break;
        if (m_quit) break;
        if (m_presenter == nullptr || !m_presenter->PumpEvents(true)) {
            // Nothing can ever answer the dialog: it is cancelled rather than left hanging.
            if (!dialog.IsEnded()) dialog.EndDialog(IDCANCEL);
            break;
        }
    }
    m_modalStack.erase(std::remove(m_modalStack.begin(), m_modalStack.end(), &dialog),
                       m_modalStack.end());
    if (m_presenter) m_presenter->OnModalEnded(dialog);
}

CWnd* CWinApp::GetActiveWindow() const {
    if (!m_modalStack.empty()) return m_modalStack.back();
    return m_pMainWnd;
}

void CWinApp::PaintAll() {
    std::vector<CWnd*> tops = m_topLevels;
    std::vector<CWnd*> painted;
    for (CWnd* t : tops) {
        if (!IsLive(t)) continue;
        if (t->NeedsPaint()) painted.push_back(t);
        t->UpdateWindow();
    }
    PaintPopups(painted);
}

// A popup is drawn again when it opened or moved, or when its top level painted (its owner
// invalidates the top level when the popup's look changes).
void CWinApp::PaintPopups(const std::vector<CWnd*>& paintedTops) {
    for (const auto& popup : m_popups) {
        CWnd* owner = popup->owner;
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
            dc.OffsetOrigin(-popup->rect.left, -popup->rect.top);
            dc.IntersectClipRect(popup->rect);
            dc.SelectObject(owner->EffectiveFont());
            owner->PaintPopup(dc);
        }
        cairo_destroy(cr);
        cairo_surface_flush(popup->surface.get());
        if (m_presenter && popup->native != 0) {
            m_presenter->Present(popup->native, popup->surface.get(),
                                 CRect(CPoint(0, 0), popup->rect.Size()));
        }
    }
}

void CWinApp::RegisterTopLevel(CWnd* wnd) {
    m_topLevels.push_back(wnd);
}

void CWinApp::UnregisterTopLevel(CWnd* wnd) {
    m_topLevels.erase(std::remove(m_topLevels.begin(), m_topLevels.end(), wnd), m_topLevels.end());
}

void CWinApp::SetPopupOpen(CWnd* owner, bool open) {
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
        const bool resized = !popup->surface || popup->rect.Size() != rect.Size();
        popup->rect = rect;
        popup->dirty = true;
        const double scale = GetScale();
        if (resized) {
            cairo_surface_t* s = cairo_image_surface_create(
                CAIRO_FORMAT_RGB24, std::max(1, ToDevice(rect.Width(), scale)),
                std::max(1, ToDevice(rect.Height(), scale)));
            cairo_surface_set_device_scale(s, scale, scale);
            popup->surface.reset(s);
        }
        const CRect screen = PopupScreenRect(owner);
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
    r.OffsetRect(const_cast<CWnd*>(owner)->GetTopLevelParent()->GetWindowRect().TopLeft());
    return r;
}

cairo_surface_t* CWinApp::PopupSurface(const CWnd* owner) const {
    const PopupWindow* p = FindPopup(owner);
    return p ? p->surface.get() : nullptr;
}

void CWinApp::DismissPopups() {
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
    e.point = event.point + popup->rect.TopLeft();
    DispatchInput(*owner.GetTopLevelParent(), e);
}

std::chrono::milliseconds CWinApp::Now() const {
    if (m_presenter) return m_presenter->Now();
    return std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
}

void CWinApp::SetTimer(CWnd* wnd, UINT_PTR id, std::chrono::milliseconds elapse) {
    if (!IsLive(wnd)) return;
    elapse = std::max(elapse, std::chrono::milliseconds(1));
    const std::chrono::milliseconds due = Now() + elapse;
    auto it = std::find_if(m_timers.begin(), m_timers.end(),
                           [&](const Timer& t) { return t.wnd == wnd && t.id == id; });
    if (it != m_timers.end()) {
        it->elapse = elapse;
        it->due = due;
    } else {
        m_timers.push_back({wnd, id, elapse, due});
    }
    TellTimerDue();
}

bool CWinApp::KillTimer(CWnd* wnd, UINT_PTR id) {
    const auto before = m_timers.size();
    std::erase_if(m_timers, [&](const Timer& t) { return t.wnd == wnd && t.id == id; });
    if (m_timers.size() == before) return false;
    TellTimerDue();
    return true;
}

std::optional<std::chrono::milliseconds> CWinApp::NextTimerDue() const {
    std::optional<std::chrono::milliseconds> next;
    for (const Timer& t : m_timers) {
        if (!next || t.due < *next) next = t.due;
    }
    return next;
}

void CWinApp::TellTimerDue() {
    if (m_presenter) m_presenter->SetTimerDue(NextTimerDue());
}

bool CWinApp::FireDueTimers() {
    if (m_timers.empty()) return false;
    const std::chrono::milliseconds now = Now();
    std::vector<std::pair<CWnd*, UINT_PTR>> due;
    for (Timer& t : m_timers) {
        if (t.due <= now) {
            due.emplace_back(t.wnd, t.id);
            t.due = now + t.elapse;
        }
    }
    for (const auto& entry : due) {
        CWnd* const wnd = entry.first;
        const UINT_PTR id = entry.second;
        // An earlier handler may have killed this timer or destroyed its window.
        const bool still = std::any_of(m_timers.begin(), m_timers.end(), [&](const Timer& t) {
            return t.wnd == wnd && t.id == id;
        });
        if (!still || !IsLive(wnd)) continue;
        ++m_dispatchDepth;
        wnd->SendMessage(WM_TIMER, static_cast<WPARAM>(id));
        --m_dispatchDepth;
    }
    TellTimerDue();
    return !due.empty();
}

void CWinApp::SetClipboardText(ClipboardKind kind, const std::string& utf8) {
    if (m_presenter) m_presenter->OfferText(kind, utf8);
}

std::optional<std::string> CWinApp::GetClipboardText(ClipboardKind kind) {
    if (!m_presenter) return std::nullopt;
    return m_presenter->RequestText(kind);
}

void CWinApp::ForgetWindow(CWnd* wnd) {
    m_live.erase(wnd);
    if (std::erase_if(m_timers, [wnd](const Timer& t) { return t.wnd == wnd; }) > 0) {
        TellTimerDue();
    }
    m_posted.erase(std::remove_if(m_posted.begin(), m_posted.end(),
                                  [wnd](const Posted& p) { return p.target == wnd; }),
                   m_posted.end());
    if (m_pFocus == wnd) m_pFocus = nullptr;
    if (m_pCapture == wnd) m_pCapture = nullptr;
    m_popupOwners.erase(std::remove(m_popupOwners.begin(), m_popupOwners.end(), wnd),
                        m_popupOwners.end());
    ClosePopupWindow(wnd);
    UnregisterTopLevel(wnd);
    if (m_pMainWnd == wnd) {
        m_pMainWnd = nullptr;
        PostQuitMessage(0);
    }
}

void CWinApp::Adopt(std::unique_ptr<CWnd> wnd) {
    if (!wnd) return;
    if (!wnd->IsWindow()) {
        // Nothing will ever destroy it: delete it when it is safe.
        m_buried.push_back(std::move(wnd));
        return;
    }
    m_adopted.push_back(std::move(wnd));
}

void CWinApp::Bury(CWnd* wnd) {
    auto it = std::find_if(m_adopted.begin(), m_adopted.end(),
                           [wnd](const std::unique_ptr<CWnd>& p) { return p.get() == wnd; });
    if (it == m_adopted.end()) return;
    m_buried.push_back(std::move(*it));
    m_adopted.erase(it);
}

void CWinApp::DeleteBuried() {
    while (!m_buried.empty()) {
        std::vector<std::unique_ptr<CWnd>> batch = std::move(m_buried);
        m_buried.clear();
        batch.clear();
    }
}

bool CWinApp::IsInputBlocked(CWnd& topLevel) const {
    return !m_modalStack.empty() && m_modalStack.back() != &topLevel;
}

void CWinApp::DispatchInput(CWnd& topLevel, const InputEvent& event) {
    if (event.hasModifiers) m_keyboard.SetModifiers(event.modifiers);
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
            if (event.size != topLevel.m_rect.Size() && event.size.cx > 0 && event.size.cy > 0) {
                topLevel.SetWindowPos(nullptr, 0, 0, event.size.cx, event.size.cy,
                                      SWP_NOMOVE | SWP_NOZORDER);
            }
            break;
        case InputType::Close:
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

void CWinApp::DispatchMouse(CWnd& topLevel, const InputEvent& event) {
    if (IsInputBlocked(topLevel)) return;
    const CPoint p = event.point;
    std::vector<CWnd*> popups = m_popupOwners;
    if (event.type == InputType::MouseDown || event.type == InputType::MouseDoubleClick) {
        // A press in another top-level window closes the popups of the others.
        for (CWnd* owner : popups) {
            if (IsLive(owner) && owner->GetTopLevelParent() != &topLevel) {
                owner->DismissPopup();
                if (IsLive(owner)) SetPopupOpen(owner, false);
            }
        }
    }
    for (CWnd* owner : popups) {
        if (IsLive(owner) && owner->GetTopLevelParent() == &topLevel && owner->HasOpenPopup()) {
            if (owner->PopupMouse(event)) return;
        }
    }
    if (m_pCapture == nullptr && p.y < topLevel.NonClientTop()) {
        topLevel.PopupMouse(event);
        return;
    }
    CWnd* target = nullptr;
    if (IsLive(m_pCapture) && m_pCapture->GetTopLevelParent() == &topLevel) {
        target = m_pCapture;
    } else {
        const CPoint client = p - CPoint(0, topLevel.NonClientTop());
        target = topLevel.ChildWindowFromPoint(client);
        if (target == nullptr) target = &topLevel;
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
            message = left ? WM_LBUTTONDOWN : WM_RBUTTONDOWN;
            flags |= left ? MK_LBUTTON : MK_RBUTTON;
            break;
        case InputType::MouseUp:
            message = left ? WM_LBUTTONUP : WM_RBUTTONUP;
            break;
        case InputType::MouseDoubleClick:
            if (target->WantsDoubleClicks()) {
                message = left ? WM_LBUTTONDBLCLK : WM_RBUTTONDBLCLK;
            } else {
                message = left ? WM_LBUTTONDOWN : WM_RBUTTONDOWN;
            }
            flags |= left ? MK_LBUTTON : MK_RBUTTON;
            break;
        case InputType::MouseWheel: {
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

void CWinApp::DispatchKey(CWnd& topLevel, const InputEvent& event) {
    if (event.type != InputType::Char && IsModifierKey(event.key)) {
        m_keyboard.SetKey(event.key, event.type == InputType::KeyDown);
    }
    if (IsInputBlocked(topLevel)) return;
    CWnd* focus = m_pFocus;
    if (!IsLive(focus) || focus->GetTopLevelParent() != &topLevel) focus = &topLevel;

    if (event.type == InputType::Char) {
        const char32_t ch = event.ch;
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
        if (frame->IsMenuOpen()) {
            frame->PopupKey(vk);
            return;
        }
        const bool alt = m_keyboard.IsPhysicallyDown(VK_MENU);
        if ((vk == VK_F10 || alt) && frame->HandleMenuKey(vk, alt)) return;
        if (!alt && !m_keyboard.IsPhysicallyDown(VK_CONTROL) && frame->HandleAccelerator(vk)) return;
    }
    const UINT code = focus->OnGetDlgCode();
    CDialog* dialog = nullptr;
    for (CWnd* w = focus; w != nullptr; w = w->GetParent()) {
        if (auto* d = DynamicDowncast<CDialog>(w)) {
            dialog = d;
            break;
        }
    }
    if (dialog != nullptr && (code & DLGC_WANTALLKEYS) == 0) {
        const bool dialogKey =
            (vk == VK_TAB && (code & DLGC_WANTTAB) == 0) || vk == VK_RETURN || vk == VK_ESCAPE;
        if (dialogKey && dialog->PreTranslateKey(vk, true)) return;
    }
    focus->SendMessage(WM_KEYDOWN, vk);
}
