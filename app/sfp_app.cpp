#include "app/sfp_app.h"

#include <csignal>
#include <stdexcept>

#include "app/error_report.h"
#include "app/main_wnd.h"
#include "framework/message_box.h"
#include "instrument/model_traits.h"
#include "instrument/select_instrument_dlg.h"
#include "resources/dialog_templates.h"
#include "resources/resource_ids.h"

CSfpApp* GetSfpApp() {
    return dynamic_cast<CSfpApp*>(AfxGetApp());
}

CSfpApp::CSfpApp() : CWinApp() {
    LoadSfpResources(Resources());
    // No name of its own: the application title is string 57344, also the caption of every
    // message box.
    SetAppName(LoadString(IDS_APP_TITLE));
}

CSfpApp::~CSfpApp() {
    // The main window goes first, so that the panel windows are gone before their panel
    // objects and the instrument (its final clean-up runs ReleaseAll).
    if (m_pMainWnd != nullptr && m_pMainWnd->IsWindow()) m_pMainWnd->DestroyWindow();
    traceData.Release();
    ReleaseAll();
}

bool CSfpApp::InitInstance() {
    // A file size limit (ulimit -f) must not kill the program while it saves a trace: with the
    // signal ignored the write fails with EFBIG, the save reports it and keeps the old file.
    std::signal(SIGXFSZ, SIG_IGN);
    SetDialogBkColor(RGB(192, 192, 192), RGB(0, 0, 0));
    m_strCommandLine = CommandLine();
    m_nModel = kModuleModel;

    const CSize desktop =
        GetPresenter() != nullptr ? GetPresenter()->GetDesktopSize() : CSize(1024, 768);
    auto window = std::make_unique<CMainWnd>();
    if (!window->CreateMainWindow(desktop)) return true;
    CMainWnd* main = CWnd::Adopt(std::move(window));
    m_pMainWnd = main;
    main->StartUp();
    return true;
}

bool CSfpApp::OpenInstrument() {
    if (m_pInstrument != nullptr) {
        m_nModelCode = 0;
        return false;
    }
    m_discovery = std::make_unique<CInstrumentDiscovery>(static_cast<CDiscoverySite&>(*this));
    m_pInstrument = m_discovery->OpenInstrument();
    return true;
}

void CSfpApp::SetInstrument(std::unique_ptr<CInstrument> instrument) {
    if (m_pInstrument == nullptr) m_pInstrument = std::move(instrument);
}

int CSfpApp::GetInstrumentSlot() const {
    return SessionOpen() ? m_nSlot : -1;
}

int CSfpApp::GetInstrumentLogicalAddress() const {
    return SessionOpen() ? m_nLogicalAddress : -1;
}

std::string CSfpApp::GetInstrumentResourceName() const {
    return SessionOpen() ? m_strResourceName : std::string("Addr Unknown");
}

short CSfpApp::GetInstrumentModel() const {
    return m_nModel;
}

short CSfpApp::GetInstrumentIntfType() const {
    return SessionOpen() ? static_cast<short>(m_nIntfType) : short{0};
}

CPanel* CSfpApp::FindPanel(const std::string& name) const {
    for (const auto& panel : m_panelList) {
        if (panel->m_strName == name) return panel.get();
    }
    return nullptr;
}

void CSfpApp::SwitchPanel(CPanel* /*next*/) {
    if (m_pCurrentPanel != nullptr) m_pCurrentPanel->ClosePanel();
}

void CSfpApp::AddPanel(std::unique_ptr<CPanel> panel) {
    m_panelList.push_back(std::move(panel));
}

void CSfpApp::ReleaseAll() {
    m_strResourceName.clear();
    m_pCurrentPanel = nullptr;
    for (auto& panel : m_panelList) panel.reset();
    m_panelList.clear();
    m_pInstrument.reset();
    // The libraries the search loaded go last: the instrument may still use them until it is
    // deleted.
    m_discovery.reset();
}

void CSfpApp::MessageBox(const std::string& text) {
    AfxMessageBox(text, MB_OK);
}

void CSfpApp::ShowMessage(const std::string& text) {
    AfxMessageBox(text, MB_OK);
}

CInstrument& CSfpApp::GetInstrument() {
    if (m_pInstrument == nullptr) throw std::logic_error("no instrument before start-up");
    return *m_pInstrument;
}

void CSfpApp::ReportInstrumentError(int status) {
    if (m_pInstrument != nullptr) ::ReportInstrumentError(*m_pInstrument, status);
}

void CSfpApp::DrainErrorQueue() {
    if (m_pInstrument != nullptr) ::DrainErrorQueue(*m_pInstrument);
}

bool CSfpApp::SelectInstrument(const std::vector<std::string>& candidates, std::string& chosen) {
    CSelectInstrumentDlg dialog(m_pMainWnd, candidates);
    if (dialog.DoModal() != IDOK) return false;
    chosen = dialog.m_strSelected;
    return true;
}
