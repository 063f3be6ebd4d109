#pragma once

#include <cairo.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "framework/dc.h"
#include "framework/font.h"
#include "framework/messages.h"
#include "framework/object.h"
#include "framework/presenter.h"
#include "framework/types.h"

class CScrollBar;
class CWinApp;

// What an owner-drawn control asks its owner to draw.
constexpr UINT ODT_BUTTON = 4;
constexpr UINT ODT_STATIC = 5;
constexpr UINT ODA_DRAWENTIRE = 0x0001;
constexpr UINT ODA_SELECT = 0x0002;    // the pressed look changed
constexpr UINT ODA_FOCUS = 0x0004;     // the focus changed
constexpr UINT ODS_SELECTED = 0x0001;  // drawn pressed
constexpr UINT ODS_DISABLED = 0x0004;
constexpr UINT ODS_FOCUS = 0x0010;

struct DRAWITEMSTRUCT {
    UINT CtlType = ODT_BUTTON;
    int CtlID = 0;
    UINT itemAction = ODA_DRAWENTIRE;
    UINT itemState = 0;
    CWnd* pWnd = nullptr;  // the control
    CDC* pDC = nullptr;    // draws in the control's own coordinates
    CRect rcItem;          // the control's client rectangle

    // The drawing is for a selection change into the pressed look.
    bool IsSelectionIntoPressed() const {
        return (itemAction & ODA_SELECT) != 0 && (itemState & ODS_SELECTED) != 0;
    }
};

// A window: id, rectangle (in the parent's client coordinates), text, visibility, enabled
// state, parent and children. Top-level windows (no parent) get a native window from the
// presenter and an image surface that the whole tree paints into.
//
// Input arrives at CWinApp::DispatchInput and reaches windows through WindowProc, which turns
// each message into a call of one of the virtual handlers below; the defaults do nothing (or
// pass the event to the parent where noted). Disabled windows and windows under a modal
// dialog get no input.
//
// Lifetime: a window exists from Create until DestroyWindow. DestroyWindow first removes the
// focus from its tree, then calls OnDestroy on the window and on its children (parent first),
// destroys the children, and calls PostNcDestroy (children first) as the final clean-up. A
// window object may be owned by its creator (a member, a unique_ptr) or handed to the
// framework with Adopt, which deletes it after its final clean-up, at a point where none of
// its code is running. Destroying a window object destroys its window if it still exists.
class CWnd : public CObject {
    DECLARE_DYNAMIC(CWnd, CObject)

public:
    CWnd();
    ~CWnd() override;
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;

    // Hands the window object to the framework, which deletes it after it is destroyed.
    template <class T>
    static T* Adopt(std::unique_ptr<T> wnd) {
        T* raw = wnd.get();
        AdoptWindow(std::unique_ptr<CWnd>(wnd.release()));
        return raw;
    }

    // A child window of the parent at rect (parent client coordinates). Control classes give
    // their own Create functions; this is the generic one.
    bool CreateChild(CWnd* parent, int id, const CRect& rect, const std::string& text, DWORD style);
    bool DestroyWindow();
    bool IsWindow() const { return m_created; }
    bool IsTopLevel() const { return m_created && m_parent == nullptr; }

    // Takes over the template control with this id: the window keeps the control's id,
    // rectangle, text, styles, visibility, enabled state, font and place in the tab order;
    // the original control is destroyed. From then on this object paints the control and
    // handles its input.
    bool SubclassDlgItem(int id, CWnd* parent);

    // Tree.
    CWnd* GetParent() const { return m_parent; }
    CWnd* GetTopLevelParent();  // the top-level window of the tree (itself when top level)
    const std::vector<CWnd*>& GetChildren() const { return m_children; }
    int GetDlgCtrlID() const { return m_id; }
    void SetDlgCtrlID(int id) { m_id = id; }
    CWnd* GetDlgItem(int id) const;  // a direct child by id, or null
    template <class T>
    T* GetDlgItemAs(int id) const {
        return DynamicDowncast<T>(GetDlgItem(id));
    }
    void SetDlgItemText(int id, const std::string& text);
    std::string GetDlgItemText(int id) const;
    // The deepest visible child under the point (client coordinates), or null.
    CWnd* ChildWindowFromPoint(CPoint point) const;
    bool IsChild(const CWnd* wnd) const;  // wnd is a descendant of this window

    DWORD GetStyle() const { return m_style; }
    void ModifyStyle(DWORD remove, DWORD add) { m_style = (m_style & ~remove) | add; }

    // Geometry. Window rectangles of children are in the parent's client coordinates for
    // MoveWindow and GetWindowRectInParent; GetWindowRect gives desktop coordinates.
    void GetClientRect(CRect* rect) const { *rect = GetClientRect(); }
    CRect GetClientRect() const;
    void GetWindowRect(CRect* rect) const { *rect = GetWindowRect(); }
    CRect GetWindowRect() const;
    CRect GetWindowRectInParent() const { return m_rect; }
    void MoveWindow(const CRect& rect, bool repaint = true);
    void MoveWindow(int x, int y, int cx, int cy, bool repaint = true) {
        MoveWindow(CRect(x, y, x + cx, y + cy), repaint);
    }
    // Position and size; SWP_NOMOVE keeps the position, SWP_NOSIZE the size. For top-level
    // windows x, y are desktop coordinates and cx, cy the outer size.
    bool SetWindowPos(const CWnd* insertAfter, int x, int y, int cx, int cy, UINT flags);
    void ClientToScreen(CPoint* p) const;
    void ScreenToClient(CPoint* p) const;
    void ClientToScreen(CRect* r) const;
    void ScreenToClient(CRect* r) const;
    // The client origin in the top-level window's drawn area.
    CPoint ClientOriginInTopLevel() const;
    // The window's rectangle in the top-level window's drawn area.
    CRect RectInTopLevel() const;
    // Converts a point from this window's client coordinates to the other's.
    CPoint MapPointTo(const CWnd* other, CPoint p) const;
    void CenterWindow(CWnd* alternateOwner = nullptr);

    // Text.
    virtual void SetWindowText(const std::string& text);
    std::string GetWindowText() const { return m_text; }
    void GetWindowText(std::string& text) const { text = m_text; }
    int GetWindowTextLength() const { return static_cast<int>(m_text.size()); }
    // The text the window shows the user: its window text, unless it draws another (a list
    // shows its selected entry, an owner-drawn widget its own text).
    virtual std::string ShownText() const { return GetWindowText(); }
    // The state a two-state control shows (0 or 1); -1 for a window that has none.
    virtual int ShownState() const { return -1; }

    // State.
    bool ShowWindow(int cmd);      // returns whether it was visible before
    bool IsWindowVisible() const;  // visible itself and every ancestor
    bool IsVisibleFlag() const { return m_visible; }
    bool EnableWindow(bool enable = true);  // returns whether it was disabled before
    bool IsWindowEnabled() const { return m_created && m_enabled; }

    // Focus and capture (one of each for the application).
    CWnd* SetFocus();  // returns the window that had the focus
    static CWnd* GetFocus();
    CWnd* SetCapture();
    static CWnd* GetCapture();
    static void ReleaseCapture();

    // Brings a top-level window that is shown in front of the other windows.
    void BringWindowToTop();

    // Painting. Invalidate marks the window for painting when the message loop is next idle;
    // UpdateWindow paints what is marked now; RedrawWindow does both at once.
    void Invalidate(bool erase = true);
    void InvalidateRect(const CRect* rect, bool erase = true);
    void UpdateWindow();
    void RedrawWindow() {
        Invalidate();
        UpdateWindow();
    }
    // A font for this window's text; null means the parent's (the dialog font at the top).
    void SetFont(const CFont* font, bool redraw = true);
    const CFont* GetFont() const;

    // Messages. PostMessage queues for the message loop (also while a modal loop runs);
    // SendMessage delivers now. Both go through WindowProc.
    bool PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);

    // Message-map style routing: handlers for a command id (menu commands, and control
    // notifications with code BN_CLICKED / 0) or a control id with a notification code.
    void OnCommandId(UINT id, std::function<void()> handler);
    void OnNotify(int controlId, UINT code, std::function<void()> handler);

    // Timers: WM_TIMER with the id reaches OnTimer every `elapseMs` milliseconds until
    // KillTimer (or the window's destruction). Returns the id.
    UINT_PTR SetTimer(UINT_PTR id, UINT elapseMs);
    bool KillTimer(UINT_PTR id);

    // Simple message box with an OK button; the caption defaults to the application title.
    int MessageBox(const std::string& text, const std::string& caption = {}, UINT type = MB_OK);

    // A notification to the parent: WM_COMMAND with this window's id and the code.
    void NotifyParent(UINT code);

    // Called by the framework to draw the window and its children into the top-level surface.
    void PaintTree(cairo_t* cr, const CRect& clipInTopLevel);
    // The top-level window's surface (null for children).
    cairo_surface_t* GetSurface() const;
    NativeWindowId GetNativeId() const;
    // The pictures the desktop shows for this top-level window, one per size.
    void SetIcons(const std::vector<const CBitmap*>& icons);

    // True for windows the mouse passes through to the parent (plain statics).
    virtual bool IsMouseTransparent() const { return false; }
    // True for windows that keep an input that would open a popup over the tree (an open
    // drop-down list, an open menu): the dispatcher sends all mouse input to them.
    virtual bool HasOpenPopup() const { return false; }
    // Where the open popup lies, in top-level coordinates (it may reach past the window: it
    // is a native window of its own, placed on the desktop).
    virtual CRect OpenPopupRect() const { return {}; }
    // Draws the open popup; the origin is the top level's, so it draws at OpenPopupRect().
    virtual void PaintPopup(CDC& /*dc*/) {}
    // Mouse input for an open popup, in top-level coordinates. Returns true when consumed.
    virtual bool PopupMouse(const InputEvent& /*event*/) { return false; }
    // Closes the open popup without a choice (a click elsewhere, the program losing the
    // keyboard, its window moving).
    virtual void DismissPopup() {}
    // Whether the top level has anything invalid to paint.
    bool NeedsPaint() const;

    // Which keys this control keeps from the dialog's keyboard handling (DLGC_ flags).
    virtual UINT OnGetDlgCode() { return 0; }

protected:
    // Creation of a top-level window (frame, modal dialog, message box, a sizable window).
    bool CreateTopLevel(const std::string& title, const CRect& screenRect, WindowRole role,
                        CWnd* owner);
    // The drawn area of a top-level window above its client area (the menu bar).
    virtual int NonClientTop() const { return 0; }
    virtual void PaintNonClient(CDC& /*dc*/) {}

    // Handlers. Points are in client coordinates; flags are MK_ flags.
    virtual void OnPaint(CDC& dc);
    virtual bool OnEraseBkgnd(CDC& dc);  // default: fill with the background colour
    virtual COLORREF GetBackgroundColour() const;
    virtual void OnLButtonDown(UINT flags, CPoint point);
    virtual void OnLButtonUp(UINT flags, CPoint point);
    virtual void OnLButtonDblClk(UINT flags, CPoint point);
    virtual void OnRButtonDown(UINT flags, CPoint point);
    virtual void OnRButtonUp(UINT flags, CPoint point);
    virtual void OnRButtonDblClk(UINT flags, CPoint point);
    virtual void OnMouseMove(UINT flags, CPoint point);
    // The wheel turned by delta (a multiple of WHEEL_DELTA, positive away from the user) with
    // the pointer at point. The default passes it to the parent.
    virtual void OnMouseWheel(UINT flags, int delta, CPoint point);
    virtual void OnMButtonDown(UINT /*flags*/, CPoint /*point*/) {}
    virtual void OnMButtonUp(UINT /*flags*/, CPoint /*point*/) {}
    virtual void OnTimer(UINT_PTR /*id*/) {}
    virtual void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
    virtual void OnKeyUp(UINT nChar, UINT nRepCnt, UINT nFlags);
    virtual void OnChar(UINT nChar, UINT nRepCnt, UINT nFlags);
    virtual void OnSetFocus(CWnd* oldWnd);
    virtual void OnKillFocus(CWnd* newWnd);
    // A command or a control notification. The default runs the OnCommandId / OnNotify
    // handlers and returns whether one ran.
    virtual bool OnCommand(UINT id, UINT code, CWnd* control);
    // Vertical scroll from a scroll bar child (code SB_, the bar's position, the bar).
    virtual void OnVScroll(UINT code, UINT pos, CScrollBar* bar);
    // A child owner-drawn control asks to be drawn (when it does not draw itself).
    virtual void OnDrawItem(int controlId, DRAWITEMSTRUCT* item);
    virtual void OnClose();  // default: DestroyWindow
    virtual void OnDestroy();
    virtual void PostNcDestroy();
    virtual void OnSize(int /*cx*/, int /*cy*/) {}
    // Top-level windows only: the message loop has delivered what was queued and is about to
    // paint. A window that shows state it is not told about (data another window changes)
    // compares it here and invalidates itself when it changed.
    virtual void OnIdle() {}
    // The capture was taken away (a modal dialog opened): end any press in progress.
    virtual void OnCancelMode() {}
    // Any other message (WM_USER and up, or unhandled ones).
    virtual LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam);

    // SubclassDlgItem: copy the class's own state from the control being replaced.
    virtual void TakeOverFrom(CWnd& /*old*/) {}
    // False for windows that take a double click as a second press (dialogs).
    virtual bool WantsDoubleClicks() const { return true; }

    // Text font to draw this window with.
    const CFont& EffectiveFont() const;

private:
    friend class CWinApp;
    friend class CDialog;
    struct TopLevel;
    static void AdoptWindow(std::unique_ptr<CWnd> wnd);
    static void SetFocusTo(CWinApp* app, CWnd* target);
    void AttachToParent(CWnd* parent, CWnd* before);
    void DestroyRecursive(std::vector<CWnd*>& order);
    void PaintSelf(cairo_t* cr, const CRect& clip);
    void ResizeSurface();

    int m_id = 0;
    CRect m_rect;  // in parent client coordinates (top level: outer rect on the desktop)
    std::string m_text;
    DWORD m_style = 0;
    bool m_created = false;
    bool m_visible = true;
    bool m_enabled = true;
    bool m_destroying = false;
    CWnd* m_parent = nullptr;
    CWnd* m_owner = nullptr;  // for top-level windows: the window that opened it
    std::vector<CWnd*> m_children;
    std::vector<std::unique_ptr<CWnd>> m_ownedChildren;  // controls created from templates
    const CFont* m_font = nullptr;
    std::unique_ptr<CFont> m_ownFont;
    std::unique_ptr<TopLevel> m_top;
    std::map<UINT, std::function<void()>> m_commandHandlers;
    std::map<std::pair<int, UINT>, std::function<void()>> m_notifyHandlers;

public:
    // For template-created controls: the parent keeps the object.
    void AdoptOwnedChild(std::unique_ptr<CWnd> child);
    std::unique_ptr<CWnd> ReleaseOwnedChild(CWnd* child);
};
