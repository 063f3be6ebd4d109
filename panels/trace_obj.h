#pragma once

#include "panels/panel.h"

// The trace panel object ("Trace Panel"); its window is a CTracePanelDlg on template 112.
class CTraceObj : public CPanel {
    DECLARE_DYNAMIC(CTraceObj, CPanel)

public:
    CTraceObj();
    CWnd* OpenPanel() override;

    static constexpr const char* kCheckFailed = "CTraceObj failed conversion, fatal";
};
