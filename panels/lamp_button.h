#pragma once

#include "framework/button.h"

// A round status lamp (an owner-drawn push button of the template): a raised circle in the
// button colours with a smaller disc of the lamp colour inside, on a ground colour. It looks
// the same pressed and released.
class CLampButton : public CButton {
    DECLARE_DYNAMIC(CLampButton, CButton)

public:
    CLampButton(COLORREF lamp, COLORREF back);

    void DrawItem(DRAWITEMSTRUCT* item) override;

    // The largest square centred in the rectangle.
    static CRect CentredSquare(const CRect& rect);
    // The lamp disc's square: the square shrunk on every side by a fifth of its side,
    // truncated.
    static CRect LampSquare(const CRect& square);

    COLORREF m_crLamp;
    COLORREF m_crBack;
};
