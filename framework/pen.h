#pragma once

#include "framework/types.h"

constexpr int PS_SOLID = 0;
constexpr int PS_NULL = 5;

// A solid pen of a width in pixels. Pens are plain values; selecting one into a CDC copies it.
class CPen {
public:
    CPen() = default;
    CPen(int style, int width, COLORREF colour) { CreatePen(style, width, colour); }
    bool CreatePen(int style, int width, COLORREF colour) {
        m_style = style;
        m_width = width < 1 ? 1 : width;
        m_colour = colour;
        return true;
    }
    int Style() const { return m_style; }
    int Width() const { return m_width; }
    COLORREF Colour() const { return m_colour; }

private:
    int m_style = PS_SOLID;
    int m_width = 1;
    COLORREF m_colour = 0;
};
