#pragma once

#include <map>
#include <memory>
#include <string>
#include <utility>

#include "framework/presenter.h"
#include "framework/x11/help_launcher.h"

class CXSession;
struct NativeInput;

// The presenter for a real X11 desktop. Each top-level framework window (the main window,
// modal dialogs, message boxes) is one X window of fixed size, centred where the framework
// puts it; dialogs and message boxes are transient for the main window. X input reaches the
// framework through CWinApp::DispatchInput, one event per PumpEvents, so the nested loops of
// modal dialogs and message boxes run on X events like the main loop. The framework's pixels
// are copied onto the X windows after every paint and on expose.
class CX11Presenter : public CPresenter {
public:
    // Connects to the display (empty name: the DISPLAY environment variable). Returns null
    // with `error` set when there is no display to connect to.
    static std::unique_ptr<CX11Presenter> Open(const std::string& displayName, std::string& error);

    explicit CX11Presenter(std::unique_ptr<CXSession> session);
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
    void RequestHelp(const std::string& helpFile) override;
    bool PumpEvents(bool wait) override;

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

    std::unique_ptr<CXSession> m_session;
    std::map<NativeWindowId, CWnd*> m_windows;
    CHelpLauncher m_help;
    std::string m_helpDirectory;
};
