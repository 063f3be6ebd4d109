/*
 * Hands the instrument's last status to the panel host's error report.
 */
#include "panels/ui_operation.h"

#include "panels/panel_host.h"

void ReportUiOperationFailure() {
    CPanelHost& host = GetPanelHost();
    host.ReportInstrumentError(host.GetInstrument().GetLastStatus());
}
