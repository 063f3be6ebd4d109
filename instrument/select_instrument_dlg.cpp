/*
 * Fills the drop-down from the borrowed entries when the dialog opens. When OK is pressed, it
 * copies out the selected entry's text.
 */
#include "instrument/select_instrument_dlg.h"

#include <utility>

#include "framework/combo_box.h"
#include "resources/resource_ids.h"

CSelectInstrumentDlg::CSelectInstrumentDlg(CWnd* owner, const std::vector<std::string>& entries,
                                           std::string title)
    : CDialog(IDD_SELECT_INSTRUMENT, owner), m_entries(&entries), m_title(std::move(title)) {}

bool CSelectInstrumentDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    if (auto* list = GetDlgItemAs<CComboBox>(IDC_SELECT_LIST)) {
        list->ResetContent();
        for (const std::string& entry : *m_entries) list->AddString(entry);
        // With an empty list nothing is selected, and OnOK then yields an empty choice.
        if (list->GetCount() > 0) list->SetCurSel(0);
    }
    if (!m_title.empty()) SetWindowText(m_title);
    return true;
}

void CSelectInstrumentDlg::OnOK() {
    // With nothing selected (an empty list) the choice is empty; the dialog still ends with OK.
    m_strSelected.clear();
    if (auto* list = GetDlgItemAs<CComboBox>(IDC_SELECT_LIST);
        list != nullptr && list->GetCurSel() >= 0) {
        // The text is copied out, so it outlives the combo box, which goes with the dialog.
        m_strSelected = list->GetLBText(list->GetCurSel());
    }
    EndDialog(IDOK);
}
