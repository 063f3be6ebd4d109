#pragma once

#include "panels/panel_dlg.h"

class CTraceObj;

// The trace panel window: a modeless child dialog of the main window on template 112.
class CTracePanelDlg : public CPanelDlg {
    DECLARE_DYNAMIC(CTracePanelDlg, CPanelDlg)

  public:
    explicit CTracePanelDlg(CTraceObj* owner);

  protected:
    bool OnInitDialog() override;
};
