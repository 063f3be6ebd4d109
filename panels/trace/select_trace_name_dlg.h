#pragma once

#include <string>
#include <vector>

#include "framework/dialog.h"

// The modal choice of a trace name from the module's catalogue (and the internal pattern
// names), on the selection dialog template 107 under its own title. OK yields the chosen
// entry in m_strSelected.
class CSelectTraceNameDlg : public CDialog {
    DECLARE_DYNAMIC(CSelectTraceNameDlg, CDialog)

public:
    CSelectTraceNameDlg(CWnd* owner, std::vector<std::string> names, std::string title);

    const std::vector<std::string>& Names() const { return m_names; }

    std::string m_strSelected;

protected:
    bool OnInitDialog() override;
    void OnOK() override;

private:
    std::vector<std::string> m_names;
    std::string m_title;
};
