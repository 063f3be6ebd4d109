// GoogleTest and the framework's headers come before the X headers: Xlib's macros (None,
// Expose, ...) would break them.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "framework/frame_wnd.h"
#include "framework/message_box.h"
#include "framework/messages.h"
#include "framework/win_app.h"
#include "framework/x11/x11_presenter.h"
#include "framework/x11/x_session.h"
#include "tests/x11/xvfb_server.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

namespace fs = std::filesystem;

namespace {

// Command ids of the two menu items; CProbeFrame's constructor binds each to a handler.
constexpr UINT kMessageCommand = 100;
constexpr UINT kExitCommand = 101;

// Where the operator's clicks go, in the frame's drawn area; filled once the frame exists.
struct ProbeLayout {
    // Written by InitInstance on the thread that runs the app and read by the operator thread, so
    // both take this mutex.
    std::mutex lock;
    CPoint popupTitle;
    CPoint messageItem;
    CPoint exitItem;
};

// Counts the message boxes it opens and keeps the last result; the Exit command destroys the
// frame.
class CProbeFrame : public CFrameWnd {
public:
    int boxResult = 0;
    int boxes = 0;
    CProbeFrame() {
        OnCommandId(kMessageCommand, [this] {
            ++boxes;
            boxResult = AfxMessageBox("Probe message");
        });
        OnCommandId(kExitCommand, [this] { DestroyWindow(); });
    }
};

class CProbeApp : public CWinApp {
public:
    // The caption becomes the message box's title, which the operator thread searches for.
    explicit CProbeApp(ProbeLayout& layout) : CWinApp("Probe Caption"), m_layout(layout) {}
    bool InitInstance() override {
        MenuTemplate menu;
        // One popup at index 0, whose items 0 and 1 are the indices PopupItemRect is asked for
        // below.
        menu.popups.push_back({"&File", {{"&Message", kMessageCommand}, {"E&xit", kExitCommand}}});
        auto frame = std::make_unique<CProbeFrame>();
        if (!frame->Create("Probe Frame", CRect(100, 80, 400, 280), menu)) {
            return false;
        }
        frame->ShowWindow(SW_SHOW);
        {
            std::lock_guard<std::mutex> hold(m_layout.lock);
            // Centres of the popup title and items in the frame's own coordinates, where the
            // operator clicks.
            m_layout.popupTitle = frame->PopupTitleRect(0).CenterPoint();
            m_layout.messageItem = frame->PopupItemRect(0, 0).CenterPoint();
            m_layout.exitItem = frame->PopupItemRect(0, 1).CenterPoint();
        }
        // The raw pointer is taken before ownership moves into m_pMainWnd.
        probe = frame.get();
        m_pMainWnd = CWnd::Adopt(std::move(frame));
        return true;
    }
    CProbeFrame* probe = nullptr;

private:
    ProbeLayout& m_layout;
};

// Plays the operator from a second X connection: finds windows by title and sends them
// clicks, keys and the close request, as xdotool or a window manager would.
class COperator {
public:
    // A connection apart from the presenter's, so events come as from another client; XOpenDisplay
    // may return null, which the destructor allows for.
    explicit COperator(const std::string& display) : m_display(XOpenDisplay(display.c_str())) {}
    ~COperator() {
        if (m_display != nullptr) {
            XCloseDisplay(m_display);
        }
    }
    COperator(const COperator&) = delete;
    COperator& operator=(const COperator&) = delete;

    Display* Get() const { return m_display; }

    // A viewable top-level window with this title, waiting up to five seconds; 0 if none.
    ::Window WaitForWindow(const std::string& title, bool appear = true) {
        // 500 tries 10 ms apart give the five seconds. With appear false it waits for the window
        // to go and returns 0 once it has.
        for (int i = 0; i < 500; ++i) {
            const ::Window found = FindWindow(title);
            if ((found != 0) == appear) {
                return found;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        // On time-out the result is 0 when waiting for a window, and the still-present window when
        // waiting for one to go.
        return appear ? 0 : FindWindow(title);
    }

    void Click(::Window window, CPoint point) {
        // Shared by every call. Press and release each add 700 ms, so consecutive presses are 1400
        // ms apart, e.g. 1700 and 3100 for the first two clicks.
        static Time time = 1000;
        for (int type : {ButtonPress, ButtonRelease}) {
            XEvent event{};
            event.xbutton.type = type;
            event.xbutton.window = window;
            event.xbutton.root = DefaultRootWindow(m_display);
            event.xbutton.time = (time += 700);  // never a double click
            event.xbutton.x = point.x;
            event.xbutton.y = point.y;
            event.xbutton.button = Button1;
            event.xbutton.same_screen = True;
            // With an empty event mask the event goes to the client that created the window, here
            // the presenter.
            XSendEvent(m_display, window, False, NoEventMask, &event);
        }
        XSync(m_display, False);
        // Gives the app's loop time to handle the click before the next one.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }

    void Key(::Window window, KeySym keysym) {
        for (int type : {KeyPress, KeyRelease}) {
            XEvent event{};
            event.xkey.type = type;
            event.xkey.window = window;
            event.xkey.root = DefaultRootWindow(m_display);
            // No modifier state is set, so the key arrives unshifted.
            event.xkey.keycode = XKeysymToKeycode(m_display, keysym);
            event.xkey.same_screen = True;
            XSendEvent(m_display, window, False, NoEventMask, &event);
        }
        XSync(m_display, False);
    }

    void RequestClose(::Window window) {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = XInternAtom(m_display, "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        // The close request a window manager sends under the WM_DELETE_WINDOW protocol.
        event.xclient.data.l[0] =
            static_cast<long>(XInternAtom(m_display, "WM_DELETE_WINDOW", False));
        XSendEvent(m_display, window, False, NoEventMask, &event);
        XSync(m_display, False);
    }

    unsigned long Pixel(::Window window, int x, int y) {
        XImage* image = XGetImage(m_display, window, x, y, 1, 1, AllPlanes, ZPixmap);
        if (image == nullptr) {
            // All ones cannot match a real pixel, which is masked to 24 bits below.
            return 0xFFFFFFFF;
        }
        const unsigned long value = XGetPixel(image, 0, 0) & 0xFFFFFF;
        XDestroyImage(image);
        return value;
    }

    // The top-level window with this title; with `viewable`, only when it is on screen.
    ::Window FindWindow(const std::string& title, bool viewable = true) {
        ::Window root = None;
        ::Window parent = None;
        ::Window* children = nullptr;
        unsigned count = 0;
        ::Window found = 0;
        // Only direct children of the root are searched; with no window manager running, nothing
        // reparents the app's windows.
        if (XQueryTree(m_display, DefaultRootWindow(m_display), &root, &parent, &children,
                       &count) == 0) {
            return 0;
        }
        for (unsigned i = 0; i < count && found == 0; ++i) {
            char* name = nullptr;
            XWindowAttributes attributes{};
            // Windows with no name are skipped; a fetched name is freed whether or not it matched.
            if (XFetchName(m_display, children[i], &name) && name != nullptr) {
                if (title == name &&
                    (!viewable || (XGetWindowAttributes(m_display, children[i], &attributes) &&
                                   attributes.map_state == IsViewable))) {
                    found = children[i];
                }
                XFree(name);
            }
        }
        if (children != nullptr) {
            XFree(children);
        }
        return found;
    }

private:
    Display* m_display;
};

class X11PresenterTest : public ::testing::Test {
protected:
    // Each test gets its own Xvfb server; without it the test is skipped rather than failed.
    void SetUp() override {
        server = std::make_unique<CXvfbServer>();
        if (!server->Running()) {
            GTEST_SKIP() << "Xvfb is not available";
        }
    }
    std::unique_ptr<CXvfbServer> server;
};

TEST_F(X11PresenterTest, MenuCommandMessageBoxAndCloseBoxRunOnXEvents) {
    std::string error;
    // The presenter connects to the test's display, not the user's.
    auto presenter = CX11Presenter::Open(server->Display(), error);
    ASSERT_TRUE(presenter) << error;

    ProbeLayout layout;
    CProbeApp app(layout);
    app.SetPresenter(std::move(presenter));

    std::atomic<bool> frameFound{false};
    std::atomic<bool> boxFound{false};
    std::atomic<bool> boxTransient{false};
    std::atomic<bool> boxGone{false};
    std::atomic<unsigned long> menuBarPixel{0};
    // The operator runs on its own thread because app.Run below blocks this one. Every path
    // through it ends with a close request, or Run would never return.
    std::thread operatorThread([&] {
        COperator op(server->Display());
        const ::Window frame = op.WaitForWindow("Probe Frame");
        frameFound = frame != 0;
        if (frame == 0) {
            // Not on screen: close it anyway, so that the program's loop ends.
            op.RequestClose(op.FindWindow("Probe Frame", false));
            return;
        }
        // Gives the frame time to draw before a pixel near its top-left corner is sampled.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        menuBarPixel = op.Pixel(frame, 2, 2);
        CPoint title;
        CPoint item;
        {
            std::lock_guard<std::mutex> hold(layout.lock);
            title = layout.popupTitle;
            item = layout.messageItem;
        }
        // The first click opens the popup; the second picks Message, whose handler opens the box.
        op.Click(frame, title);
        op.Click(frame, item);
        const ::Window box = op.WaitForWindow("Probe Caption");
        boxFound = box != 0;
        if (box != 0) {
            ::Window owner = None;
            // The box must be marked transient for the frame.
            boxTransient = XGetTransientForHint(op.Get(), box, &owner) && owner == frame;
            // While the box is open the frame takes no input: this close request is dropped.
            op.RequestClose(frame);
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            // Return confirms the box, which must then close.
            op.Key(box, XK_Return);
            boxGone = op.WaitForWindow("Probe Caption", false) == 0;
        }
        op.RequestClose(frame);
    });

    // Runs the event loop on this thread until the frame is destroyed.
    const int exitCode = app.Run();
    operatorThread.join();

    EXPECT_EQ(exitCode, 0);
    EXPECT_TRUE(frameFound);
    EXPECT_EQ(menuBarPixel.load(), 0xC0C0C0ul) << "the menu bar is drawn in the button face colour";
    EXPECT_TRUE(boxFound);
    EXPECT_TRUE(boxTransient);
    EXPECT_TRUE(boxGone);
    // Once the frame is destroyed the app's main window pointer must be cleared.
    EXPECT_EQ(app.m_pMainWnd, nullptr);
}

TEST(X11PresenterHelp, RequestedFileOrPageOrIndex) {
    const fs::path dir = fs::temp_directory_path() / ("sfp-help-dir-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    std::ofstream(dir / "index.html") << "<html></html>";
    std::ofstream(dir / "trace_panel.html") << "<html></html>";

    // Needs no display: the presenter is built with a null connection and only resolves names.
    CX11Presenter presenter(nullptr);
    presenter.SetHelpDirectory(dir.string());
    // An existing absolute path comes back unchanged, and a bare name is looked up in the help
    // directory.
    EXPECT_EQ(presenter.ResolveHelpFile((dir / "trace_panel.html").string()),
              (dir / "trace_panel.html").string());
    EXPECT_EQ(presenter.ResolveHelpFile("trace_panel.html"), (dir / "trace_panel.html").string());
    // The classic help file name is not there: the contents page stands for it.
    EXPECT_EQ(presenter.ResolveHelpFile("tqt5150.hlp"), (dir / "index.html").string());

    fs::remove(dir / "index.html");
    // Without index.html there is nothing to fall back to, and the result is empty.
    EXPECT_EQ(presenter.ResolveHelpFile("tqt5150.hlp"), "");
    fs::remove_all(dir);
}

}  // namespace
