#include "panels/panel.h"

#include "framework/message_box.h"
#include "framework/wnd.h"
#include "panels/panel_dlg.h"
#include "panels/panel_host.h"
#include "panels/panel_registry.h"

CWnd* CPanel::OpenPanel() {
    const PanelEntry* entry = FindPanelEntry(this);
    if (entry == nullptr) return nullptr;
    return OpenPanelWindow(entry->makeWindow(*this), entry->templateId);
}

void CPanel::ClosePanel() {
    if (m_pWnd == nullptr) return;
    CWnd* wnd = m_pWnd;
    m_pWnd = nullptr;
    wnd->DestroyWindow();
}

void CPanel::WindowDestroyed(const CWnd* wnd) {
    if (m_pWnd == wnd) m_pWnd = nullptr;
}

CWnd* CPanel::OpenPanelWindow(std::unique_ptr<CPanelDlg> dialog, int templateId) {
    CPanelHost& host = GetPanelHost();
    m_pWnd = nullptr;
    host.SetCurrentPanel(this);
    if (!dialog->Create(templateId, host.GetMainWindow())) return nullptr;
    CPanelDlg* wnd = CWnd::Adopt(std::move(dialog));
    // The set-up may have ended the program (a fatal message destroys the main window, and
    // the panel window with it); only a window that still exists is recorded.
    if (wnd->IsWindow()) m_pWnd = wnd;
    return m_pWnd;
}

CPanel* CheckPanelClass(CPanel* panel, const CRuntimeClass* required, const char* message) {
    if (panel != nullptr && panel->IsKindOf(required)) return panel;
    AfxMessageBox(message, MB_OK);
    if (CWnd* main = GetPanelHost().GetMainWindow(); main != nullptr && main->IsWindow()) {
        main->DestroyWindow();
    }
    return nullptr;
}
