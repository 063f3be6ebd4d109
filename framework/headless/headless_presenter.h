#pragma once

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "framework/keyboard_state.h"
#include "framework/presenter.h"
#include "framework/types.h"

class CDialog;
class CWinApp;
class CWnd;

// The presenter tests use: every top-level window lives off screen in its image surface;
// tests inject input through the same dispatch point the desktop uses, read control state,
// answer modal dialogs and write any window as a PNG.
//
// Controls are found by id in the active window (the top modal dialog, else the main window)
// and its descendants, depth first in child order.
//
// Popups (an open drop-down list, a menu) are native windows of their own, as on the desktop:
// a list entry or menu item is clicked where it is, in the popup window (desktop coordinates),
// never through the owner's window. With a scale factor, surfaces and PNGs have that many
// device pixels per logical pixel; input and queries stay logical.
//
// Modal dialogs: message boxes are recorded in the order they open and answered OK. Other
// modal dialogs take the next queued answer when their loop has nothing left to do; a dialog
// with no queued answer is cancelled and recorded as unanswered.

struct RecordedMessageBox {
    std::string text;
    std::string caption;
    UINT type = 0;
};

class CHeadlessPresenter;

struct ModalAnswer {
    enum class Kind { Ok, Cancel, ChooseEntry, Custom };
    Kind kind = Kind::Ok;
    int controlId = 0;  // ChooseEntry: the drop-down list
    std::string entry;  // ChooseEntry: the entry text (used when index < 0)
    int index = -1;     // ChooseEntry: the entry index
    std::function<void(CHeadlessPresenter&, CDialog&)> custom;

    static ModalAnswer Ok() { return {Kind::Ok, 0, {}, -1, {}}; }
    static ModalAnswer Cancel() { return {Kind::Cancel, 0, {}, -1, {}}; }
    // Chooses the entry in the list by mouse, then presses OK.
    static ModalAnswer Choose(int listId, std::string entryText) {
        return {Kind::ChooseEntry, listId, std::move(entryText), -1, {}};
    }
    static ModalAnswer ChooseIndex(int listId, int entryIndex) {
        return {Kind::ChooseEntry, listId, {}, entryIndex, {}};
    }
    // Any interaction; the dialog must end (the presenter cancels it otherwise).
    static ModalAnswer Do(std::function<void(CHeadlessPresenter&, CDialog&)> action) {
        return {Kind::Custom, 0, {}, -1, std::move(action)};
    }
};

struct HeadlessWindow {
    CWnd* window = nullptr;
    std::string title;
    CRect screenRect;
    WindowRole role = WindowRole::Frame;
    bool shown = false;
    std::vector<CSize> iconSizes;  // of the icons the window shows on the desktop
    int presents = 0;
    int raises = 0;  // times the program brought it to the front
};

class CHeadlessPresenter : public CPresenter {
public:
    explicit CHeadlessPresenter(CSize desktop = {1024, 768}, double scale = 1.0);

    // CPresenter.
    NativeWindowId CreateNativeWindow(CWnd& window, const NativeWindowSpec& spec) override;
    void DestroyNativeWindow(NativeWindowId id) override;
    void SetNativeTitle(NativeWindowId id, const std::string& title) override;
    void SetNativeBounds(NativeWindowId id, const CRect& screenRect) override;
    void ShowNativeWindow(NativeWindowId id, bool show) override;
    void RaiseNativeWindow(NativeWindowId id) override;
    void SetNativeIcons(NativeWindowId id, const std::vector<const CBitmap*>& icons) override;
    void Present(NativeWindowId id, cairo_surface_t* surface, const CRect& dirty) override;
    void SetCursor(CursorShape shape) override { m_cursor = shape; }
    void Beep() override { ++m_beeps; }
    CSize GetDesktopSize() const override { return m_desktop; }
    double GetScale() const override { return m_scale; }
    void RequestHelp(const std::string& helpFile) override { m_helpRequests.push_back(helpFile); }
    bool PumpEvents(bool wait) override;
    void OnModalStarted(CWnd& dialog) override;
    void OnModalEnded(CWnd& dialog) override;
    std::chrono::milliseconds Now() const override { return m_now; }
    void SetTimerDue(std::optional<std::chrono::milliseconds> due) override { m_timerDue = due; }
    void OfferText(ClipboardKind kind, const std::string& utf8) override {
        m_selections[kind] = utf8;
    }
    std::optional<std::string> RequestText(ClipboardKind kind) override;

    // A virtual clock for the framework's timers: it stands still until a test moves it.
    // AdvanceTime moves it forward, stopping at every timer due on the way so that each fires
    // as often as it would in real time.
    void AdvanceTime(std::chrono::milliseconds by);
    // The selections as another program would see them, and setting them as another program
    // would (nothing: no program owns it).
    std::optional<std::string> SelectionText(ClipboardKind kind) const;
    void SetSelectionText(ClipboardKind kind, std::optional<std::string> utf8);

    // Modifier keys held for the following input (until changed).
    void SetModifiers(const ModifierState& mods);
    void HoldAlt(bool down = true);
    void HoldShift(bool down = true);
    void HoldCtrl(bool down = true);
    void HoldInsert(bool down = true);
    void HoldDelete(bool down = true);
    void ReleaseModifiers() { SetModifiers({}); }
    const ModifierState& Modifiers() const { return m_mods; }

    // Mouse at a point in a window's client coordinates (any window of a tree).
    void MouseDown(CWnd& window, CPoint point, MouseButton button = MouseButton::Left);
    void MouseUp(CWnd& window, CPoint point, MouseButton button = MouseButton::Left);
    void MouseMove(CWnd& window, CPoint point);
    // Wheel notches at a point (positive away from the user).
    void MouseWheel(CWnd& window, CPoint point, int steps);
    // The user resizes a Sizable top-level window to this drawn-area size.
    void ResizeWindow(CWnd& topLevel, CSize size);
    void Click(CWnd& window, CPoint point, MouseButton button = MouseButton::Left);
    // Down, up, then the double click and up (what a real double click produces).
    void DoubleClick(CWnd& window, CPoint point, MouseButton button = MouseButton::Left);
    // The same on the centre of a control found by id. False when there is no such control.
    bool ClickControl(int id, MouseButton button = MouseButton::Left);
    bool DoubleClickControl(int id, MouseButton button = MouseButton::Left);
    bool MouseDownControl(int id, MouseButton button = MouseButton::Left);
    bool MouseUpControl(int id, MouseButton button = MouseButton::Left);
    bool RightClickControl(int id) { return ClickControl(id, MouseButton::Right); }

    // Keyboard, to the window with the focus.
    void KeyDown(UINT vk);
    void KeyUp(UINT vk);
    void PressKey(UINT vk);  // down and up
    void TypeChar(char32_t ch);
    // A key pressed and released in a top-level window other than the active one (a window
    // beside the main window that has the keyboard).
    void PressKeyIn(CWnd& window, UINT vk);
    void TypeText(const std::string& utf8);  // one character event each
    // Gives a control the focus directly (as the Tab key would).
    bool FocusControl(int id);

    // Higher-level actions through the real input path.
    // Texts match with or without '&' marks and surrounding blanks ("Status" finds "&Status ").
    bool ChooseMenu(const std::string& popupText, const std::string& itemText);  // mouse
    bool ChooseMenuCommand(UINT commandId);  // mouse on the item with this id
    // Opens the list with the mouse and clicks the entry in the popup, scrolling the popup
    // with its scroll bar when the entry is not shown. On failure FailureReason() says why.
    bool ChooseListEntry(int listId, const std::string& entryText);
    bool ChooseListIndex(int listId, int index);
    const std::string& FailureReason() const { return m_failure; }
    // A mouse press and release in owner's open popup window, at a point in top-level
    // coordinates (as OpenPopupRect gives them). False when no popup window shows there.
    bool ClickInPopup(CWnd& owner, CPoint topLevelPoint);
    bool ClickScrollUp(int barId);
    bool ClickScrollDown(int barId);
    bool ClickScrollPageUp(int barId);
    bool ClickScrollPageDown(int barId);
    // A click on a dialog or panel at a point of its client area outside its controls.
    void ClickBackground(CWnd& window, CPoint point) { Click(window, point); }
    // The same at the first point (scanning rows from the top left) where a click reaches the
    // window itself: outside every control, or on a static that lets clicks through.
    bool ClickBackground(CWnd& window);
    static bool FindBackgroundPoint(const CWnd& window, CPoint* point);

    // Queries.
    CWnd* ActiveWindow() const;
    CWnd* FindControl(int id) const;
    std::string ControlText(int id) const;  // the text it shows (CWnd::ShownText)
    bool IsControlVisible(int id) const;
    bool IsControlEnabled(int id) const;
    int FocusedControlId() const;  // 0 when nothing has the focus
    std::vector<std::string> ListEntries(int id) const;
    int ListSelection(int id) const;
    int ScrollPos(int id) const;
    std::pair<int, int> ScrollRange(int id) const;

    // Modal dialogs and message boxes.
    void QueueModalAnswer(ModalAnswer answer) { m_answers.push_back(std::move(answer)); }
    size_t PendingAnswers() const { return m_answers.size(); }
    const std::vector<RecordedMessageBox>& MessageBoxes() const { return m_boxes; }
    std::vector<RecordedMessageBox> TakeMessageBoxes();
    std::vector<std::string> MessageBoxTexts() const;
    const std::vector<std::string>& ModalDialogTitles() const { return m_modalTitles; }
    const std::vector<std::string>& UnansweredDialogs() const { return m_unanswered; }
    // Called for a modal dialog that has no queued answer, with its loop waiting: the action
    // may drive the dialog (a scenario runner goes on reading its script here) and should end
    // it. A dialog still open afterwards is cancelled and recorded as unanswered.
    void SetUnansweredDialogAction(std::function<void(CHeadlessPresenter&, CDialog&)> action) {
        m_dialogAction = std::move(action);
    }
    // While set, a message box is not answered at once but handed to this action first
    // (which may inject input; the box is answered OK afterwards if still open).
    void SetMessageBoxAction(std::function<void(CHeadlessPresenter&, CDialog&)> action) {
        m_boxAction = std::move(action);
    }

    // Other recorded output.
    CursorShape Cursor() const { return m_cursor; }
    int Beeps() const { return m_beeps; }
    const std::vector<std::string>& HelpRequests() const { return m_helpRequests; }
    const HeadlessWindow* Window(NativeWindowId id) const;
    std::vector<const HeadlessWindow*> Windows() const;

    // Writes the window (a top-level window or any control) as a PNG file, after painting
    // what is pending, in device pixels. Returns false when it cannot. With withPopups, open
    // popups of the top level are drawn where they lie over it.
    bool SavePng(CWnd& window, const std::string& path, bool withPopups = false);
    // One pixel of a window (client coordinates) as COLORREF, after painting what is pending.
    COLORREF PixelAt(CWnd& window, CPoint point);

private:
    void Send(CWnd& window, const InputEvent& event);  // to the window's top level, then pump
    InputEvent MouseEvent(InputType type, CWnd& window, CPoint point, MouseButton button);
    bool AnswerTopModal();
    CWinApp& App() const;

    CSize m_desktop;
    double m_scale = 1.0;
    std::string m_failure;
    ModifierState m_mods;
    std::map<NativeWindowId, HeadlessWindow> m_windows;
    NativeWindowId m_nextId = 1;
    std::deque<ModalAnswer> m_answers;
    std::vector<RecordedMessageBox> m_boxes;
    std::vector<std::string> m_modalTitles;
    std::vector<std::string> m_unanswered;
    std::vector<std::string> m_helpRequests;
    std::function<void(CHeadlessPresenter&, CDialog&)> m_boxAction;
    std::function<void(CHeadlessPresenter&, CDialog&)> m_dialogAction;
    CursorShape m_cursor = CursorShape::Arrow;
    int m_beeps = 0;
    std::chrono::milliseconds m_now{0};
    std::optional<std::chrono::milliseconds> m_timerDue;
    std::map<ClipboardKind, std::string> m_selections;
};
