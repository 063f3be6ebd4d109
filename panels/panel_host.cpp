/*
 * Gives code that holds no host pointer the panel services by casting the running application
 * object and forwarding each call to it.
 */
#include "panels/panel_host.h"

#include <stdexcept>

#include "framework/win_app.h"

CPanelHost& GetPanelHost() {
    auto* host = dynamic_cast<CPanelHost*>(AfxGetApp());
    // A failed cast means the running application object does not implement CPanelHost.
    if (host == nullptr)
        throw std::logic_error("the running application provides no panel services");
    return *host;
}

CInstrument& GetInstrument() {
    return GetPanelHost().GetInstrument();
}

void ReportInstrumentError(int status) {
    GetPanelHost().ReportInstrumentError(status);
}

void DrainErrorQueue() {
    GetPanelHost().DrainErrorQueue();
}
