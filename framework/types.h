/*
 * Defines the framework's value types and their arithmetic, all constexpr: packing and unpacking
 * colours, packing two signed 16-bit coordinates into an LPARAM, and points, sizes and half-open
 * rectangles with offset, deflate, intersect and union.
 */
#pragma once

#include <algorithm>
#include <cstdint>

// Plain value types shared by the whole framework: integer aliases, colours, points, sizes and
// rectangles in pixels. Rectangles are half-open: right and bottom are just outside.

using UINT = unsigned int;
using DWORD = std::uint32_t;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;
using UINT_PTR = std::uintptr_t;

// A colour as 0x00BBGGRR.
using COLORREF = std::uint32_t;

constexpr COLORREF RGB(int r, int g, int b) {
    // Each channel is masked to 8 bits, so RGB(0, 0, 128) is 0x800000 and a channel of 256 becomes
    // 0.
    return static_cast<COLORREF>((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}
constexpr int GetRValue(COLORREF c) {
    return static_cast<int>(c & 0xFF);
}
constexpr int GetGValue(COLORREF c) {
    return static_cast<int>((c >> 8) & 0xFF);
}
constexpr int GetBValue(COLORREF c) {
    return static_cast<int>((c >> 16) & 0xFF);
}

constexpr LPARAM MAKELPARAM(int lo, int hi) {
    // Each half is cut to 16 bits: MAKELPARAM(-1, 5) is 0x0005FFFF.
    return static_cast<LPARAM>(
        static_cast<std::uint32_t>((static_cast<std::uint32_t>(lo) & 0xFFFFu) |
                                   ((static_cast<std::uint32_t>(hi) & 0xFFFFu) << 16)));
}
constexpr int GET_X_LPARAM(LPARAM l) {
    // The low half is read back as signed 16 bits, so 0xFFFF gives -1 and negative coordinates
    // survive the round trip.
    return static_cast<std::int16_t>(
        static_cast<std::uint16_t>(static_cast<std::uint32_t>(l) & 0xFFFFu));
}
constexpr int GET_Y_LPARAM(LPARAM l) {
    return static_cast<std::int16_t>(
        static_cast<std::uint16_t>((static_cast<std::uint32_t>(l) >> 16) & 0xFFFFu));
}

struct CPoint {
    int x = 0;
    int y = 0;
    constexpr CPoint() = default;
    constexpr CPoint(int px, int py) : x(px), y(py) {}
    constexpr CPoint operator+(CPoint o) const { return {x + o.x, y + o.y}; }
    constexpr CPoint operator-(CPoint o) const { return {x - o.x, y - o.y}; }
    constexpr bool operator==(const CPoint&) const = default;
};

struct CSize {
    int cx = 0;
    int cy = 0;
    constexpr CSize() = default;
    constexpr CSize(int w, int h) : cx(w), cy(h) {}
    constexpr bool operator==(const CSize&) const = default;
};

struct CRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    constexpr CRect() = default;
    constexpr CRect(int l, int t, int r, int b) : left(l), top(t), right(r), bottom(b) {}
    constexpr CRect(CPoint topLeft, CSize size)
        : left(topLeft.x),
          top(topLeft.y),
          right(topLeft.x + size.cx),
          bottom(topLeft.y + size.cy) {}

    constexpr int Width() const { return right - left; }
    constexpr int Height() const { return bottom - top; }
    constexpr CSize Size() const { return {Width(), Height()}; }
    constexpr CPoint TopLeft() const { return {left, top}; }
    constexpr CPoint BottomRight() const { return {right, bottom}; }
    // Integer division truncates: a rectangle from 0 to 5 has its centre at 2.
    constexpr CPoint CenterPoint() const { return {(left + right) / 2, (top + bottom) / 2}; }
    // A rectangle of zero or negative width or height counts as empty.
    constexpr bool IsRectEmpty() const { return right <= left || bottom <= top; }
    constexpr bool PtInRect(CPoint p) const {
        // Right and bottom are excluded: CRect(0, 0, 10, 10) contains (9, 9) but not (10, 10).
        return p.x >= left && p.x < right && p.y >= top && p.y < bottom;
    }
    constexpr void DeflateRect(int dx, int dy) {
        left += dx;
        top += dy;
        right -= dx;
        bottom -= dy;
    }
    constexpr void DeflateRect(int d) { DeflateRect(d, d); }
    // Negative deflation, so InflateRect(2, 3) moves each side outwards, by 2 horizontally and 3
    // vertically.
    constexpr void InflateRect(int dx, int dy) { DeflateRect(-dx, -dy); }
    constexpr void OffsetRect(int dx, int dy) {
        left += dx;
        right += dx;
        top += dy;
        bottom += dy;
    }
    constexpr void OffsetRect(CPoint d) { OffsetRect(d.x, d.y); }
    // Intersection; empty rectangles come out as all zero.
    constexpr CRect Intersect(const CRect& o) const {
        CRect r{std::max(left, o.left), std::max(top, o.top), std::min(right, o.right),
                std::min(bottom, o.bottom)};
        // Rectangles that only touch, such as (0, 0, 5, 5) and (5, 0, 9, 5), share no pixel and
        // give the all-zero rectangle.
        if (r.IsRectEmpty()) return {};
        return r;
    }
    constexpr CRect Union(const CRect& o) const {
        // An empty operand is ignored rather than stretching the result towards its corners.
        if (IsRectEmpty()) return o;
        if (o.IsRectEmpty()) return *this;
        return {std::min(left, o.left), std::min(top, o.top), std::max(right, o.right),
                std::max(bottom, o.bottom)};
    }
    constexpr bool operator==(const CRect&) const = default;
};
