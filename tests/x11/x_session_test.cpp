// GoogleTest and the framework's headers come before the X headers: Xlib's macros (None,
// Expose, ...) would break them.
#include <gtest/gtest.h>

#include <cairo.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "framework/messages.h"
#include "framework/x11/x_session.h"
#include "tests/x11/xvfb_server.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

namespace {

using Kind = NativeInput::Kind;

// The X server is shared by all tests of this file; each test opens its own session and a
// second connection that plays the part of other clients (window manager, xdotool).
class XSessionTest : public ::testing::Test {
protected:
    // One Xvfb process serves the whole suite; when it cannot start, Running() stays false and
    // every test skips in SetUp instead of failing.
    static void SetUpTestSuite() { s_server = std::make_unique<CXvfbServer>(); }
    static void TearDownTestSuite() { s_server.reset(); }

    // Each test gets a fresh session on the shared display, with the session's own error text
    // shown on failure, plus a plain Xlib connection in `other` through which the test acts as an
    // outside client.
    void SetUp() override {
        if (!s_server->Running()) {
            GTEST_SKIP() << "Xvfb is not available";
        }
        std::string error;
        session = CXSession::Open(s_server->Display(), error);
        ASSERT_TRUE(session) << error;
        other = XOpenDisplay(s_server->Display().c_str());
        ASSERT_NE(other, nullptr);
    }

    // `other` stays null when SetUp skipped or stopped before opening it, hence the check before
    // XCloseDisplay.
    void TearDown() override {
        session.reset();
        if (other != nullptr) {
            XCloseDisplay(other);
        }
    }

    // The next input, waiting at most two seconds.
    std::optional<NativeInput> NextInput() {
        // XSync flushes whatever `other` queued (sent events, resizes, moves) and waits until the
        // server has handled it, so those effects already stand when polling starts.
        XSync(other, False);
        // 200 tries, with a 10 ms sleep after each empty one, make the two-second limit; a
        // reported disconnection is recorded as a failure, but polling goes on.
        for (int i = 0; i < 200; ++i) {
            bool disconnected = false;
            if (auto input = session->NextInput(false, disconnected)) {
                return input;
            }
            EXPECT_FALSE(disconnected);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return std::nullopt;
    }

    // Reads inputs until one of `kind` arrives (others are skipped).
    std::optional<NativeInput> NextOf(Kind kind) {
        // At most 20 inputs are looked at; nullopt comes back when NextInput times out or when
        // twenty inputs of other kinds arrive first, and the callers' ASSERT_TRUE then reports it.
        for (int i = 0; i < 20; ++i) {
            auto input = NextInput();
            if (!input || input->kind == kind) {
                return input;
            }
        }
        return std::nullopt;
    }

    // Lets the session handle what the server sent it so far (map, configure, expose).
    void Settle() {
        // Drains and discards every input that is ready, in twenty rounds 5 ms apart (about 100
        // ms), so the inputs a test reads afterwards are the ones it provoked itself.
        XSync(other, False);
        for (int i = 0; i < 20; ++i) {
            bool disconnected = false;
            while (session->NextInput(false, disconnected)) {
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    void SendButton(std::uint64_t window, int type, unsigned button, Time time, int x, int y,
                    unsigned state = 0) {
        XEvent event{};
        event.xbutton.type = type;
        event.xbutton.window = window;
        event.xbutton.root = DefaultRootWindow(other);
        event.xbutton.time = time;
        event.xbutton.x = x;
        event.xbutton.y = y;
        event.xbutton.button = button;
        event.xbutton.state = state;
        event.xbutton.same_screen = True;
        // With an empty event mask, the event goes to the client that created the destination
        // window, which is the session, and not to other listeners.
        XSendEvent(other, window, False, NoEventMask, &event);
    }

    void SendKey(std::uint64_t window, int type, KeySym keysym, unsigned state = 0) {
        XEvent event{};
        event.xkey.type = type;
        event.xkey.window = window;
        event.xkey.root = DefaultRootWindow(other);
        // The keycode is looked up on `other`, which shares the server's keyboard mapping with the
        // session.
        event.xkey.keycode = XKeysymToKeycode(other, keysym);
        event.xkey.state = state;
        event.xkey.same_screen = True;
        XSendEvent(other, window, False, NoEventMask, &event);
    }

    std::uint64_t MakeShownFrame() {
        // CRect(100, 50, 502, 454) spans 402 by 404, the frame size that later tests check and
        // draw into.
        const std::uint64_t id = session->CreateWindow("Frame", CRect(100, 50, 502, 454),
                                                       CXSession::WindowKind::Frame, 0);
        session->Show(id, true);
        Settle();
        return id;
    }

    static std::unique_ptr<CXvfbServer> s_server;
    std::unique_ptr<CXSession> session;
    Display* other = nullptr;
};

std::unique_ptr<CXvfbServer> XSessionTest::s_server;

TEST_F(XSessionTest, WindowsHaveTitleFixedSizeCloseProtocolAndOwner) {
    // 311..713 by 182..586 gives the fixed size 402 by 404 that the size hints below are checked
    // against.
    const std::uint64_t frame = session->CreateWindow(
        "Corvant T5150 Digital I/O", CRect(311, 182, 713, 586), CXSession::WindowKind::Frame, 0);
    const std::uint64_t box = session->CreateWindow("Corvant T5150 SFP", CRect(400, 300, 600, 400),
                                                    CXSession::WindowKind::Dialog, 0);
    XSync(other, False);

    char* name = nullptr;
    ASSERT_TRUE(XFetchName(other, frame, &name));
    EXPECT_STREQ(name, "Corvant T5150 Digital I/O");
    XFree(name);

    XSizeHints hints{};
    long supplied = 0;
    ASSERT_TRUE(XGetWMNormalHints(other, frame, &hints, &supplied));
    EXPECT_TRUE((hints.flags & PMinSize) && (hints.flags & PMaxSize));
    EXPECT_EQ(hints.min_width, 402);
    EXPECT_EQ(hints.max_width, 402);
    EXPECT_EQ(hints.min_height, 404);
    EXPECT_EQ(hints.max_height, 404);

    Atom* protocols = nullptr;
    int count = 0;
    ASSERT_TRUE(XGetWMProtocols(other, frame, &protocols, &count));
    // Only-if-exists is False, so the name is interned rather than only looked up, and the
    // comparison works even if no client used the atom before.
    const Atom deleteWindow = XInternAtom(other, "WM_DELETE_WINDOW", False);
    EXPECT_TRUE(std::find(protocols, protocols + count, deleteWindow) != protocols + count);
    XFree(protocols);

    // A message box without an owner still belongs to the main window.
    ::Window owner = None;
    ASSERT_TRUE(XGetTransientForHint(other, box, &owner));
    EXPECT_EQ(owner, frame);
    EXPECT_FALSE(XGetTransientForHint(other, frame, &owner));
}

TEST_F(XSessionTest, AResizeByAnotherClientIsUndone) {
    const std::uint64_t frame = MakeShownFrame();
    // The 700 by 600 request comes from outside the session, the way a window manager would
    // resize; the fixed frame must come back to 402 by 404.
    XResizeWindow(other, frame, 700, 600);
    Settle();
    ::Window root = None;
    int x = 0;
    int y = 0;
    unsigned width = 0;
    unsigned height = 0;
    unsigned border = 0;
    unsigned depth = 0;
    XGetGeometry(other, frame, &root, &x, &y, &width, &height, &border, &depth);
    EXPECT_EQ(width, 402u);
    EXPECT_EQ(height, 404u);
}

TEST_F(XSessionTest, NewBoundsAreFixedAgainAndAMoveIsReported) {
    const std::uint64_t frame = MakeShownFrame();
    // The new bounds of 280 by 300 (380 − 100, 350 − 50) must move both size limits with them, so
    // the frame stays fixed at its new size.
    session->SetBounds(frame, CRect(100, 50, 380, 350));
    Settle();
    XSizeHints hints{};
    long supplied = 0;
    ASSERT_TRUE(XGetWMNormalHints(other, frame, &hints, &supplied));
    EXPECT_EQ(hints.min_width, 280);
    EXPECT_EQ(hints.max_width, 280);
    EXPECT_EQ(hints.max_height, 300);

    // Another client moves the window: the framework hears of the new place.
    XMoveWindow(other, frame, 20, 30);
    // NextOf skips any other inputs that arrive before the Moved one.
    auto moved = NextOf(Kind::Moved);
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved->window, frame);
    EXPECT_EQ(moved->point, CPoint(20, 30));
}

// A sizable window (the trace view) keeps the size the user gives it and reports it; the wheel
// arrives as notches at the pointer.
TEST_F(XSessionTest, ASizableWindowTakesTheUsersSizeAndTheWheel) {
    // 600..1240 by 50..470 makes a 640 by 420 window; because it is sizable, it must carry no
    // maximum size hint.
    const std::uint64_t view = session->CreateWindow("Trace View", CRect(600, 50, 1240, 470),
                                                     CXSession::WindowKind::Sizable, 0);
    session->Show(view, true);
    Settle();
    XSizeHints hints{};
    long supplied = 0;
    ASSERT_TRUE(XGetWMNormalHints(other, view, &hints, &supplied));
    EXPECT_FALSE(hints.flags & PMaxSize);

    XResizeWindow(other, view, 700, 300);
    // The resize to 700 by 300 is reported as a Resized input and, unlike the frame's resize, is
    // kept on the server.
    auto resized = NextOf(Kind::Resized);
    ASSERT_TRUE(resized);
    EXPECT_EQ(resized->window, view);
    EXPECT_EQ(resized->size, CSize(700, 300));
    ::Window root = None;
    int x = 0;
    int y = 0;
    unsigned width = 0;
    unsigned height = 0;
    unsigned border = 0;
    unsigned depth = 0;
    XGetGeometry(other, view, &root, &x, &y, &width, &height, &border, &depth);
    EXPECT_EQ(width, 700u);
    EXPECT_EQ(height, 300u);

    // The Button5 press at 40,50 is one notch down (−1) at that point; its release yields no wheel
    // input, otherwise the second NextOf would see −1 instead of the +1 from Button4.
    SendButton(view, ButtonPress, Button5, 1000, 40, 50);
    SendButton(view, ButtonRelease, Button5, 1010, 40, 50);
    SendButton(view, ButtonPress, Button4, 1020, 41, 50);
    auto down = NextOf(Kind::Wheel);
    ASSERT_TRUE(down);
    EXPECT_EQ(down->wheelSteps, -1);
    EXPECT_EQ(down->point, CPoint(40, 50));
    auto up = NextOf(Kind::Wheel);
    ASSERT_TRUE(up);
    EXPECT_EQ(up->wheelSteps, 1);
}

TEST_F(XSessionTest, CloseBoxRequestBecomesClose) {
    const std::uint64_t frame = MakeShownFrame();
    // A WM_PROTOCOLS client message in format 32, carrying WM_DELETE_WINDOW in data.l[0], is what
    // a window manager sends when the close box is pressed.
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = frame;
    event.xclient.message_type = XInternAtom(other, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(other, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(other, frame, False, NoEventMask, &event);
    auto input = NextOf(Kind::Close);
    ASSERT_TRUE(input);
    EXPECT_EQ(input->window, frame);
}

TEST_F(XSessionTest, SecondQuickPressIsADoubleClick) {
    const std::uint64_t frame = MakeShownFrame();
    // Presses at 1000 and 1200 ms, one pixel apart, count as a double click; the Button3 press
    // 3800 ms after the second is a plain right-button MouseDown, and the second release stays a
    // MouseUp.
    SendButton(frame, ButtonPress, Button1, 1000, 40, 50);
    SendButton(frame, ButtonRelease, Button1, 1050, 40, 50);
    SendButton(frame, ButtonPress, Button1, 1200, 41, 50);
    SendButton(frame, ButtonRelease, Button1, 1250, 41, 50);
    SendButton(frame, ButtonPress, Button3, 5000, 41, 50);
    std::vector<Kind> kinds;
    for (int i = 0; i < 5; ++i) {
        auto input = NextInput();
        ASSERT_TRUE(input);
        kinds.push_back(input->kind);
        if (i == 0) {
            EXPECT_EQ(input->point, CPoint(40, 50));
            EXPECT_FALSE(input->rightButton);
        }
        if (i == 4) {
            EXPECT_TRUE(input->rightButton);
        }
    }
    EXPECT_EQ(kinds, (std::vector<Kind>{Kind::MouseDown, Kind::MouseUp, Kind::MouseDoubleClick,
                                        Kind::MouseUp, Kind::MouseDown}));
}

TEST_F(XSessionTest, KeysBecomeKeyCodesAndCharacters) {
    const std::uint64_t frame = MakeShownFrame();
    // 'a' gives a KeyDown with the upper-case key 'A', then Char 'a'; Return's KeyDown has no Char
    // after it, because the next input is already the Alt+H KeyDown.
    SendKey(frame, KeyPress, XK_a);
    SendKey(frame, KeyRelease, XK_a);
    SendKey(frame, KeyPress, XK_Return);
    SendKey(frame, KeyPress, XK_h, Mod1Mask);  // Alt+H: a menu mnemonic, no typing

    auto down = NextInput();
    ASSERT_TRUE(down);
    EXPECT_EQ(down->kind, Kind::KeyDown);
    EXPECT_EQ(down->key, UINT('A'));
    auto typed = NextInput();
    ASSERT_TRUE(typed);
    EXPECT_EQ(typed->kind, Kind::Char);
    EXPECT_EQ(typed->ch, U'a');
    auto up = NextInput();
    ASSERT_TRUE(up);
    EXPECT_EQ(up->kind, Kind::KeyUp);
    auto enter = NextInput();
    ASSERT_TRUE(enter);
    EXPECT_EQ(enter->kind, Kind::KeyDown);
    EXPECT_EQ(enter->key, VK_RETURN);
    auto mnemonic = NextInput();
    ASSERT_TRUE(mnemonic);
    EXPECT_EQ(mnemonic->kind, Kind::KeyDown);
    EXPECT_EQ(mnemonic->key, UINT('H'));
    EXPECT_TRUE(mnemonic->modifiers.alt);
    // No Char follows the mnemonic.
    bool disconnected = false;
    EXPECT_FALSE(session->NextInput(false, disconnected));
}

TEST_F(XSessionTest, InsertAndDeleteAreHeldUntilReleasedOrFocusLeaves) {
    const std::uint64_t frame = MakeShownFrame();
    // Insert goes down before the shift-click and up after it, so the click must report Insert
    // held, Shift from its state mask and Delete not held.
    SendKey(frame, KeyPress, XK_Insert);
    SendButton(frame, ButtonPress, Button1, 100, 5, 5, ShiftMask);
    SendKey(frame, KeyRelease, XK_Insert);
    SendKey(frame, KeyPress, XK_Delete);
    // Delete is pressed and never released, and this click has an empty state, so only del is set.
    SendButton(frame, ButtonPress, Button1, 9000, 5, 5);

    auto insertDown = NextInput();
    ASSERT_TRUE(insertDown);
    EXPECT_EQ(insertDown->key, VK_INSERT);
    auto click = NextOf(Kind::MouseDown);
    ASSERT_TRUE(click);
    EXPECT_TRUE(click->modifiers.insert);
    EXPECT_TRUE(click->modifiers.shift);
    EXPECT_FALSE(click->modifiers.del);
    auto insertUp = NextOf(Kind::KeyUp);
    ASSERT_TRUE(insertUp);
    EXPECT_FALSE(insertUp->modifiers.insert);
    auto second = NextOf(Kind::MouseDown);
    ASSERT_TRUE(second);
    EXPECT_TRUE(second->modifiers.del);
    EXPECT_FALSE(second->modifiers.insert);
    EXPECT_FALSE(second->modifiers.shift);

    // Losing the keyboard loses sight of the release: nothing counts as held any more.
    XEvent focusOut{};
    // NotifyNormal with NotifyNonlinear is an ordinary focus move to an unrelated window, the case
    // in which the pending Delete release will never be seen.
    focusOut.xfocus.type = FocusOut;
    focusOut.xfocus.window = frame;
    focusOut.xfocus.mode = NotifyNormal;
    focusOut.xfocus.detail = NotifyNonlinear;
    XSendEvent(other, frame, False, NoEventMask, &focusOut);
    auto changed = NextOf(Kind::ModifiersChanged);
    ASSERT_TRUE(changed);
    EXPECT_FALSE(changed->modifiers.del);
}

TEST_F(XSessionTest, PresentedPixelsReachTheWindowAndSurviveExpose) {
    const std::uint64_t frame = MakeShownFrame();
    // 402 by 404 matches the frame's client area; RGB24 has no alpha, so the colours read back
    // below are plain 24-bit values.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 402, 404);
    cairo_t* cr = cairo_create(surface);
    // 128/255 gives the byte 0x80 in green and blue, the 0x008080 checked below; the 10 by 10
    // green square covers 200..209, so 205,205 lies inside it.
    cairo_set_source_rgb(cr, 0, 128 / 255.0, 128 / 255.0);
    cairo_paint(cr);
    cairo_set_source_rgb(cr, 0, 1, 0);
    cairo_rectangle(cr, 200, 200, 10, 10);
    cairo_fill(cr);
    cairo_destroy(cr);
    // Flushing makes cairo finish its drawing into the surface's memory before Present reads it.
    cairo_surface_flush(surface);

    session->Present(frame, surface, CRect(0, 0, 402, 404));
    Settle();
    auto pixel = [&](int x, int y) {
        XImage* image = XGetImage(other, frame, x, y, 1, 1, AllPlanes, ZPixmap);
        // Only the low 24 bits count on this depth-24 screen; a failed XGetImage yields
        // 0xFFFFFFFF, which matches neither expected colour.
        const unsigned long value = image ? XGetPixel(image, 0, 0) & 0xFFFFFF : 0xFFFFFFFF;
        if (image) {
            XDestroyImage(image);
        }
        return value;
    };
    EXPECT_EQ(pixel(10, 10), 0x008080ul);
    EXPECT_EQ(pixel(205, 205), 0x00FF00ul);

    // Covered and uncovered by another window: the kept pixels are copied again.
    ::Window cover =
        XCreateSimpleWindow(other, DefaultRootWindow(other), 100, 50, 300, 300, 0, 0, 0xFFFFFF);
    XMapRaised(other, cover);
    // The sync makes sure the cover was mapped before it is destroyed; destroying it exposes the
    // frame, which must show the presented pixels again without another Present.
    XSync(other, False);
    XDestroyWindow(other, cover);
    Settle();
    EXPECT_EQ(pixel(10, 10), 0x008080ul);
    EXPECT_EQ(pixel(205, 205), 0x00FF00ul);

    session->DestroyWindow(frame);
    cairo_surface_destroy(surface);
}

// WM_CLASS: the name part is the name the program was started under, the class part what the
// program set (the name again until it sets one).
TEST_F(XSessionTest, WindowClassIsTheProgramNameAndTheClassTheProgramSets) {
    const std::uint64_t before =
        session->CreateWindow("Before", CRect(0, 0, 100, 100), CXSession::WindowKind::Frame, 0);
    // The window created before this call keeps the program name as its class; only `after` shows
    // ProbeClass.
    session->SetWindowClass("ProbeClass");
    const std::uint64_t after =
        session->CreateWindow("After", CRect(0, 0, 100, 100), CXSession::WindowKind::Frame, 0);
    XSync(other, False);

    for (const auto& [window, expectedClass] :
         {std::pair<std::uint64_t, std::string>{before, program_invocation_short_name},
          {after, "ProbeClass"}}) {
        XClassHint hint{};
        ASSERT_TRUE(XGetClassHint(other, window, &hint));
        EXPECT_STREQ(hint.res_name, program_invocation_short_name);
        EXPECT_EQ(std::string(hint.res_class), expectedClass);
        // XGetClassHint allocates both strings, so each is freed with XFree.
        XFree(hint.res_name);
        XFree(hint.res_class);
    }
}

}  // namespace
