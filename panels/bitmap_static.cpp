#include "panels/bitmap_static.h"

#include "framework/classic_look.h"
#include "framework/dc.h"
#include "framework/win_app.h"

void CBitmapStatic::OnPaint(CDC& dc) {
    const CWinApp* app = AfxGetApp();
    const CBitmap* bitmap = app != nullptr ? app->Resources().FindBitmap(m_nBitmapId) : nullptr;
    if (bitmap == nullptr || bitmap->IsNull()) return;
    CDCSaver saver(dc);
    dc.IntersectClipRect(GetClientRect());
    dc.DrawBitmap(0, 0, *bitmap);
    // The picture can hold the keyboard focus (it is a tab stop of the main panel): dots one
    // pixel inside the control, which is what clips the picture.
    if (GetFocus() == this) {
        CRect focus = GetClientRect();
        focus.DeflateRect(1);
        classic::InvertFocusRect(dc, focus);
    }
}

void CBitmapStatic::OnSetFocus(CWnd* /*oldWnd*/) {
    Invalidate();
}

void CBitmapStatic::OnKillFocus(CWnd* /*newWnd*/) {
    Invalidate();
}

bool CBitmapStatic::OnEraseBkgnd(CDC& /*dc*/) {
    return true;
}
