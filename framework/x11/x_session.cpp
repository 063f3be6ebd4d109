#include "framework/x11/x_session.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xresource.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <poll.h>

#include <array>
#include <cerrno>
#include <climits>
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
    std::fprintf(stderr, "%s: X error: %s (request %d)\n", program_invocation_short_name, text,
                 error->request_code);
    return 0;
}

bool KeyHeld(Display* display, const char keys[32], KeySym keysym)
{
    const KeyCode code = XKeysymToKeycode(display, keysym);
    return code != 0 && (keys[code / 8] & (1 << (code % 8))) != 0;
}

// Text as Latin-1 (the STRING target) from UTF-8, and back: characters beyond Latin-1 become
// "?".
std::string Utf8ToLatin1(const std::string& utf8)
{
    std::string out;
    for (size_t i = 0; i < utf8.size();) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
            ++i;
            continue;
        }
        size_t length = (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 1;
        unsigned code = '?';
        if (length == 2 && i + 1 < utf8.size()) {
            code = ((c & 0x1Fu) << 6) | (static_cast<unsigned char>(utf8[i + 1]) & 0x3Fu);
        }
        out.push_back(code <= 0xFF ? static_cast<char>(code) : '?');
        i += length;
    }
    return out;
}

std::string Latin1ToUtf8(const std::string& latin1)
{
    std::string out;
    for (char ch : latin1) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x80) {
            out.push_back(ch);
        } else {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

struct XFreeDeleter {
    void operator()(void* p) const
    {
        if (p != nullptr) {
            XFree(p);
        }
    }
};

// An unmapped window that owns the program's selections and receives the answers to its own
// requests, so that a selection outlives the dialog it was made in.
class CSelectionWindow {
public:
    explicit CSelectionWindow(Display* display)
        : m_display(display), m_window(XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0))
    {
    }
    ~CSelectionWindow() { XDestroyWindow(m_display, m_window); }
    CSelectionWindow(const CSelectionWindow&) = delete;
    CSelectionWindow& operator=(const CSelectionWindow&) = delete;
    ::Window Id() const { return m_window; }

private:
    Display* m_display;
    ::Window m_window;
};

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

    explicit State(std::unique_ptr<CXDisplay> d)
        : display(std::move(d)), selectionWindow(std::make_unique<CSelectionWindow>(display->Get()))
    {
        Display* dpy = display->Get();
        clipboardAtom = XInternAtom(dpy, "CLIPBOARD", False);
        targetsAtom = XInternAtom(dpy, "TARGETS", False);
        textAtom = XInternAtom(dpy, "TEXT", False);
        incrAtom = XInternAtom(dpy, "INCR", False);
        transferAtom = XInternAtom(dpy, "SFP_SELECTION", False);
        netWmIcon = XInternAtom(dpy, "_NET_WM_ICON", False);
    }

    Atom SelectionAtom(ClipboardKind kind) const { return kind == ClipboardKind::Primary ? XA_PRIMARY : clipboardAtom; }

    // Another program asks for a selection this program owns.
    void OnSelectionRequest(XEvent& event)
    {
        const XSelectionRequestEvent& request = event.xselectionrequest;
        Display* dpy = display->Get();
        XSelectionEvent reply{};
        reply.type = SelectionNotify;
        reply.display = dpy;
        reply.requestor = request.requestor;
        reply.selection = request.selection;
        reply.target = request.target;
        reply.property = None;
        reply.time = request.time;
        // Old clients name no property: the target then serves as the property.
        const Atom property = request.property != None ? request.property : request.target;
        auto owned = selections.find(request.selection);
        if (owned != selections.end() && request.owner == selectionWindow->Id()) {
            const std::string& text = owned->second;
            if (request.target == targetsAtom) {
                const Atom targets[] = {targetsAtom, display->utf8String, XA_STRING, textAtom};
                XChangeProperty(dpy, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                                reinterpret_cast<const unsigned char*>(targets), 4);
                reply.property = property;
            } else if (request.target == display->utf8String || request.target == textAtom) {
                XChangeProperty(dpy, request.requestor, property, display->utf8String, 8, PropModeReplace,
                                reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
                reply.property = property;
            } else if (request.target == XA_STRING) {
                const std::string latin1 = Utf8ToLatin1(text);
                XChangeProperty(dpy, request.requestor, property, XA_STRING, 8, PropModeReplace,
                                reinterpret_cast<const unsigned char*>(latin1.data()), static_cast<int>(latin1.size()));
                reply.property = property;
            }
        }
        XEvent out{};
        out.xselection = reply;
        XSendEvent(dpy, request.requestor, False, NoEventMask, &out);
        XFlush(dpy);
    }

    void OnSelectionClear(XEvent& event) { selections.erase(event.xselectionclear.selection); }

    // Reads the answer to a conversion request from the transfer property; false when there
    // is none or it comes in increments (which this program does not take).
    bool ReadTransfer(std::string& text)
    {
        Atom type = None;
        int format = 0;
        unsigned long count = 0;
        unsigned long after = 0;
        unsigned char* raw = nullptr;
        if (XGetWindowProperty(display->Get(), selectionWindow->Id(), transferAtom, 0, LONG_MAX / 4, True,
                               AnyPropertyType, &type, &format, &count, &after, &raw) != Success) {
            return false;
        }
        std::unique_ptr<unsigned char, XFreeDeleter> data(raw);
        if (type == None || type == incrAtom || format != 8 || data == nullptr) {
            return false;
        }
        text.assign(reinterpret_cast<const char*>(data.get()), count);
        if (type == XA_STRING) {
            text = Latin1ToUtf8(text);
        }
        return true;
    }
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
        if (const TopLevel* clicked = Find(window); clicked != nullptr && clicked->native->IsPopup()) {
            chosen = clicked->owner;  // a popup never takes the keyboard from its owner
        }
        for (bool found = true; found;) {
            found = false;
            for (const auto& [id, top] : windows) {
                if (top.owner == chosen && top.native->Visible() && !top.native->IsPopup()) {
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
            if (top.native->Visible() && !top.native->IsPopup()) {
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
        lastTime = key.time;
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
                lastTime = button.time;
                TakeMask(button.state);
                Queue(NativeInput::Kind::Wheel, button.window, {button.x, button.y});
                pending.back().wheelSteps = button.button == Button4 ? 1 : -1;
            }
            return;
        }
        if (button.button != Button1 && button.button != Button2 && button.button != Button3) {
            return;  // the horizontal wheel buttons mean nothing to the panels
        }
        lastTime = button.time;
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
        pending.back().middleButton = button.button == Button2;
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
        // Open popups close when the keyboard leaves for another program.
        const ::Window focus = FocusedWindow();
        if (event.xfocus.detail != NotifyInferior && Find(focus) == nullptr) {
            Queue(NativeInput::Kind::Deactivated, event.xfocus.window);
        }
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
        if (top != nullptr && top->native->IsPopup()) {
            // Clicks anywhere come here while the popup is open; destroying it ends the grab.
            XGrabPointer(display->Get(), top->native->Id(), True,
                         ButtonPressMask | ButtonReleaseMask | PointerMotionMask, GrabModeAsync,
                         GrabModeAsync, None, None, CurrentTime);
            return;
        }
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
        table[SelectionRequest] = &State::OnSelectionRequest;
        table[SelectionClear] = &State::OnSelectionClear;
        return table;
    }

    std::unique_ptr<CXDisplay> display;
    std::unique_ptr<CSelectionWindow> selectionWindow;  // after the display: destroyed before it
    std::map<Atom, std::string> selections;            // the selections this program owns
    Time lastTime = CurrentTime;                        // of the last key or button event
    Atom clipboardAtom = None;
    Atom targetsAtom = None;
    Atom textAtom = None;
    Atom incrAtom = None;
    Atom transferAtom = None;
    Atom netWmIcon = None;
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

void CXSession::SetWindowClass(const std::string& windowClass)
{
    m_state->display->windowClass = windowClass;
}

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
                                      : kind == WindowKind::Popup   ? CXWindow::Kind::Popup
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
        top->focusWhenMapped = !top->native->IsPopup();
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

std::optional<std::string> CXSession::XftDpi() const
{
    const char* resources = XResourceManagerString(m_state->display->Get());
    if (resources == nullptr) {
        return std::nullopt;
    }
    XrmInitialize();
    XrmDatabase database = XrmGetStringDatabase(resources);
    if (database == nullptr) {
        return std::nullopt;
    }
    std::optional<std::string> dpi;
    char* type = nullptr;
    XrmValue value{};
    if (XrmGetResource(database, "Xft.dpi", "Xft.Dpi", &type, &value) == True && value.addr != nullptr) {
        dpi = std::string(value.addr);
    }
    XrmDestroyDatabase(database);
    return dpi;
}

void CXSession::OfferSelection(ClipboardKind kind, const std::string& utf8)
{
    State& s = *m_state;
    Display* dpy = s.display->Get();
    const Atom selection = s.SelectionAtom(kind);
    XSetSelectionOwner(dpy, selection, s.selectionWindow->Id(), s.lastTime);
    if (XGetSelectionOwner(dpy, selection) == s.selectionWindow->Id()) {
        s.selections[selection] = utf8;
    } else {
        s.selections.erase(selection);
    }
    XFlush(dpy);
}

std::optional<std::string> CXSession::RequestSelection(ClipboardKind kind, std::chrono::milliseconds timeout)
{
    State& s = *m_state;
    Display* dpy = s.display->Get();
    const Atom selection = s.SelectionAtom(kind);
    const ::Window owner = XGetSelectionOwner(dpy, selection);
    if (owner == None) {
        return std::nullopt;
    }
    if (owner == s.selectionWindow->Id()) {
        auto own = s.selections.find(selection);
        return own == s.selections.end() ? std::nullopt : std::optional<std::string>(own->second);
    }
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + timeout;
    // UTF-8 first; an owner that refuses it is asked for Latin-1.
    for (const Atom target : {s.display->utf8String, static_cast<Atom>(XA_STRING)}) {
        XDeleteProperty(dpy, s.selectionWindow->Id(), s.transferAtom);
        XConvertSelection(dpy, selection, target, s.transferAtom, s.selectionWindow->Id(), s.lastTime);
        XFlush(dpy);
        XEvent event;
        bool answered = false;
        while (!answered) {
            if (XCheckTypedWindowEvent(dpy, s.selectionWindow->Id(), SelectionNotify, &event)) {
                answered = event.xselection.selection == selection && event.xselection.target == target;
                continue;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            if (left.count() <= 0) {
                return std::nullopt;
            }
            pollfd fd{s.display->Fd(), POLLIN, 0};
            const int ready = poll(&fd, 1, static_cast<int>(left.count()));
            if (ready < 0 && errno != EINTR) {
                return std::nullopt;
            }
        }
        if (event.xselection.property == None) {
            continue;
        }
        std::string text;
        if (s.ReadTransfer(text)) {
            return text;
        }
        return std::nullopt;
    }
    return std::nullopt;
}

void CXSession::SetIcons(std::uint64_t id, const std::vector<Icon>& icons)
{
    TopLevel* top = m_state->Find(static_cast<::Window>(id));
    if (top == nullptr) {
        return;
    }
    // Format 32 properties travel as longs, whatever their size.
    std::vector<long> data;
    for (const Icon& icon : icons) {
        data.push_back(icon.width);
        data.push_back(icon.height);
        for (std::uint32_t pixel : icon.argb) {
            data.push_back(static_cast<long>(pixel));
        }
    }
    Display* dpy = m_state->display->Get();
    XChangeProperty(dpy, top->native->Id(), m_state->netWmIcon, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(data.data()), static_cast<int>(data.size()));
    XFlush(dpy);
}

std::optional<NativeInput> CXSession::NextInput(bool wait, bool& disconnected,
                                                std::optional<std::chrono::milliseconds> timeout)
{
    using Clock = std::chrono::steady_clock;
    const bool bounded = timeout.has_value();
    const Clock::time_point deadline = Clock::now() + timeout.value_or(std::chrono::milliseconds(0));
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
        int waitMs = -1;
        if (bounded) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            if (left.count() <= 0) {
                return std::nullopt;
            }
            waitMs = static_cast<int>(left.count()) + 1;
        }
        pollfd fd{s.display->Fd(), POLLIN, 0};
        const int ready = poll(&fd, 1, waitMs);
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready < 0 || (fd.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) {
            disconnected = true;
            return std::nullopt;
        }
    }
}
