/*
 * A fill description held by value: a COLORREF plus a hollow flag, with no drawing resource behind
 * it.
 */
#pragma once

#include "framework/types.h"

// A solid brush, or the hollow brush that fills nothing.
class CBrush {
public:
    CBrush() = default;
    explicit CBrush(COLORREF colour) { CreateSolidBrush(colour); }
    bool CreateSolidBrush(COLORREF colour) {
        m_colour = colour;
        m_hollow = false;
        return true;
    }
    static CBrush Hollow() {
        CBrush b;
        // Hollow leaves m_colour at its default.
        b.m_hollow = true;
        return b;
    }
    bool IsHollow() const { return m_hollow; }
    COLORREF Colour() const { return m_colour; }

private:
    COLORREF m_colour = 0xFFFFFF;
    bool m_hollow = false;
};
