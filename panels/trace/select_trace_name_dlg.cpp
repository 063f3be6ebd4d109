#include "panels/trace/select_trace_name_dlg.h"

#include "framework/combo_box.h"
#include "framework/messages.h"
#include "framework/static_ctrl.h"
#include "resources/resource_ids.h"

CSelectTraceNameDlg::CSelectTraceNameDlg(CWnd* owner, std::vector<std::string> names,
                                         std::string title)
    : CDialog(IDD_SELECT_INSTRUMENT, owner), m_names(std::move(names)), m_title(std::move(title)) {}

bool CSelectTraceNameDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    if (auto* list = GetDlgItemAs<CComboBox>(IDC_SELECT_LIST)) {
        list->ResetContent();
        for (const std::string& name : m_names) list->AddString(name);
        if (list->GetCount() > 0) list->SetCurSel(0);
    }
    // The template's prompt speaks of instruments; here the choice is among traces. The longer
    // text takes the condensed face a pixel smaller, so that it keeps to the two lines the
    // template gives.
    for (CWnd* child : GetChildren()) {
        if (child->GetDlgCtrlID() == IDC_STATIC && DynamicDowncast<CStatic>(child) != nullptr) {
            child->SetFont(&m_promptFont, false);
            child->SetWindowText(kPrompt);
            break;
        }
    }
    if (!m_title.empty()) SetWindowText(m_title);
    return true;
}

void CSelectTraceNameDlg::OnOK() {
    if (auto* list = GetDlgItemAs<CComboBox>(IDC_SELECT_LIST);
        list != nullptr && list->GetCurSel() >= 0) {
        m_strSelected = list->GetLBText(list->GetCurSel());
    }
    EndDialog(IDOK);
}
