// X events turned into NativeInput: keys and modifiers, buttons and the wheel, focus, exposes,
// mapping, moves and sizes, the close request; and the wait for the next input.

#include "framework/x11/x_session.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <poll.h>

#include <cerrno>

#include "framework/messages.h"
#include "framework/x11/key_mapping.h"
#include "framework/x11/x_session_state.h"

using xsession::TopLevel;

namespace {

// XQueryKeymap gives 256 bits, one per keycode: keycode 50 is byte 6, bit 2. A keysym with no
// keycode maps to 0, which counts as not held.
bool KeyHeld(Display* display, const char keys[32], KeySym keysym) {
    const KeyCode code = XKeysymToKeycode(display, keysym);
    return code != 0 && (keys[code / 8] & (1 << (code % 8))) != 0;
}

}  // namespace

// Only shift, ctrl and alt come from the event's mask, with Alt taken as Mod1. Insert and delete
// keep whatever Key or OnFocusIn last set.
void CXSession::State::TakeMask(unsigned state) {
    mods.shift = (state & ShiftMask) != 0;
    mods.ctrl = (state & ControlMask) != 0;
    mods.alt = (state & Mod1Mask) != 0;
}

// The input carries the modifiers as they stand at queueing time. Callers fill the fields specific
// to a kind afterwards through pending.back().
void CXSession::State::Queue(NativeInput::Kind kind, ::Window window, CPoint point) {
    NativeInput input;
    input.kind = kind;
    input.window = window;
    input.point = point;
    input.modifiers = mods;
    pending.push_back(input);
}

// X reports the modifier state from before this event, so a modifier's own press or release is
// applied after TakeMask. For example, pressing Shift arrives without ShiftMask: TakeMask clears
// shift, and the switch sets it again.
void CXSession::State::Key(XEvent& event, bool press) {
    XKeyEvent& key = event.xkey;
    lastTime = key.time;
    char text[32];
    KeySym keysym = NoSymbol;
    XLookupString(&key, text, sizeof text, &keysym, nullptr);
    TakeMask(key.state);
    switch (x11keys::ModifierOf(keysym)) {
        case x11keys::Modifier::Shift:
            mods.shift = press;
            break;
        case x11keys::Modifier::Control:
            mods.ctrl = press;
            break;
        case x11keys::Modifier::Alt:
            mods.alt = press;
            break;
        case x11keys::Modifier::Plain:
            break;
    }
    // A modifier key yields only ModifiersChanged, never KeyDown or Char.
    if (x11keys::ModifierOf(keysym) != x11keys::Modifier::Plain) {
        Queue(NativeInput::Kind::ModifiersChanged, key.window);
        return;
    }
    UINT vk = x11keys::VirtualKey(keysym);
    if (vk == 0) {
        // Shifted punctuation such as "!" still names its key, as on other desktops.
        vk = x11keys::VirtualKey(XLookupKeysym(&key, 0));
    }
    // Insert and Delete are tracked as held keys, so every later input carries whether they are
    // down.
    if (vk == VK_INSERT) {
        mods.insert = press;
    } else if (vk == VK_DELETE) {
        mods.del = press;
    }
    // A keysym with no virtual key can still produce a Char below.
    if (vk != 0) {
        Queue(press ? NativeInput::Kind::KeyDown : NativeInput::Kind::KeyUp, key.window);
        pending.back().key = vk;
    }
    // With Alt or Ctrl a key is a command (a menu mnemonic), not typing.
    const char32_t ch = x11keys::Character(keysym);
    // Characters come only from presses, so a release never types.
    if (press && ch != 0 && !mods.alt && !mods.ctrl) {
        Queue(NativeInput::Kind::Char, key.window);
        pending.back().ch = ch;
    }
}

void CXSession::State::OnButton(XEvent& event) {
    XButtonEvent& button = event.xbutton;
    // Button4 is one notch away from the user (+1) and Button5 one notch toward them (-1). Their
    // releases are dropped.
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
        // Focus is requested only when the chosen window does not already have it.
        if (TopLevel* top = Find(keyboard); top != nullptr && FocusedWindow() != keyboard) {
            top->native->Focus();
        }
        // clicks.Press compares this press with the earlier ones (window, button, time and
        // position) and says whether it completes a double click.
        const bool isDouble =
            clicks.Press(button.window, button.button, button.time, button.x, button.y);
        kind = isDouble ? NativeInput::Kind::MouseDoubleClick : NativeInput::Kind::MouseDown;
    }
    // Releases carry the button flags too. Button1 leaves both flags false.
    Queue(kind, button.window, {button.x, button.y});
    pending.back().rightButton = button.button == Button3;
    pending.back().middleButton = button.button == Button2;
}

void CXSession::State::OnMotion(XEvent& event) {
    // Only the latest of a run of motions matters.
    while (XCheckTypedWindowEvent(display->Get(), event.xmotion.window, MotionNotify, &event)) {
    }
    TakeMask(event.xmotion.state);
    Queue(NativeInput::Kind::MouseMove, event.xmotion.window, {event.xmotion.x, event.xmotion.y});
}

void CXSession::State::OnFocusIn(XEvent& event) {
    // Focus changes from a grab starting or ending are not real moves of the keyboard. Ignoring
    // them keeps the modifiers and popups as they are.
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

void CXSession::State::OnFocusOut(XEvent& event) {
    if (event.xfocus.mode == NotifyGrab || event.xfocus.mode == NotifyUngrab) {
        return;
    }
    // Key releases now go elsewhere: nothing counts as held until this program sees it.
    mods = {};
    // A pending double click must not complete across a focus loss.
    clicks.Reset();
    Queue(NativeInput::Kind::ModifiersChanged, event.xfocus.window);
    // Open popups close when the keyboard leaves for another program.
    const ::Window focus = FocusedWindow();
    // NotifyInferior means the focus went into a child of this window. A focus that is not one of
    // the program's top-level windows (another program's window, or None) deactivates the program.
    // Moving between the program's own windows only refreshes the modifiers.
    if (event.xfocus.detail != NotifyInferior && Find(focus) == nullptr) {
        Queue(NativeInput::Kind::Deactivated, event.xfocus.window);
    }
}

void CXSession::State::OnExpose(XEvent& event) {
    const XExposeEvent& expose = event.xexpose;
    TopLevel* top = Find(expose.window);
    if (top == nullptr) {
        return;
    }
    // With a kept surface, the exposed rectangle is copied at once without involving the
    // framework. Otherwise one Repaint is queued per run of exposes, on its last event (count 0).
    if (top->surface != nullptr) {
        XRectangle clip{static_cast<short>(expose.x), static_cast<short>(expose.y),
                        static_cast<unsigned short>(expose.width),
                        static_cast<unsigned short>(expose.height)};
        top->native->Present(top->surface, &clip);
    } else if (expose.count == 0) {
        Queue(NativeInput::Kind::Repaint, expose.window);
    }
}

void CXSession::State::OnMapNotify(XEvent& event) {
    TopLevel* top = Find(event.xmap.window);
    // The early return also skips focusWhenMapped, so mapping a popup never moves the keyboard to
    // it.
    if (top != nullptr && top->native->IsPopup()) {
        // Clicks anywhere come here while the popup is open; destroying it ends the grab.
        XGrabPointer(display->Get(), top->native->Id(), True,
                     ButtonPressMask | ButtonReleaseMask | PointerMotionMask, GrabModeAsync,
                     GrabModeAsync, None, None, CurrentTime);
        return;
    }
    if (top != nullptr && top->focusWhenMapped) {
        // Cleared first, so a later remap by the window manager does not take the focus again.
        top->focusWhenMapped = false;
        top->native->Focus();
    }
}

void CXSession::State::OnConfigureNotify(XEvent& event) {
    const XConfigureEvent& configure = event.xconfigure;
    TopLevel* top = Find(configure.window);
    if (top == nullptr) {
        return;
    }
    CXWindow& native = *top->native;
    // TakeSize records the new size, so later comparisons here and in SetBounds see it as the
    // window's own. userSized tells SetBounds that the old surface must be dropped.
    if (native.IsSizable() &&
        (configure.width != native.Width() || configure.height != native.Height())) {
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
    // The event's x and y may be relative to a window manager's frame, so the window's origin is
    // translated to root coordinates. If the translation fails, no Moved is reported.
    if (!XTranslateCoordinates(display->Get(), configure.window, display->Root(), 0, 0, &x, &y,
                               &child)) {
        return;
    }
    // The new position is compared with the last reported one, or else with where the window was
    // placed. For example, placed at (100,50) and decorated to (101,74), the window queues Moved
    // (101,74). SetBounds then recognises (101,74) as reported and does not move the window down
    // again.
    const int knownX = top->hasPosition ? top->reportedX : native.X();
    const int knownY = top->hasPosition ? top->reportedY : native.Y();
    if (x != knownX || y != knownY) {
        top->hasPosition = true;
        top->reportedX = x;
        top->reportedY = y;
        Queue(NativeInput::Kind::Moved, configure.window, {x, y});
    }
}

void CXSession::State::OnClientMessage(XEvent& event) {
    const XClientMessageEvent& message = event.xclient;
    // Only WM_DELETE_WINDOW, which is carried in data.l[0] of a format-32 WM_PROTOCOLS message,
    // becomes Close. Other protocol messages are dropped.
    if (message.message_type == display->wmProtocols && message.format == 32 &&
        static_cast<Atom>(message.data.l[0]) == display->wmDeleteWindow) {
        Queue(NativeInput::Kind::Close, message.window);
    }
}

// The table is indexed by event type. Types left unset stay null, and NextInput discards those
// events.
constexpr std::array<CXSession::State::Handler, LASTEvent> CXSession::State::MakeHandlers() {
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

std::optional<NativeInput> CXSession::NextInput(bool wait, bool& disconnected,
                                                std::optional<std::chrono::milliseconds> timeout) {
    using Clock = std::chrono::steady_clock;
    const bool bounded = timeout.has_value();
    // The deadline is fixed once, so rounds that end in EINTR or in events producing no input do
    // not extend the wait.
    const Clock::time_point deadline =
        Clock::now() + timeout.value_or(std::chrono::milliseconds(0));
    static constexpr std::array<State::Handler, LASTEvent> kHandlers = State::MakeHandlers();
    State& s = *m_state;
    Display* dpy = s.display->Get();
    disconnected = false;
    for (;;) {
        // Reading stops as soon as one input is queued, so inputs come out in event order. Events
        // that queue nothing, such as an expose answered from the kept surface, keep the loop
        // reading.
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
        // Requests made by the handlers must reach the server before the wait blocks.
        XFlush(dpy);
        int waitMs = -1;
        if (bounded) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            if (left.count() <= 0) {
                return std::nullopt;
            }
            // duration_cast truncates, so one millisecond is added to avoid waking just before the
            // deadline. For example, 2.6 ms left becomes 2, and the wait is 3.
            waitMs = static_cast<int>(left.count()) + 1;
        }
        pollfd fd{s.display->Fd(), POLLIN, 0};
        // A timeout (0) loops back, and the next round finds no time left. Readable data loops
        // back to XPending.
        const int ready = poll(&fd, 1, waitMs);
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        // An error, a hangup or an invalid descriptor means the display connection is gone.
        if (ready < 0 || (fd.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) {
            disconnected = true;
            return std::nullopt;
        }
    }
}
