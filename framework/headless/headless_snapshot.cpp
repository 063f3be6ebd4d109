// Snapshots: a window (and the popups over it) as a PNG, and single pixels, in device pixels.

#include "framework/headless/headless_presenter.h"

#include <algorithm>
#include <cstdint>

#include "framework/ui_scale.h"
#include "framework/win_app.h"
#include "framework/wnd.h"

// Paints all pending windows first so the top-level surface is current, then copies the window's
// part of that surface, and optionally the live popups over it, into a new RGB image written as a
// PNG; returns false without an application, a live window or a surface, or when writing fails.
bool CHeadlessPresenter::SavePng(CWnd& window, const std::string& path, bool withPopups) {
    if (AfxGetApp() == nullptr || !window.IsWindow()) return false;
    App().PaintAll();
    CWnd* top = window.GetTopLevelParent();
    cairo_surface_t* surface = top->GetSurface();
    if (surface == nullptr) return false;
    cairo_surface_flush(surface);
    const CRect r =
        top == &window ? CRect(CPoint(0, 0), top->GetWindowRect().Size()) : window.RectInTopLevel();
    const CRect device = ToDeviceCover(r, m_scale);
    cairo_surface_t* part = cairo_image_surface_create(
        CAIRO_FORMAT_RGB24, std::max(1, device.Width()), std::max(1, device.Height()));
    cairo_t* cr = cairo_create(part);
    // Copy device pixels one to one: the pattern undoes the source's device scale.
    auto paint = [&](cairo_surface_t* source, CPoint deviceOffset) {
        cairo_set_source_surface(cr, source, 0, 0);
        cairo_matrix_t m;
        cairo_matrix_init_scale(&m, 1.0 / m_scale, 1.0 / m_scale);
        // The translation applies before the scale, so destination pixel (x, y) reads source
        // device pixel (x + offset.x, y + offset.y); with device.left = 20, image column 0 takes
        // surface column 20.
        cairo_matrix_translate(&m, deviceOffset.x, deviceOffset.y);
        cairo_pattern_set_matrix(cairo_get_source(cr), &m);
        cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
        cairo_paint(cr);
    };
    paint(surface, device.TopLeft());
    if (withPopups) {
        const CPoint topOrigin = top->GetWindowRect().TopLeft();
        for (const auto& [id, w] : m_windows) {
            // Only live popups that belong to this same top-level window are drawn, in map order.
            if (w.role != WindowRole::Popup || !App().IsLive(w.window)) continue;
            if (w.window->GetTopLevelParent() != top) continue;
            cairo_surface_t* popup = App().PopupSurface(w.window);
            if (popup == nullptr) continue;
            cairo_surface_flush(popup);
            const CPoint at = w.screenRect.TopLeft() - topOrigin;
            // For a popup whose device left edge is 100 while the copied part starts at 20, the
            // offset is -80, so image column 80 shows popup column 0.
            paint(popup, CPoint(device.left - ToDevice(at.x, m_scale),
                                device.top - ToDevice(at.y, m_scale)));
        }
    }
    cairo_destroy(cr);
    const bool ok = cairo_surface_write_to_png(part, path.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(part);
    return ok;
}

// Maps a point in the window's client coordinates to the top-level surface in device pixels and
// returns its colour; gives 0 without an application or a live window, or when the point falls
// outside the surface.
COLORREF CHeadlessPresenter::PixelAt(CWnd& window, CPoint point) {
    if (AfxGetApp() == nullptr || !window.IsWindow()) return 0;
    App().PaintAll();
    CWnd* top = window.GetTopLevelParent();
    cairo_surface_t* surface = top->GetSurface();
    cairo_surface_flush(surface);
    const CPoint logical = point + window.ClientOriginInTopLevel();
    const CPoint p(ToDevice(logical.x, m_scale), ToDevice(logical.y, m_scale));
    const int w = cairo_image_surface_get_width(surface),
              h = cairo_image_surface_get_height(surface);
    if (p.x < 0 || p.y < 0 || p.x >= w || p.y >= h) return 0;
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const auto* row = reinterpret_cast<const std::uint32_t*>(data + p.y * stride);
    // The pixel is read as one 32-bit word with red in bits 16-23, green in 8-15 and blue in 0-7,
    // the layout of cairo's 32-bit image formats; the top byte is dropped.
    const std::uint32_t v = row[p.x];
    return RGB(static_cast<int>((v >> 16) & 0xFF), static_cast<int>((v >> 8) & 0xFF),
               static_cast<int>(v & 0xFF));
}
