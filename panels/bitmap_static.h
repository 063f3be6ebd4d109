#pragma once

#include "framework/static_ctrl.h"

// A picture: the bitmap resource copied unscaled with its top-left corner at the control's
// top-left corner, clipped by the control. Nothing else is painted, but a dotted rectangle
// while the control has the keyboard focus.
class CBitmapStatic : public CStatic {
    DECLARE_DYNAMIC(CBitmapStatic, CStatic)

public:
    explicit CBitmapStatic(int bitmapId) : m_nBitmapId(bitmapId) {}

    int m_nBitmapId;

protected:
    void OnPaint(CDC& dc) override;
    bool OnEraseBkgnd(CDC& dc) override;
    void OnSetFocus(CWnd* oldWnd) override;
    void OnKillFocus(CWnd* newWnd) override;
};
