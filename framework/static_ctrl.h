#pragma once

#include "framework/bitmap.h"
#include "framework/wnd.h"

// Static control: text (SS_LEFT, SS_CENTER, SS_RIGHT), an etched frame (SS_ETCHEDFRAME), an
// icon (SS_ICON) or a picture (SS_BITMAP). Statics take no mouse input unless they have
// SS_NOTIFY: clicks go to the parent (the panel's background click). A static can still be
// given the keyboard focus with SetFocus (panels use a frame as the focus sink).
class CStatic : public CWnd {
    DECLARE_DYNAMIC(CStatic, CWnd)

public:
    bool Create(const std::string& text, DWORD style, const CRect& rect, CWnd* parent,
                int id = IDC_STATIC);
    // The image shown by an SS_ICON or SS_BITMAP static.
    void SetBitmap(const CBitmap& bitmap);
    const CBitmap& GetBitmap() const { return m_bitmap; }

    bool IsMouseTransparent() const override { return (GetStyle() & SS_NOTIFY) == 0; }
    UINT OnGetDlgCode() override { return DLGC_STATIC; }

protected:
    void OnPaint(CDC& dc) override;
    void OnLButtonDown(UINT flags, CPoint point) override;
    void OnLButtonDblClk(UINT flags, CPoint point) override;
    bool OnEraseBkgnd(CDC& dc) override;
    void TakeOverFrom(CWnd& old) override;

private:
    CBitmap m_bitmap;
};
