#pragma once

#include <cairo.h>

#include <string>
#include <string_view>
#include <vector>

#include "framework/bitmap.h"
#include "framework/brush.h"
#include "framework/font.h"
#include "framework/pen.h"
#include "framework/types.h"

// Background modes.
constexpr int TRANSPARENT = 1;
constexpr int OPAQUE = 2;

// DrawText formats.
constexpr UINT DT_LEFT = 0x0000;
constexpr UINT DT_CENTER = 0x0001;
constexpr UINT DT_RIGHT = 0x0002;
constexpr UINT DT_VCENTER = 0x0004;
constexpr UINT DT_BOTTOM = 0x0008;
constexpr UINT DT_SINGLELINE = 0x0020;
constexpr UINT DT_NOCLIP = 0x0100;
constexpr UINT DT_NOPREFIX = 0x0800;

// ExtTextOut options.
constexpr UINT ETO_OPAQUE = 0x0002;
constexpr UINT ETO_CLIPPED = 0x0004;

struct TextMetrics {
    int ascent = 0;
    int descent = 0;
    int height = 0;  // ascent + descent
};

// A drawing context over cairo. Coordinates are integer pixels with the origin at the top
// left of the window being drawn. Lines and shapes are drawn without anti-aliasing so that
// edges land on whole pixels: a pen of width w along x = c covers the w pixel columns
// c - w/2 .. c - w/2 + w - 1 (width 1: column c; width 2: columns c - 1 and c). A 1-pixel
// line leaves out its last point. Rectangle and Ellipse fill and outline inside the
// half-open rectangle. Text is drawn with its top at the given y.
class CDC {
public:
    // Draws onto a surface (an image surface in tests); the context is owned by this CDC.
    explicit CDC(cairo_surface_t* target);
    // Draws through a context owned by someone else (the framework's paint pass).
    explicit CDC(cairo_t* context);
    // Draws through a context; with takeOwnership the CDC destroys it.
    CDC(cairo_t* context, bool takeOwnership);
    ~CDC();
    CDC(const CDC&) = delete;
    CDC& operator=(const CDC&) = delete;

    cairo_t* Context() const { return m_cr; }

    // Selection returns what was selected before, to put it back.
    CPen SelectObject(const CPen& pen);
    CBrush SelectObject(const CBrush& brush);
    CFont SelectObject(const CFont& font);
    const CPen& GetCurrentPen() const { return m_state.pen; }
    const CBrush& GetCurrentBrush() const { return m_state.brush; }
    const CFont& GetCurrentFont() const { return m_state.font; }

    COLORREF SetTextColor(COLORREF colour);
    COLORREF GetTextColor() const { return m_state.textColour; }
    COLORREF SetBkColor(COLORREF colour);
    COLORREF GetBkColor() const { return m_state.bkColour; }
    int SetBkMode(int mode);
    int GetBkMode() const { return m_state.bkMode; }

    // Save and restore the selected objects, colours, clip and origin.
    int SaveDC();
    bool RestoreDC(int saved);  // -1 restores the last save
    // Narrows the clip to the rectangle (intersected with the clip so far).
    void IntersectClipRect(const CRect& rect);
    // Moves the origin by (dx, dy) (for drawing children in their own coordinates).
    void OffsetOrigin(int dx, int dy);

    CPoint MoveTo(int x, int y);
    CPoint MoveTo(CPoint p) { return MoveTo(p.x, p.y); }
    bool LineTo(int x, int y);
    bool LineTo(CPoint p) { return LineTo(p.x, p.y); }
    CPoint GetCurrentPosition() const { return m_pos; }

    void SetPixel(int x, int y, COLORREF colour);
    void FillSolidRect(const CRect& rect, COLORREF colour);
    void FillRect(const CRect& rect, const CBrush& brush);
    // Inverts the colour of every pixel of the rectangle (drawing it twice restores them).
    void InvertRect(const CRect& rect);
    // A 1-pixel frame inside the rectangle.
    void FrameRect(const CRect& rect, COLORREF colour);
    // Left and top edges in one colour, right and bottom in the other, 1 pixel, inside.
    void Draw3dRect(const CRect& rect, COLORREF topLeft, COLORREF bottomRight);
    // Outline with the pen, fill with the brush, inside the rectangle.
    bool Rectangle(const CRect& rect);
    // An ellipse inscribed in the rectangle, outlined with the pen and filled with the brush.
    bool Ellipse(const CRect& rect);
    // The part of the ellipse inscribed in the rectangle that runs counter-clockwise (as seen
    // on screen) from the ray towards start to the ray towards end, with the pen.
    bool Arc(const CRect& rect, CPoint start, CPoint end);

    // Text. Strings are UTF-8; bytes that are not valid UTF-8 are shown as Latin-1 characters.
    bool TextOut(int x, int y, std::string_view text);
    // Text at (x, y), optionally clipped to and/or painted over the rectangle in the
    // background colour.
    bool ExtTextOut(int x, int y, UINT options, const CRect* rect, std::string_view text);
    // One line of text placed in the rectangle by DT_ flags. Without DT_NOPREFIX a single '&'
    // underlines the next character and "&&" shows one '&'. Returns the text height.
    int DrawText(std::string_view text, const CRect& rect, UINT format);
    CSize GetTextExtent(std::string_view text) const;
    TextMetrics GetTextMetrics() const;

    // Copies the bitmap unscaled with its top left at (x, y).
    void DrawBitmap(int x, int y, const CBitmap& bitmap);

    // Width and height of the text in the font, without a window to draw on.
    static CSize MeasureText(const CFont& font, std::string_view text);
    static TextMetrics MeasureFont(const CFont& font);

    // Strips prefix marks: "&File" -> "File", "&&" -> "&"; reports the underlined index.
    static std::string StripPrefix(std::string_view text, int* underlinedIndex = nullptr);
    // The text as valid UTF-8 (invalid bytes taken as Latin-1).
    static std::string ToValidUtf8(std::string_view text);

private:
    struct State {
        CPen pen;
        CBrush brush;
        CFont font;
        COLORREF textColour = 0x000000;
        COLORREF bkColour = 0xFFFFFF;
        int bkMode = OPAQUE;
        CPoint origin;
    };
    void ApplyFont() const;
    void SetSource(COLORREF colour) const;
    void StrokeSegment(CPoint a, CPoint b);
    void FillPixels(const CRect& rect, COLORREF colour);
    void EllipsePath(const CRect& rect, double inset) const;

    cairo_t* m_cr = nullptr;
    bool m_owned = false;
    State m_state;
    std::vector<State> m_saved;
    CPoint m_pos;
};

// Saves the context on construction and restores it on destruction.
class CDCSaver {
public:
    explicit CDCSaver(CDC& dc) : m_dc(dc), m_id(dc.SaveDC()) {}
    ~CDCSaver() { m_dc.RestoreDC(m_id); }
    CDCSaver(const CDCSaver&) = delete;
    CDCSaver& operator=(const CDCSaver&) = delete;

private:
    CDC& m_dc;
    int m_id;
};
