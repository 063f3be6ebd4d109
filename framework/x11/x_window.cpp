/*
 * Creates one top-level X window per object and a cairo Xlib surface of the same size that draws
 * into it. The constructor sets the window's attributes from its Kind, then its window-manager
 * properties, size hints, title and cursor, all before the window is first mapped. Move and Resize
 * store the new geometry and rewrite the size hints before asking X for the change, while TakeSize
 * only follows a size the window already has. Present copies the framework's pixels onto the
 * surface. m_mapped records the program's own Show and Hide calls, not MapNotify.
 */
#include "framework/x11/x_window.h"

#include "framework/x11/x_display.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <cairo-xlib.h>

#include <algorithm>
#include <cerrno>

namespace {

// Xlib allocates its hint structures; this keeps each one only as long as it is needed.
struct XFreeDeleter {
    // unique_ptr calls its deleter only for a non-null pointer, so this needs no null check of its
    // own.
    void operator()(void* p) const { XFree(p); }
};

}  // namespace

CXWindow::CXWindow(const CXDisplay& display, Kind kind, const std::string& title, int x, int y,
                   int width, int height, ::Window transientFor)
    : m_display(display),
      m_x(x),
      m_y(y),
      m_width(std::max(width, 1)),
      m_height(std::max(height, 1)),
      m_sizable(kind == Kind::Sizable),
      m_popup(kind == Kind::Popup) {
    Display* dpy = m_display.Get();
    XSetWindowAttributes attributes{};
    // No background: the framework paints every pixel, and X clearing first would flicker.
    attributes.background_pixmap = None;
    attributes.border_pixel = BlackPixel(dpy, m_display.ScreenNumber());
    // On a resize X keeps the old contents anchored at the top-left instead of discarding them, so
    // the window shows its old pixels until the next Present.
    attributes.bit_gravity = NorthWestGravity;
    // Input, focus and exposure events, plus StructureNotify for the window's map and configure
    // changes.
    attributes.event_mask = ExposureMask | KeyPressMask | KeyReleaseMask | ButtonPressMask |
                            ButtonReleaseMask | PointerMotionMask | FocusChangeMask |
                            StructureNotifyMask;
    // A popup is placed by the program, not the window manager, and keeps what it covers.
    attributes.override_redirect = m_popup ? True : False;
    // With save-under, the server may keep the pixels a popup covers and restore them when it goes
    // away, so the windows below need not redraw.
    attributes.save_under = m_popup ? True : False;
    m_window = XCreateWindow(dpy, m_display.Root(), x, y, static_cast<unsigned>(m_width),
                             static_cast<unsigned>(m_height), 0, CopyFromParent, InputOutput,
                             CopyFromParent,
                             CWBackPixmap | CWBorderPixel | CWBitGravity | CWEventMask |
                                 CWOverrideRedirect | CWSaveUnder,
                             &attributes);

    Atom protocols[] = {m_display.wmDeleteWindow};
    XSetWMProtocols(dpy, m_window, protocols, 1);

    std::unique_ptr<XClassHint, XFreeDeleter> classHint(XAllocClassHint());
    if (classHint) {
        // res_name and res_class point into these two locals, which live until after XSetClassHint
        // has written the WM_CLASS property.
        std::string resName = program_invocation_short_name;
        std::string resClass = m_display.windowClass.empty() ? resName : m_display.windowClass;
        classHint->res_name = resName.data();
        classHint->res_class = resClass.data();
        XSetClassHint(dpy, m_window, classHint.get());
    }

    std::unique_ptr<XWMHints, XFreeDeleter> wmHints(XAllocWMHints());
    if (wmHints) {
        // Input True lets the window take the keyboard through XSetInputFocus, which Focus uses;
        // NormalState maps it as a normal window rather than iconified.
        wmHints->flags = InputHint | StateHint;
        wmHints->input = True;
        wmHints->initial_state = NormalState;
        XSetWMHints(dpy, m_window, wmHints.get());
    }

    // Normal and Sizable both count as normal windows, Popup as a drop-down menu, and Dialog and
    // Tool as dialogs.
    Atom type = kind == Kind::Normal || kind == Kind::Sizable ? m_display.netWmWindowTypeNormal
                : kind == Kind::Popup ? XInternAtom(dpy, "_NET_WM_WINDOW_TYPE_DROPDOWN_MENU", False)
                                      : m_display.netWmWindowTypeDialog;
    XChangeProperty(dpy, m_window, m_display.netWmWindowType, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&type), 1);
    if (transientFor != None) {
        XSetTransientForHint(dpy, m_window, transientFor);
        // Only a Dialog that is transient for another window is marked modal; a Tool gets the same
        // dialog type but stays modeless.
        if (kind == Kind::Dialog) {
            Atom modal = m_display.netWmStateModal;
            XChangeProperty(dpy, m_window, m_display.netWmState, XA_ATOM, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(&modal), 1);
        }
    }

    // The hints are written before the first map so that the window manager sees the fixed size
    // from the start.
    SetFixedSizeHints();
    SetTitle(title);
    XDefineCursor(dpy, m_window, m_display.ArrowCursor());

    m_surface.reset(
        cairo_xlib_surface_create(dpy, m_window, m_display.GetVisual(), m_width, m_height));
}

CXWindow::~CXWindow() {
    // The surface refers to the window, so it goes first.
    m_surface.reset();
    if (m_window != None) {
        XDestroyWindow(m_display.Get(), m_window);
    }
}

void CXWindow::SetFixedSizeHints() {
    std::unique_ptr<XSizeHints, XFreeDeleter> hints(XAllocSizeHints());
    if (!hints) {
        return;
    }
    // USPosition asks the window manager to keep the given position; PMaxSize is left out for a
    // sizable window, so its size has no upper limit.
    hints->flags = PPosition | USPosition | PSize | PMinSize | (m_sizable ? 0 : PMaxSize);
    hints->x = m_x;
    hints->y = m_y;
    hints->width = hints->min_width = hints->max_width = m_width;
    hints->height = hints->min_height = hints->max_height = m_height;
    // A sizable 800 by 600 window gets a minimum of 120 by 120, while a sizable 100 by 90 window
    // gets a minimum of 100 by 90, so the minimum never exceeds the current size.
    if (m_sizable) {
        constexpr int kMinimumSide = 120;
        hints->min_width = std::min(m_width, kMinimumSide);
        hints->min_height = std::min(m_height, kMinimumSide);
    }
    XSetWMNormalHints(m_display.Get(), m_window, hints.get());
}

void CXWindow::SetTitle(const std::string& title) {
    Display* dpy = m_display.Get();
    // WM_NAME is written for older window managers, and _NET_WM_NAME holds the same title as UTF-8
    // for window managers that read it.
    XStoreName(dpy, m_window, title.c_str());
    XChangeProperty(dpy, m_window, m_display.netWmName, m_display.utf8String, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(title.data()),
                    static_cast<int>(title.size()));
}

void CXWindow::Move(int x, int y) {
    m_x = x;
    m_y = y;
    // The size hints also carry the position, so they are rewritten with the new corner.
    SetFixedSizeHints();
    XMoveWindow(m_display.Get(), m_window, x, y);
}

void CXWindow::Resize(int width, int height) {
    m_width = std::max(width, 1);
    m_height = std::max(height, 1);
    // The hints change first: a window manager holding the old minimum and maximum would
    // otherwise refuse the new size.
    SetFixedSizeHints();
    XResizeWindow(m_display.Get(), m_window, static_cast<unsigned>(m_width),
                  static_cast<unsigned>(m_height));
    // The surface learns the new size so that cairo draws into the whole window after the resize.
    cairo_xlib_surface_set_size(m_surface.get(), m_width, m_height);
}

// No hints are written and nothing is sent to X here: the window already has this size, and only
// the surface follows it.
void CXWindow::TakeSize(int width, int height) {
    m_width = std::max(width, 1);
    m_height = std::max(height, 1);
    cairo_xlib_surface_set_size(m_surface.get(), m_width, m_height);
}

void CXWindow::Raise() {
    XRaiseWindow(m_display.Get(), m_window);
}

void CXWindow::Show() {
    // The check makes repeated Show calls cheap: a window that is already shown is not raised
    // again.
    if (!m_mapped) {
        XMapRaised(m_display.Get(), m_window);
        m_mapped = true;
    }
}

void CXWindow::Hide() {
    if (m_mapped) {
        XUnmapWindow(m_display.Get(), m_window);
        m_mapped = false;
    }
}

void CXWindow::SetCursor(Cursor cursor) {
    XDefineCursor(m_display.Get(), m_window, cursor);
}

void CXWindow::Focus() {
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(m_display.Get(), m_window, &attributes) != 0 &&
        attributes.map_state == IsViewable) {
        // RevertToParent sends the focus to the parent window if this window later becomes
        // unviewable.
        XSetInputFocus(m_display.Get(), m_window, RevertToParent, CurrentTime);
    }
}

void CXWindow::Present(cairo_surface_t* source, const XRectangle* clip) {
    if (source == nullptr || !m_surface) {
        return;
    }
    std::unique_ptr<cairo_t, ContextDeleter> cr(cairo_create(m_surface.get()));
    if (clip != nullptr) {
        cairo_rectangle(cr.get(), clip->x, clip->y, clip->width, clip->height);
    } else {
        cairo_rectangle(cr.get(), 0, 0, m_width, m_height);
    }
    cairo_clip(cr.get());
    // SOURCE replaces the window's pixels instead of blending over them, so translucent source
    // pixels do not mix with what was shown before.
    cairo_set_operator(cr.get(), CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(cr.get(), source, 0, 0);
    // The framework's surface carries the UI scale as its device scale; its pixels are copied
    // one to one.
    double scaleX = 1.0;
    double scaleY = 1.0;
    cairo_surface_get_device_scale(source, &scaleX, &scaleY);
    cairo_matrix_t matrix;
    // The pattern matrix maps window coordinates to source coordinates. With a device scale of 2,
    // window pixel 100 maps to source user position 50, which is source device pixel 100.
    cairo_matrix_init_scale(&matrix, 1.0 / scaleX, 1.0 / scaleY);
    cairo_pattern_set_matrix(cairo_get_source(cr.get()), &matrix);
    // Nearest sampling copies pixels without blending neighbours, even where the scale makes a
    // coordinate fall between two pixels.
    cairo_pattern_set_filter(cairo_get_source(cr.get()), CAIRO_FILTER_NEAREST);
    cairo_paint(cr.get());
    // The context is destroyed before the flush, so its drawing is complete when the surface sends
    // it to X.
    cr.reset();
    cairo_surface_flush(m_surface.get());
}
