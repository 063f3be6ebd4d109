/*
 * Implements a single-line text edit whose text lives as UTF-8 in the window text, with the
 * selection anchor and the caret kept as character indices rather than byte offsets. Boundaries
 * maps those indices to byte offsets and is rebuilt from the text whenever it is needed. Every
 * change goes through ReplaceSel and SetTextInternal, which check the limit, clamp the indices,
 * scroll with EnsureCaretVisible and notify the parent. Mouse and key handlers mostly move the two
 * indices and invalidate. OnPaint draws the text shifted by m_scrollX, the highlighted selection
 * and a 1-pixel caret. Selections are offered as the primary selection, and shortcuts and the
 * middle button use the application's clipboards.
 */
#include "framework/edit.h"

#include <algorithm>

#include "framework/classic_look.h"
#include "framework/dc.h"
#include "framework/system_colours.h"
#include "framework/win_app.h"

namespace {

// Byte offsets of the character boundaries of UTF-8 text (n characters give n + 1 entries).
std::vector<size_t> Boundaries(const std::string& text) {
    // Every byte that is not a continuation byte (10xxxxxx) starts a character. For example, "aé"
    // (bytes 61 C3 A9) gives {0, 1, 3}.
    std::vector<size_t> b;
    b.reserve(text.size() + 1);
    for (size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) b.push_back(i);
    }
    b.push_back(text.size());
    return b;
}

// Picks 1 to 4 bytes by code point range. For example, U+00E9 gives 0xC0 | 3 = 0xC3 and 0x80 |
// 0x29 = 0xA9.
std::string EncodeUtf8(char32_t c) {
    std::string out;
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
    return out;
}

}  // namespace

bool CEdit::Create(DWORD style, const CRect& rect, CWnd* parent, int id) {
    return CreateChild(parent, id, rect, "", style | WS_CHILD);
}

void CEdit::TakeOverFrom(CWnd& old) {
    // Only limit, anchor and caret are carried over, and only when the old window is also an edit.
    if (auto* e = DynamicDowncast<CEdit>(&old)) {
        m_limit = e->m_limit;
        m_anchor = e->m_anchor;
        m_caret = e->m_caret;
    }
}

int CEdit::CharCount() const {
    // Empty text gives the single boundary {0}, so its count is 0.
    return static_cast<int>(Boundaries(GetWindowText()).size()) - 1;
}

void CEdit::SetLimitText(int maxChars) {
    // A zero or negative limit means no practical limit and is stored as a very large count.
    m_limit = maxChars <= 0 ? 0x7FFFFFFE : maxChars;
}

void CEdit::SetSel(int start, int end, bool /*noScroll*/) {
    const int n = CharCount();
    if (start < 0) {
        // A negative start removes the selection, leaving the caret where it is.
        m_anchor = m_caret;
        Invalidate();
        return;
    }
    // An end that is negative or past the text means the end, so (0, -1) selects everything. The
    // anchor takes start and the caret takes end, even when start is after end.
    if (end < 0 || end > n) end = n;
    start = std::min(start, n);
    m_anchor = start;
    m_caret = end;
    EnsureCaretVisible();
    Invalidate();
}

void CEdit::GetSel(int& start, int& end) const {
    // The result is ordered whatever the direction of the drag.
    start = std::min(m_anchor, m_caret);
    end = std::max(m_anchor, m_caret);
}

void CEdit::SetTextInternal(std::string text, bool notify) {
    // The comparison is made before the text is replaced, so notifications go out only for a real
    // change. EN_CHANGE is skipped if an EN_UPDATE handler destroyed the window.
    const bool changed = text != GetWindowText();
    CWnd::SetWindowText(text);
    const int n = CharCount();
    // The indices are clamped because the new text may be shorter.
    m_caret = std::min(m_caret, n);
    m_anchor = std::min(m_anchor, n);
    EnsureCaretVisible();
    if (changed && notify) {
        NotifyParent(EN_UPDATE);
        if (IsWindow()) NotifyParent(EN_CHANGE);
    }
}

void CEdit::SetWindowText(const std::string& text) {
    // Unlike ReplaceSel, this puts the caret and the scroll back at the start.
    m_caret = 0;
    m_anchor = 0;
    m_scrollX = 0;
    SetTextInternal(text, true);
}

void CEdit::ReplaceSel(const std::string& insert) {
    const std::string text = GetWindowText();
    auto b = Boundaries(text);
    int s, e;
    GetSel(s, e);
    const int insertChars = static_cast<int>(Boundaries(insert).size()) - 1;
    const int remaining = CharCount() - (e - s);
    // The check counts the characters that stay plus those inserted, and an overlong insert is
    // rejected as a whole. For example, with limit 5, "abcd" and no selection, inserting "xy"
    // gives 4 + 2 = 6, which is rejected.
    if (remaining + insertChars > m_limit) {
        NotifyParent(EN_MAXTEXT);
        if (CWinApp* app = AfxGetApp()) app->MessageBeep();
        return;
    }
    std::string next =
        text.substr(0, b[static_cast<size_t>(s)]) + insert + text.substr(b[static_cast<size_t>(e)]);
    // The caret is set before the text so the clamping and scrolling use the new position. For
    // example, "abc" with 1..2 selected and "XY" inserted gives "aXYc" with the caret at 3.
    m_caret = m_anchor = s + insertChars;
    SetTextInternal(std::move(next), true);
}

std::string CEdit::SelectedText() const {
    const std::string text = GetWindowText();
    auto b = Boundaries(text);
    int s, e;
    GetSel(s, e);
    return text.substr(b[static_cast<size_t>(s)],
                       b[static_cast<size_t>(e)] - b[static_cast<size_t>(s)]);
}

void CEdit::OfferPrimary() {
    int s, e;
    GetSel(s, e);
    // An empty selection leaves the previous primary selection in place.
    if (s == e) return;
    if (CWinApp* app = AfxGetApp()) app->SetClipboardText(ClipboardKind::Primary, SelectedText());
}

void CEdit::Copy() {
    int s, e;
    GetSel(s, e);
    if (s == e) return;
    if (CWinApp* app = AfxGetApp()) app->SetClipboardText(ClipboardKind::Clipboard, SelectedText());
}

void CEdit::Cut() {
    if (GetStyle() & ES_READONLY) return;
    int s, e;
    GetSel(s, e);
    if (s == e) return;
    Copy();
    Clear();
}

void CEdit::Clear() {
    if (GetStyle() & ES_READONLY) return;
    int s, e;
    GetSel(s, e);
    if (s != e) ReplaceSel("");
}

void CEdit::Paste() {
    CWinApp* app = AfxGetApp();
    if (app == nullptr || (GetStyle() & ES_READONLY)) return;
    if (std::optional<std::string> text = app->GetClipboardText(ClipboardKind::Clipboard)) {
        PasteText(*text);
    }
}

void CEdit::PasteText(const std::string& pasted) {
    // One line, as typed: up to the first line break, without other control characters.
    std::string line;
    // Invalid bytes are first read as Latin-1. The text then stops at the first CR or LF, and
    // other control characters are dropped.
    for (char c : CDC::ToValidUtf8(pasted)) {
        if (c == '\r' || c == '\n') break;
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F) continue;
        line.push_back(c);
    }
    if (line.empty()) return;
    int s, e;
    GetSel(s, e);
    // For example, with limit 10 and 8 characters of which 2 are selected, room is 10 - 6 = 4. A
    // 6-character paste keeps 4 characters, with EN_MAXTEXT and a beep, and ReplaceSel then
    // accepts 6 + 4 = 10.
    const int room = std::max(0, m_limit - (CharCount() - (e - s)));
    auto b = Boundaries(line);
    if (static_cast<int>(b.size()) - 1 > room) {
        line.resize(b[static_cast<size_t>(room)]);
        NotifyParent(EN_MAXTEXT);
        // The parent's EN_MAXTEXT handler may destroy the edit.
        if (!IsWindow()) return;
        if (CWinApp* app = AfxGetApp()) app->MessageBeep();
        if (line.empty()) return;
    }
    ReplaceSel(line);
}

CRect CEdit::TextRect() const {
    CRect r = GetClientRect();
    // A 2-pixel inset for the border, then a 1-pixel margin on the left and right.
    if (GetStyle() & WS_BORDER) r.DeflateRect(2);
    r.DeflateRect(1, 0);
    return r;
}

int CEdit::HitCharIndex(int x) const {
    const std::string text = GetWindowText();
    auto b = Boundaries(text);
    const CRect tr = TextRect();
    const int target = x - tr.left + m_scrollX;
    int best = 0, bestDist = 1 << 30;
    // Measures every prefix and picks the nearest boundary, with ties going to the earlier index.
    // For example, prefix widths 0, 7 and 14 with a target of 10 give distances 10, 3 and 4, so
    // the index is 1.
    for (size_t i = 0; i < b.size(); ++i) {
        const int w = CDC::MeasureText(EffectiveFont(), std::string_view(text).substr(0, b[i])).cx;
        const int d = std::abs(w - target);
        if (d < bestDist) {
            bestDist = d;
            best = static_cast<int>(i);
        }
    }
    return best;
}

void CEdit::EnsureCaretVisible() {
    const std::string text = GetWindowText();
    auto b = Boundaries(text);
    const size_t caretByte = b[static_cast<size_t>(std::clamp(m_caret, 0, CharCount()))];
    const int caretX =
        CDC::MeasureText(EffectiveFont(), std::string_view(text).substr(0, caretByte)).cx;
    // The caret's x is kept within [m_scrollX, m_scrollX + width], where width leaves 1 pixel for
    // the caret. For example, width 99 and caret x 150 from scroll 0 give a scroll of 51.
    const int width = std::max(1, TextRect().Width() - 1);
    if (caretX - m_scrollX > width) m_scrollX = caretX - width;
    if (caretX < m_scrollX) m_scrollX = caretX;
    if (m_scrollX < 0) m_scrollX = 0;
}

bool CEdit::OnEraseBkgnd(CDC& dc) {
    // The window colour is used only when the edit is enabled and writable; otherwise the
    // button-face colour is used.
    const bool plain = IsWindowEnabled() && !(GetStyle() & ES_READONLY);
    dc.FillSolidRect(GetClientRect(),
                     plain ? GetSysColor(COLOR_WINDOW) : GetSysColor(COLOR_BTNFACE));
    return true;
}

void CEdit::OnPaint(CDC& dc) {
    if (GetStyle() & WS_BORDER) classic::DrawSunkenEdge(dc, GetClientRect());
    const CRect tr = TextRect();
    const std::string text = GetWindowText();
    auto b = Boundaries(text);
    const TextMetrics m = dc.GetTextMetrics();
    const int y = tr.top + (tr.Height() - m.height) / 2;
    const int x0 = tr.left - m_scrollX;
    // The saver puts the clip, background mode and text colour back after painting.
    CDCSaver saver(dc);
    dc.IntersectClipRect(tr);
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(IsWindowEnabled() ? GetSysColor(COLOR_WINDOWTEXT)
                                      : GetSysColor(COLOR_GRAYTEXT));
    dc.TextOut(x0, y, text);
    const bool focused = GetFocus() == this;
    int s, e;
    GetSel(s, e);
    // The whole text is drawn once. The selection is then filled and the text redrawn clipped to
    // that fill in the highlight colour, so the colour changes exactly at the selection edges.
    if (focused && s != e) {
        const int xs =
            x0 + dc.GetTextExtent(std::string_view(text).substr(0, b[static_cast<size_t>(s)])).cx;
        const int xe =
            x0 + dc.GetTextExtent(std::string_view(text).substr(0, b[static_cast<size_t>(e)])).cx;
        const CRect sel(xs, y, xe, y + m.height);
        dc.FillSolidRect(sel, GetSysColor(COLOR_HIGHLIGHT));
        dc.SetTextColor(GetSysColor(COLOR_HIGHLIGHTTEXT));
        // The inner saver drops the selection clip again before the caret is drawn.
        CDCSaver inner(dc);
        dc.IntersectClipRect(sel);
        dc.TextOut(x0, y, text);
    }
    if (focused) {
        const size_t cb = b[static_cast<size_t>(std::clamp(m_caret, 0, CharCount()))];
        const int xc = x0 + dc.GetTextExtent(std::string_view(text).substr(0, cb)).cx;
        dc.FillSolidRect(CRect(xc, y, xc + 1, y + m.height), RGB(0, 0, 0));
    }
}

void CEdit::OnLButtonDown(UINT flags, CPoint point) {
    // If the focus is refused, or its handlers destroy the edit, the click does nothing else.
    if (GetFocus() != this) {
        SetFocus();
        if (!IsWindow() || GetFocus() != this) return;
    }
    const int at = HitCharIndex(point.x);
    m_caret = at;
    // Shift-click keeps the anchor and so extends the selection.
    if (!(flags & MK_SHIFT)) m_anchor = at;
    m_selecting = true;
    // Capture keeps drag tracking going when the pointer leaves the edit.
    SetCapture();
    EnsureCaretVisible();
    Invalidate();
}

void CEdit::OnMouseMove(UINT, CPoint point) {
    if (!m_selecting) return;
    m_caret = HitCharIndex(point.x);
    EnsureCaretVisible();
    Invalidate();
}

void CEdit::OnLButtonUp(UINT, CPoint) {
    if (!m_selecting) return;
    m_selecting = false;
    if (GetCapture() == this) ReleaseCapture();
    // The selection is offered as primary only once the drag ends.
    OfferPrimary();
}

void CEdit::OnLButtonDblClk(UINT, CPoint) {
    if (GetFocus() != this) SetFocus();
    if (!IsWindow()) return;
    SetSel(0, -1);
    OfferPrimary();
}

void CEdit::OnMButtonDown(UINT, CPoint point) {
    if (GetFocus() != this) {
        SetFocus();
        if (!IsWindow() || GetFocus() != this) return;
    }
    CWinApp* app = AfxGetApp();
    if (app == nullptr || (GetStyle() & ES_READONLY)) return;
    // The middle button moves the caret to the click point and pastes the primary selection there.
    // A read-only edit only takes the focus.
    m_caret = m_anchor = HitCharIndex(point.x);
    Invalidate();
    if (std::optional<std::string> text = app->GetClipboardText(ClipboardKind::Primary)) {
        if (IsWindow()) PasteText(*text);
    }
}

bool CEdit::ClipboardKey(UINT nChar, bool shift, bool ctrl) {
    // Only Ctrl alone or Shift alone are shortcuts; Ctrl+Shift combinations fall through as plain
    // keys.
    if (ctrl && !shift) {
        switch (nChar) {
            case 'C':
            case VK_INSERT:
                Copy();
                return true;
            case 'X':
                Cut();
                return true;
            case 'V':
                Paste();
                return true;
            case 'A':
                SetSel(0, -1);
                OfferPrimary();
                return true;
            default:
                return false;
        }
    }
    if (shift && !ctrl) {
        if (nChar == VK_INSERT) {
            Paste();
            return true;
        }
        if (nChar == VK_DELETE) {
            Cut();
            return true;
        }
    }
    return false;
}

void CEdit::DeleteKey(UINT nChar) {
    if (GetStyle() & ES_READONLY) return;
    int s, e;
    GetSel(s, e);
    // With no selection, one character behind the caret (Back) or ahead of it (Delete) is selected
    // first, so deletion shares ReplaceSel's path and notifications. Nothing happens at the
    // matching end of the text.
    if (s == e) {
        if (nChar == VK_BACK) {
            if (s == 0) return;
            m_anchor = s - 1;
            m_caret = s;
        } else {
            if (s >= CharCount()) return;
            m_anchor = s;
            m_caret = s + 1;
        }
    }
    ReplaceSel("");
}

void CEdit::OnKeyDown(UINT nChar, UINT, UINT) {
    const CWinApp* app = AfxGetApp();
    // The modifiers are read from the physical key state, not from the message.
    const bool shift = app && app->Keyboard().IsPhysicallyDown(VK_SHIFT);
    const bool ctrl = app && app->Keyboard().IsPhysicallyDown(VK_CONTROL);
    if (ClipboardKey(nChar, shift, ctrl)) return;
    const int n = CharCount();
    auto moveTo = [&](int pos) {
        m_caret = std::clamp(pos, 0, n);
        // Without Shift the selection collapses to the caret; with Shift it extends and is offered
        // as primary.
        if (!shift) m_anchor = m_caret;
        EnsureCaretVisible();
        Invalidate();
        if (shift) OfferPrimary();
    };
    int s, e;
    GetSel(s, e);
    switch (nChar) {
        case VK_LEFT:
            // Left or Right without Shift on a selection collapses it to that edge instead of
            // moving past it.
            if (!shift && s != e) {
                moveTo(s);
            } else {
                moveTo(m_caret - 1);
            }
            break;
        case VK_RIGHT:
            if (!shift && s != e) {
                moveTo(e);
            } else {
                moveTo(m_caret + 1);
            }
            break;
        case VK_HOME:
            moveTo(0);
            break;
        case VK_END:
            moveTo(n);
            break;
        case VK_BACK:
        case VK_DELETE:
            DeleteKey(nChar);
            break;
        default:
            break;
    }
}

void CEdit::OnChar(UINT nChar, UINT, UINT) {
    // Control characters and DEL are ignored. nChar is taken as a Unicode code point and encoded
    // as UTF-8.
    if (nChar < 0x20 || nChar == 0x7F || (GetStyle() & ES_READONLY)) return;
    ReplaceSel(EncodeUtf8(static_cast<char32_t>(nChar)));
}

void CEdit::OnSetFocus(CWnd*) {
    Invalidate();
    NotifyParent(EN_SETFOCUS);
}

void CEdit::OnKillFocus(CWnd*) {
    // Losing the focus ends any drag selection.
    m_selecting = false;
    Invalidate();
    NotifyParent(EN_KILLFOCUS);
}
