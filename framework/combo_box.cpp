/*
 * A drop-down-list combo box: a closed box showing the selected entry, and a list popup drawn on
 * the top-level window in top-level coordinates. Entries live in m_entries with m_sel as the
 * selection (-1 for none). While open, m_hot is the highlighted entry, m_topEntry is the first
 * entry shown, and m_dropRect is the list rectangle fixed by PlaceList when the list opens.
 * PopupMouse and PaintPopup handle the popup's input and drawing. Keys move m_hot while the list
 * is open and m_sel while it is closed, and Choose and MoveSelection send CBN_SELCHANGE.
 */
#include "framework/combo_box.h"

#include <algorithm>
#include <cctype>

#include "framework/classic_look.h"
#include "framework/popup_placement.h"
#include "framework/system_colours.h"
#include "framework/win_app.h"

namespace {

// Width of the arrow button at the right of the closed box.
constexpr int kButtonWidth = 16;

// ASCII case-folding comparison; strings of different lengths never match.
bool SameIgnoringCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

}  // namespace

bool CComboBox::Create(DWORD style, const CRect& rect, CWnd* parent, int id) {
    // The given rect covers the box plus the list: the height beyond kClosedHeight becomes the
    // list height, never negative, and the window itself gets only the closed box.
    m_listHeight = std::max(0, rect.Height() - kClosedHeight);
    CRect box(rect.left, rect.top, rect.right, rect.top + kClosedHeight);
    return CreateChild(parent, id, box, "", style | WS_CHILD | CBS_DROPDOWNLIST);
}

void CComboBox::TakeOverFrom(CWnd& old) {
    // Another window type leaves this box unchanged.
    if (auto* c = DynamicDowncast<CComboBox>(&old)) {
        m_entries = c->m_entries;
        m_sel = c->m_sel;
        m_listHeight = c->m_listHeight;
    }
}

int CComboBox::AddString(const std::string& text) {
    m_entries.push_back(text);
    Invalidate();
    return static_cast<int>(m_entries.size()) - 1;
}

int CComboBox::InsertString(int index, const std::string& text) {
    // An out-of-range index appends, as AddString does, and returns the appended index.
    if (index < 0 || index >= GetCount()) return AddString(text);
    m_entries.insert(m_entries.begin() + index, text);
    // An insertion at or above the selection moves it down, so it keeps naming the same text.
    if (m_sel >= index) ++m_sel;
    Invalidate();
    return index;
}

int CComboBox::DeleteString(int index) {
    if (index < 0 || index >= GetCount()) return CB_ERR;
    m_entries.erase(m_entries.begin() + index);
    // Deleting the selected entry clears the selection, and a later selection shifts up by one.
    if (m_sel == index) {
        m_sel = -1;
    } else if (m_sel > index) {
        --m_sel;
    }
    // m_hot never points past the end; it becomes -1 when the list empties.
    if (m_hot >= GetCount()) m_hot = GetCount() - 1;
    Invalidate();
    return GetCount();
}

void CComboBox::ResetContent() {
    m_entries.clear();
    m_sel = -1;
    m_hot = -1;
    m_topEntry = 0;
    Invalidate();
}

int CComboBox::SetCurSel(int index) {
    // Any out-of-range index, -1 included, clears the selection and returns CB_ERR.
    if (index < 0 || index >= GetCount()) {
        m_sel = -1;
        Invalidate();
        return CB_ERR;
    }
    m_sel = index;
    Invalidate();
    return index;
}

std::string CComboBox::GetLBText(int index) const {
    // An empty string for any index outside the list, which OnPaint draws when nothing is
    // selected.
    if (index < 0 || index >= GetCount()) return {};
    return m_entries[static_cast<size_t>(index)];
}

int CComboBox::FindStringExact(int startAfter, const std::string& text) const {
    const int n = GetCount();
    for (int k = 1; k <= n; ++k) {
        // Searches cyclically from just after startAfter (from 0 when it is negative) and wraps,
        // trying each entry once. For example, 5 entries with startAfter 3 try 4, 0, 1, 2, 3. An
        // empty list skips the loop and returns CB_ERR.
        const int i = ((startAfter < 0 ? -1 : startAfter) + k) % n;
        if (SameIgnoringCase(m_entries[static_cast<size_t>(i)], text)) return i;
    }
    return CB_ERR;
}

int CComboBox::ItemHeight() const {
    return CDC::MeasureFont(EffectiveFont()).height;
}

// The classic rule: the template's list height minus the closed box, cut to whole entries,
// no taller than the entries need; placed below the box, or above it, on the desktop.
CRect CComboBox::PlaceList() const {
    const int ih = ItemHeight();
    // Whole rows that fit in the list height after the 2-pixel frame, at least one; for example, a
    // list height of 100 with 16-pixel rows gives 6.
    const int fit = std::max(1, (m_listHeight - 2) / ih);
    // Never more rows than entries, but one row even for an empty list.
    const int rows = std::min(std::max(1, GetCount()), fit);
    const CWnd* top = this;
    while (top->GetParent() != nullptr) top = top->GetParent();
    const CPoint origin = top->GetWindowRect().TopLeft();
    CRect anchor = RectInTopLevel();
    anchor.OffsetRect(origin);
    const CWinApp* app = AfxGetApp();
    // Without an application, a 1024 by 768 desktop is assumed.
    const CSize desktop = app ? app->GetDesktopSize() : CSize(1024, 768);
    CRect r = PlacePopup(anchor, CSize(anchor.Width(), rows * ih + 2),
                         CRect(0, 0, desktop.cx, desktop.cy));
    // PlacePopup may shorten the list, so it is trimmed again to whole rows, at least one.
    const int shown = std::max(1, std::min(rows, (r.Height() - 2) / ih));
    // Below the box, the list keeps its top and loses rows at the bottom; above the box, it keeps
    // its bottom edge.
    if (r.top >= anchor.bottom) {
        r.bottom = r.top + shown * ih + 2;
    } else {
        r.top = r.bottom - shown * ih - 2;
    }
    // Back to top-level coordinates, in which painting and hit-testing of the popup work.
    r.OffsetRect(-origin.x, -origin.y);
    return r;
}

CRect CComboBox::DroppedRectInTopLevel() const {
    // While open, the rectangle fixed at opening is used, so the list does not move while shown.
    return m_open ? m_dropRect : PlaceList();
}

int CComboBox::VisibleCount() const {
    return std::max(1, (DroppedRectInTopLevel().Height() - 2) / ItemHeight());
}

bool CComboBox::HasListScrollBar() const {
    return GetCount() > VisibleCount();
}

CRect CComboBox::ListScrollUpRect() const {
    if (!HasListScrollBar()) return {};
    const CRect list = DroppedRectInTopLevel();
    // Each arrow is kListScrollWidth tall unless the list is too short for two, in which case each
    // takes half the inner height.
    const int h = std::min(kListScrollWidth, (list.Height() - 2) / 2);
    return CRect(list.right - 1 - kListScrollWidth, list.top + 1, list.right - 1, list.top + 1 + h);
}

CRect CComboBox::ListScrollDownRect() const {
    if (!HasListScrollBar()) return {};
    const CRect list = DroppedRectInTopLevel();
    const int h = std::min(kListScrollWidth, (list.Height() - 2) / 2);
    return CRect(list.right - 1 - kListScrollWidth, list.bottom - 1 - h, list.right - 1,
                 list.bottom - 1);
}

void CComboBox::ScrollList(int delta) {
    // The first shown entry is clamped to 0..count-visible; for example, 10 entries with 4 visible
    // gives at most 6. An unchanged value causes no repaint.
    const int top = std::clamp(m_topEntry + delta, 0, std::max(0, GetCount() - VisibleCount()));
    if (top == m_topEntry) return;
    m_topEntry = top;
    // The popup is painted as part of the top-level window, so that window is invalidated.
    GetTopLevelParent()->Invalidate();
}

// Scrolls as little as needed: up to m_hot, or down until it is the last visible row. An m_hot of
// -1 sets the top to 0.
void CComboBox::KeepHotVisible() {
    const int vis = VisibleCount();
    if (m_hot < m_topEntry) m_topEntry = std::max(0, m_hot);
    if (m_hot >= m_topEntry + vis) m_topEntry = m_hot - vis + 1;
}

int CComboBox::EntryAt(CPoint p) const {
    const CRect list = DroppedRectInTopLevel();
    if (!m_open || !list.PtInRect(p)) return -1;
    // The scroll bar column holds no entries.
    if (HasListScrollBar() && p.x >= list.right - 1 - kListScrollWidth) return -1;
    // The row comes from the y offset inside the 1-pixel frame plus the first shown entry. Rows
    // past the last entry or below the visible rows give -1.
    const int i = m_topEntry + (p.y - list.top - 1) / ItemHeight();
    return (i >= 0 && i < GetCount() && i < m_topEntry + VisibleCount()) ? i : -1;
}

void CComboBox::ShowDropDown(bool show) {
    if (show == m_open) return;
    if (!show) {
        Close();
        return;
    }
    // CBN_DROPDOWN goes out before the list is placed, so entries the handler adds are counted. If
    // the handler destroys or hides the box, the list stays closed.
    NotifyParent(CBN_DROPDOWN);
    if (!IsWindow() || !IsWindowVisible()) return;
    m_dropRect = PlaceList();
    m_open = true;
    // The highlight starts on the selection, and the list is scrolled from the top just far enough
    // to show it.
    m_hot = m_sel;
    m_topEntry = 0;
    KeepHotVisible();
    if (CWinApp* app = AfxGetApp()) app->SetPopupOpen(this, true);
}

void CComboBox::Close() {
    if (!m_open) return;
    // m_open is cleared before the app and the parent hear of it, so a nested Close returns at
    // once.
    m_open = false;
    m_pressOnBox = false;
    if (CWinApp* app = AfxGetApp()) app->SetPopupOpen(this, false);
    NotifyParent(CBN_CLOSEUP);
}

// Order: CBN_SELENDOK, then the close with its CBN_CLOSEUP, then CBN_SELCHANGE only for a valid
// new index. Each notification may destroy the box, hence the checks. Choosing -1 or the current
// entry just closes the list.
void CComboBox::Choose(int index) {
    if (m_open) {
        NotifyParent(CBN_SELENDOK);
        if (!IsWindow()) return;
        Close();
        if (!IsWindow()) return;
    }
    if (index < 0 || index >= GetCount() || index == m_sel) return;
    m_sel = index;
    Invalidate();
    NotifyParent(CBN_SELCHANGE);
}

void CComboBox::MoveSelection(int index) {
    if (GetCount() == 0) return;
    // Clamping stops keyboard steps at the first or last entry; for example, Up from 0 asks for
    // -1, gets 0, and changes and sends nothing.
    index = std::clamp(index, 0, GetCount() - 1);
    if (index == m_sel) return;
    m_sel = index;
    Invalidate();
    NotifyParent(CBN_SELCHANGE);
}

bool CComboBox::PopupMouse(const InputEvent& event) {
    if (!m_open) return false;
    const CPoint p = event.point;
    const CRect list = DroppedRectInTopLevel();
    const CRect box = RectInTopLevel();
    switch (event.type) {
        case InputType::MouseMove:
            // Moving outside the list, or over the scroll bar, keeps the current highlight.
            if (list.PtInRect(p)) {
                const int i = EntryAt(p);
                if (i != m_hot && i >= 0) {
                    m_hot = i;
                    GetTopLevelParent()->Invalidate();
                }
            }
            return true;
        case InputType::MouseDown:
        case InputType::MouseDoubleClick:
            if (HasListScrollBar() && list.PtInRect(p) &&
                p.x >= list.right - 1 - kListScrollWidth) {
                // The scroll bar: arrows scroll one entry, the track above or below a page.
                const CRect up = ListScrollUpRect(), down = ListScrollDownRect();
                if (up.PtInRect(p)) {
                    ScrollList(-1);
                } else if (down.PtInRect(p)) {
                    ScrollList(1);
                } else {
                    // Which way the track scrolls is decided by the midpoint between the arrows,
                    // not by the thumb's position.
                    const int trackMid = (up.bottom + down.top) / 2;
                    ScrollList(p.y < trackMid ? -VisibleCount() : VisibleCount());
                }
                return true;
            }
            if (list.PtInRect(p)) {
                const int i = EntryAt(p);
                if (i >= 0) m_hot = i;
                GetTopLevelParent()->Invalidate();
                // A press only highlights; the selection changes on the release over an entry or
                // on a double click.
                if (event.type == InputType::MouseDoubleClick && i >= 0) Choose(i);
                return true;
            }
            if (box.PtInRect(p)) {
                Close();
                return true;
            }
            // A press anywhere else also closes the list and is consumed.
            Close();
            return true;
        case InputType::MouseUp:
            if (list.PtInRect(p)) {
                const int i = EntryAt(p);
                if (i >= 0) Choose(i);
            }
            return true;
        default:
            return false;
    }
}

void CComboBox::PaintPopup(CDC& dc) {
    const CRect list = DroppedRectInTopLevel();
    dc.FillSolidRect(list, GetSysColor(COLOR_WINDOW));
    dc.FrameRect(list, RGB(0, 0, 0));
    const int ih = ItemHeight();
    CDCSaver saver(dc);
    CRect inner = list;
    inner.DeflateRect(1);
    // Entries and the scroll bar are clipped inside the 1-pixel frame.
    dc.IntersectClipRect(inner);
    if (HasListScrollBar()) {
        const CRect up = ListScrollUpRect(), down = ListScrollDownRect();
        const CRect track(up.left, up.bottom, up.right, down.top);
        dc.FillSolidRect(track, RGB(0xE0, 0xE0, 0xE0));
        const int range = GetCount() - VisibleCount();
        // The thumb's share of the track matches the visible share of the entries, at least 6
        // pixels. For example, an 80-pixel track with 4 of 10 entries visible gives 32, placed
        // (80-32)*m_topEntry/6 below the track top.
        const int thumbH = std::max(6, track.Height() * VisibleCount() / GetCount());
        const int thumbTop =
            track.top + (track.Height() - thumbH) * m_topEntry / std::max(1, range);
        const CRect thumb(track.left, thumbTop, track.right, thumbTop + thumbH);
        for (const CRect& part : {up, down, thumb}) {
            dc.FillSolidRect(part, GetSysColor(COLOR_BTNFACE));
            classic::DrawRaisedEdge(dc, part);
        }
        classic::DrawArrow(dc, up, true, m_topEntry > 0);
        classic::DrawArrow(dc, down, false, m_topEntry < range);
        // The clip is narrowed so that entry text stops at the scroll bar.
        inner.right = up.left;
        dc.IntersectClipRect(inner);
    }
    dc.SelectObject(EffectiveFont());
    dc.SetBkMode(TRANSPARENT);
    for (int i = m_topEntry; i < GetCount(); ++i) {
        const int y = inner.top + (i - m_topEntry) * ih;
        // Stops at the first row that would start below the list.
        if (y >= inner.bottom) break;
        CRect item(inner.left, y, inner.right, y + ih);
        const bool hot = i == m_hot;
        if (hot) dc.FillSolidRect(item, GetSysColor(COLOR_HIGHLIGHT));
        dc.SetTextColor(hot ? GetSysColor(COLOR_HIGHLIGHTTEXT) : GetSysColor(COLOR_WINDOWTEXT));
        item.left += 2;
        dc.DrawText(m_entries[static_cast<size_t>(i)], item,
                    DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    }
}

bool CComboBox::OnEraseBkgnd(CDC&) {
    // OnPaint fills the whole client area itself.
    return false;
}

void CComboBox::OnPaint(CDC& dc) {
    const CRect rc = GetClientRect();
    const bool enabled = IsWindowEnabled();
    dc.FillSolidRect(rc, enabled ? GetSysColor(COLOR_WINDOW) : GetSysColor(COLOR_BTNFACE));
    classic::DrawSunkenEdge(dc, rc);
    // The arrow button sits 2 pixels inside the sunken edge, at the right.
    CRect button(rc.right - 2 - kButtonWidth, rc.top + 2, rc.right - 2, rc.bottom - 2);
    dc.FillSolidRect(button, GetSysColor(COLOR_BTNFACE));
    if (m_open) {
        // While the list is open, the button shows a flat pressed frame.
        dc.FrameRect(button, GetSysColor(COLOR_BTNSHADOW));
    } else {
        classic::DrawRaisedEdge(dc, button);
    }
    classic::DrawArrow(dc, button, false, enabled);
    CRect text(rc.left + 3, rc.top + 3, button.left - 1, rc.bottom - 3);
    // The focus highlight shows only while closed; while open, the highlight is in the list.
    const bool focused = GetFocus() == this && !m_open;
    if (focused) dc.FillSolidRect(text, GetSysColor(COLOR_HIGHLIGHT));
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(!enabled  ? GetSysColor(COLOR_GRAYTEXT)
                    : focused ? GetSysColor(COLOR_HIGHLIGHTTEXT)
                              : GetSysColor(COLOR_WINDOWTEXT));
    CRect t = text;
    t.left += 1;
    dc.DrawText(GetLBText(m_sel), t, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    if (focused) classic::DrawFocusRect(dc, text);
}

void CComboBox::OnLButtonDown(UINT, CPoint) {
    if (GetFocus() != this) {
        SetFocus();
        // The focus change may destroy the box or be refused, in which case the press is dropped.
        if (!IsWindow() || GetFocus() != this) return;
    }
    // Each press toggles the list, and a double click counts as another press.
    ShowDropDown(!m_open);
}

void CComboBox::OnLButtonDblClk(UINT flags, CPoint point) {
    OnLButtonDown(flags, point);
}

void CComboBox::OnKeyDown(UINT nChar, UINT, UINT) {
    CWinApp* app = AfxGetApp();
    // Alt is read as the physical key state; without an application it counts as up.
    const bool alt = app && app->Keyboard().IsPhysicallyDown(VK_MENU);
    if (m_open) {
        switch (nChar) {
            case VK_UP:
                // While open, movement keys change only the highlight, clamped to the list; the
                // selection waits for Choose.
                m_hot = std::max(0, m_hot - 1);
                break;
            case VK_DOWN:
                m_hot = std::min(GetCount() - 1, m_hot + 1);
                break;
            case VK_HOME:
                m_hot = 0;
                break;
            case VK_END:
                m_hot = GetCount() - 1;
                break;
            case VK_PRIOR:
                m_hot = std::max(0, m_hot - VisibleCount());
                break;
            case VK_NEXT:
                m_hot = std::min(GetCount() - 1, m_hot + VisibleCount());
                break;
            case VK_RETURN:
            // Enter and F4 choose the highlighted entry; with no highlight (-1), they only close
            // the list.
            case VK_F4:
                Choose(m_hot);
                return;
            case VK_ESCAPE:
            // Escape and Tab close the list without choosing.
            case VK_TAB:
                Close();
                return;
            default:
                return;
        }
        if (nChar == VK_UP && alt) {
            Choose(m_hot);
            return;
        }
        KeepHotVisible();
        // The list is drawn on the top-level window, so that window is repainted.
        GetTopLevelParent()->Invalidate();
        return;
    }
    // While closed, Alt+Down or F4 opens the list.
    if ((nChar == VK_DOWN && alt) || nChar == VK_F4) {
        ShowDropDown(true);
        return;
    }
    switch (nChar) {
        case VK_UP:
            // With no selection, both Up and Down go to the first entry.
            MoveSelection(m_sel < 0 ? 0 : m_sel - 1);
            break;
        case VK_DOWN:
            MoveSelection(m_sel + 1);
            break;
        case VK_HOME:
            MoveSelection(0);
            break;
        case VK_END:
            MoveSelection(GetCount() - 1);
            break;
        case VK_PRIOR:
            // Page keys move by one list page, and MoveSelection clamps the result.
            MoveSelection(m_sel - VisibleCount());
            break;
        case VK_NEXT:
            MoveSelection(m_sel + VisibleCount());
            break;
        default:
            break;
    }
}

void CComboBox::OnChar(UINT nChar, UINT, UINT) {
    // Only printable ASCII counts. The search starts after the current entry and wraps, so
    // repeated presses cycle through the entries that share an initial.
    if (nChar < 0x20 || nChar > 0x7E || GetCount() == 0) return;
    const int want = std::tolower(static_cast<int>(nChar));
    const int start = m_open ? m_hot : m_sel;
    for (int k = 1; k <= GetCount(); ++k) {
        const int i = ((start < 0 ? -1 : start) + k) % GetCount();
        const std::string& e = m_entries[static_cast<size_t>(i)];
        // The first character that is not a blank decides (" 1 Byte" answers to '1').
        const auto first = e.find_first_not_of(' ');
        if (first != std::string::npos &&
            std::tolower(static_cast<unsigned char>(e[first])) == want) {
            // While open, only the highlight moves; while closed, the selection changes and
            // CBN_SELCHANGE is sent.
            if (m_open) {
                m_hot = i;
                KeepHotVisible();
                GetTopLevelParent()->Invalidate();
            } else {
                MoveSelection(i);
            }
            return;
        }
    }
}

void CComboBox::OnSetFocus(CWnd*) {
    Invalidate();
    NotifyParent(CBN_SETFOCUS);
}

void CComboBox::OnKillFocus(CWnd*) {
    // Losing the focus closes the list first, and the CBN_CLOSEUP handler may destroy the box.
    Close();
    if (!IsWindow()) return;
    Invalidate();
    NotifyParent(CBN_KILLFOCUS);
}
