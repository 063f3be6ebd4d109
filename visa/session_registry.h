#pragma once

#include "visa/instrument_session.h"
#include "visa/lock_table.h"
#include "visa/simulated_bus.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace sfpvisa {

// Every object the library has handed out (resource-manager sessions, find lists, instrument
// sessions), keyed by handle. This is the library's own state: the VISA C API has no other place
// to keep it. The bus configuration is read when the first resource manager opens and is kept
// while any resource manager is open.
class SessionRegistry {
public:
    static SessionRegistry& Instance();

    ViStatus OpenDefaultRM(ViSession* rm);
    ViStatus FindRsrc(ViSession rm, const char* expression, ViFindList* list, ViUInt32* count,
                      char* first);
    ViStatus FindNext(ViFindList list, char* next);
    ViStatus Open(ViSession rm, const char* name, ViAccessMode mode, ViUInt32 timeout,
                  ViSession* vi);
    ViStatus Close(ViObject object);
    ViStatus GetAttribute(ViObject object, ViAttr attribute, void* value);
    ViStatus SetAttribute(ViObject object, ViAttr attribute, ViAttrState value);
    // viParseRsrcEx (viParseRsrc passes null for what it does not return).
    ViStatus ParseRsrc(ViSession rm, const char* name, ViUInt16* intfType, ViUInt16* intfNum,
                       char* rsrcClass, char* expandedName, char* alias);

    // The instrument session behind a handle, or nothing. The session stays usable by the caller
    // even if another thread closes the handle meanwhile.
    std::shared_ptr<InstrumentSession> Instrument(ViSession vi);

private:
    SessionRegistry() = default;

    struct FindList {
        ViSession rm = 0;
        std::vector<std::string> names;
        std::size_t next = 0;
    };

    ViObject NewHandle();

    std::mutex m_mutex;
    ViObject m_lastHandle = 0;
    std::shared_ptr<SimulatedBus> m_bus;
    std::shared_ptr<IoTrace> m_trace;  // SFP_VISA_TRACE, read with the bus
    std::map<ViObject, bool> m_resourceManagers;
    std::map<ViObject, FindList> m_findLists;
    std::map<ViObject, std::shared_ptr<InstrumentSession>> m_instruments;
    LockTable m_locks;  // outlives every session
};

}  // namespace sfpvisa
