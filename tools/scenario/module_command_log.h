#pragma once

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "instrument/shared_library.h"
#include "instrument/visa_library.h"

namespace sim {
class Module;
}

// The commands the simulated module behind the live instrument received, as `expect scpi`
// reads them. It opens a VISA session of its own on the module's resource in the VISA library
// the program loaded (the same loaded copy, so the same simulated bus), and asks the library
// for the in-process module behind it. The module's log is moved into a list of unread
// commands on every read, so the runner can take them one at a time.
class CModuleCommandLog {
public:
    CModuleCommandLog() = default;
    ~CModuleCommandLog();
    CModuleCommandLog(const CModuleCommandLog&) = delete;
    CModuleCommandLog& operator=(const CModuleCommandLog&) = delete;

    // Reaches the module behind `descriptor` through the VISA library `visaLibrary`. Empty on
    // success, otherwise why the module cannot be reached. Any earlier attachment is dropped.
    std::string Attach(const std::string& visaLibrary, const std::string& descriptor);
    bool IsAttached() const { return m_module != nullptr; }
    // Closes the session of its own and forgets the module and the unread commands.
    void Detach();

    // The oldest unread command, removed from the list; nothing when none is waiting.
    std::optional<std::string> Take();
    // Every unread command, oldest first, left unread.
    const std::deque<std::string>& Unread();
    // Marks every command received so far as read.
    void Clear();

    // Arms the module with a message of SIM commands (faults, inputs, flag lines, self-test
    // result), which it neither records nor counts as a command. False when it refused them.
    bool Configure(const std::string& simCommands);

    // The message as the driver meant it: without the status byte query (";*STB?") that the
    // driver's automatic error detection appends to a message.
    static std::string WithoutStatusQuery(const std::string& message);

private:
    void Collect();

    CSharedLibrary m_library;
    std::unique_ptr<CVisaLibrary> m_visa;
    ViSession m_rm = 0;
    ViSession m_session = 0;
    sim::Module* m_module = nullptr;
    std::deque<std::string> m_unread;
};
