#pragma once

#include <optional>

#include "framework/menu_template.h"
#include "framework/wnd.h"

// The fixed-size main window with a title and a menu bar built from a menu template. The
// outer size is the client area plus the menu bar (the desktop's caption is the window
// manager's). Menu popups open with the mouse or Alt+mnemonic (F10 activates the bar);
// inside a popup, Up/Down, the item mnemonics, Enter and Escape work. A chosen item's id
// reaches OnCommand (and the OnCommandId handlers) of the frame. The close box calls OnClose,
// which destroys the window; destroying the main window ends the message loop.
class CFrameWnd : public CWnd {
    DECLARE_DYNAMIC(CFrameWnd, CWnd)

public:
    // rect: outer rectangle on the desktop. menuId: a menu in the resources (0: none).
    bool Create(const std::string& title, const CRect& rect, int menuId = 0);
    bool Create(const std::string& title, const CRect& rect, const MenuTemplate& menu);

    void SetTitle(const std::string& title);
    const MenuTemplate& GetMenu() const { return m_menu; }
    static constexpr int kMenuBarHeight = 20;

    // Menu bar state.
    bool IsMenuOpen() const { return m_openPopup >= 0; }
    int OpenPopupIndex() const { return m_openPopup; }
    void OpenPopup(int index);
    void CloseMenu();
    // Rectangles in the drawn area (top-level coordinates), for tests and scenarios. A popup
    // lies below its title, or above it when the desktop has no room below.
    CRect PopupTitleRect(int popupIndex) const;
    CRect PopupRect(int popupIndex) const;
    CRect PopupItemRect(int popupIndex, int itemIndex) const;
    // Finds a menu item by id: popup and item index.
    bool FindMenuItem(UINT id, int* popupIndex, int* itemIndex) const;
    // Alt + letter: opens the popup with that mnemonic; F10: opens the first popup.
    bool HandleMenuKey(UINT vk, bool altHeld);
    // Accelerators: the key, pressed without Alt or Ctrl anywhere in this window, sends the
    // command as its menu item would (F1 for the help contents, say).
    void SetAccelerator(UINT vk, UINT commandId) { m_accelerators[vk] = commandId; }
    bool HandleAccelerator(UINT vk);

    bool HasOpenPopup() const override { return IsMenuOpen(); }
    CRect OpenPopupRect() const override;
    void DismissPopup() override;
    void PaintPopup(CDC& dc) override;
    bool PopupMouse(const InputEvent& event) override;

protected:
    int NonClientTop() const override { return m_menu.popups.empty() ? 0 : kMenuBarHeight; }
    void PaintNonClient(CDC& dc) override;
    void OnDestroy() override;
    void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) override;

private:
    void ChooseItem(int popupIndex, int itemIndex);
    int ItemAt(int popupIndex, CPoint topLevelPoint) const;
    void MoveHot(int delta);
    bool PopupKey(UINT vk);
    friend class CWinApp;

    MenuTemplate m_menu;
    int m_openPopup = -1;
    int m_hotItem = -1;
    std::map<UINT, UINT> m_accelerators;
};
