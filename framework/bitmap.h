#pragma once

#include <cairo.h>

#include <memory>
#include <span>
#include <string>

// An image held in a cairo image surface. Copying shares the pixels (they are never changed
// after loading).
class CBitmap {
public:
    CBitmap() = default;

    bool LoadFromPngFile(const std::string& path);
    bool LoadFromPngData(std::span<const unsigned char> data);
    // A bitmap registered in the application's resources.
    bool LoadBitmap(int resourceId);
    // A plain image of one colour (for tests and placeholders).
    bool CreateSolid(int width, int height, unsigned colourRef);

    bool IsNull() const { return m_surface == nullptr; }
    int Width() const;
    int Height() const;
    cairo_surface_t* Surface() const { return m_surface.get(); }

private:
    struct SurfaceDeleter {
        void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
    };
    bool Adopt(cairo_surface_t* surface);
    std::shared_ptr<cairo_surface_t> m_surface;
};
