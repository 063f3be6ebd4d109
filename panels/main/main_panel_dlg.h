#pragma once

#include "panels/panel_dlg.h"

class CPan1Obj;

// The main panel window: a modeless child dialog of the main window on template 103.
class CMainPanelDlg : public CPanelDlg {
    DECLARE_DYNAMIC(CMainPanelDlg, CPanelDlg)

  public:
    explicit CMainPanelDlg(CPan1Obj* owner);

    // Shows every setting of the current port from the instrument's stored state. Called at
    // the end of the set-up and by the Reset command while the window exists.
    void RefreshFromInstrument();

  protected:
    bool OnInitDialog() override;
};
