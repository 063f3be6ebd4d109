#pragma once

#include "visa/visa.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace sfpvisa {

// Time-out of one receive, in milliseconds; a negative value waits for ever.
using TimeoutMs = std::int64_t;

// How one session reaches its device: whole messages out, whole reply messages in. A message is
// what the VISA END indication closes (the last byte of a write; a reply's newline outside any
// definite-length block).
class Transport {
public:
    virtual ~Transport() = default;

    // Delivers one complete message to the device. Replies not yet received belong to earlier
    // exchanges and are dropped, so that no later read can return them.
    virtual ViStatus Send(std::string_view message) = 0;
    // Waits for the device's next reply message. VI_ERROR_TMO when none arrives in time; a reply
    // that arrives after its time-out is never handed to a later read.
    virtual ViStatus Receive(std::string& message, TimeoutMs timeout) = 0;
    // Reads the next piece of the reply message being received into `piece` (replacing what it
    // held): at most `max` bytes, fewer only when they end the message, which `end` then tells.
    // The time-out is a deadline for the whole call. A transport that holds whole messages anyway
    // keeps this default, which hands over the next whole message (it may exceed `max`).
    virtual ViStatus ReceivePart(std::string& piece, std::size_t max, TimeoutMs timeout,
                                 bool& end) {
        (void)max;
        end = true;
        return Receive(piece, timeout);
    }
    // Device clear: the device abandons pending input and output.
    virtual ViStatus Clear() = 0;

    // Operations a transport may carry outside the message stream (VXI-11 has its own calls for
    // them). VI_ERROR_NSUP_OPER means it has none: the session then sends "*STB?" or "*TRG" as a
    // message instead.
    virtual ViStatus ReadStatusByte(ViUInt16& /*stb*/) { return VI_ERROR_NSUP_OPER; }
    virtual ViStatus Trigger() { return VI_ERROR_NSUP_OPER; }
    // Locks the device itself against other clients of it (other processes, other hosts); a
    // transport whose device has no such lock has nothing to take and succeeds.
    virtual ViStatus LockDevice(TimeoutMs /*timeout*/) { return VI_SUCCESS; }
    virtual ViStatus UnlockDevice() { return VI_SUCCESS; }
    // The session's I/O time-out, for transports that hand it to the device with each call.
    virtual void SetIoTimeout(TimeoutMs /*timeout*/) {}
};

}  // namespace sfpvisa
