#pragma once

// The part of a window that only top-level windows have, shared by the files that make up CWnd.

#include <cairo.h>

#include <memory>

#include "framework/presenter.h"
#include "framework/types.h"
#include "framework/wnd.h"

struct CWnd::TopLevel {
    struct SurfaceDeleter {
        void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
    };
    NativeWindowId native = 0;
    std::unique_ptr<cairo_surface_t, SurfaceDeleter> surface;
    CRect dirty;  // drawn-area coordinates
    WindowRole role = WindowRole::Frame;
};
