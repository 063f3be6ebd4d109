/*
 * Keeps one process-wide table of open driver sessions, keyed by instrument handle, over a VISA
 * binding that is loaded on first use. Open loads the binding under the table mutex, opens a
 * resource manager and the instrument, optionally checks the identity reply and resets, and
 * records the session only once all of that succeeded. Find hands out shared ownership, so a
 * session stays alive for a caller even after it leaves the table. Close removes the entry, then
 * takes the session's I/O mutex, which makes it wait for a call already running on that session.
 */
#include "driver/session_table.h"

#include "driver/tqt5150.h"

#include <cstring>

namespace tqt5150 {

namespace {

// Passed to the VISA open call as its timeout in milliseconds.
constexpr ViUInt32 kOpenTimeoutMs = 5000;

}  // namespace

SessionTable& SessionTable::Instance() {
    // A function-local static is built on the first call, with thread-safe initialisation, and
    // destroyed at process exit.
    static SessionTable table;
    return table;
}

SessionTable::~SessionTable() {
    // At process exit the VISA library may already have been torn down.
    for (auto& entry : m_sessions) {
        entry.second->Abandon();
    }
}

// The output is checked first and set to VI_NULL, so every later failure leaves the caller holding
// no handle.
ViStatus SessionTable::Open(const char* resourceName, bool idQuery, bool reset, ViSession* vi) {
    if (vi == nullptr) {
        return VI_ERROR_PARAMETER4;
    }
    *vi = VI_NULL;
    if (resourceName == nullptr || *resourceName == '\0') {
        return VI_ERROR_PARAMETER1;
    }
    std::shared_ptr<const VisaBinding> visa;
    {
        std::lock_guard lock(m_mutex);
        // After the last Close resets m_visa, the next Open loads the binding again.
        if (!m_visa) {
            m_visa = VisaBinding::Load();
        }
        visa = m_visa;
    }
    if (!visa) {
        return VI_ERROR_SYSTEM_ERROR;
    }
    ViSession rm = VI_NULL;
    ViStatus status = visa->OpenDefaultRM(&rm);
    // Negative statuses are errors; zero and positive values are success or warnings.
    if (status < VI_SUCCESS) {
        return status;
    }
    ViSession instrument = VI_NULL;
    status = visa->Open(rm, resourceName, VI_NO_LOCK, kOpenTimeoutMs, &instrument);
    if (status != VI_SUCCESS) {
        // A warning (the device does not answer) counts as a failure too: nothing is left open.
        if (status >= VI_SUCCESS) {
            visa->Close(instrument);
        }
        visa->Close(rm);
        return status;
    }
    // From here the session owns both handles, so an early return destroys it instead of closing
    // them by hand.
    auto session = std::make_shared<DriverSession>(visa, rm, instrument);
    if (idQuery) {
        std::string reply;
        status = session->PlainQuery("*IDN?", reply);
        if (status >= VI_SUCCESS &&
            reply.compare(0, std::strlen(TQT5150_IDN_PREFIX), TQT5150_IDN_PREFIX) != 0) {
            status = VI_ERROR_FAIL_ID_QUERY;
        }
    }
    if (status >= VI_SUCCESS && reset) {
        status = session->Command("*RST");
    }
    if (status < VI_SUCCESS) {
        return status;  // the session closes as it goes
    }
    std::lock_guard lock(m_mutex);
    // Keyed by the instrument handle, which is the value handed back to the caller.
    m_sessions[instrument] = std::move(session);
    *vi = instrument;
    return VI_SUCCESS;
}

ViStatus SessionTable::Close(ViSession vi) {
    std::shared_ptr<DriverSession> closing;
    std::shared_ptr<const VisaBinding> visa;  // released last, after the session has closed
    {
        std::lock_guard lock(m_mutex);
        const auto it = m_sessions.find(vi);
        if (it == m_sessions.end()) {
            return VI_ERROR_INV_OBJECT;
        }
        closing = std::move(it->second);
        m_sessions.erase(it);
        if (m_sessions.empty()) {
            visa = std::move(m_visa);
        }
    }
    // Blocks until any operation holding the session's I/O mutex has finished.
    std::lock_guard io(closing->Mutex());
    return VI_SUCCESS;
}

std::shared_ptr<DriverSession> SessionTable::Find(ViSession vi) {
    std::lock_guard lock(m_mutex);
    const auto it = m_sessions.find(vi);
    return it == m_sessions.end() ? nullptr : it->second;
}

}  // namespace tqt5150
