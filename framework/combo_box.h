#pragma once

#include <string>
#include <vector>

#include "framework/wnd.h"

// Drop-down list (a combo box without an edit part). Closed it shows the selected entry; a
// click or Alt+Down (or F4) opens the list as a popup window below it (above it when the
// desktop has no room below), as tall as the template's list height minus the closed box, in
// whole entries, and no taller than its entries need; a scroll bar at its right scrolls
// entries that do not fit. A click outside the list, Escape or focus loss closes it.
// Closed, Up/Down/Home/End and a typed first letter change the selection; open, they move the
// highlight, Enter chooses and Escape closes without choosing. A mouse click on an entry
// chooses it. Notifications to the parent: CBN_DROPDOWN when it opens, CBN_SELCHANGE when the
// user chooses an entry (or changes it from the keyboard), CBN_CLOSEUP, CBN_SETFOCUS,
// CBN_KILLFOCUS. Changing the selection from code (SetCurSel) notifies nobody.
class CComboBox : public CWnd {
    DECLARE_DYNAMIC(CComboBox, CWnd)

public:
    // rect: the closed box's top, left and width; the bottom is that of the open list.
    bool Create(DWORD style, const CRect& rect, CWnd* parent, int id);

    int AddString(const std::string& text);                // appended; returns its index
    int InsertString(int index, const std::string& text);  // -1 appends
    int DeleteString(int index);                           // returns the count left, or CB_ERR
    void ResetContent();
    int GetCount() const { return static_cast<int>(m_entries.size()); }
    int GetCurSel() const { return m_sel; }
    int SetCurSel(int index);  // -1 clears; returns the index or CB_ERR
    std::string GetLBText(int index) const;
    void GetLBText(int index, std::string& text) const { text = GetLBText(index); }
    int FindStringExact(int startAfter, const std::string& text) const;
    // The selected entry; empty when none is selected.
    std::string ShownText() const override { return GetLBText(m_sel); }
    const std::vector<std::string>& Entries() const { return m_entries; }

    bool GetDroppedState() const { return m_open; }
    void ShowDropDown(bool show = true);
    // Height of the closed box in pixels.
    static constexpr int kClosedHeight = 20;
    // Rectangle of the open list, in top-level coordinates (it may reach past the window).
    CRect DroppedRectInTopLevel() const;
    // The entry under a point of the open list (top-level coordinates), or -1.
    int EntryAt(CPoint topLevelPoint) const;
    // The first entry shown in the open list, and how many entries it shows.
    int TopIndex() const { return m_topEntry; }
    int VisibleCount() const;
    // The open list's scroll bar (empty rectangles when all entries fit), top-level coordinates.
    CRect ListScrollUpRect() const;
    CRect ListScrollDownRect() const;
    static constexpr int kListScrollWidth = 16;

    UINT OnGetDlgCode() override {
        return DLGC_WANTARROWS | DLGC_WANTCHARS | (m_open ? DLGC_WANTALLKEYS : 0u);
    }
    bool HasOpenPopup() const override { return m_open; }
    CRect OpenPopupRect() const override { return DroppedRectInTopLevel(); }
    void PaintPopup(CDC& dc) override;
    bool PopupMouse(const InputEvent& event) override;
    void DismissPopup() override { Close(); }

protected:
    void OnPaint(CDC& dc) override;
    bool OnEraseBkgnd(CDC& dc) override;
    void OnLButtonDown(UINT flags, CPoint point) override;
    void OnLButtonDblClk(UINT flags, CPoint point) override;
    void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) override;
    void OnChar(UINT nChar, UINT nRepCnt, UINT nFlags) override;
    void OnSetFocus(CWnd* oldWnd) override;
    void OnKillFocus(CWnd* newWnd) override;
    void TakeOverFrom(CWnd& old) override;

private:
    void Close();
    CRect PlaceList() const;  // where the list opens now, top-level coordinates
    bool HasListScrollBar() const;
    void ScrollList(int delta);
    void KeepHotVisible();
    bool m_pressOnBox = false;
    void Choose(int index);         // a user choice: select, close, notify
    void MoveSelection(int index);  // closed-box keyboard change
    int ItemHeight() const;

    std::vector<std::string> m_entries;
    int m_sel = -1;
    bool m_open = false;
    int m_hot = -1;  // highlighted entry while open
    int m_topEntry = 0;
    int m_listHeight = 0;  // pixels of the open list the template allows
    CRect m_dropRect;      // the open list, top-level coordinates
};
