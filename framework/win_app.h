#pragma once

#include <chrono>
#include <deque>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "framework/keyboard_state.h"
#include "framework/object.h"
#include "framework/presenter.h"
#include "framework/resource_table.h"
#include "framework/types.h"

class CWnd;
class CDialog;

// The one running application object. Derive from it, override InitInstance (create the main
// window and set m_pMainWnd), give it a presenter and call Run. It owns the resources, the
// keyboard state, the wait cursor count, the posted-message queue and the modal loops, and it
// is the single point where input from the presenter enters the framework.
class CWinApp : public CObject {
    DECLARE_DYNAMIC(CWinApp, CObject)

public:
    // appName: the application title, also the caption of message boxes (SetAppName changes it).
    explicit CWinApp(std::string appName = {});
    ~CWinApp() override;
    CWinApp(const CWinApp&) = delete;
    CWinApp& operator=(const CWinApp&) = delete;

    // Start-up and the message loop. Run(argc, argv) records the command line, calls
    // InitInstance, runs the loop until the main window is gone (or no input can arrive)
    // and returns ExitInstance().
    virtual bool InitInstance() { return true; }
    virtual int ExitInstance() { return m_exitCode; }
    int Run(int argc, char** argv);
    int Run();
    void SetCommandLine(std::vector<std::string> args);  // arguments after the program name
    const std::vector<std::string>& CommandLineArgs() const { return m_args; }
    // The arguments joined with single blanks (the classic single command-line string).
    std::string CommandLine() const;

    void SetPresenter(std::unique_ptr<CPresenter> presenter);
    CPresenter* GetPresenter() const { return m_presenter.get(); }
    // The desktop's size in pixels (1024 x 768 without a presenter).
    CSize GetDesktopSize() const;

    const std::string& GetAppName() const { return m_appName; }
    void SetAppName(std::string name) { m_appName = std::move(name); }

    CWnd* m_pMainWnd = nullptr;
    CWnd* GetMainWnd() const { return m_pMainWnd; }

    // Colours of dialogs and their statics.
    void SetDialogBkColor(COLORREF background = 0xC0C0C0, COLORREF text = 0x000000);
    COLORREF DialogBkColor() const { return m_dialogBk; }
    COLORREF DialogTextColor() const { return m_dialogText; }

    CResourceTable& Resources() { return m_resources; }
    const CResourceTable& Resources() const { return m_resources; }
    std::string LoadString(UINT id) const { return m_resources.Strings().Load(id); }

    // Counted wait cursor: the cursor is the wait cursor while the count is above 0.
    void BeginWaitCursor();
    void EndWaitCursor();
    void RestoreWaitCursor();
    int WaitCursorCount() const { return m_waitCount; }

    CKeyboardState& Keyboard() { return m_keyboard; }
    const CKeyboardState& Keyboard() const { return m_keyboard; }

    // The default beep, and a help request for the help file.
    void MessageBeep(UINT type = 0xFFFFFFFF);
    void WinHelp(const std::string& helpFile);

    // Messages: PostMessage queues a message to a window; the loop delivers it when idle
    // (also inside modal loops). PostQuitMessage ends the outermost loop.
    void PostMessage(CWnd* target, UINT message, WPARAM wParam, LPARAM lParam);
    void PostQuitMessage(int exitCode);
    bool QuitRequested() const { return m_quit; }
    // Delivers queued messages, deletes adopted windows that were destroyed and paints what
    // is invalid. Returns whether anything was done.
    bool PumpPending();
    // Runs a nested loop until the dialog ends (or no input can arrive any more).
    void RunModalLoop(CDialog& dialog);
    const std::vector<CDialog*>& ModalStack() const { return m_modalStack; }
    // The top-level window that takes input now: the top modal dialog, else the main window.
    CWnd* GetActiveWindow() const;

    // The single entry point for input from the presenter, for the top-level window whose
    // drawn area the event belongs to.
    void DispatchInput(CWnd& topLevel, const InputEvent& event);

    // Paints every invalid region of every top-level window and presents it.
    void PaintAll();
    const std::vector<CWnd*>& TopLevelWindows() const { return m_topLevels; }

    CWnd* m_pFocus = nullptr;
    CWnd* m_pCapture = nullptr;

    // Whether the pointer is a window that exists now.
    bool IsLive(const CWnd* wnd) const { return wnd != nullptr && m_live.count(wnd) != 0; }
    // A control opened, moved or closed its popup (an open list, a menu): the framework gives
    // it a native popup window at the owner's OpenPopupRect().
    void SetPopupOpen(CWnd* owner, bool open);
    // Input for the native window of owner's popup, the point in that window's coordinates.
    void DispatchPopupInput(CWnd& owner, const InputEvent& event);
    // Closes every open popup without a choice.
    void DismissPopups();
    // The native window showing owner's popup (0: none) and where it is on the desktop.
    NativeWindowId PopupNativeId(const CWnd* owner) const;
    CRect PopupScreenRect(const CWnd* owner) const;
    // The popup window's surface (null: none), for snapshots and pixel tests.
    cairo_surface_t* PopupSurface(const CWnd* owner) const;
    // The UI scale factor: the presenter's (1 without one).
    double GetScale() const;

    // Timers (CWnd::SetTimer): each sends WM_TIMER to its window every `elapse` on the
    // presenter's clock, from the message loop. A timer that fell due several times while the
    // loop was busy fires once. Setting a window's timer id again restarts it.
    void SetTimer(CWnd* wnd, UINT_PTR id, std::chrono::milliseconds elapse);
    bool KillTimer(CWnd* wnd, UINT_PTR id);
    // Sends WM_TIMER for every timer now due; returns whether any fired.
    bool FireDueTimers();
    // When the next timer falls due (none: no timer runs).
    std::optional<std::chrono::milliseconds> NextTimerDue() const;
    std::chrono::milliseconds Now() const;

    // The desktop's text selections (see CPresenter::OfferText and RequestText).
    void SetClipboardText(ClipboardKind kind, const std::string& utf8);
    std::optional<std::string> GetClipboardText(ClipboardKind kind);

private:
    friend class CWnd;
    friend class CDialog;
    void RegisterTopLevel(CWnd* wnd);
    void UnregisterTopLevel(CWnd* wnd);
    void ForgetWindow(CWnd* wnd);  // purge queued messages, focus, capture
    void Adopt(std::unique_ptr<CWnd> wnd);
    void Bury(CWnd* wnd);  // an adopted window was destroyed: delete it when safe
    void DeleteBuried();
    void DispatchMouse(CWnd& topLevel, const InputEvent& event);
    void DispatchKey(CWnd& topLevel, const InputEvent& event);
    bool IsInputBlocked(CWnd& topLevel) const;

    struct Timer {
        CWnd* wnd;
        UINT_PTR id;
        std::chrono::milliseconds elapse;
        std::chrono::milliseconds due;
    };
    void TellTimerDue();
    bool DeliverPosted();

    struct Posted {
        CWnd* target;
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
    };
    std::string m_appName;
    std::vector<std::string> m_args;
    std::unique_ptr<CPresenter> m_presenter;
    CResourceTable m_resources;
    CKeyboardState m_keyboard;
    COLORREF m_dialogBk = 0xC0C0C0;
    COLORREF m_dialogText = 0x000000;
    int m_waitCount = 0;
    std::deque<Posted> m_posted;
    std::vector<Timer> m_timers;
    bool m_quit = false;
    int m_exitCode = 0;
    std::vector<CDialog*> m_modalStack;
    std::vector<CWnd*> m_topLevels;
    std::unordered_set<const CWnd*> m_live;
    struct PopupWindow;
    PopupWindow* FindPopup(const CWnd* owner) const;
    void ClosePopupWindow(CWnd* owner);
    void PaintPopups(const std::vector<CWnd*>& paintedTops);
    std::vector<CWnd*> m_popupOwners;
    std::vector<std::unique_ptr<PopupWindow>> m_popups;
    int m_dispatchDepth = 0;
    std::vector<std::unique_ptr<CWnd>> m_adopted;
    std::vector<std::unique_ptr<CWnd>> m_buried;
    int m_loopDepth = 0;
};

// The running application object (null when none exists).
CWinApp* AfxGetApp();
CWnd* AfxGetMainWnd();
std::string AfxLoadString(UINT id);
void AfxMessageBeep();
