#include "framework/x11/x_session.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <poll.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <deque>
#include <map>

#include "framework/messages.h"
#include "framework/x11/click_tracker.h"
#include "framework/x11/key_mapping.h"
#include "framework/x11/x_display.h"
#include "framework/x11/x_window.h"

namespace {

// Xlib's default error handler ends the program on any protocol error, also on harmless ones
// such as a focus request for a window that was unmapped a moment before. Report and go on.
int ReportXError(Display* display, XErrorEvent* error)
{
    char text[256] = {};
    XGetErrorText(display, error->error_code, text, sizeof text);
    std::fprintf(stderr, "t5150-sfp: X error: %s (request %d)\n", text, error->request_code);
    return 0;
}

bool KeyHeld(Display* display, const char keys[32], KeySym keysym)
{
    const KeyCode code = XKeysymToKeycode(display, keysym);
    return code != 0 && (keys[code / 8] & (1 << (code % 8))) != 0;
}

struct TopLevel {
    std::unique_ptr<CXWindow> native;
    cairo_surface_t* surface = nullptr;  // the framework's pixels, owned by the framework
    ::Window owner = None;
    bool focusWhenMapped = false;
    bool hidden = false;       // hidden on purpose: presenting does not map it
    bool userSized = false;    // a size from the user was reported the framework has not set yet
    bool hasPosition = false;  // reportedX/Y hold the last position reported as Moved
    int reportedX = 0;
    int reportedY = 0;
};

}  // namespace

struct CXSession::State {
    using Handler = void (State::*)(XEvent& event);

    explicit State(std::unique_ptr<CXDisplay> d) : display(std::move(d)) {}
    ~State() { windows.clear(); }  // every X window goes before the connection it lives on

    TopLevel* Find(::Window window)
    {
        auto it = windows.find(window);
        return it == windows.end() ? nullptr : &it->second;
    }

    ::Window FocusedWindow() const
    {
        ::Window focus = None;
        int revert = 0;
        XGetInputFocus(display->Get(), &focus, &revert);
        return focus;
    }

    // The window that should have the keyboard when `window` is clicked: the last shown
    // window transient for it (its open dialog), else the window itself.
    ::Window KeyboardWindowFor(::Window window)
    {
        ::Window chosen = window;
        for (bool found = true; found;) {
            found = false;
            for (const auto& [id, top] : windows) {
                if (top.owner == chosen && top.native->Visible()) {
                    chosen = id;
                    found = true;
                }
            }
        }
        return chosen;
    }

    void FocusSomeWindow(::Window preferred)
    {
        if (TopLevel* top = Find(preferred); top != nullptr && top->native->Visible()) {
            top->native->Focus();
            return;
        }
        for (auto& [id, top] : windows) {
            if (top.native->Visible()) {
                top.native->Focus();
                return;
            }
        }
    }

    // The modifier state after an event whose state mask (taken before the event) is `state`.
    // Insert and Delete are not X modifiers: only their own key events tell about them.
    void TakeMask(unsigned state)
    {
        mods.shift = (state & ShiftMask) != 0;
        mods.ctrl = (state & ControlMask) != 0;
        mods.alt = (state & Mod1Mask) != 0;
    }

    void Queue(NativeInput::Kind kind, ::Window window, CPoint point = {})
    {
        NativeInput input;
        input.kind = kind;
        input.window = window;
        input.point = point;
        input.modifiers = mods;
        pending.push_back(input);
    }

    void Key(XEvent& event, bool press)
    {
        XKeyEvent& key = event.xkey;
        char text[32];
        KeySym keysym = NoSymbol;
        XLookupString(&key, text, sizeof text, &keysym, nullptr);
        TakeMask(key.state);
        switch (x11keys::ModifierOf(keysym)) {
        case x11keys::Modifier::Shift: mods.shift = press; break;
        case x11keys::Modifier::Control: mods.ctrl = press; break;
        case x11keys::Modifier::Alt: mods.alt = press; break;
        case x11keys::Modifier::Plain: break;
        }
        if (x11keys::ModifierOf(keysym) != x11keys::Modifier::Plain) {
            Queue(NativeInput::Kind::ModifiersChanged, key.window);
            return;
        }
        UINT vk = x11keys::VirtualKey(keysym);
        if (vk == 0) {
            // Shifted punctuation such as "!" still names its key, as on other desktops.
            vk = x11keys::VirtualKey(XLookupKeysym(&key, 0));
        }
        if (vk == VK_INSERT) {
            mods.insert = press;
        } else if (vk == VK_DELETE) {
            mods.del = press;
        }
        if (vk != 0) {
            Queue(press ? NativeInput::Kind::KeyDown : NativeInput::Kind::KeyUp, key.window);
            pending.back().key = vk;
        }
        // With Alt or Ctrl a key is a command (a menu mnemonic), not typing.
        const char32_t ch = x11keys::Character(keysym);
        if (press && ch != 0 && !mods.alt && !mods.ctrl) {
            Queue(NativeInput::Kind::Char, key.window);
            pending.back().ch = ch;
        }
    }

    void OnKeyPress(XEvent& event) { Key(event, true); }
    void OnKeyRelease(XEvent& event) { Key(event, false); }

    void OnButton(XEvent& event)
    {
        XButtonEvent& button = event.xbutton;
        if (button.button == Button4 || button.button == Button5) {
            // A wheel notch arrives as a press and a release of its own button.
            if (event.type == ButtonPress) {
                TakeMask(button.state);
                Queue(NativeInput::Kind::Wheel, button.window, {button.x, button.y});
                pending.back().wheelSteps = button.button == Button4 ? 1 : -1;
            }
            return;
        }
        if (button.button != Button1 && button.button != Button3) {
            return;  // the middle button means nothing to the panels
        }
        TakeMask(button.state);
        NativeInput::Kind kind = NativeInput::Kind::MouseUp;
        if (event.type == ButtonPress) {
            // Without a window manager nobody else gives a clicked window the keyboard. A
            // window with a dialog open over it leaves the keyboard with the dialog.
            const ::Window keyboard = KeyboardWindowFor(button.window);
            if (TopLevel* top = Find(keyboard); top != nullptr && FocusedWindow() != keyboard) {
                top->native->Focus();
            }
            const bool isDouble = clicks.Press(button.window, button.button, button.time, button.x, button.y);
            kind = isDouble ? NativeInput::Kind::MouseDoubleClick : NativeInput::Kind::MouseDown;
        }
        Queue(kind, button.window, {button.x, button.y});
        pending.back().rightButton = button.button == Button3;
    }

    void OnMotion(XEvent& event)
    {
        // Only the latest of a run of motions matters.
        while (XCheckTypedWindowEvent(display->Get(), event.xmotion.window, MotionNotify, &event)) {
        }
        TakeMask(event.xmotion.state);
        Queue(NativeInput::Kind::MouseMove, event.xmotion.window, {event.xmotion.x, event.xmotion.y});
    }

    void OnFocusIn(XEvent& event)
    {
        if (event.xfocus.mode == NotifyGrab || event.xfocus.mode == NotifyUngrab) {
            return;
        }
        // Keys pressed or let go while another window had the keyboard: ask the server.
        Display* dpy = display->Get();
        char keys[32] = {};
        XQueryKeymap(dpy, keys);
        mods.shift = KeyHeld(dpy, keys, XK_Shift_L) || KeyHeld(dpy, keys, XK_Shift_R);
        mods.ctrl = KeyHeld(dpy, keys, XK_Control_L) || KeyHeld(dpy, keys, XK_Control_R);
        mods.alt = KeyHeld(dpy, keys, XK_Alt_L) || KeyHeld(dpy, keys, XK_Alt_R);
        mods.insert = KeyHeld(dpy, keys, XK_Insert);
        mods.del = KeyHeld(dpy, keys, XK_Delete);
        Queue(NativeInput::Kind::ModifiersChanged, event.xfocus.window);
    }

    void OnFocusOut(XEvent& event)
    {
        if (event.xfocus.mode == NotifyGrab || event.xfocus.mode == NotifyUngrab) {
            return;
        }
        // Key releases now go elsewhere: nothing counts as held until this program sees it.
        mods = {};
        clicks.Reset();
        Queue(NativeInput::Kind::ModifiersChanged, event.xfocus.window);
    }

    void OnExpose(XEvent& event)
    {
        const XExposeEvent& expose = event.xexpose;
        TopLevel* top = Find(expose.window);
        if (top == nullptr) {
            return;
        }
        if (top->surface != nullptr) {
            XRectangle clip{static_cast<short>(expose.x), static_cast<short>(expose.y),
                            static_cast<unsigned short>(expose.width), static_cast<unsigned short>(expose.height)};
            top->native->Present(top->surface, &clip);
        } else if (expose.count == 0) {
            Queue(NativeInput::Kind::Repaint, expose.window);
        }
    }

    void OnMapNotify(XEvent& event)
    {
        TopLevel* top = Find(event.xmap.window);
        if (top != nullptr && top->focusWhenMapped) {
            top->focusWhenMapped = false;
            top->native->Focus();
        }
    }

    void OnConfigureNotify(XEvent& event)
    {
        const XConfigureEvent& configure = event.xconfigure;
        TopLevel* top = Find(configure.window);
        if (top == nullptr) {
            return;
        }
        CXWindow& native = *top->native;
        if (native.IsSizable() && (configure.width != native.Width() || configure.height != native.Height())) {
            // The user's new size: the framework draws a surface of that size next.
            native.TakeSize(configure.width, configure.height);
            top->userSized = true;
            Queue(NativeInput::Kind::Resized, configure.window);
            pending.back().size = CSize(configure.width, configure.height);
        } else if (configure.width != native.Width() || configure.height != native.Height()) {
            // The size is the program's: a window manager ignoring the hints, or a tool
            // resizing the window directly, does not get to change it.
            XResizeWindow(display->Get(), configure.window, static_cast<unsigned>(native.Width()),
                          static_cast<unsigned>(native.Height()));
        }
        int x = 0;
        int y = 0;
        ::Window child = None;
        if (!XTranslateCoordinates(display->Get(), configure.window, display->Root(), 0, 0, &x, &y, &child)) {
            return;
        }
        const int knownX = top->hasPosition ? top->reportedX : native.X();
        const int knownY = top->hasPosition ? top->reportedY : native.Y();
        if (x != knownX || y != knownY) {
            top->hasPosition = true;
            top->reportedX = x;
            top->reportedY = y;
            Queue(NativeInput::Kind::Moved, configure.window, {x, y});
        }
    }

    void OnClientMessage(XEvent& event)
    {
        const XClientMessageEvent& message = event.xclient;
        if (message.message_type == display->wmProtocols && message.format == 32 &&
            static_cast<Atom>(message.data.l[0]) == display->wmDeleteWindow) {
            Queue(NativeInput::Kind::Close, message.window);
        }
    }

    static constexpr std::array<Handler, LASTEvent> MakeHandlers()
    {
        std::array<Handler, LASTEvent> table{};
        table[KeyPress] = &State::OnKeyPress;
        table[KeyRelease] = &State::OnKeyRelease;
        table[ButtonPress] = &State::OnButton;
        table[ButtonRelease] = &State::OnButton;
        table[MotionNotify] = &State::OnMotion;
        table[FocusIn] = &State::OnFocusIn;
        table[FocusOut] = &State::OnFocusOut;
        table[Expose] = &State::OnExpose;
        table[MapNotify] = &State::OnMapNotify;
        table[ConfigureNotify] = &State::OnConfigureNotify;
        table[ClientMessage] = &State::OnClientMessage;
        return table;
    }

    std::unique_ptr<CXDisplay> display;
    std::map<::Window, TopLevel> windows;
    std::deque<NativeInput> pending;
    CClickTracker clicks;
    ModifierState mods;
    bool waitCursor = false;
};

std::unique_ptr<CXSession> CXSession::Open(const std::string& displayName, std::string& error)
{
    std::unique_ptr<CXDisplay> display = CXDisplay::Open(displayName, error);
    if (!display) {
        return nullptr;
    }
    XSetErrorHandler(ReportXError);
    // Without this a held key sends release and press pairs, and a held Insert or Delete
    // would seem to be let go between them.
    Bool supported = False;
    XkbSetDetectableAutoRepeat(display->Get(), True, &supported);
    return std::make_unique<CXSession>(std::make_unique<State>(std::move(display)));
}

CXSession::CXSession(std::unique_ptr<State> state) : m_state(std::move(state)) {}

CXSession::~CXSession() = default;

std::uint64_t CXSession::CreateWindow(const std::string& title, const CRect& rect, WindowKind kind,
                                      std::uint64_t ownerId)
{
    State& s = *m_state;
    auto owner = static_cast<::Window>(ownerId);
    if (s.Find(owner) == nullptr) {
        owner = None;
    }
    if (owner == None && kind == WindowKind::Dialog) {
        // A message box without an owner still belongs to the main window.
        for (const auto& [id, top] : s.windows) {
            if (top.owner == None) {
                owner = id;
                break;
            }
        }
    }
    const CXWindow::Kind nativeKind = kind == WindowKind::Frame     ? CXWindow::Kind::Normal
                                      : kind == WindowKind::Dialog  ? CXWindow::Kind::Dialog
                                      : kind == WindowKind::Sizable ? CXWindow::Kind::Sizable
                                                                    : CXWindow::Kind::Tool;
    auto native = std::make_unique<CXWindow>(*s.display, nativeKind, title, rect.left, rect.top, rect.Width(),
                                             rect.Height(), owner);
    native->SetCursor(s.waitCursor ? s.display->WatchCursor() : s.display->ArrowCursor());
    const ::Window id = native->Id();
    TopLevel& top = s.windows[id];
    top.native = std::move(native);
    top.owner = owner;
    XFlush(s.display->Get());
    return id;
}

void CXSession::DestroyWindow(std::uint64_t id)
{
    State& s = *m_state;
    const auto window = static_cast<::Window>(id);
    TopLevel* top = s.Find(window);
    if (top == nullptr) {
        return;
    }
    const bool hadFocus = s.FocusedWindow() == window;
    const ::Window owner = top->owner;
    s.windows.erase(window);
    s.clicks.Reset();
    // Input still queued for the window has nowhere to go.
    std::erase_if(s.pending, [id](const NativeInput& input) { return input.window == id; });
    if (hadFocus) {
        s.FocusSomeWindow(owner);
    }
    XFlush(s.display->Get());
}

void CXSession::SetTitle(std::uint64_t id, const std::string& title)
{
    if (TopLevel* top = m_state->Find(static_cast<::Window>(id))) {
        top->native->SetTitle(title);
        XFlush(m_state->display->Get());
    }
}

void CXSession::SetBounds(std::uint64_t id, const CRect& rect)
{
    TopLevel* top = m_state->Find(static_cast<::Window>(id));
    if (top == nullptr) {
        return;
    }
    CXWindow& native = *top->native;
    if (rect.Width() != native.Width() || rect.Height() != native.Height()) {
        // The framework makes a new surface of the new size and presents it.
        top->surface = nullptr;
        native.Resize(rect.Width(), rect.Height());
    } else if (top->userSized) {
        // The framework took the size the user gave: its old surface is gone.
        top->surface = nullptr;
    }
    top->userSized = false;
    // A position the framework only repeats from a Moved report is where the window already
    // is: moving there again would push a decorated window down by its title bar.
    const bool reported = top->hasPosition && rect.left == top->reportedX && rect.top == top->reportedY;
    if (!reported && (rect.left != native.X() || rect.top != native.Y())) {
        native.Move(rect.left, rect.top);
        top->hasPosition = false;
    }
    XFlush(m_state->display->Get());
}

void CXSession::Show(std::uint64_t id, bool show)
{
    TopLevel* top = m_state->Find(static_cast<::Window>(id));
    if (top == nullptr) {
        return;
    }
    top->hidden = !show;
    if (show) {
        top->focusWhenMapped = !top->native->Visible();
        top->native->Show();
    } else {
        const bool hadFocus = m_state->FocusedWindow() == top->native->Id();
        top->native->Hide();
        if (hadFocus) {
            m_state->FocusSomeWindow(top->owner);
        }
    }
    XFlush(m_state->display->Get());
}

void CXSession::Raise(std::uint64_t id)
{
    TopLevel* top = m_state->Find(static_cast<::Window>(id));
    if (top == nullptr || !top->native->Visible()) {
        return;
    }
    top->native->Raise();
    top->native->Focus();
    XFlush(m_state->display->Get());
}

void CXSession::Present(std::uint64_t id, cairo_surface_t* surface, const CRect& dirty)
{
    TopLevel* top = m_state->Find(static_cast<::Window>(id));
    if (top == nullptr) {
        return;
    }
    top->surface = surface;
    if (!top->native->Visible() && !top->hidden) {
        // Top-level windows are visible from their creation on; they go on screen with their
        // first pixels, once they have their final place (a dialog is centred after it is
        // made). The expose that follows the mapping copies the whole surface.
        top->focusWhenMapped = true;
        top->native->Show();
        XFlush(m_state->display->Get());
        return;
    }
    const CRect area = dirty.Intersect(CRect(0, 0, top->native->Width(), top->native->Height()));
    if (area.IsRectEmpty()) {
        return;
    }
    XRectangle clip{static_cast<short>(area.left), static_cast<short>(area.top),
                    static_cast<unsigned short>(area.Width()), static_cast<unsigned short>(area.Height())};
    top->native->Present(surface, &clip);
    XFlush(m_state->display->Get());
}

void CXSession::SetWaitCursor(bool wait)
{
    State& s = *m_state;
    s.waitCursor = wait;
    const Cursor cursor = wait ? s.display->WatchCursor() : s.display->ArrowCursor();
    for (auto& [id, top] : s.windows) {
        top.native->SetCursor(cursor);
    }
    // The wait cursor goes up just before a long operation blocks the loop: send it now.
    XFlush(s.display->Get());
}

void CXSession::Beep()
{
    XBell(m_state->display->Get(), 0);
    XFlush(m_state->display->Get());
}

CSize CXSession::DesktopSize() const
{
    return {m_state->display->ScreenWidth(), m_state->display->ScreenHeight()};
}

std::optional<NativeInput> CXSession::NextInput(bool wait, bool& disconnected)
{
    static constexpr std::array<State::Handler, LASTEvent> kHandlers = State::MakeHandlers();
    State& s = *m_state;
    Display* dpy = s.display->Get();
    disconnected = false;
    for (;;) {
        while (s.pending.empty() && XPending(dpy) > 0) {
            XEvent event;
            XNextEvent(dpy, &event);
            if (event.type >= 0 && event.type < LASTEvent && kHandlers[event.type] != nullptr) {
                (s.*kHandlers[event.type])(event);
            }
        }
        if (!s.pending.empty()) {
            NativeInput input = s.pending.front();
            s.pending.pop_front();
            return input;
        }
        if (!wait) {
            return std::nullopt;
        }
        XFlush(dpy);
        pollfd fd{s.display->Fd(), POLLIN, 0};
        const int ready = poll(&fd, 1, -1);
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready < 0 || (fd.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) {
            disconnected = true;
            return std::nullopt;
        }
    }
}
