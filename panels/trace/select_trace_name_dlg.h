#pragma once

#include <string>
#include <vector>

#include "framework/dialog.h"
#include "framework/font.h"

// The modal choice of a trace name from the module's catalogue (and the internal pattern
// names), on the selection dialog template 107 under its own title and prompt. OK yields the chosen
// entry in m_strSelected.
class CSelectTraceNameDlg : public CDialog {
    DECLARE_DYNAMIC(CSelectTraceNameDlg, CDialog)

public:
    CSelectTraceNameDlg(CWnd* owner, std::vector<std::string> names, std::string title);

    const std::vector<std::string>& Names() const { return m_names; }

    std::string m_strSelected;

    static constexpr const char* kPrompt =
        "More than one trace is stored in the Corvant T5150.  From the combo box below choose a "
        "trace.";

protected:
    bool OnInitDialog() override;
    void OnOK() override;

private:
    std::vector<std::string> m_names;
    std::string m_title;
    CFont m_promptFont{"DejaVu Sans Condensed", 9};
};
