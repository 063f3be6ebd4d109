#pragma once

#include "panels/panel.h"

// The status panel object ("Status Panel"); its registry row (panel_registry.cpp) names its window,
// a CStatusPanelDlg on template 106.
class CStatObj : public CPanel {
    DECLARE_DYNAMIC(CStatObj, CPanel)

public:
    CStatObj();

    static constexpr const char* kCheckFailed = "CStatObj failed conversion, fatal";
};
