/*
 * Links the scenario runner to the simulated module inside the running program. Attach opens a
 * resource manager and a session through its own handle on the program's VISA library, then asks
 * sfpvisa_SimModule for the module behind that session. Collect moves the module's recorded
 * commands into m_unread, without the status query, and Take, Unread and Clear each call it first,
 * so each sees everything received until then. Detach closes the session, then the manager, then
 * unloads the library; it runs before each attach and on destruction.
 */
#include "tools/scenario/module_command_log.h"

#include "visa/sim_access.h"
#ifdef SFP_SCENARIO_WITH_SIM
#include "sim/module.h"
#endif

CModuleCommandLog::~CModuleCommandLog() {
    Detach();
}

std::string CModuleCommandLog::Attach(const std::string& visaLibrary,
                                      const std::string& descriptor) {
    // Dropping any earlier attachment first means that every failed Attach leaves the object
    // detached.
    Detach();
#ifndef SFP_SCENARIO_WITH_SIM
    (void)visaLibrary;
    (void)descriptor;
    return "this runner was built without the simulated module";
#else
    // The program has this library loaded already; loading it by the same name again hands
    // back that copy, with its bus and its modules.
    if (!m_library.Load(visaLibrary)) return "cannot load the VISA library " + visaLibrary;
    const auto simModule = m_library.Function<SfpVisaSimModuleFn>("sfpvisa_SimModule");
    if (simModule == nullptr) {
        Detach();
        return "the VISA library " + visaLibrary + " has no simulated modules";
    }
    m_visa = std::make_unique<CVisaLibrary>(m_library);
    if (m_visa->OpenDefaultRM(m_rm) < VI_SUCCESS) {
        // The handle is zeroed before Detach so that Close is not called on a resource manager
        // that failed to open.
        m_rm = 0;
        Detach();
        return "cannot open a VISA resource manager";
    }
    if (m_visa->Open(m_rm, descriptor.c_str(), m_session) < VI_SUCCESS) {
        m_session = 0;
        Detach();
        return "cannot open " + descriptor;
    }
    m_module = static_cast<sim::Module*>(simModule(m_session));
    if (m_module == nullptr) {
        Detach();
        return descriptor + " is not a module simulated in this process";
    }
    return {};
#endif
}

void CModuleCommandLog::Detach() {
    m_module = nullptr;
    m_unread.clear();
    if (m_visa != nullptr) {
        if (m_session != 0) m_visa->Close(m_session);
        if (m_rm != 0) m_visa->Close(m_rm);
    }
    m_session = 0;
    m_rm = 0;
    m_visa.reset();
    m_library.Unload();
}

void CModuleCommandLog::Collect() {
#ifdef SFP_SCENARIO_WITH_SIM
    if (m_module == nullptr) return;
    // Reading and clearing are two calls, but the program runs its driver calls on this
    // thread only, so nothing can arrive in between.
    for (const std::string& message : m_module->RecordedCommands())
        m_unread.push_back(WithoutStatusQuery(message));
    m_module->ClearRecordedCommands();
#endif
}

std::optional<std::string> CModuleCommandLog::Take() {
    Collect();
    if (m_unread.empty()) return std::nullopt;
    std::string oldest = std::move(m_unread.front());
    m_unread.pop_front();
    return oldest;
}

const std::deque<std::string>& CModuleCommandLog::Unread() {
    Collect();
    return m_unread;
}

void CModuleCommandLog::Clear() {
    Collect();
    m_unread.clear();
}

bool CModuleCommandLog::Configure(const std::string& simCommands) {
#ifdef SFP_SCENARIO_WITH_SIM
    return m_module != nullptr && m_module->Configure(simCommands);
#else
    (void)simCommands;
    return false;
#endif
}

std::string CModuleCommandLog::WithoutStatusQuery(const std::string& message) {
    // For example, "*RST;*STB?" becomes "*RST"; a message that is nothing but ";*STB?" is kept as
    // it is, because the message must be longer than the suffix.
    static const std::string kSuffix = ";*STB?";
    if (message.size() > kSuffix.size() &&
        message.compare(message.size() - kSuffix.size(), kSuffix.size(), kSuffix) == 0) {
        return message.substr(0, message.size() - kSuffix.size());
    }
    return message;
}
