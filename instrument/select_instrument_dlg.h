#pragma once

#include <string>
#include <vector>

#include "framework/dialog.h"

// The modal Select Instrument box (template 107): a drop-down list of entries, the first one
// preselected, OK and Cancel. Used by the instrument search for the candidate resources and by
// the trace panel for the catalogue under the title "Select Trace Name". The entries are
// borrowed and must outlive the dialog. OK yields the chosen entry in m_strSelected.
class CSelectInstrumentDlg : public CDialog {
    DECLARE_DYNAMIC(CSelectInstrumentDlg, CDialog)

public:
    // An empty title keeps the template's caption "Select Instrument".
    CSelectInstrumentDlg(CWnd* owner, const std::vector<std::string>& entries,
                         std::string title = {});

    const std::vector<std::string>& Entries() const { return *m_entries; }

    std::string m_strSelected;

protected:
    bool OnInitDialog() override;
    void OnOK() override;

private:
    const std::vector<std::string>* m_entries;
    std::string m_title;
};
