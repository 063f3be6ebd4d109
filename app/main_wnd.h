#pragma once

#include "framework/frame_wnd.h"

class CTraceViewWnd;

// The program's only top-level window: a fixed-size frame with menu 102 in which exactly one
// panel is shown. It carries the menu commands, runs the start-up sequence once and starts
// the shutdown when it is destroyed.
class CMainWnd : public CFrameWnd {
    DECLARE_DYNAMIC(CMainWnd, CFrameWnd)

public:
    CMainWnd();

    // Outer size at creation, centred on the desktop.
    static constexpr int kInitialWidth = 402;
    static constexpr int kInitialHeight = 404;

    // Creates the window, centred on a desktop of the given size, with title and menu.
    bool CreateMainWindow(CSize desktop);

    // Start-up sequence: open the instrument, create the panel objects, reset, show the main
    // panel, show the window.
    void StartUp();

    // Menu commands.
    void OnAbout();
    void OnReset();
    void OnSelfTest();
    void OnMainPanel();
    void OnStatusPanel();
    void OnTracePanel();
    void OnExit();
    void OnHelpContents();
    // Opens the trace view beside the main window, or brings the open one to the front.
    void OnTraceView();
    // The open trace view, or null.
    CTraceViewWnd* GetTraceView() const;

protected:
    // The trace view goes with the main window, while the trace it shows still exists.
    void OnDestroy() override;
    // Final clean-up once the window is gone: releases the trace buffer and everything the
    // application owns. The framework then deletes this object and ends the message loop.
    void PostNcDestroy() override;

private:
    // Finds the panel by its string-table name, checks its class, closes the current panel
    // and opens this one.
    template <class T>
    void ShowPanel(unsigned nameId);

    CTraceViewWnd* m_traceView = nullptr;  // owned by the framework once created
};
