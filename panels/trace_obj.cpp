/*
 * Titles the trace panel from a string resource and opens a CTracePanelDlg on template
 * IDD_TRACE_PANEL.
 */
#include "panels/trace_obj.h"

#include "framework/win_app.h"
#include "panels/trace/trace_panel_dlg.h"
#include "resources/resource_ids.h"

CTraceObj::CTraceObj() : CPanel(AfxLoadString(IDS_TRACE_PANEL)) {}

CWnd* CTraceObj::OpenPanel() {
    return OpenPanelWindow(std::make_unique<CTracePanelDlg>(this), IDD_TRACE_PANEL);
}
