/*
 * Carries one open message-based session over a Transport, adding the buffering, attribute and
 * locking rules on top of it. Write collects bytes in m_pendingOut until a write made with
 * send-end enabled sends the whole message, or answers "*IDN?" locally from the bus configuration.
 * Read hands out the reply from m_inbox, refilling it part by part from the transport, and stops
 * at the end of the reply, at the termination character or at the caller's count. Attributes are
 * looked up in the session first, then in the configured resource, then in the interface table.
 * Locks live in the LockTable shared by all sessions, and a first exclusive lock also locks the
 * device through the transport.
 */
#include "visa/instrument_session.h"

#include "visa/attribute_value.h"
#include "visa/interface_table.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstring>
#include <new>

namespace sfpvisa {

namespace {

// Reported for the GPIB secondary address when the resource has a primary address but no secondary
// one.
constexpr ViUInt16 kNoSecondaryAddress = 0xFFFF;  // VI_NO_SEC_ADDR

// An attribute the bus configuration gives, or VI_ERROR_NSUP_ATTR when it leaves it out.
template <typename T, typename Stored>
ViStatus PutConfigured(void* out, const std::optional<Stored>& configured) {
    // Converts the stored type to the attribute's type, so an optional<int16_t> slot is written
    // out as a ViInt16.
    return configured ? PutAttribute<T>(out, *configured) : VI_ERROR_NSUP_ATTR;
}

}  // namespace

InstrumentSession::InstrumentSession(ViSession id, ViSession rm, ResourceName name,
                                     std::optional<BusResource> resource,
                                     std::unique_ptr<Transport> transport,
                                     std::shared_ptr<IoTrace> trace, LockTable& locks)
    : m_id(id),
      m_rm(rm),
      m_name(std::move(name)),
      m_resource(std::move(resource)),
      m_transport(std::move(transport)),
      m_trace(std::move(trace)),
      m_locks(locks) {
    // The transport starts with the session's initial timeout, so it agrees with VI_ATTR_TMO_VALUE
    // before any I/O is made.
    m_transport->SetIoTimeout(IoTimeout());
}

InstrumentSession::~InstrumentSession() {
    // Closing a session drops every lock it holds in the shared table, and unlocks the device if
    // one of them was exclusive.
    ReleaseLocks();
}

TimeoutMs InstrumentSession::IoTimeout() const {
    // The transport takes -1 as "no limit"; any other value passes through as milliseconds, so
    // 2000 stays 2000.
    return m_timeoutMs == VI_TMO_INFINITE ? TimeoutMs{-1} : static_cast<TimeoutMs>(m_timeoutMs);
}

// True only for a configured resource that has an idn. Whitespace is trimmed at both ends and the
// message is upper-cased before comparing, so " *idn?\n" matches but "*IDN?;*RST" does not.
bool InstrumentSession::AnswersIdentification(std::string_view message) const {
    if (!m_resource || !m_resource->idn) {
        return false;
    }
    while (!message.empty() && std::isspace(static_cast<unsigned char>(message.back()))) {
        message.remove_suffix(1);
    }
    while (!message.empty() && std::isspace(static_cast<unsigned char>(message.front()))) {
        message.remove_prefix(1);
    }
    static constexpr std::string_view kQuery = "*IDN?";
    return message.size() == kQuery.size() &&
           std::equal(message.begin(), message.end(), kQuery.begin(), [](char a, char b) {
               return std::toupper(static_cast<unsigned char>(a)) == b;
           });
}

ViStatus InstrumentSession::Write(const ViByte* buffer, ViUInt32 count, ViUInt32* written) {
    // Zeroed first, so a write that fails reports no bytes written.
    if (written != nullptr) {
        *written = 0;
    }
    // A null buffer is accepted only together with a count of zero.
    if (buffer == nullptr && count > 0) {
        return VI_ERROR_USER_BUF;
    }
    if (Locked()) {
        return VI_ERROR_RSRC_LOCKED;
    }
    std::lock_guard lock(m_mutex);
    // With send-end disabled, the bytes are only held here and reported as written. Several writes
    // then form one message, which goes out on the next write made with send-end enabled.
    m_pendingOut.append(reinterpret_cast<const char*>(buffer), count);
    if (!m_sendEnd) {
        if (written != nullptr) {
            *written = count;
        }
        return VI_SUCCESS;
    }
    // A new message starts a new exchange: what is left of an earlier reply is stale.
    m_inbox.clear();
    m_inboxOffset = 0;
    m_inboxEnds = true;
    m_localReply.reset();
    // The moved-from string is left in an unspecified state, so it is cleared before the next
    // write appends to it.
    const std::string message = std::move(m_pendingOut);
    m_pendingOut.clear();
    ViStatus status = VI_SUCCESS;
    if (AnswersIdentification(message)) {
        // The local reply ends with "\n" and is handed to the next Read through FillInbox, without
        // any transport traffic.
        m_localReply = *m_resource->idn + "\n";
    } else {
        status = m_transport->Send(message);
    }
    if (m_trace) {
        m_trace->Written(m_id, message, status);
    }
    // Reports only this call's count, not the whole message. Writing 3 bytes with send-end off and
    // then 4 with it on sends 7 bytes, but the second call reports 4.
    if (status >= VI_SUCCESS && written != nullptr) {
        *written = count;
    }
    return status;
}

ViStatus InstrumentSession::Read(ViByte* buffer, ViUInt32 count, ViUInt32* read) {
    if (read != nullptr) {
        *read = 0;
    }
    if (buffer == nullptr && count > 0) {
        return VI_ERROR_USER_BUF;
    }
    if (Locked()) {
        return VI_ERROR_RSRC_LOCKED;
    }
    std::lock_guard lock(m_mutex);
    // The deadline is taken once per call, so every refill in this Read shares one time budget
    // instead of each getting the full timeout.
    const std::optional<std::chrono::steady_clock::time_point> deadline =
        m_timeoutMs == VI_TMO_INFINITE ? std::nullopt
                                       : std::optional(std::chrono::steady_clock::now() +
                                                       std::chrono::milliseconds(m_timeoutMs));
    std::size_t n = 0;
    try {
        while (true) {
            if (m_inboxOffset >= m_inbox.size()) {
                // Asks for no more than the caller can still take. A count of zero asks for
                // nothing and ends below with VI_SUCCESS or VI_SUCCESS_MAX_CNT.
                const ViStatus status = FillInbox(count - n, deadline);
                if (status < VI_SUCCESS) {
                    return status;
                }
            }
            bool sawTermChar = false;
            n += TakeFromInbox(buffer + n, count - n, sawTermChar);
            if (read != nullptr) {
                *read = static_cast<ViUInt32>(n);
            }
            // The end of the reply is checked before the termination character. A '\n' that is the
            // last byte of the reply therefore returns VI_SUCCESS, not VI_SUCCESS_TERM_CHAR.
            if (m_inboxOffset >= m_inbox.size() && m_inboxEnds) {
                return VI_SUCCESS;  // END: the whole reply has been read
            }
            // Take "1.5\n2.5\n" with '\n' enabled and a count of 100. The first Read returns
            // "1.5\n" with TERM_CHAR. The next one takes "2.5\n" from the inbox without refilling,
            // and returns VI_SUCCESS.
            if (sawTermChar) {
                return VI_SUCCESS_TERM_CHAR;
            }
            if (n >= count) {
                return VI_SUCCESS_MAX_CNT;
            }
        }
    } catch (const std::bad_alloc&) {
        // Nothing half-read is kept: the next operation starts from a clean session.
        std::string().swap(m_inbox);
        m_inboxOffset = 0;
        m_inboxEnds = true;
        m_localReply.reset();
        return VI_ERROR_ALLOC;
    }
}

ViStatus InstrumentSession::FillInbox(
    std::size_t max, std::optional<std::chrono::steady_clock::time_point> deadline) {
    m_inbox.clear();
    m_inboxOffset = 0;
    // A reply made locally takes the place of any transport traffic and is always a complete
    // reply.
    if (m_localReply) {
        m_inbox = std::move(*m_localReply);
        m_localReply.reset();
        m_inboxEnds = true;
        return VI_SUCCESS;
    }
    // Only what this read can still take is received; the rest of a long reply stays with the
    // device until a later read asks for it.
    const auto start = std::chrono::steady_clock::now();
    // The time left until the deadline, never below zero. With a 2000 ms timeout and 2300 ms
    // already gone, the transport gets 0. Without a deadline it gets -1.
    const TimeoutMs timeout =
        deadline
            ? std::max<TimeoutMs>(
                  0,
                  std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - start).count())
            : TimeoutMs{-1};
    bool ends = true;
    const ViStatus status = m_transport->ReceivePart(m_inbox, max, timeout, ends);
    m_inboxEnds = ends;
    if (m_trace) {
        m_trace->Received(m_id, m_inbox, status,
                          std::chrono::duration_cast<std::chrono::microseconds>(
                              std::chrono::steady_clock::now() - start)
                              .count());
    }
    // The trace above has already recorded what arrived. After a failure, none of it is kept for a
    // later Read.
    if (status < VI_SUCCESS) {
        m_inbox.clear();
        m_inboxEnds = true;
    }
    return status;
}

std::size_t InstrumentSession::TakeFromInbox(ViByte* out, std::size_t max, bool& sawTermChar) {
    // Suppose the inbox holds "AB\nCD" with the offset at 0. With max 10, the '\n' at position 2
    // cuts take to 3 and sets sawTermChar. With max 2, the '\n' is not inside the first two bytes,
    // so 2 bytes are taken and sawTermChar stays false.
    std::size_t take = std::min<std::size_t>(m_inbox.size() - m_inboxOffset, max);
    if (m_termCharEnabled) {
        const std::size_t pos = m_inbox.find(static_cast<char>(m_termChar), m_inboxOffset);
        if (pos != std::string::npos && pos - m_inboxOffset < take) {
            take = pos - m_inboxOffset + 1;
            sawTermChar = true;
        }
    }
    // Skipped for zero bytes, because the caller may pass a null buffer with a count of zero.
    if (take > 0) {
        std::memcpy(out, m_inbox.data() + m_inboxOffset, take);
    }
    m_inboxOffset += take;
    return take;
}

// Drops the unsent message and all held input before the transport's device clear, so that no byte
// from before the clear can be sent or read afterwards.
ViStatus InstrumentSession::Clear() {
    if (Locked()) {
        return VI_ERROR_RSRC_LOCKED;
    }
    std::lock_guard lock(m_mutex);
    m_pendingOut.clear();
    m_inbox.clear();
    m_inboxOffset = 0;
    m_inboxEnds = true;
    m_localReply.reset();
    const ViStatus status = m_transport->Clear();
    if (m_trace) {
        m_trace->Event(m_id, "device clear", status);
    }
    return status;
}

ViStatus InstrumentSession::Flush(ViUInt16 mask) {
    constexpr ViUInt16 kKnown = VI_READ_BUF | VI_WRITE_BUF | VI_READ_BUF_DISCARD |
                                VI_WRITE_BUF_DISCARD | VI_IO_IN_BUF | VI_IO_OUT_BUF |
                                VI_IO_IN_BUF_DISCARD | VI_IO_OUT_BUF_DISCARD;
    const auto both = [mask](ViUInt16 a, ViUInt16 b) { return (mask & a) != 0 && (mask & b) != 0; };
    // Rejects a zero mask, unknown bits, and any mask that asks both to flush and to discard the
    // same buffer. VI_READ_BUF | VI_READ_BUF_DISCARD, for example, gives VI_ERROR_INV_MASK.
    if (mask == 0 || (mask & ~kKnown) != 0 || both(VI_READ_BUF, VI_READ_BUF_DISCARD) ||
        both(VI_WRITE_BUF, VI_WRITE_BUF_DISCARD) || both(VI_IO_IN_BUF, VI_IO_IN_BUF_DISCARD) ||
        both(VI_IO_OUT_BUF, VI_IO_OUT_BUF_DISCARD)) {
        return VI_ERROR_INV_MASK;
    }
    std::lock_guard lock(m_mutex);
    // Nothing waits in an output buffer here (a write goes out as it is made); what is left of a
    // reply is the input buffer.
    if ((mask & (VI_READ_BUF | VI_READ_BUF_DISCARD | VI_IO_IN_BUF | VI_IO_IN_BUF_DISCARD)) != 0) {
        m_inbox.clear();
        m_inboxOffset = 0;
        m_inboxEnds = true;
        m_localReply.reset();
    }
    // Drops bytes held by writes made with send-end disabled.
    if ((mask & VI_WRITE_BUF_DISCARD) != 0) {
        m_pendingOut.clear();
    }
    return VI_SUCCESS;
}

ViStatus InstrumentSession::GetAttribute(ViAttr attribute, void* value) {
    if (value == nullptr) {
        return VI_ERROR_USER_BUF;
    }
    std::lock_guard lock(m_mutex);
    // Each later lookup runs only when the earlier one reported VI_ERROR_NSUP_ATTR. Any other
    // status, including a failure, is returned as it is.
    ViStatus status = SessionAttribute(attribute, value);
    if (status == VI_ERROR_NSUP_ATTR) {
        status = ResourceAttribute(attribute, value);
    }
    if (status == VI_ERROR_NSUP_ATTR) {
        const InterfaceRow* row = InterfaceOf(m_name);
        // If the name has no interface row, or its row has no attribute function, the result stays
        // VI_ERROR_NSUP_ATTR.
        if (row != nullptr && row->attribute != nullptr) {
            status = row->attribute(m_name, attribute, value);
        }
    }
    return status;
}

ViStatus InstrumentSession::SessionAttribute(ViAttr attribute, void* value) const {
    switch (attribute) {
        case VI_ATTR_RSRC_NAME:
            return PutStringAttribute(value, m_name.canonical);
        case VI_ATTR_RSRC_CLASS:
            return PutStringAttribute(value, m_name.ResourceClass());
        case VI_ATTR_RM_SESSION:
            return PutAttribute<ViSession>(value, m_rm);
        case VI_ATTR_TMO_VALUE:
            return PutAttribute<ViUInt32>(value, m_timeoutMs);
        case VI_ATTR_TERMCHAR:
            return PutAttribute<ViUInt8>(value, m_termChar);
        case VI_ATTR_TERMCHAR_EN:
            return PutAttribute<ViBoolean>(value, m_termCharEnabled ? VI_TRUE : VI_FALSE);
        case VI_ATTR_SEND_END_EN:
            return PutAttribute<ViBoolean>(value, m_sendEnd ? VI_TRUE : VI_FALSE);
        case VI_ATTR_RSRC_LOCK_STATE:
            // Read from the shared table, so it also shows locks held by other sessions on the
            // same resource.
            return PutAttribute<ViAccessMode>(value, m_locks.State(m_name.canonical));
        case VI_ATTR_RD_BUF_SIZE:
            // Only the sizes stored by SetBuffer; they do not change how I/O is done here.
            return PutAttribute<ViUInt32>(value, m_readBufSize);
        case VI_ATTR_WR_BUF_SIZE:
            return PutAttribute<ViUInt32>(value, m_writeBufSize);
        default:
            return VI_ERROR_NSUP_ATTR;
    }
}

ViStatus InstrumentSession::ResourceAttribute(ViAttr attribute, void* value) const {
    const BusResource* r = m_resource ? &*m_resource : nullptr;
    switch (attribute) {
        // Interface type and number can be read even without a configured resource: they then come
        // from the parsed name. A configured resource with intfTypeFails refuses the type.
        case VI_ATTR_INTF_TYPE:
            if (r != nullptr && r->intfTypeFails) {
                return VI_ERROR_NSUP_ATTR;
            }
            return PutAttribute<ViUInt16>(value, r != nullptr ? r->intfType : m_name.intfType);
        case VI_ATTR_INTF_NUM:
            return PutAttribute<ViUInt16>(value, m_name.board);
        default:
            break;
    }
    if (r == nullptr) {
        return VI_ERROR_NSUP_ATTR;
    }
    switch (attribute) {
        case VI_ATTR_MANF_ID:
            return PutConfigured<ViUInt16>(value, r->manfId);
        case VI_ATTR_MODEL_CODE:
            return PutConfigured<ViUInt16>(value, r->modelCode);
        case VI_ATTR_SLOT:
            return PutConfigured<ViInt16>(value, r->slot);
        case VI_ATTR_VXI_LA:
            return PutConfigured<ViInt16>(value, r->logicalAddress);
        case VI_ATTR_GPIB_PRIMARY_ADDR:
            return PutConfigured<ViUInt16>(value, r->primary);
        case VI_ATTR_GPIB_SECONDARY_ADDR:
            // Without a configured primary address there is no secondary one either. With a
            // primary but no secondary, kNoSecondaryAddress is reported.
            if (!r->primary) {
                return VI_ERROR_NSUP_ATTR;
            }
            return PutAttribute<ViUInt16>(value,
                                          r->secondary ? *r->secondary : kNoSecondaryAddress);
        default:
            return VI_ERROR_NSUP_ATTR;
    }
}

ViStatus InstrumentSession::SetAttribute(ViAttr attribute, ViAttrState value) {
    std::lock_guard lock(m_mutex);
    switch (attribute) {
        case VI_ATTR_TMO_VALUE:
            // Every value up to VI_TMO_INFINITE is accepted. The transport gets the new value at
            // once, so the next Send or Receive already uses it.
            if (value > VI_TMO_INFINITE) {
                return VI_ERROR_NSUP_ATTR_STATE;
            }
            m_timeoutMs = static_cast<ViUInt32>(value);
            m_transport->SetIoTimeout(IoTimeout());
            return VI_SUCCESS;
        case VI_ATTR_TERMCHAR:
            // The termination character is one byte, 0 to 255.
            if (value > 0xFF) {
                return VI_ERROR_NSUP_ATTR_STATE;
            }
            m_termChar = static_cast<ViUInt8>(value);
            return VI_SUCCESS;
        case VI_ATTR_TERMCHAR_EN:
            m_termCharEnabled = value != 0;
            return VI_SUCCESS;
        case VI_ATTR_SEND_END_EN:
            m_sendEnd = value != 0;
            return VI_SUCCESS;
        // Only socket resource names know this attribute. Turning it on succeeds, while turning it
        // off is refused.
        case VI_ATTR_TCPIP_NODELAY:
            // Always on: small request/reply traffic must not wait for Nagle's algorithm.
            return m_name.socket ? (value != 0 ? VI_SUCCESS : VI_ERROR_NSUP_ATTR_STATE)
                                 : VI_ERROR_NSUP_ATTR;
        // These can be read but never set. Any attribute not named in this switch gives
        // VI_ERROR_NSUP_ATTR.
        case VI_ATTR_RSRC_NAME:
        case VI_ATTR_RSRC_CLASS:
        case VI_ATTR_RM_SESSION:
        case VI_ATTR_INTF_TYPE:
        case VI_ATTR_INTF_NUM:
        case VI_ATTR_MANF_ID:
        case VI_ATTR_MODEL_CODE:
        case VI_ATTR_SLOT:
        case VI_ATTR_VXI_LA:
        case VI_ATTR_GPIB_PRIMARY_ADDR:
        case VI_ATTR_GPIB_SECONDARY_ADDR:
        case VI_ATTR_TCPIP_ADDR:
        case VI_ATTR_TCPIP_PORT:
        case VI_ATTR_TCPIP_HOSTNAME:
        case VI_ATTR_TCPIP_DEVICE_NAME:
        case VI_ATTR_RSRC_LOCK_STATE:
        case VI_ATTR_RD_BUF_SIZE:
        case VI_ATTR_WR_BUF_SIZE:
            return VI_ERROR_ATTR_READONLY;
        default:
            return VI_ERROR_NSUP_ATTR;
    }
}

// Takes neither the mutex nor a lock check; the caller already holds m_mutex. Held input is
// discarded so that the reply read afterwards belongs to this message. It uses Receive, which is
// given the whole session timeout.
ViStatus InstrumentSession::Exchange(std::string_view message, std::string& reply) {
    m_inbox.clear();
    m_inboxOffset = 0;
    m_localReply.reset();
    ViStatus status = m_transport->Send(message);
    if (m_trace) {
        m_trace->Written(m_id, message, status);
    }
    if (status < VI_SUCCESS) {
        return status;
    }
    const auto start = std::chrono::steady_clock::now();
    status = m_transport->Receive(reply, IoTimeout());
    if (m_trace) {
        m_trace->Received(m_id, reply, status,
                          std::chrono::duration_cast<std::chrono::microseconds>(
                              std::chrono::steady_clock::now() - start)
                              .count());
    }
    return status;
}

ViStatus InstrumentSession::ReadStatusByte(ViUInt16* stb) {
    if (stb == nullptr) {
        return VI_ERROR_USER_BUF;
    }
    if (Locked()) {
        return VI_ERROR_RSRC_LOCKED;
    }
    std::lock_guard lock(m_mutex);
    ViUInt16 value = 0;
    // A serial poll through the transport is tried first. The query is used only when the
    // transport reports VI_ERROR_NSUP_OPER.
    ViStatus status = m_transport->ReadStatusByte(value);
    if (status == VI_ERROR_NSUP_OPER) {
        // No serial poll on this path: the module answers the common query instead.
        std::string reply;
        status = Exchange("*STB?", reply);
        if (status < VI_SUCCESS) {
            return status;
        }
        while (!reply.empty() && std::isspace(static_cast<unsigned char>(reply.back()))) {
            reply.pop_back();
        }
        const auto number = ParseInteger(reply);
        // The trimmed reply must be a number from 0 to 255: "16\n" gives 16, while "300" gives
        // VI_ERROR_IO.
        if (!number || *number < 0 || *number > 255) {
            return VI_ERROR_IO;
        }
        value = static_cast<ViUInt16>(*number);
        status = VI_SUCCESS;
    }
    if (m_trace) {
        m_trace->Event(m_id, "status byte " + std::to_string(value), status);
    }
    // The caller's value is written only on success.
    if (status >= VI_SUCCESS) {
        *stb = value;
    }
    return status;
}

ViStatus InstrumentSession::AssertTrigger(ViUInt16 protocol) {
    if (protocol != VI_TRIG_PROT_DEFAULT) {
        return VI_ERROR_INV_PROT;  // message-based sessions trigger one way only
    }
    if (Locked()) {
        return VI_ERROR_RSRC_LOCKED;
    }
    std::lock_guard lock(m_mutex);
    ViStatus status = m_transport->Trigger();
    // The "*TRG" fallback starts a new exchange, the way a write does, so held input is discarded
    // first.
    if (status == VI_ERROR_NSUP_OPER) {
        m_inbox.clear();
        m_inboxOffset = 0;
        m_localReply.reset();
        status = m_transport->Send("*TRG");
    }
    if (m_trace) {
        m_trace->Event(m_id, "trigger", status);
    }
    return status;
}

ViStatus InstrumentSession::SetBuffer(ViUInt16 mask, ViUInt32 size) {
    constexpr ViUInt16 kKnown = VI_READ_BUF | VI_WRITE_BUF | VI_IO_IN_BUF | VI_IO_OUT_BUF;
    // Unknown bits or an empty mask are refused. The two I/O buffer flags are accepted but only
    // produce the warning below, even when they are combined with VI_READ_BUF or VI_WRITE_BUF.
    if (mask == 0 || (mask & ~kKnown) != 0) {
        return VI_ERROR_INV_MASK;
    }
    std::lock_guard lock(m_mutex);
    if ((mask & VI_READ_BUF) != 0) {
        m_readBufSize = size;
    }
    if ((mask & VI_WRITE_BUF) != 0) {
        m_writeBufSize = size;
    }
    // The low-level I/O has no buffer of a set size: a reply is held whole, a message goes out
    // whole.
    return (mask & (VI_IO_IN_BUF | VI_IO_OUT_BUF)) != 0 ? VI_WARN_NSUP_BUF : VI_SUCCESS;
}

ViStatus InstrumentSession::Lock(ViAccessMode type, ViUInt32 timeout, const char* requestedKey,
                                 char* accessKey) {
    // A shared lock returns its key, so it needs a buffer to write it into.
    if (type == VI_SHARED_LOCK && accessKey == nullptr) {
        return VI_ERROR_USER_BUF;
    }
    const TimeoutMs wait =
        timeout == VI_TMO_INFINITE ? TimeoutMs{-1} : static_cast<TimeoutMs>(timeout);
    // Read before locking, so that nested exclusive locks lock the device only once, on the first
    // acquisition.
    const bool hadExclusive = m_locks.HoldsExclusive(m_name.canonical, m_id);
    std::string key;
    const ViStatus status = m_locks.Lock(m_name.canonical, m_id, type, wait, requestedKey, key);
    if (status < VI_SUCCESS) {
        return status;
    }
    if (type == VI_EXCLUSIVE_LOCK && !hadExclusive) {
        std::lock_guard lock(m_mutex);
        const ViStatus device = m_transport->LockDevice(wait);
        if (device < VI_SUCCESS) {
            // If the device refuses the lock, the table lock just taken is undone, so the table
            // and the device stay in step.
            m_locks.Unlock(m_name.canonical, m_id);
            return device;
        }
    }
    if (type == VI_SHARED_LOCK) {
        PutStringAttribute(accessKey, key);
    }
    if (m_trace) {
        m_trace->Event(m_id, type == VI_EXCLUSIVE_LOCK ? "exclusive lock" : "shared lock " + key,
                       status);
    }
    return status;
}

ViStatus InstrumentSession::Unlock() {
    const bool hadExclusive = m_locks.HoldsExclusive(m_name.canonical, m_id);
    const ViStatus status = m_locks.Unlock(m_name.canonical, m_id);
    // The device is unlocked only when this call removed the last exclusive hold. With two nested
    // exclusive locks, the first Unlock leaves the device locked.
    if (status >= VI_SUCCESS && hadExclusive && !m_locks.HoldsExclusive(m_name.canonical, m_id)) {
        std::lock_guard lock(m_mutex);
        m_transport->UnlockDevice();
    }
    if (m_trace) {
        m_trace->Event(m_id, "unlock", status);
    }
    return status;
}

void InstrumentSession::ReleaseLocks() {
    const bool hadExclusive = m_locks.HoldsExclusive(m_name.canonical, m_id);
    // Drops every hold this session has on the resource, whatever its kind or nesting, and unlocks
    // the device if an exclusive hold was among them.
    m_locks.ReleaseAll(m_name.canonical, m_id);
    if (hadExclusive) {
        std::lock_guard lock(m_mutex);
        m_transport->UnlockDevice();
    }
}

}  // namespace sfpvisa
