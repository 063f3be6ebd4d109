#pragma once

#include "driver/driver_session.h"

#include <map>
#include <memory>
#include <mutex>

namespace tqt5150 {

// The driver's open sessions, keyed by their VISA session handle. The VISA library is loaded when
// the first session opens and released when the last one has closed.
class SessionTable {
public:
    static SessionTable& Instance();
    ~SessionTable();

    ViStatus Open(const char* resourceName, bool idQuery, bool reset, ViSession* vi);
    ViStatus Close(ViSession vi);
    std::shared_ptr<DriverSession> Find(ViSession vi);

private:
    SessionTable() = default;

    std::mutex m_mutex;
    std::shared_ptr<const VisaBinding> m_visa;
    std::map<ViSession, std::shared_ptr<DriverSession>> m_sessions;
};

}  // namespace tqt5150
