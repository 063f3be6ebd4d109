#pragma once

#include "panels/panel.h"

// The main panel object ("Main Panel"); its registry row (panel_registry.cpp) names its window,
// a CMainPanelDlg on template 103.
class CPan1Obj : public CPanel {
    DECLARE_DYNAMIC(CPan1Obj, CPanel)

public:
    CPan1Obj();

    static constexpr const char* kCheckFailed = "CPan1Obj failed conversion, fatal";
};
