/*
 * The main frame binds each menu command to a handler in its constructor. StartUp opens the
 * instrument, creates the panel objects from the registry, resets and shows the main panel. Panel
 * switching goes through the application object, which closes the current panel before the chosen
 * one opens. The trace view is a separate window owned by the framework, and this frame only keeps
 * a pointer to it. Shutdown runs in two steps: OnDestroy closes the trace view, and PostNcDestroy
 * releases the trace buffer and everything the application owns.
 */
#include "app/main_wnd.h"

#include <algorithm>
#include <memory>
#include <string>

#include "app/help_location.h"
#include "app/sfp_app.h"
#include "framework/message_box.h"
#include "framework/wait_cursor.h"
#include "panels/about_dlg.h"
#include "panels/pan1_obj.h"
#include "panels/panel_dlg.h"
#include "panels/panel_registry.h"
#include "panels/stat_obj.h"
#include "panels/trace/trace_view_wnd.h"
#include "panels/trace_obj.h"
#include "panels/ui_operation.h"
#include "resources/resource_ids.h"

CMainWnd::CMainWnd() {
    // Both help commands below lead to the same handler.
    OnCommandId(ID_APP_ABOUT_CMD, [this] { OnAbout(); });
    OnCommandId(ID_RESET, [this] { OnReset(); });
    OnCommandId(ID_SELF_TEST, [this] { OnSelfTest(); });
    OnCommandId(ID_MAIN_PANEL, [this] { OnMainPanel(); });
    OnCommandId(ID_STATUS_PANEL, [this] { OnStatusPanel(); });
    OnCommandId(ID_TRACE_PANEL, [this] { OnTracePanel(); });
    OnCommandId(ID_APP_EXIT_CMD, [this] { OnExit(); });
    OnCommandId(ID_HELP_CONTENTS, [this] { OnHelpContents(); });
    OnCommandId(ID_HELP_INDEX, [this] { OnHelpContents(); });
    OnCommandId(ID_TRACE_VIEW, [this] { OnTraceView(); });
}

bool CMainWnd::CreateMainWindow(CSize desktop) {
    // Centred, but never above or left of the desktop (a scaled desktop can be smaller than
    // the initial size).
    const int left = std::max(0, (desktop.cx - kInitialWidth) / 2);
    const int top = std::max(0, (desktop.cy - kInitialHeight) / 2);
    if (!Create(AfxLoadString(IDS_MAIN_TITLE),
                CRect(left, top, left + kInitialWidth, top + kInitialHeight), IDR_MAINFRAME)) {
        return false;
    }
    // F1 opens the help contents, as the menu item does.
    SetAccelerator(VK_F1, ID_HELP_CONTENTS);
    // The desktop shows the program's picture for the window, at every size it has.
    if (const CWinApp* app = AfxGetApp()) {
        // Any icon size missing from the resources is skipped, so SetIcons can receive fewer than
        // four bitmaps, or none.
        std::vector<const CBitmap*> icons;
        for (int id :
             {IDI_SFP_WINDOW_16, IDI_SFP_WINDOW_32, IDI_SFP_WINDOW_64, IDI_SFP_WINDOW_128}) {
            if (const CBitmap* icon = app->Resources().FindIcon(id)) icons.push_back(icon);
        }
        SetIcons(icons);
    }
    return true;
}

void CMainWnd::StartUp() {
    CSfpApp& app = *GetSfpApp();
    // The wait cursor stays up for the whole start-up and ends when this object leaves scope.
    const CWaitCursor wait;
    app.OpenInstrument();
    // The panels must exist before OnReset, which returns without resetting when it cannot find
    // the main panel.
    for (const PanelEntry& entry : PanelRegistry()) app.AddPanel(entry.makePanel());
    // One byte, replaced by the reset below.
    app.traceData.Adopt(app.AllocateTraceBytes(1), 1);
    // The reset comes before the main panel is shown, so the panel opens with the reset state.
    OnReset();
    OnMainPanel();
    if (IsWindow()) ShowWindow(SW_SHOW);
}

template <class T>
void CMainWnd::ShowPanel(unsigned nameId) {
    CSfpApp& app = *GetSfpApp();
    T* panel = CheckPanelClass<T>(app.FindPanel(AfxLoadString(nameId)), T::kCheckFailed);
    // If the lookup or the class check yields null, the current panel stays open.
    if (panel == nullptr) return;
    app.SwitchPanel(panel);
    panel->OpenPanel();
}

void CMainWnd::OnMainPanel() {
    ShowPanel<CPan1Obj>(IDS_MAIN_PANEL);
}
void CMainWnd::OnStatusPanel() {
    ShowPanel<CStatObj>(IDS_STATUS_PANEL);
}
void CMainWnd::OnTracePanel() {
    ShowPanel<CTraceObj>(IDS_TRACE_PANEL);
}

void CMainWnd::OnReset() {
    CSfpApp& app = *GetSfpApp();
    auto* mainPanel = CheckPanelClass<CPan1Obj>(app.FindPanel(AfxLoadString(IDS_MAIN_PANEL)),
                                                CPan1Obj::kCheckFailed);
    if (mainPanel == nullptr) return;
    RunUiOperation(UiWait::duringCall, [&app] {
        app.GetInstrument().Reset();
        // An open panel shows the reset state as it would when opened now (the trace panel an
        // empty trace name and the trace sized anew).
        for (const PanelEntry& entry : PanelRegistry()) {
            const CPanel* panel = app.FindPanel(AfxLoadString(entry.nameId));
            // Panels without an open dialog window are skipped and pick up the state when they
            // open.
            auto* window = DynamicDowncast<CPanelDlg>(panel != nullptr ? panel->m_pWnd : nullptr);
            if (window != nullptr) window->RefreshFromInstrument();
        }
        if (CPanel* current = app.GetCurrentPanel();
            current != nullptr && current->m_pWnd != nullptr) {
            current->m_pWnd->Invalidate(true);
            current->m_pWnd->UpdateWindow();
        }
    });
}

void CMainWnd::OnSelfTest() {
    std::string result;
    if (!RunUiOperation(UiWait::duringCall,
                        [&result] { GetSfpApp()->GetInstrument().SelfTest(result); })) {
        // When the operation fails, no result box is shown.
        return;
    }
    AfxMessageBox(result, MB_OK);
}

void CMainWnd::OnExit() {
    DestroyWindow();
}

void CMainWnd::OnHelpContents() {
    if (CWinApp* app = AfxGetApp(); app != nullptr) app->WinHelp(HelpContentsLocation());
}

void CMainWnd::OnAbout() {
    CAboutDlg about(this);
    about.DoModal();
}

CTraceViewWnd* CMainWnd::GetTraceView() const {
    const CWinApp* app = AfxGetApp();
    // The stored pointer is returned only while the application reports it live, so a view the
    // user has closed reads as none.
    return app != nullptr && app->IsLive(m_traceView) ? m_traceView : nullptr;
}

void CMainWnd::OnTraceView() {
    if (CTraceViewWnd* view = GetTraceView(); view != nullptr) {
        view->BringWindowToTop();
        return;
    }
    auto view = std::make_unique<CTraceViewWnd>();
    if (!view->Create(this)) return;
    // Adopt gives ownership to the framework and returns the raw pointer, kept only for
    // GetTraceView.
    m_traceView = CWnd::Adopt(std::move(view));
}

void CMainWnd::OnDestroy() {
    if (CTraceViewWnd* view = GetTraceView(); view != nullptr) view->DestroyWindow();
    // Cleared so that nothing can reach the view through this frame after destruction.
    m_traceView = nullptr;
    CFrameWnd::OnDestroy();
}

void CMainWnd::PostNcDestroy() {
    if (CSfpApp* app = GetSfpApp(); app != nullptr) {
        app->traceData.Release();
        app->ReleaseAll();
        // Clearing the pointer stops the application destructor from calling DestroyWindow on this
        // frame after the framework has deleted it.
        if (app->m_pMainWnd == this) app->m_pMainWnd = nullptr;
    }
    CFrameWnd::PostNcDestroy();
}
