#pragma once

// The native window of an open popup, shared by the application object's files.

#include <cairo.h>

#include <memory>

#include "framework/presenter.h"
#include "framework/types.h"
#include "framework/win_app.h"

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
