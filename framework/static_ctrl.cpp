/*
 * Paints a static control by its SS_TYPEMASK type: the two frame types draw only their outline
 * over an unerased inside, icon and picture statics draw the bitmap at the top-left corner, and
 * every other type draws the window text line by line in the dialog text colour, or grey when
 * disabled. Presses reach the parent as STN_ notifications only with SS_NOTIFY.
 */
#include "framework/static_ctrl.h"

#include "framework/classic_look.h"
#include "framework/system_colours.h"
#include "framework/text_wrap.h"
#include "framework/win_app.h"

bool CStatic::Create(const std::string& text, DWORD style, const CRect& rect, CWnd* parent,
                     int id) {
    // WS_CHILD is always added, so a static is never created as a top-level window.
    return CreateChild(parent, id, rect, text, style | WS_CHILD);
}

void CStatic::SetBitmap(const CBitmap& bitmap) {
    m_bitmap = bitmap;
    Invalidate();
}

void CStatic::TakeOverFrom(CWnd& old) {
    // Only another CStatic passes its image on; any other window leaves the bitmap as it is.
    if (auto* s = DynamicDowncast<CStatic>(&old)) m_bitmap = s->m_bitmap;
}

bool CStatic::OnEraseBkgnd(CDC& dc) {
    const DWORD type = GetStyle() & SS_TYPEMASK;
    // Frames leave their inside alone; text and pictures sit on the dialog's colour.
    if (type == SS_ETCHEDFRAME || type == SS_BLACKFRAME) return false;
    dc.FillSolidRect(GetClientRect(), GetBackgroundColour());
    return true;
}

void CStatic::OnPaint(CDC& dc) {
    const CRect rc = GetClientRect();
    const DWORD type = GetStyle() & SS_TYPEMASK;
    switch (type) {
        case SS_ETCHEDFRAME:
            classic::DrawEtchedFrame(dc, rc);
            return;
        case SS_BLACKFRAME:
            dc.FrameRect(rc, RGB(0, 0, 0));
            return;
        case SS_ICON:
        case SS_BITMAP:
            dc.DrawBitmap(0, 0, m_bitmap);
            return;
        default:
            break;
    }
    CWinApp* app = AfxGetApp();
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(!IsWindowEnabled() ? GetSysColor(COLOR_GRAYTEXT)
                                       : (app ? app->DialogTextColor() : RGB(0, 0, 0)));
    UINT format = DT_SINGLELINE;
    if (type == SS_CENTER) format |= DT_CENTER;
    if (type == SS_RIGHT) format |= DT_RIGHT;
    if (GetStyle() & SS_NOPREFIX) format |= DT_NOPREFIX;
    // One line per '\n'. A label with room for more than one line wraps its words to the width,
    // as a two-line caption beside a box needs; a one-line field keeps its line and clips it.
    std::string text = GetWindowText();
    const int lineHeight = dc.GetTextMetrics().height;
    // Wrapping happens only when the client area holds at least two lines: with a line height of
    // 13, a 30-pixel-high label wraps and a 20-pixel one does not.
    if (rc.Height() >= 2 * lineHeight) text = WrapText(text, EffectiveFont(), rc.Width()).text;
    CRect line = rc;
    size_t start = 0;
    // Using <= lets empty text, or text ending in '\n', still draw one last empty line; the loop
    // stops once the next line would start below the client area.
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        line.bottom = line.top + lineHeight;
        dc.DrawText(std::string_view(text).substr(start, end - start), line, format);
        line.OffsetRect(0, lineHeight);
        start = end + 1;
        if (line.top >= rc.bottom) break;
    }
}

void CStatic::OnLButtonDown(UINT, CPoint) {
    if (GetStyle() & SS_NOTIFY) NotifyParent(STN_CLICKED);
}

void CStatic::OnLButtonDblClk(UINT, CPoint) {
    if (GetStyle() & SS_NOTIFY) NotifyParent(STN_DBLCLK);
}
