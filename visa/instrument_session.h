#pragma once

#include "visa/bus_config.h"
#include "visa/io_trace.h"
#include "visa/lock_table.h"
#include "visa/resource_name.h"
#include "visa/transport.h"

#include <chrono>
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
                      std::shared_ptr<IoTrace> trace, LockTable& locks);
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
    // The status byte: the transport's own serial poll, or the answer to "*STB?".
    ViStatus ReadStatusByte(ViUInt16* stb);
    // A trigger: the transport's own, or "*TRG" sent as a message.
    ViStatus AssertTrigger(ViUInt16 protocol);
    ViStatus SetBuffer(ViUInt16 mask, ViUInt32 size);
    // viLock / viUnlock on this session's resource; an exclusive lock also locks the device
    // where the transport has a lock of its own (a VXI-11 link).
    ViStatus Lock(ViAccessMode type, ViUInt32 timeout, const char* requestedKey, char* accessKey);
    ViStatus Unlock();
    // Gives up every lock of this session (it is closing).
    void ReleaseLocks();

    // The transport, for in-process access to a simulated module (tests and tools).
    Transport& Connection() { return *m_transport; }

private:
    // Attributes of every session, and those of the bus resource behind it; VI_ERROR_NSUP_ATTR for
    // any other (the interface's own attributes come from its table row).
    ViStatus SessionAttribute(ViAttr attribute, void* value) const;
    ViStatus ResourceAttribute(ViAttr attribute, void* value) const;
    bool AnswersIdentification(std::string_view message) const;
    bool Locked() const { return !m_locks.Allows(m_name.canonical, m_id); }
    TimeoutMs IoTimeout() const;
    // Receives the next piece of the reply (at most `max` bytes; the local reply when there is
    // one) into the emptied inbox; no deadline waits for ever.
    ViStatus FillInbox(std::size_t max,
                       std::optional<std::chrono::steady_clock::time_point> deadline);
    // Copies what the inbox holds, up to `max` bytes and the termination character, to `out`.
    std::size_t TakeFromInbox(ViByte* out, std::size_t max, bool& sawTermChar);
    // One message and its reply, on the message channel; the caller holds m_mutex.
    ViStatus Exchange(std::string_view message, std::string& reply);

    const ViSession m_id;
    const ViSession m_rm;
    const ResourceName m_name;
    const std::optional<BusResource> m_resource;
    std::unique_ptr<Transport> m_transport;
    const std::shared_ptr<IoTrace> m_trace;  // may be null
    LockTable& m_locks;

    std::mutex m_mutex;
    ViUInt32 m_timeoutMs = 2000;
    ViUInt8 m_termChar = '\n';
    bool m_termCharEnabled = false;
    bool m_sendEnd = true;
    ViUInt32 m_readBufSize = 4096;  // formatted I/O buffer sizes, as viSetBuf last set them
    ViUInt32 m_writeBufSize = 4096;
    std::string m_pendingOut;  // written without END, waiting for the rest of the message
    std::string m_inbox;       // the piece of the reply being read (at most one read's count)
    std::size_t m_inboxOffset = 0;
    bool m_inboxEnds = true;  // the piece in m_inbox is the end of its reply message
    std::optional<std::string> m_localReply;  // identification answered by the bus itself
};

}  // namespace sfpvisa
