/*
 * Keeps, for the whole process, the handles of resource managers, find lists and instrument
 * sessions, all guarded by one mutex. The first resource manager builds the simulated bus from the
 * SFP_BUS_CONFIG file and the I/O trace, and closing the last one drops both. Open checks the
 * resource manager, connects without holding the lock, then checks again before registering the
 * session and, if asked, waits for a lock. Closing a resource manager also closes the sessions and
 * find lists opened through it.
 */
#include "visa/session_registry.h"

#include "visa/interface_table.h"
#include "visa/resource_expression.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace sfpvisa {

namespace {

// A positive status, so OpenDefaultRM still succeeds and only warns when the configuration had
// problems.
constexpr ViStatus kWarnConfigNotLoaded = 0x3FFF0077;  // VI_WARN_CONFIG_NLOADED
// Open rejects any mode bit outside these.
constexpr ViAccessMode kKnownAccessModes = 1 | 2 | 4;  // exclusive lock, shared lock, load config

// Truncates to VI_FIND_BUFLEN - 1 bytes and always terminates; a null buffer is ignored.
void CopyName(char* out, const std::string& name) {
    if (out != nullptr) {
        const std::size_t n = std::min<std::size_t>(name.size(), VI_FIND_BUFLEN - 1);
        std::memcpy(out, name.data(), n);
        out[n] = '\0';
    }
}

// The bus resource a name stands for: the one listed under its standard spelling, or under the
// other spelling its interface allows.
const BusResource* FindResource(const SimulatedBus& bus, const ResourceName& name) {
    // The standard spelling is tried first, and the interface's other spelling is tried only when
    // that finds nothing.
    if (const BusResource* exact = bus.Config().Find(name.canonical)) {
        return exact;
    }
    const InterfaceRow* row = InterfaceOf(name);
    if (row != nullptr && row->otherSpelling != nullptr) {
        if (const auto other = row->otherSpelling(name)) {
            return bus.Config().Find(*other);
        }
    }
    return nullptr;
}

// A connection to what a name stands for: its bus resource (copied into `resource`), or where the
// name itself leads. Nothing, with the reason in `status`, when it cannot be reached; otherwise
// `status` is what opening it returns.
std::unique_ptr<Transport> ConnectResource(SimulatedBus& bus, const ResourceName& name,
                                           TimeoutMs timeout, std::optional<BusResource>& resource,
                                           ViStatus& status) {
    std::optional<Endpoint> direct;
    if (const BusResource* configured = FindResource(bus, name)) {
        resource = *configured;
        // A configured resource whose openStatus is an error fails the open without connecting.
        if (resource->openStatus < VI_SUCCESS) {
            status = resource->openStatus;
            return nullptr;
        }
    } else if (const InterfaceRow* row = InterfaceOf(name);
               row != nullptr && row->directEndpoint != nullptr) {
        direct = row->directEndpoint(name);
    }
    if (!resource && !direct) {
        status = VI_ERROR_RSRC_NFOUND;
        return nullptr;
    }
    // A configured resource serves as its own endpoint and is preferred over a direct one.
    const Endpoint& endpoint = resource ? static_cast<const Endpoint&>(*resource) : *direct;
    auto transport = bus.Connect(endpoint, timeout, status);
    // After a successful connection, the resource's openStatus (a success or a warning here)
    // replaces the status from Connect.
    if (transport && resource) {
        status = resource->openStatus;
    }
    return transport;
}

}  // namespace

SessionRegistry& SessionRegistry::Instance() {
    static SessionRegistry registry;
    return registry;
}

// Skips VI_NULL and any handle in use in the three maps, so handles stay unique across kinds, even
// after the counter wraps.
ViObject SessionRegistry::NewHandle() {
    do {
        ++m_lastHandle;
    } while (m_lastHandle == VI_NULL || m_resourceManagers.count(m_lastHandle) != 0 ||
             m_findLists.count(m_lastHandle) != 0 || m_instruments.count(m_lastHandle) != 0);
    return m_lastHandle;
}

ViStatus SessionRegistry::OpenDefaultRM(ViSession* rm) {
    if (rm == nullptr) {
        return VI_ERROR_INV_PARAMETER;
    }
    *rm = VI_NULL;
    std::lock_guard lock(m_mutex);
    ViStatus status = VI_SUCCESS;
    // The bus is built only when no resource manager or no bus exists, so later managers share it
    // and only the first reports configuration problems.
    if (m_resourceManagers.empty() || !m_bus) {
        BusConfig config;
        const char* path = std::getenv("SFP_BUS_CONFIG");
        if (path != nullptr && *path != '\0') {
            config = BusConfig::Load(path);
            for (const std::string& line : config.ProblemReport()) {
                std::fprintf(stderr, "sfpvisa: %s\n", line.c_str());
            }
            if (!config.Problems().empty()) {
                status = kWarnConfigNotLoaded;
            }
        }
        // With the variable unset or empty, the bus starts from an empty configuration.
        m_bus = std::make_shared<SimulatedBus>(std::move(config));
        m_trace = IoTrace::FromEnvironment();
    }
    const ViObject handle = NewHandle();
    m_resourceManagers[handle] = true;
    *rm = handle;
    return status;
}

ViStatus SessionRegistry::FindRsrc(ViSession rm, const char* expression, ViFindList* list,
                                   ViUInt32* count, char* first) {
    if (list != nullptr) {
        *list = VI_NULL;
    }
    if (count != nullptr) {
        *count = 0;
    }
    // Outputs are cleared before any check, so every error leaves them empty or zero.
    CopyName(first, "");
    std::lock_guard lock(m_mutex);
    if (m_resourceManagers.count(rm) == 0) {
        return VI_ERROR_INV_OBJECT;
    }
    if (expression == nullptr) {
        return VI_ERROR_INV_EXPR;
    }
    const ResourceExpression matcher(expression);
    if (!matcher.Valid()) {
        return VI_ERROR_INV_EXPR;
    }
    FindList found;
    found.rm = rm;
    // Only configured descriptors are searched, and they are returned in configuration order.
    for (const BusResource& resource : m_bus->Config().Resources()) {
        if (matcher.Matches(resource.descriptor)) {
            found.names.push_back(resource.descriptor);
        }
    }
    if (found.names.empty()) {
        return VI_ERROR_RSRC_NFOUND;
    }
    if (count != nullptr) {
        *count = static_cast<ViUInt32>(found.names.size());
    }
    CopyName(first, found.names.front());
    // Starts at 1 because the first name already went back through `first`.
    found.next = 1;
    // With no list pointer, no find list is registered, though count and first are still filled.
    if (list != nullptr) {
        const ViObject handle = NewHandle();
        m_findLists[handle] = std::move(found);
        *list = handle;
    }
    return VI_SUCCESS;
}

ViStatus SessionRegistry::FindNext(ViFindList list, char* next) {
    CopyName(next, "");
    std::lock_guard lock(m_mutex);
    const auto it = m_findLists.find(list);
    if (it == m_findLists.end()) {
        return VI_ERROR_INV_OBJECT;
    }
    FindList& found = it->second;
    if (found.next >= found.names.size()) {
        return VI_ERROR_RSRC_NFOUND;
    }
    CopyName(next, found.names[found.next++]);
    return VI_SUCCESS;
}

ViStatus SessionRegistry::Open(ViSession rm, const char* name, ViAccessMode mode, ViUInt32 timeout,
                               ViSession* vi) {
    if (vi == nullptr) {
        return VI_ERROR_INV_PARAMETER;
    }
    *vi = VI_NULL;
    // Copies of the shared pointers keep the bus and trace alive even if the manager is closed
    // during the connection.
    std::shared_ptr<SimulatedBus> bus;
    std::shared_ptr<IoTrace> trace;
    {
        std::lock_guard lock(m_mutex);
        if (m_resourceManagers.count(rm) == 0) {
            return VI_ERROR_INV_OBJECT;
        }
        bus = m_bus;
        trace = m_trace;
    }
    if ((mode & ~kKnownAccessModes) != 0) {
        return VI_ERROR_INV_ACC_MODE;
    }
    if (name == nullptr) {
        return VI_ERROR_INV_RSRC_NAME;
    }
    const auto parsed = ResourceName::Parse(name);
    if (!parsed) {
        return VI_ERROR_INV_RSRC_NAME;
    }
    std::optional<BusResource> resource;
    ViStatus status = VI_SUCCESS;
    // Connecting may take a while (TCP); it is done without holding the registry lock.
    std::unique_ptr<Transport> transport =
        ConnectResource(*bus, *parsed, static_cast<TimeoutMs>(timeout), resource, status);
    if (!transport) {
        return status;
    }
    std::unique_lock lock(m_mutex);
    // The lock was dropped while connecting, so the manager may have been closed meanwhile.
    if (m_resourceManagers.count(rm) == 0) {
        return VI_ERROR_INV_OBJECT;  // closed while we connected
    }
    const ViObject handle = NewHandle();
    // The session goes by the resource's own name (its locks too), whatever spelling opened it.
    ResourceName sessionName = *parsed;
    if (resource) {
        sessionName.canonical = resource->descriptor;
    }
    auto session =
        std::make_shared<InstrumentSession>(handle, rm, std::move(sessionName), std::move(resource),
                                            std::move(transport), trace, m_locks);
    m_instruments[handle] = session;
    *vi = handle;
    if ((mode & VI_EXCLUSIVE_LOCK) != 0 || (mode & VI_SHARED_LOCK) != 0) {
        // Opening with a lock: the open time-out is how long to wait for it.
        char key[VI_FIND_BUFLEN];
        // The registry lock is released while waiting, so other calls go on; `session` keeps the
        // object alive even if it is closed meanwhile.
        lock.unlock();
        const ViStatus locked =
            session->Lock((mode & VI_EXCLUSIVE_LOCK) != 0 ? VI_EXCLUSIVE_LOCK : VI_SHARED_LOCK,
                          timeout, nullptr, key);
        lock.lock();
        if (locked < VI_SUCCESS) {
            m_instruments.erase(handle);
            *vi = VI_NULL;
            return locked;
        }
    }
    if (trace) {
        // The trace names the spelling that was parsed, not the configured descriptor.
        trace->Event(handle, "open " + parsed->canonical, status);
    }
    return status;
}

ViStatus SessionRegistry::Close(ViObject object) {
    // Declared before the lock_guard, so these sessions are destroyed after the mutex is released.
    std::vector<std::shared_ptr<InstrumentSession>>
        closing;  // destroyed after the lock is released
    std::lock_guard lock(m_mutex);
    if (const auto it = m_instruments.find(object); it != m_instruments.end()) {
        closing.push_back(std::move(it->second));
        m_instruments.erase(it);
        if (m_trace) {
            m_trace->Event(object, "close", VI_SUCCESS);
        }
        return VI_SUCCESS;
    }
    if (m_findLists.erase(object) != 0) {
        return VI_SUCCESS;
    }
    if (m_resourceManagers.erase(object) == 0) {
        return VI_ERROR_INV_OBJECT;
    }
    // Closing a resource manager closes everything opened through it.
    for (auto it = m_instruments.begin(); it != m_instruments.end();) {
        if (it->second->ResourceManager() == object) {
            closing.push_back(std::move(it->second));
            it = m_instruments.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = m_findLists.begin(); it != m_findLists.end();) {
        it = it->second.rm == object ? m_findLists.erase(it) : std::next(it);
    }
    // With the last manager gone, the next OpenDefaultRM reloads the configuration.
    if (m_resourceManagers.empty()) {
        m_bus.reset();
        m_trace.reset();
    }
    return VI_SUCCESS;
}

ViStatus SessionRegistry::GetAttribute(ViObject object, ViAttr attribute, void* value) {
    // Instrument takes m_mutex itself, so it is asked before the lock is taken here.
    if (auto session = Instrument(object)) {
        return session->GetAttribute(attribute, value);
    }
    std::lock_guard lock(m_mutex);
    if (m_resourceManagers.count(object) == 0 && m_findLists.count(object) == 0) {
        return VI_ERROR_INV_OBJECT;
    }
    if (value == nullptr) {
        return VI_ERROR_USER_BUF;
    }
    // A find list reports the manager it was made from; a manager reports itself.
    if (attribute == VI_ATTR_RM_SESSION) {
        const auto list = m_findLists.find(object);
        const ViSession rm = list != m_findLists.end() ? list->second.rm : object;
        std::memcpy(value, &rm, sizeof rm);
        return VI_SUCCESS;
    }
    return VI_ERROR_NSUP_ATTR;
}

ViStatus SessionRegistry::SetAttribute(ViObject object, ViAttr attribute, ViAttrState value) {
    if (auto session = Instrument(object)) {
        return session->SetAttribute(attribute, value);
    }
    std::lock_guard lock(m_mutex);
    if (m_resourceManagers.count(object) == 0 && m_findLists.count(object) == 0) {
        return VI_ERROR_INV_OBJECT;
    }
    return VI_ERROR_NSUP_ATTR;
}

ViStatus SessionRegistry::ParseRsrc(ViSession rm, const char* name, ViUInt16* intfType,
                                    ViUInt16* intfNum, char* rsrcClass, char* expandedName,
                                    char* alias) {
    CopyName(rsrcClass, "");
    CopyName(expandedName, "");
    CopyName(alias, "");
    std::shared_ptr<SimulatedBus> bus;
    {
        std::lock_guard lock(m_mutex);
        if (m_resourceManagers.count(rm) == 0) {
            return VI_ERROR_INV_OBJECT;
        }
        bus = m_bus;
    }
    if (name == nullptr) {
        return VI_ERROR_INV_RSRC_NAME;
    }
    const auto parsed = ResourceName::Parse(name);
    if (!parsed) {
        return VI_ERROR_INV_RSRC_NAME;
    }
    ViUInt16 type = parsed->intfType;
    // A nonzero interface type set in the configuration overrides the one parsed from the name.
    if (const BusResource* configured = FindResource(*bus, *parsed);
        configured != nullptr && configured->intfType != 0) {
        type = configured->intfType;
    }
    if (intfType != nullptr) {
        *intfType = type;
    }
    if (intfNum != nullptr) {
        *intfNum = parsed->board;
    }
    CopyName(rsrcClass, std::string(parsed->ResourceClass()));
    CopyName(expandedName, parsed->canonical);
    return VI_SUCCESS;  // no aliases: the alias stays empty
}

// Returns a shared pointer so the caller can use the session after the lock is released.
std::shared_ptr<InstrumentSession> SessionRegistry::Instrument(ViSession vi) {
    std::lock_guard lock(m_mutex);
    const auto it = m_instruments.find(vi);
    return it == m_instruments.end() ? nullptr : it->second;
}

}  // namespace sfpvisa
