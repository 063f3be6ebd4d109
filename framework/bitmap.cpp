/*
 * Wraps cairo image surfaces in CBitmap. Each loader hands a new surface to Adopt, which keeps it
 * in a shared pointer only when cairo reports success and otherwise destroys it. A failed load
 * therefore returns false and leaves the previous image in place, and copies share the one
 * surface.
 */
#include "framework/bitmap.h"

#include <cstring>

#include "framework/types.h"
#include "framework/win_app.h"

namespace {

// A cursor over an in-memory PNG: offset counts the bytes already handed to cairo.
struct PngReader {
    std::span<const unsigned char> data;
    size_t offset = 0;
};

cairo_status_t ReadPng(void* closure, unsigned char* out, unsigned int length) {
    auto* reader = static_cast<PngReader*>(closure);
    // A request that runs past the end fails the read rather than returning short data.
    if (reader->offset + length > reader->data.size()) return CAIRO_STATUS_READ_ERROR;
    std::memcpy(out, reader->data.data() + reader->offset, length);
    reader->offset += length;
    return CAIRO_STATUS_SUCCESS;
}

}  // namespace

bool CBitmap::Adopt(cairo_surface_t* surface) {
    if (surface == nullptr || cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        if (surface != nullptr) cairo_surface_destroy(surface);
        return false;
    }
    m_surface = std::shared_ptr<cairo_surface_t>(surface, SurfaceDeleter{});
    return true;
}

bool CBitmap::LoadFromPngFile(const std::string& path) {
    return Adopt(cairo_image_surface_create_from_png(path.c_str()));
}

bool CBitmap::LoadFromPngData(std::span<const unsigned char> data) {
    PngReader reader{data, 0};
    return Adopt(cairo_image_surface_create_from_png_stream(ReadPng, &reader));
}

bool CBitmap::LoadBitmap(int resourceId) {
    CWinApp* app = AfxGetApp();
    if (app == nullptr) return false;
    const CBitmap* found = app->Resources().FindBitmap(resourceId);
    // Bitmaps are searched before icons under the same id, and copying the found entry shares its
    // surface.
    if (found == nullptr) found = app->Resources().FindIcon(resourceId);
    if (found == nullptr) return false;
    *this = *found;
    return true;
}

bool CBitmap::CreateSolid(int width, int height, unsigned colourRef) {
    if (width <= 0 || height <= 0) return false;
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    cairo_t* cr = cairo_create(s);
    // cairo takes channels in 0..1, so each 0..255 component is divided by 255; for example, 128
    // becomes about 0.502.
    cairo_set_source_rgb(cr, GetRValue(colourRef) / 255.0, GetGValue(colourRef) / 255.0,
                         GetBValue(colourRef) / 255.0);
    cairo_paint(cr);
    cairo_destroy(cr);
    // Adopt checks the surface status, which also covers a failed creation.
    return Adopt(s);
}

int CBitmap::Width() const {
    // A null bitmap reports a size of 0 by 0.
    return m_surface ? cairo_image_surface_get_width(m_surface.get()) : 0;
}

int CBitmap::Height() const {
    return m_surface ? cairo_image_surface_get_height(m_surface.get()) : 0;
}
