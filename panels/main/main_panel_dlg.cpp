#include "panels/main/main_panel_dlg.h"

#include "panels/pan1_obj.h"
#include "resources/resource_ids.h"

CMainPanelDlg::CMainPanelDlg(CPan1Obj* owner) : CPanelDlg(owner, IDD_MAIN_PANEL) {}

bool CMainPanelDlg::OnInitDialog() {
    CPanelDlg::OnInitDialog();
    FitMainWindowToPanel();
    RefreshFromInstrument();
    return true;
}

void CMainPanelDlg::RefreshFromInstrument() {}
