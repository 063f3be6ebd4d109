// Higher-level actions through the real input path: menus, drop-down lists and their popup
// windows, scroll bars, and clicks on a window's background.

#include "framework/headless/headless_presenter.h"

#include <string>

#include "framework/combo_box.h"
#include "framework/dc.h"
#include "framework/frame_wnd.h"
#include "framework/scroll_bar.h"
#include "framework/win_app.h"
#include "framework/wnd.h"

// Text matches exactly, or after stripping the & marks and outer spaces from both sides, so
// "&File" matches "File ". If the first matching popup lacks the item, later popups with the same
// title are tried.
bool CHeadlessPresenter::ChooseMenu(const std::string& popupText, const std::string& itemText) {
    auto* frame = DynamicDowncast<CFrameWnd>(App().GetMainWnd());
    if (frame == nullptr) return false;
    const MenuTemplate& menu = frame->GetMenu();
    auto trim = [](std::string t) {
        const auto first = t.find_first_not_of(' ');
        if (first == std::string::npos) return std::string();
        // Keeps the span from the first to the last non-space character; text made only of spaces
        // becomes empty.
        return t.substr(first, t.find_last_not_of(' ') - first + 1);
    };
    auto same = [&](const std::string& a, const std::string& b) {
        return a == b || trim(CDC::StripPrefix(a)) == trim(CDC::StripPrefix(b));
    };
    for (size_t p = 0; p < menu.popups.size(); ++p) {
        if (!same(menu.popups[p].text, popupText)) continue;
        for (size_t i = 0; i < menu.popups[p].items.size(); ++i) {
            const MenuItem& item = menu.popups[p].items[i];
            if (!item.separator && same(item.text, itemText)) return ChooseMenuCommand(item.id);
        }
    }
    return false;
}

bool CHeadlessPresenter::ChooseMenuCommand(UINT commandId) {
    auto* frame = DynamicDowncast<CFrameWnd>(App().GetMainWnd());
    int popup = -1, item = -1;
    if (frame == nullptr || !frame->FindMenuItem(commandId, &popup, &item)) return false;
    // Title and item rects are in top-level coordinates, so the client origin is subtracted before
    // the click.
    const CPoint origin = frame->ClientOriginInTopLevel();
    // The title is clicked only when its popup is not already open, because a click on the open
    // title closes it.
    if (frame->OpenPopupIndex() != popup) {
        Click(*frame, frame->PopupTitleRect(popup).CenterPoint() - origin);
    }
    // The click may destroy the frame or fail to open the popup; either ends the choice with
    // false.
    if (!App().IsLive(frame) || frame->OpenPopupIndex() != popup) return false;
    // ClickInPopup takes top-level coordinates, so the item rect is used as it is.
    return ClickInPopup(*frame, frame->PopupItemRect(popup, item).CenterPoint());
}

bool CHeadlessPresenter::FindBackgroundPoint(const CWnd& window, CPoint* point) {
    const CRect rc = window.GetClientRect();
    // Scans every second pixel, row by row, starting one pixel inside the client area. It takes
    // the first point that no child covers, and returns false if children cover every point
    // scanned.
    for (int y = rc.top + 1; y < rc.bottom; y += 2) {
        for (int x = rc.left + 1; x < rc.right; x += 2) {
            if (window.ChildWindowFromPoint(CPoint(x, y)) == nullptr) {
                *point = CPoint(x, y);
                return true;
            }
        }
    }
    return false;
}

bool CHeadlessPresenter::ClickBackground(CWnd& window) {
    CPoint p;
    if (!window.IsWindowVisible() || !FindBackgroundPoint(window, &p)) return false;
    Click(window, p);
    return true;
}

bool CHeadlessPresenter::ChooseListEntry(int listId, const std::string& entryText) {
    m_failure.clear();
    auto* combo = DynamicDowncast<CComboBox>(FindControl(listId));
    if (combo == nullptr) {
        m_failure = "no drop-down list " + std::to_string(listId);
        return false;
    }
    int index = -1;
    for (int i = 0; i < combo->GetCount(); ++i) {
        // The presenter's own exact comparison runs first; FindStringExact on the combo is the
        // fallback.
        if (combo->GetLBText(i) == entryText) {
            index = i;
            break;
        }
    }
    if (index < 0) index = combo->FindStringExact(-1, entryText);
    if (index < 0) {
        m_failure = "the list has no entry \"" + entryText + "\"";
        return false;
    }
    return ChooseListIndex(listId, index);
}

bool CHeadlessPresenter::ClickInPopup(CWnd& owner, CPoint topLevelPoint) {
    // The popup's native id must be known and tracked in m_windows, because its recorded screen
    // rectangle is used to convert the point.
    if (AfxGetApp() == nullptr || !App().IsLive(&owner)) return false;
    const NativeWindowId id = App().PopupNativeId(&owner);
    auto it = m_windows.find(id);
    if (id == 0 || it == m_windows.end()) return false;
    // Where the point is on the desktop, then in the popup window.
    const CRect screen = it->second.screenRect;
    // Example: the point (40,60) in a top-level window at (100,100) is (140,160) on the desktop.
    // With the popup at (120,150), the events go to (20,10).
    const CPoint desktop = topLevelPoint + owner.GetTopLevelParent()->GetWindowRect().TopLeft();
    if (!screen.PtInRect(desktop)) return false;
    InputEvent e;
    e.type = InputType::MouseDown;
    e.point = desktop - screen.TopLeft();
    // The presenter's current modifiers go with both the press and the release.
    e.hasModifiers = true;
    e.modifiers = m_mods;
    App().DispatchPopupInput(owner, e);
    e.type = InputType::MouseUp;
    // The press may destroy the owner, so liveness is checked before the release is sent.
    if (App().IsLive(&owner)) {
        if (App().PopupNativeId(&owner) == id) {
            App().DispatchPopupInput(owner, e);
        } else {
            // The press closed the popup: the release lands on what lies under it.
            e.point = topLevelPoint;
            App().DispatchInput(*owner.GetTopLevelParent(), e);
        }
    }
    // True once the press is delivered, whatever the release did.
    return true;
}

bool CHeadlessPresenter::ChooseListIndex(int listId, int index) {
    m_failure.clear();
    auto* combo = DynamicDowncast<CComboBox>(FindControl(listId));
    if (combo == nullptr) {
        m_failure = "no drop-down list " + std::to_string(listId);
        return false;
    }
    if (index < 0 || index >= combo->GetCount()) {
        m_failure = "the list has no entry " + std::to_string(index);
        return false;
    }
    // Each failure here leaves its reason in m_failure, which was cleared on entry.
    if (!combo->IsWindowVisible() || !combo->IsWindowEnabled()) {
        m_failure = "the list is not shown or not enabled";
        return false;
    }
    if (!combo->GetDroppedState()) {
        // A click at the centre of the closed list opens it. The list must then still exist and
        // report that it is dropped down.
        Click(*combo, combo->GetClientRect().CenterPoint());
        if (!App().IsLive(combo) || !combo->GetDroppedState()) {
            m_failure = "a click on the list did not open it";
            return false;
        }
    }
    // Scroll the open list with its scroll bar until the entry shows.
    for (int guard = 0; guard <= combo->GetCount(); ++guard) {
        const int top = combo->TopIndex();
        if (index >= top && index < top + combo->VisibleCount()) break;
        const CRect arrow = index < top ? combo->ListScrollUpRect() : combo->ListScrollDownRect();
        if (arrow.IsRectEmpty() || !ClickInPopup(*combo, arrow.CenterPoint()) ||
            !App().IsLive(combo) || combo->TopIndex() == top) {
            m_failure = "entry " + std::to_string(index) +
                        " cannot be scrolled into the open list's window";
            return false;
        }
    }
    const CRect list = combo->DroppedRectInTopLevel();
    // x is midway across the entries, left of the scroll arrows when the list has them, so the
    // click lands on an entry rather than on the arrows.
    const int x =
        (list.left +
         (combo->ListScrollUpRect().IsRectEmpty() ? list.right : combo->ListScrollUpRect().left)) /
        2;
    CPoint p(-1, -1);
    // Finds the first row of pixels belonging to the entry, then clicks two pixels lower to land
    // inside it rather than on its edge.
    for (int y = list.top + 1; y < list.bottom - 1; ++y) {
        if (combo->EntryAt(CPoint(x, y)) == index) {
            p = CPoint(x, y + 2);
            break;
        }
    }
    if (p.x < 0 || !ClickInPopup(*combo, p)) {
        m_failure = "entry " + std::to_string(index) + " is not in the open list's window";
        return false;
    }
    // Success requires the list to still exist with the entry as its current selection after the
    // click.
    if (!App().IsLive(combo) || combo->GetCurSel() != index) {
        m_failure = "a click on entry " + std::to_string(index) + " did not select it";
        return false;
    }
    return true;
}

namespace {

bool ClickBarPart(CHeadlessPresenter& h, CWnd* wnd, CScrollBar::Part part) {
    auto* bar = DynamicDowncast<CScrollBar>(wnd);
    if (bar == nullptr || !bar->IsWindowVisible()) return false;
    const CPoint p = bar->PointOf(part);
    // A negative x means the part has no point to click, and nothing is sent.
    if (p.x < 0) return false;
    h.Click(*bar, p);
    return true;
}

}  // namespace

// Each of these finds a control by id and clicks one part of it. They return false when the
// control is not a visible scroll bar or the part has no point.
bool CHeadlessPresenter::ClickScrollUp(int barId) {
    return ClickBarPart(*this, FindControl(barId), CScrollBar::Part::UpArrow);
}
bool CHeadlessPresenter::ClickScrollDown(int barId) {
    return ClickBarPart(*this, FindControl(barId), CScrollBar::Part::DownArrow);
}
bool CHeadlessPresenter::ClickScrollPageUp(int barId) {
    return ClickBarPart(*this, FindControl(barId), CScrollBar::Part::PageUp);
}
bool CHeadlessPresenter::ClickScrollPageDown(int barId) {
    return ClickBarPart(*this, FindControl(barId), CScrollBar::Part::PageDown);
}
