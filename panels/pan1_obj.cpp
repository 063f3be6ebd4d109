/*
 * Names the main panel from a string resource and opens it as a CMainPanelDlg on IDD_MAIN_PANEL.
 */
#include "panels/pan1_obj.h"

#include "framework/win_app.h"
#include "panels/main/main_panel_dlg.h"
#include "resources/resource_ids.h"

CPan1Obj::CPan1Obj() : CPanel(AfxLoadString(IDS_MAIN_PANEL)) {}

CWnd* CPan1Obj::OpenPanel() {
    return OpenPanelWindow(std::make_unique<CMainPanelDlg>(this), IDD_MAIN_PANEL);
}
