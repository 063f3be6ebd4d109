#pragma once

#include "visa/visa.h"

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
    // Device clear: the device abandons pending input and output.
    virtual ViStatus Clear() = 0;
};

}  // namespace sfpvisa
