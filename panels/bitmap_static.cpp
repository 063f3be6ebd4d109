#include "panels/bitmap_static.h"

#include "framework/dc.h"
#include "framework/win_app.h"

void CBitmapStatic::OnPaint(CDC& dc) {
    const CWinApp* app = AfxGetApp();
    const CBitmap* bitmap = app != nullptr ? app->Resources().FindBitmap(m_nBitmapId) : nullptr;
    if (bitmap == nullptr || bitmap->IsNull()) return;
    CDCSaver saver(dc);
    dc.IntersectClipRect(GetClientRect());
    dc.DrawBitmap(0, 0, *bitmap);
}

bool CBitmapStatic::OnEraseBkgnd(CDC& /*dc*/) {
    return true;
}
