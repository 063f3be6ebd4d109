/*
 * Shared behaviour of the panel windows. It sizes the main window around the panel's client area,
 * tells the panel object when the window is destroyed, paints the dark grey background and
 * switches labels and plain push buttons to the condensed font.
 */
#include "panels/panel_dlg.h"

#include "framework/button.h"
#include "framework/dc.h"
#include "framework/static_ctrl.h"
#include "panels/palette_colour.h"
#include "panels/panel.h"
#include "panels/panel_host.h"

CPanelDlg::CPanelDlg(CPanel* owner, int templateId)
    : CDialog(templateId, nullptr), m_pOwner(owner) {}

void CPanelDlg::FitMainWindowToPanel() {
    CWnd* main = GetPanelHost().GetMainWindow();
    if (main == nullptr || !main->IsWindow()) return;
    const CRect outer = main->GetWindowRect();
    const CRect client = main->GetClientRect();
    const CRect panel = GetClientRect();
    // For example, a panel client 300 high with a main window 340 outer and 320 client high gives
    // a main window height of 300 + 20 = 320.
    main->SetWindowPos(nullptr, 0, 0, panel.Width(),
                       panel.Height() + (outer.Height() - client.Height()),
                       SWP_NOMOVE | SWP_NOZORDER);
}

void CPanelDlg::OnDestroy() {
    // The owner is told before the base handling runs, so its m_pWnd is cleared while this window
    // still exists.
    if (m_pOwner != nullptr) m_pOwner->WindowDestroyed(this);
    CDialog::OnDestroy();
}

bool CPanelDlg::OnEraseBkgnd(CDC& dc) {
    dc.FillSolidRect(GetClientRect(), PaletteColour(4));
    return true;
}

void CPanelDlg::UseCondensedLabels() {
    for (CWnd* child : GetChildren()) {
        // Only statics with the IDC_STATIC id count as labels; statics with their own id, and
        // owner-drawn buttons, keep their font.
        const bool label = child->GetRuntimeClass() == RUNTIME_CLASS(CStatic) &&
                           child->GetDlgCtrlID() == IDC_STATIC;
        const bool pushButton = child->GetRuntimeClass() == RUNTIME_CLASS(CButton) &&
                                !static_cast<CButton*>(child)->IsOwnerDraw();
        if (label || pushButton)
            child->SetFont(&m_labelFont, true);  // repaint what focus drew already
    }
}
