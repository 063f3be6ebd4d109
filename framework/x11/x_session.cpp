#include "framework/x11/x_session.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xresource.h>

#include <cstdio>

#include "framework/x11/x_session_state.h"

using xsession::TopLevel;

namespace {

// Xlib's default error handler ends the program on any protocol error, also on harmless ones
// such as a focus request for a window that was unmapped a moment before. Report and go on.
int ReportXError(Display* display, XErrorEvent* error) {
    char text[256] = {};
    XGetErrorText(display, error->error_code, text, sizeof text);
    std::fprintf(stderr, "%s: X error: %s (request %d)\n", program_invocation_short_name, text,
                 error->request_code);
    return 0;
}

}  // namespace

CXSession::State::State(std::unique_ptr<CXDisplay> d)
    : display(std::move(d)),
      selectionWindow(std::make_unique<xsession::CSelectionWindow>(display->Get())) {
    Display* dpy = display->Get();
    clipboardAtom = XInternAtom(dpy, "CLIPBOARD", False);
    targetsAtom = XInternAtom(dpy, "TARGETS", False);
    textAtom = XInternAtom(dpy, "TEXT", False);
    incrAtom = XInternAtom(dpy, "INCR", False);
    transferAtom = XInternAtom(dpy, "SFP_SELECTION", False);
    netWmIcon = XInternAtom(dpy, "_NET_WM_ICON", False);
}

TopLevel* CXSession::State::Find(::Window window) {
    auto it = windows.find(window);
    return it == windows.end() ? nullptr : &it->second;
}

::Window CXSession::State::FocusedWindow() const {
    ::Window focus = None;
    int revert = 0;
    XGetInputFocus(display->Get(), &focus, &revert);
    return focus;
}

::Window CXSession::State::KeyboardWindowFor(::Window window) {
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

void CXSession::State::FocusSomeWindow(::Window preferred) {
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

std::unique_ptr<CXSession> CXSession::Open(const std::string& displayName, std::string& error) {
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

void CXSession::SetWindowClass(const std::string& windowClass) {
    m_state->display->windowClass = windowClass;
}

CXSession::~CXSession() = default;

std::uint64_t CXSession::CreateWindow(const std::string& title, const CRect& rect, WindowKind kind,
                                      std::uint64_t ownerId) {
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
    auto native = std::make_unique<CXWindow>(*s.display, nativeKind, title, rect.left, rect.top,
                                             rect.Width(), rect.Height(), owner);
    native->SetCursor(s.waitCursor ? s.display->WatchCursor() : s.display->ArrowCursor());
    const ::Window id = native->Id();
    TopLevel& top = s.windows[id];
    top.native = std::move(native);
    top.owner = owner;
    XFlush(s.display->Get());
    return id;
}

void CXSession::DestroyWindow(std::uint64_t id) {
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

void CXSession::SetTitle(std::uint64_t id, const std::string& title) {
    if (TopLevel* top = m_state->Find(static_cast<::Window>(id))) {
        top->native->SetTitle(title);
        XFlush(m_state->display->Get());
    }
}

void CXSession::SetBounds(std::uint64_t id, const CRect& rect) {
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
    const bool reported =
        top->hasPosition && rect.left == top->reportedX && rect.top == top->reportedY;
    if (!reported && (rect.left != native.X() || rect.top != native.Y())) {
        native.Move(rect.left, rect.top);
        top->hasPosition = false;
    }
    XFlush(m_state->display->Get());
}

void CXSession::Show(std::uint64_t id, bool show) {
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

void CXSession::Raise(std::uint64_t id) {
    TopLevel* top = m_state->Find(static_cast<::Window>(id));
    if (top == nullptr || !top->native->Visible()) {
        return;
    }
    top->native->Raise();
    top->native->Focus();
    XFlush(m_state->display->Get());
}

void CXSession::Present(std::uint64_t id, cairo_surface_t* surface, const CRect& dirty) {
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
                    static_cast<unsigned short>(area.Width()),
                    static_cast<unsigned short>(area.Height())};
    top->native->Present(surface, &clip);
    XFlush(m_state->display->Get());
}

void CXSession::SetWaitCursor(bool wait) {
    State& s = *m_state;
    s.waitCursor = wait;
    const Cursor cursor = wait ? s.display->WatchCursor() : s.display->ArrowCursor();
    for (auto& [id, top] : s.windows) {
        top.native->SetCursor(cursor);
    }
    // The wait cursor goes up just before a long operation blocks the loop: send it now.
    XFlush(s.display->Get());
}

void CXSession::Beep() {
    XBell(m_state->display->Get(), 0);
    XFlush(m_state->display->Get());
}

CSize CXSession::DesktopSize() const {
    return {m_state->display->ScreenWidth(), m_state->display->ScreenHeight()};
}

std::optional<std::string> CXSession::XftDpi() const {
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
    if (XrmGetResource(database, "Xft.dpi", "Xft.Dpi", &type, &value) == True &&
        value.addr != nullptr) {
        dpi = std::string(value.addr);
    }
    XrmDestroyDatabase(database);
    return dpi;
}

void CXSession::SetIcons(std::uint64_t id, const std::vector<Icon>& icons) {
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
                    reinterpret_cast<const unsigned char*>(data.data()),
                    static_cast<int>(data.size()));
    XFlush(dpy);
}
