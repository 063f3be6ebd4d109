#pragma once

#include "panels/panel.h"

// The trace panel object ("Trace Panel"); its registry row (panel_registry.cpp) names its window,
// a CTracePanelDlg on template 112.
class CTraceObj : public CPanel {
    DECLARE_DYNAMIC(CTraceObj, CPanel)

public:
    CTraceObj();

    static constexpr const char* kCheckFailed = "CTraceObj failed conversion, fatal";
};
