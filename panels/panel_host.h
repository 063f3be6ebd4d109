#pragma once

#include "framework/types.h"
#include "instrument/instrument.h"

class CWnd;
class CPanel;

// The application services the panels use: the instrument, the main window, the current
// panel, the lamp colour and the shared error report. The application object implements it;
// panels reach it through GetPanelHost(), i.e. through the running application object.
class CPanelHost {
public:
    virtual ~CPanelHost() = default;

    // The one instrument (m_pInstrument); it exists from start-up to shutdown.
    virtual CInstrument& GetInstrument() = 0;
    // The main window, the parent of every panel window.
    virtual CWnd* GetMainWindow() = 0;
    // The panel on screen (m_pCurrentPanel), or null before the first panel opens.
    virtual CPanel* GetCurrentPanel() const = 0;
    virtual void SetCurrentPanel(CPanel* panel) = 0;
    // The "Active" lamp colour (m_crPanelColour): green live, dark grey non-live.
    virtual COLORREF GetPanelColour() const = 0;
    // The shared error report (see ReportInstrumentError below).
    virtual void ReportInstrumentError(int status) = 0;
    virtual void DrainErrorQueue() = 0;
};

// The running application's services. Throws std::logic_error when the running application
// object does not provide them (a test without the application).
CPanelHost& GetPanelHost();
// Shorthand for GetPanelHost().GetInstrument().
CInstrument& GetInstrument();

// Shows the message for an instrument status code (busy, queued module errors, system
// error, time-out, any other failure). Every instrument failure reaches the user this way.
void ReportInstrumentError(int status);
// Reads the instrument's error queue until it reports 0; the messages are discarded. A failure
// of the error query reaches the caller.
void DrainErrorQueue();
