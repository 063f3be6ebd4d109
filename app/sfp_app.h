#pragma once

#include <memory>
#include <string>
#include <vector>

#include "framework/win_app.h"
#include "instrument/discovery.h"
#include "instrument/instrument.h"
#include "instrument/instrument_host.h"
#include "instrument/trace_buffer.h"
#include "panels/panel.h"
#include "panels/panel_host.h"

class CMainWnd;

// The application object: the root of the program. It owns the instrument, the three panel
// objects, the trace buffer and what the instrument search learned about the module, and it
// creates the main window, which runs the start-up sequence.
class CSfpApp : public CWinApp, public CInstrumentHost, public CPanelHost, private CDiscoverySite {
    DECLARE_DYNAMIC(CSfpApp, CWinApp)

public:
    // The program's class for window managers (the class part of WM_CLASS on the desktop).
    static constexpr const char* kWindowClass = "T5150Sfp";

    CSfpApp();
    ~CSfpApp() override;

    // Sets the dialog colours, takes the command line, creates the main window and runs its
    // start-up sequence. Always true.
    bool InitInstance() override;

    // Finds and opens the instrument once. False (and nothing done) when there already is one.
    bool OpenInstrument();

    // What the search stored, as far as the instrument has an open session.
    int GetInstrumentSlot() const override;
    int GetInstrumentLogicalAddress() const override;
    std::string GetInstrumentResourceName() const override;
    short GetInstrumentModel() const override;
    short GetInstrumentIntfType() const override;

    // The first panel object with exactly this name, or null.
    CPanel* FindPanel(const std::string& name) const;
    // Closes the current panel's window, if there is a current panel.
    void SwitchPanel(CPanel* next);
    // Shutdown clean-up: forgets the resource name, deletes the panel objects in list order,
    // then the instrument.
    void ReleaseAll();

    // Appends a panel object to the list (start-up).
    void AddPanel(std::unique_ptr<CPanel> panel);
    const std::vector<std::unique_ptr<CPanel>>& Panels() const { return m_panelList; }
    // Sets the instrument directly (tests); only when there is none yet.
    void SetInstrument(std::unique_ptr<CInstrument> instrument);
    bool HasInstrument() const { return m_pInstrument != nullptr; }
    // The lower-cased copy of the command line taken at start-up.
    const std::string& CommandLineCopy() const { return m_strCommandLine; }

    // CInstrumentHost.
    CTraceBuffer& GetTraceBuffer() override { return traceData; }
    void MessageBox(const std::string& text) override;

    // CPanelHost.
    CInstrument& GetInstrument() override;
    CWnd* GetMainWindow() override { return m_pMainWnd; }
    CPanel* GetCurrentPanel() const override { return m_pCurrentPanel; }
    void SetCurrentPanel(CPanel* panel) override { m_pCurrentPanel = panel; }
    COLORREF GetPanelColour() const override { return m_crPanelColour; }
    void ReportInstrumentError(int status) override;
    void DrainErrorQueue() override;

    // What the instrument search learned about the module; the search writes it in place,
    // and the fields below name its parts.
    SModuleRecord m_module;

    // Fields, in the order of the application object.
    CTraceBuffer traceData;
    std::unique_ptr<CInstrument> m_pInstrument;
    COLORREF& m_crPanelColour = m_module.panelColour;
    std::vector<std::unique_ptr<CPanel>> m_panelList;
    CPanel* m_pCurrentPanel = nullptr;
    int& m_nSlot = m_module.slot;
    int& m_nLogicalAddress = m_module.logicalAddress;
    std::string& m_strResourceName = m_module.resourceName;
    short& m_nModel = m_module.model;
    unsigned short& m_nIntfType = m_module.intfType;
    unsigned short& m_nModelCode = m_module.modelCode;

private:
    // CDiscoverySite.
    std::string GetCommandLineText() const override { return m_strCommandLine; }
    void ShowMessage(const std::string& text) override;
    void BeginWait() override { BeginWaitCursor(); }
    void EndWait() override { EndWaitCursor(); }
    CInstrumentHost& GetInstrumentHost() override { return *this; }
    SModuleRecord& GetModuleRecord() override { return m_module; }
    // Offers the candidates in the Select Instrument box; false when the user cancels.
    bool SelectInstrument(const std::vector<std::string>& candidates, std::string& chosen) override;

    bool SessionOpen() const {
        return m_pInstrument != nullptr && m_pInstrument->sessionValid != 0;
    }

    std::string m_strCommandLine;
    std::unique_ptr<CInstrumentDiscovery> m_discovery;
};

// The running application object, or null when none is running.
CSfpApp* GetSfpApp();
