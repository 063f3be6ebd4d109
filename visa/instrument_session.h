#pragma once

#include "visa/bus_config.h"
#include "visa/io_trace.h"
#include "visa/resource_name.h"
#include "visa/transport.h"

#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace sfpvisa {

// One open INSTR or SOCKET session: its attributes, its read buffer and its connection to the
// device. Calls on one session are serialised; different sessions work independently.
class InstrumentSession {
public:
    // `resource` is the bus resource behind the session, or nothing for a socket opened directly.
    InstrumentSession(ViSession id, ViSession rm, ResourceName name,
                      std::optional<BusResource> resource, std::unique_ptr<Transport> transport,
                      std::shared_ptr<IoTrace> trace);
    ~InstrumentSession();
    InstrumentSession(const InstrumentSession&) = delete;
    InstrumentSession& operator=(const InstrumentSession&) = delete;

    ViSession Id() const { return m_id; }
    ViSession ResourceManager() const { return m_rm; }

    ViStatus Write(const ViByte* buffer, ViUInt32 count, ViUInt32* written);
    ViStatus Read(ViByte* buffer, ViUInt32 count, ViUInt32* read);
    ViStatus Clear();
    ViStatus Flush(ViUInt16 mask);
    ViStatus GetAttribute(ViAttr attribute, void* value);
    ViStatus SetAttribute(ViAttr attribute, ViAttrState value);

    // The transport, for in-process access to a simulated module (tests and tools).
    Transport& Connection() { return *m_transport; }

private:
    bool AnswersIdentification(std::string_view message) const;

    const ViSession m_id;
    const ViSession m_rm;
    const ResourceName m_name;
    const std::optional<BusResource> m_resource;
    std::unique_ptr<Transport> m_transport;
    const std::shared_ptr<IoTrace> m_trace;  // may be null

    std::mutex m_mutex;
    ViUInt32 m_timeoutMs = 2000;
    ViUInt8 m_termChar = '\n';
    bool m_termCharEnabled = false;
    bool m_sendEnd = true;
    std::string m_pendingOut;         // written without END, waiting for the rest of the message
    std::string m_inbox;              // the piece of the reply being read (at most one read's count)
    std::size_t m_inboxOffset = 0;
    bool m_inboxEnds = true;          // the piece in m_inbox is the end of its reply message
    std::optional<std::string> m_localReply;  // identification answered by the bus itself
};

}  // namespace sfpvisa
