/*
 * Keeps a menu template, draws its menu bar in the strip at the top of the frame, and allows one
 * popup open at a time. The open popup is held in m_openPopup and its highlighted row in
 * m_hotItem, each -1 for none. All geometry is worked out again on every call from the template
 * and the dialog font. Titles lie side by side along the bar, a popup is sized from its rows and
 * placed on the desktop by PlacePopup, and item rows stack inside it, so painting and hit testing
 * always agree. OpenPopup and CloseMenu report each change to the application through
 * SetPopupOpen. Choosing an item closes the menu, repaints, and then sends WM_COMMAND with the
 * item's id.
 */
#include "framework/frame_wnd.h"

#include <cctype>

#include "framework/classic_look.h"
#include "framework/popup_placement.h"
#include "framework/system_colours.h"
#include "framework/win_app.h"

namespace {

// Pixels added on each side of a title's text, so a title is as wide as its text plus 14.
constexpr int kTitlePad = 7;
// Rows are 18 pixels, separators 8, and the popup frame is 3 pixels on each side. PopupRect,
// PopupItemRect and PaintPopup all lay out with these values.
constexpr int kItemHeight = 18;
constexpr int kSeparatorHeight = 8;
constexpr int kPopupBorder = 3;

// The mnemonic letter of a menu text ("&Reset" gives 'R'), 0 without one.
int Mnemonic(const std::string& text) {
    int index = -1;
    // StripPrefix reports where the marked letter sits in the stripped text; index stays -1 when
    // the text has no mnemonic.
    std::string plain = CDC::StripPrefix(text, &index);
    if (index < 0) return 0;
    // Upper-cased so it compares with virtual key codes, whose letters are capitals: "&reset"
    // gives 'R'. The unsigned char cast keeps toupper defined for bytes above 127.
    return std::toupper(static_cast<unsigned char>(plain[static_cast<size_t>(index)]));
}

}  // namespace

// An id of 0 gives an empty template, so NonClientTop is 0 and there is no bar. A nonzero id that
// the resources lack, or a missing application, makes creation fail.
bool CFrameWnd::Create(const std::string& title, const CRect& rect, int menuId) {
    MenuTemplate menu;
    if (menuId != 0) {
        CWinApp* app = AfxGetApp();
        const MenuTemplate* found = app ? app->Resources().FindMenu(menuId) : nullptr;
        if (found == nullptr) return false;
        menu = *found;
    }
    return Create(title, rect, menu);
}

bool CFrameWnd::Create(const std::string& title, const CRect& rect, const MenuTemplate& menu) {
    m_menu = menu;
    // Adds the caption, system menu, minimize box and visible styles to whatever style is already
    // set, then creates a top-level frame with no parent.
    ModifyStyle(0, WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_VISIBLE);
    return CreateTopLevel(title, rect, WindowRole::Frame, nullptr);
}

void CFrameWnd::SetTitle(const std::string& title) {
    SetWindowText(title);
}

CRect CFrameWnd::PopupTitleRect(int popupIndex) const {
    // Titles are laid end to end from x=2. For example, a "File" text 30 pixels wide occupies
    // 2..46 and the next title starts at 46. An index past the end gives an empty rect.
    int x = 2;
    for (int i = 0; i < static_cast<int>(m_menu.popups.size()); ++i) {
        const std::string plain = CDC::StripPrefix(m_menu.popups[static_cast<size_t>(i)].text);
        const int w = CDC::MeasureText(CFont::DialogFont(), plain).cx + 2 * kTitlePad;
        if (i == popupIndex) return CRect(x, 1, x + w, kMenuBarHeight - 1);
        x += w;
    }
    return {};
}

CRect CFrameWnd::PopupRect(int popupIndex) const {
    if (popupIndex < 0 || popupIndex >= static_cast<int>(m_menu.popups.size())) return {};
    const MenuPopup& popup = m_menu.popups[static_cast<size_t>(popupIndex)];
    // Width starts at 60 and grows to the widest item text plus 40. Height is the sum of the row
    // heights plus the frame: two items and one separator give 18+18+8+6 = 50.
    int width = 60, height = 2 * kPopupBorder;
    for (const MenuItem& item : popup.items) {
        if (item.separator) {
            height += kSeparatorHeight;
        } else {
            height += kItemHeight;
            width = std::max(
                width, CDC::MeasureText(CFont::DialogFont(), CDC::StripPrefix(item.text)).cx + 40);
        }
    }
    // Below its title, overlapping the bar's bottom line, kept on the desktop.
    const CRect title = PopupTitleRect(popupIndex);
    const CPoint origin = GetWindowRect().TopLeft();
    // The anchor runs from the title's column down to the bar's shadow line and is placed in
    // desktop coordinates. The result is shifted back so that callers get top-level coordinates.
    CRect anchor(title.left, 0, title.right, kMenuBarHeight - 1);
    anchor.OffsetRect(origin);
    const CWinApp* app = AfxGetApp();
    // Without an application, a 1024x768 desktop is assumed.
    const CSize desktop = app ? app->GetDesktopSize() : CSize(1024, 768);
    CRect r = PlacePopup(anchor, CSize(width + 2 * kPopupBorder, height),
                         CRect(0, 0, desktop.cx, desktop.cy));
    r.OffsetRect(-origin.x, -origin.y);
    return r;
}

CRect CFrameWnd::OpenPopupRect() const {
    return PopupRect(m_openPopup);
}

void CFrameWnd::DismissPopup() {
    CloseMenu();
}

CRect CFrameWnd::PopupItemRect(int popupIndex, int itemIndex) const {
    // Rows are stacked from the top of the frame in the same order and heights that PopupRect
    // summed. An empty popup rect, or an item index past the last row, gives an empty rect.
    const CRect popupRect = PopupRect(popupIndex);
    if (popupRect.IsRectEmpty()) return {};
    const MenuPopup& popup = m_menu.popups[static_cast<size_t>(popupIndex)];
    int y = popupRect.top + kPopupBorder;
    for (int i = 0; i < static_cast<int>(popup.items.size()); ++i) {
        const int h =
            popup.items[static_cast<size_t>(i)].separator ? kSeparatorHeight : kItemHeight;
        if (i == itemIndex) {
            return CRect(popupRect.left + kPopupBorder, y, popupRect.right - kPopupBorder, y + h);
        }
        y += h;
    }
    return {};
}

bool CFrameWnd::FindMenuItem(UINT id, int* popupIndex, int* itemIndex) const {
    for (size_t p = 0; p < m_menu.popups.size(); ++p) {
        const auto& items = m_menu.popups[p].items;
        for (size_t i = 0; i < items.size(); ++i) {
            // Separators never match, even if they carry the id. The first match in template order
            // wins, and either out pointer may be null.
            if (!items[i].separator && items[i].id == id) {
                if (popupIndex) *popupIndex = static_cast<int>(p);
                if (itemIndex) *itemIndex = static_cast<int>(i);
                return true;
            }
        }
    }
    return false;
}

void CFrameWnd::OpenPopup(int index) {
    if (index < 0 || index >= static_cast<int>(m_menu.popups.size())) return;
    // Opening a popup replaces the one already open. The hot item is cleared so that no row is
    // highlighted until the mouse or the arrow keys pick one.
    m_openPopup = index;
    m_hotItem = -1;
    if (CWinApp* app = AfxGetApp()) app->SetPopupOpen(this, true);
}

void CFrameWnd::CloseMenu() {
    // Returns early when nothing is open, so repeated calls from DismissPopup or OnDestroy report
    // the closing only once.
    if (m_openPopup < 0) return;
    m_openPopup = -1;
    m_hotItem = -1;
    if (CWinApp* app = AfxGetApp()) app->SetPopupOpen(this, false);
}

void CFrameWnd::ChooseItem(int popupIndex, int itemIndex) {
    const auto& items = m_menu.popups[static_cast<size_t>(popupIndex)].items;
    // Separators and indices out of range do nothing and leave the menu open.
    if (itemIndex < 0 || itemIndex >= static_cast<int>(items.size())) return;
    const MenuItem item = items[static_cast<size_t>(itemIndex)];
    if (item.separator) return;
    CloseMenu();
    // The popup disappears before the command runs (which may open a dialog).
    UpdateWindow();
    SendMessage(WM_COMMAND, MAKEWPARAM(item.id, 0), 0);
}

int CFrameWnd::ItemAt(int popupIndex, CPoint p) const {
    const auto& items = m_menu.popups[static_cast<size_t>(popupIndex)].items;
    // Hits are tested against the same rects that are drawn, so a point on the frame border gives
    // -1. A separator row can be returned; ChooseItem ignores it.
    for (int i = 0; i < static_cast<int>(items.size()); ++i) {
        if (PopupItemRect(popupIndex, i).PtInRect(p)) return i;
    }
    return -1;
}

void CFrameWnd::MoveHot(int delta) {
    const auto& items = m_menu.popups[static_cast<size_t>(m_openPopup)].items;
    const int n = static_cast<int>(items.size());
    if (n == 0) return;
    int i = m_hotItem;
    for (int k = 0; k < n; ++k) {
        // Steps with wraparound for at most n tries, skipping separators. With no hot item, +1
        // lands on 0 because (-1+1+n)%n = 0, and -1 lands on the last item. For rows A, separator,
        // B with A hot and delta +1, row 1 is skipped and B becomes hot.
        i = (i < 0 && delta < 0) ? n - 1 : (i + delta + n) % n;
        if (!items[static_cast<size_t>(i)].separator) break;
    }
    m_hotItem = i;
    Invalidate();
}

bool CFrameWnd::HandleMenuKey(UINT vk, bool altHeld) {
    if (m_menu.popups.empty()) return false;
    // F10 opens the first popup with no row hot, whether or not Alt is held. It only needs the bar
    // to be nonempty.
    if (vk == VK_F10) {
        OpenPopup(0);
        return true;
    }
    if (!altHeld) return false;
    // Alt plus a letter opens the first popup whose title mnemonic matches and highlights its
    // first selectable row.
    for (int i = 0; i < static_cast<int>(m_menu.popups.size()); ++i) {
        if (Mnemonic(m_menu.popups[static_cast<size_t>(i)].text) == static_cast<int>(vk)) {
            OpenPopup(i);
            MoveHot(1);
            return true;
        }
    }
    return false;
}

bool CFrameWnd::HandleAccelerator(UINT vk) {
    // Only keys registered through SetAccelerator act. The command is sent to this frame just as a
    // menu choice would send it, and the menu state is left alone.
    auto it = m_accelerators.find(vk);
    if (it == m_accelerators.end()) return false;
    SendMessage(WM_COMMAND, MAKEWPARAM(it->second, 0), 0);
    return true;
}

bool CFrameWnd::PopupKey(UINT vk) {
    if (m_openPopup < 0) return false;
    const int count = static_cast<int>(m_menu.popups.size());
    switch (vk) {
        case VK_ESCAPE:
            CloseMenu();
            return true;
        case VK_LEFT:
            // Left and Right wrap across the titles: with three popups, Left from 0 opens 2. The
            // new popup's first selectable row becomes hot.
            OpenPopup((m_openPopup + count - 1) % count);
            MoveHot(1);
            return true;
        case VK_RIGHT:
            OpenPopup((m_openPopup + 1) % count);
            MoveHot(1);
            return true;
        case VK_UP:
            MoveHot(-1);
            return true;
        case VK_DOWN:
            MoveHot(1);
            return true;
        case VK_RETURN:
            // Enter with no hot row is consumed without closing the menu.
            if (m_hotItem >= 0) ChooseItem(m_openPopup, m_hotItem);
            return true;
        // Modifier keys pressed alone are consumed, so they do not reach CWnd::OnKeyDown while a
        // popup is open.
        case VK_MENU:
        case VK_SHIFT:
        case VK_CONTROL:
            return true;
        default:
            break;
    }
    const auto& items = m_menu.popups[static_cast<size_t>(m_openPopup)].items;
    // A plain letter chooses at once the first non-separator item with that mnemonic. Any other
    // key is consumed and does nothing.
    for (int i = 0; i < static_cast<int>(items.size()); ++i) {
        if (!items[static_cast<size_t>(i)].separator &&
            Mnemonic(items[static_cast<size_t>(i)].text) == static_cast<int>(vk)) {
            ChooseItem(m_openPopup, i);
            return true;
        }
    }
    return true;  // an open menu keeps every key
}

bool CFrameWnd::PopupMouse(const InputEvent& event) {
    const CPoint p = event.point;
    // The point is in top-level coordinates, the same space as the title rects. title stays -1
    // over the bar's empty right part.
    int title = -1;
    for (int i = 0; i < static_cast<int>(m_menu.popups.size()); ++i) {
        if (PopupTitleRect(i).PtInRect(p)) title = i;
    }
    const bool inBar = p.y >= 0 && p.y < NonClientTop();
    switch (event.type) {
        case InputType::MouseDown:
        case InputType::MouseDoubleClick:
            if (inBar) {
                // Pressing the open popup's own title, or empty bar space, closes the menu, so a
                // second click on a title toggles it.
                if (title >= 0 && title != m_openPopup) {
                    OpenPopup(title);
                } else {
                    CloseMenu();
                }
                return true;
            }
            // A press inside the popup only highlights the row under it; the choice is made on
            // release. A press elsewhere closes the menu, and that press is consumed as well.
            if (m_openPopup >= 0) {
                if (PopupRect(m_openPopup).PtInRect(p)) {
                    m_hotItem = ItemAt(m_openPopup, p);
                    Invalidate();
                } else {
                    CloseMenu();
                }
            }
            return true;
        case InputType::MouseUp:
            // Releasing over a row chooses it. A release outside the popup leaves it open, so a
            // press on a title followed by a drag and a release on an item chooses that item.
            if (m_openPopup >= 0 && PopupRect(m_openPopup).PtInRect(p)) {
                const int item = ItemAt(m_openPopup, p);
                if (item >= 0) ChooseItem(m_openPopup, item);
            }
            return true;
        case InputType::MouseMove:
            if (m_openPopup >= 0) {
                // While a popup is open, moving along the bar switches to the title under the
                // pointer. Moving outside both the bar and the popup keeps the hot row.
                if (inBar && title >= 0 && title != m_openPopup) {
                    OpenPopup(title);
                } else if (PopupRect(m_openPopup).PtInRect(p)) {
                    const int item = ItemAt(m_openPopup, p);
                    if (item != m_hotItem) {
                        m_hotItem = item;
                        Invalidate();
                    }
                }
            }
            return true;
        default:
            // Other event types are not handled by the menu, so false lets them pass.
            return false;
    }
}

void CFrameWnd::PaintNonClient(CDC& dc) {
    const int w = GetWindowRectInParent().Width();
    dc.FillSolidRect(CRect(0, 0, w, kMenuBarHeight), GetSysColor(COLOR_BTNFACE));
    // The bar spans the window's full width, and its last row is a shadow line.
    dc.FillSolidRect(CRect(0, kMenuBarHeight - 1, w, kMenuBarHeight), GetSysColor(COLOR_BTNSHADOW));
    dc.SelectObject(CFont::DialogFont());
    dc.SetBkMode(TRANSPARENT);
    for (int i = 0; i < static_cast<int>(m_menu.popups.size()); ++i) {
        const CRect r = PopupTitleRect(i);
        const bool open = i == m_openPopup;
        // The open title is drawn sunken, with the shadow at top-left, and its text is nudged one
        // pixel down and right like a pressed button.
        if (open) dc.Draw3dRect(r, GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNHIGHLIGHT));
        dc.SetTextColor(GetSysColor(COLOR_BTNTEXT));
        CRect t = r;
        if (open) t.OffsetRect(1, 1);
        dc.DrawText(m_menu.popups[static_cast<size_t>(i)].text, t,
                    DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
}

void CFrameWnd::PaintPopup(CDC& dc) {
    if (m_openPopup < 0) return;
    const CRect r = PopupRect(m_openPopup);
    dc.FillSolidRect(r, GetSysColor(COLOR_BTNFACE));
    classic::DrawRaisedEdge(dc, r);
    dc.SelectObject(CFont::DialogFont());
    dc.SetBkMode(TRANSPARENT);
    const auto& items = m_menu.popups[static_cast<size_t>(m_openPopup)].items;
    for (int i = 0; i < static_cast<int>(items.size()); ++i) {
        const CRect ir = PopupItemRect(m_openPopup, i);
        const MenuItem& item = items[static_cast<size_t>(i)];
        if (item.separator) {
            // A separator is a two-pixel etched line, shadow above highlight, near the middle of
            // its row: top+3 for an 8-pixel row. Text rows start 18 pixels in.
            const int y = ir.top + ir.Height() / 2 - 1;
            dc.FillSolidRect(CRect(ir.left + 1, y, ir.right - 1, y + 1),
                             GetSysColor(COLOR_BTNSHADOW));
            dc.FillSolidRect(CRect(ir.left + 1, y + 1, ir.right - 1, y + 2),
                             GetSysColor(COLOR_BTNHIGHLIGHT));
            continue;
        }
        const bool hot = i == m_hotItem;
        if (hot) dc.FillSolidRect(ir, GetSysColor(COLOR_HIGHLIGHT));
        dc.SetTextColor(hot ? GetSysColor(COLOR_HIGHLIGHTTEXT) : GetSysColor(COLOR_BTNTEXT));
        CRect t = ir;
        t.left += 18;
        dc.DrawText(item.text, t, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    }
}

void CFrameWnd::OnDestroy() {
    // The popup is reported closed to the application before the window itself is destroyed.
    CloseMenu();
    CWnd::OnDestroy();
}

void CFrameWnd::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) {
    // While a popup is open it consumes every key. Only with no popup open does a key reach the
    // normal handling.
    if (PopupKey(nChar)) return;
    CWnd::OnKeyDown(nChar, nRepCnt, nFlags);
}
