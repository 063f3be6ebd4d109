#pragma once

#include "panels/panel.h"

// The status panel object ("Status Panel"); its window is a CStatusPanelDlg on template 106.
class CStatObj : public CPanel {
    DECLARE_DYNAMIC(CStatObj, CPanel)

public:
    CStatObj();
    CWnd* OpenPanel() override;

    static constexpr const char* kCheckFailed = "CStatObj failed conversion, fatal";
};
