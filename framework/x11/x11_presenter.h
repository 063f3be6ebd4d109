#pragma once

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "framework/presenter.h"
#include "framework/x11/help_launcher.h"

class CXSession;
struct NativeInput;

// The presenter for a real X11 desktop. Each top-level framework window (the main window,
// modal dialogs, message boxes) is one X window of fixed size, centred where the framework
// puts it; dialogs and message boxes are transient for the main window. X input reaches the
// framework through CWinApp::DispatchInput, one event per PumpEvents, so the nested loops of
// modal dialogs and message boxes run on X events like the main loop. The framework's pixels
// are copied onto the X windows after every paint and on expose. An open drop-down list or
// menu is an override-redirect X window of its own. With a UI scale factor the X windows are
// that many times larger than the framework's logical rectangles; positions, sizes and mouse
// points are converted here.
class CX11Presenter : public CPresenter {
public:
    // Connects to the display (empty name: the DISPLAY environment variable). Returns null
    // with `error` set when there is no display to connect to.
    static std::unique_ptr<CX11Presenter> Open(const std::string& displayName, std::string& error);
    // The class part of WM_CLASS for the windows created from now on: the program's name for
    // window managers and desktop files.
    void SetWindowClass(const std::string& windowClass);

    // scale: the UI scale factor; the X windows have that many pixels per logical pixel.
    explicit CX11Presenter(std::unique_ptr<CXSession> session, double scale = 1.0);
    ~CX11Presenter() override;

    NativeWindowId CreateNativeWindow(CWnd& window, const NativeWindowSpec& spec) override;
    void DestroyNativeWindow(NativeWindowId id) override;
    void SetNativeTitle(NativeWindowId id, const std::string& title) override;
    void SetNativeBounds(NativeWindowId id, const CRect& screenRect) override;
    void ShowNativeWindow(NativeWindowId id, bool show) override;
    void RaiseNativeWindow(NativeWindowId id) override;
    void Present(NativeWindowId id, cairo_surface_t* surface, const CRect& dirty) override;
    void SetCursor(CursorShape shape) override;
    void Beep() override;
    CSize GetDesktopSize() const override;
    double GetScale() const override { return m_scale; }
    void RequestHelp(const std::string& helpFile) override;
    bool PumpEvents(bool wait) override;
    void SetTimerDue(std::optional<std::chrono::milliseconds> due) override { m_timerDue = due; }
    void OfferText(ClipboardKind kind, const std::string& utf8) override;
    std::optional<std::string> RequestText(ClipboardKind kind) override;
    void SetNativeIcons(NativeWindowId id, const std::vector<const CBitmap*>& icons) override;

    // How often a running help viewer is looked at while the loop waits for input.
    static constexpr std::chrono::milliseconds kHelpPollInterval{200};
    // How long a paste waits for the selection's owner to answer.
    static constexpr std::chrono::milliseconds kSelectionTimeout{2000};

    // Where the help content lives: RequestHelp opens a page of this folder, or its
    // index.html. Defaults to the folder "help" next to the program.
    void SetHelpDirectory(std::string directory) { m_helpDirectory = std::move(directory); }
    const std::string& HelpDirectory() const { return m_helpDirectory; }
    // The viewer program (default xdg-open).
    void SetHelpViewer(std::string viewer) { m_help = CHelpLauncher(std::move(viewer)); }

    // The file RequestHelp opens for a requested name: the name itself when it is an existing
    // file, else the page of that name in the help folder, else the folder's index.html; empty
    // when none of them exists.
    std::string ResolveHelpFile(const std::string& helpFile) const;

private:
    void Deliver(const NativeInput& input);
    CRect ToDeviceBounds(NativeWindowId id, const CRect& logical) const;
    void ReportHelpFailure(const std::string& file);

    struct Native {
        CWnd* window = nullptr;
        bool popup = false;
        // The last position the window reported (device) and what the framework made of it.
        bool moved = false;
        CPoint movedDevice;
        CPoint movedLogical;
    };
    std::unique_ptr<CXSession> m_session;
    double m_scale = 1.0;
    std::map<NativeWindowId, Native> m_windows;
    CHelpLauncher m_help;
    std::string m_helpDirectory;
    std::optional<std::chrono::milliseconds> m_timerDue;
};
