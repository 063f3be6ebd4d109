/*
 * Builds the status panel object, named from the string table, and opens its status window on the
 * IDD_STATUS_PANEL template.
 */
#include "panels/stat_obj.h"

#include "framework/win_app.h"
#include "panels/status/status_panel_dlg.h"
#include "resources/resource_ids.h"

CStatObj::CStatObj() : CPanel(AfxLoadString(IDS_STATUS_PANEL)) {}

CWnd* CStatObj::OpenPanel() {
    return OpenPanelWindow(std::make_unique<CStatusPanelDlg>(this), IDD_STATUS_PANEL);
}
