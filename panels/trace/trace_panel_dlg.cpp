#include "panels/trace/trace_panel_dlg.h"

#include "panels/trace_obj.h"
#include "resources/resource_ids.h"

CTracePanelDlg::CTracePanelDlg(CTraceObj* owner) : CPanelDlg(owner, IDD_TRACE_PANEL) {}

bool CTracePanelDlg::OnInitDialog() {
    FitMainWindowToPanel();
    CPanelDlg::OnInitDialog();
    return true;
}
