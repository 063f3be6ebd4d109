#include "framework/classic_look.h"

#include "framework/system_colours.h"

namespace classic {

void DrawRaisedEdge(CDC& dc, const CRect& rect) {
    dc.Draw3dRect(rect, GetSysColor(COLOR_BTNHIGHLIGHT), GetSysColor(COLOR_3DDKSHADOW));
    CRect inner = rect;
    inner.DeflateRect(1);
    dc.Draw3dRect(inner, GetSysColor(COLOR_3DLIGHT), GetSysColor(COLOR_BTNSHADOW));
}

void DrawSunkenEdge(CDC& dc, const CRect& rect) {
    dc.Draw3dRect(rect, GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNHIGHLIGHT));
    CRect inner = rect;
    inner.DeflateRect(1);
    dc.Draw3dRect(inner, GetSysColor(COLOR_3DDKSHADOW), GetSysColor(COLOR_3DLIGHT));
}

void DrawEtchedFrame(CDC& dc, const CRect& rect) {
    CRect outer = rect;
    outer.right -= 1;
    outer.bottom -= 1;
    dc.FrameRect(outer, GetSysColor(COLOR_BTNSHADOW));
    CRect inner = rect;
    inner.left += 1;
    inner.top += 1;
    dc.FrameRect(inner, GetSysColor(COLOR_BTNHIGHLIGHT));
}

void DrawFocusRect(CDC& dc, const CRect& r) {
    const COLORREF c = RGB(0, 0, 0);
    for (int x = r.left; x < r.right; x += 2) {
        dc.SetPixel(x, r.top, c);
        dc.SetPixel(x, r.bottom - 1, c);
    }
    for (int y = r.top; y < r.bottom; y += 2) {
        dc.SetPixel(r.left, y, c);
        dc.SetPixel(r.right - 1, y, c);
    }
}

void InvertFocusRect(CDC& dc, const CRect& r) {
    if (r.IsRectEmpty()) return;
    // Every second pixel of the outline, walking round it once, so no corner is hit twice. The
    // dots are one path inverted in one fill (as CDC::InvertRect inverts one rectangle): they
    // never overlap, so that is the same as inverting each, at a fraction of the cost.
    cairo_t* cr = dc.Context();
    cairo_save(cr);
    cairo_new_path(cr);
    auto dot = [cr](int x, int y) { cairo_rectangle(cr, x, y, 1, 1); };
    for (int x = r.left; x < r.right; x += 2) dot(x, r.top);
    if (r.bottom - 1 > r.top) {
        for (int x = r.left; x < r.right; x += 2) dot(x, r.bottom - 1);
    }
    for (int y = r.top + 2; y < r.bottom - 1; y += 2) {
        dot(r.left, y);
        if (r.right - 1 > r.left) dot(r.right - 1, y);
    }
    cairo_set_operator(cr, CAIRO_OPERATOR_DIFFERENCE);
    cairo_set_source_rgb(cr, 1.0, 1.0, 1.0);
    cairo_fill(cr);
    cairo_restore(cr);
}

void DrawPushButton(CDC& dc, const CRect& rect, const std::string& text, const CFont& font,
                    bool pressed, bool focused, bool isDefault, bool enabled) {
    CRect r = rect;
    dc.FillSolidRect(r, GetSysColor(COLOR_BTNFACE));
    if (isDefault || focused) {
        dc.FrameRect(r, RGB(0, 0, 0));
        r.DeflateRect(1);
    }
    if (pressed) {
        dc.FrameRect(r, GetSysColor(COLOR_BTNSHADOW));
    } else {
        DrawRaisedEdge(dc, r);
    }
    // The text is centred inside the raised edge whether or not the focus frame is drawn, and
    // only the button itself clips it: a caption that just fits does not lose its first and
    // last letters when the button takes the focus.
    CRect textRect = rect;
    textRect.DeflateRect(2);
    if (pressed) textRect.OffsetRect(1, 1);
    CDCSaver saver(dc);
    dc.SelectObject(font);
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(enabled ? GetSysColor(COLOR_BTNTEXT) : GetSysColor(COLOR_GRAYTEXT));
    dc.DrawText(text, textRect, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOCLIP);
    if (focused) {
        CRect f = r;
        f.DeflateRect(3);
        DrawFocusRect(dc, f);
    }
}

void DrawArrow(CDC& dc, const CRect& rect, bool up, bool enabled) {
    const COLORREF c = enabled ? RGB(0, 0, 0) : GetSysColor(COLOR_GRAYTEXT);
    int size = std::min(rect.Width() / 2, rect.Height() / 2);
    size = std::clamp(size, 1, 4);
    const int cx = rect.left + rect.Width() / 2;
    const int top = rect.top + (rect.Height() - size) / 2;
    for (int i = 0; i < size; ++i) {
        const int row = up ? top + i : top + size - 1 - i;
        dc.FillSolidRect(CRect(cx - i, row, cx + i + 1, row + 1), c);
    }
}

}  // namespace classic
