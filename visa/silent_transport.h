#pragma once

#include "visa/transport.h"

namespace sfpvisa {

// A device that takes every message and never answers (a bus resource without a backend; only
// its configured identification reply, answered by the session, is ever read from it).
class SilentTransport final : public Transport {
public:
    ViStatus Send(std::string_view) override { return VI_SUCCESS; }
    ViStatus Receive(std::string&, TimeoutMs) override { return VI_ERROR_TMO; }
    ViStatus Clear() override { return VI_SUCCESS; }
};

}  // namespace sfpvisa
