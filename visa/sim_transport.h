#pragma once

#include "visa/transport.h"

#include <memory>

namespace sim {
class Module;
class Session;
}  // namespace sim

namespace sfpvisa {

// A session on a simulated module in this process. Faults of the module surface as VISA
// statuses: a swallowed reply as VI_ERROR_TMO at once (nothing can ever arrive), a reply held
// back longer than the time-out as VI_ERROR_TMO after the time-out (the late reply is dropped),
// a dropped connection as VI_ERROR_CONN_LOST (the next send connects afresh).
class SimTransport final : public Transport {
public:
    explicit SimTransport(std::shared_ptr<sim::Module> module);
    ~SimTransport() override;
    SimTransport(const SimTransport&) = delete;
    SimTransport& operator=(const SimTransport&) = delete;

    ViStatus Send(std::string_view message) override;
    ViStatus Receive(std::string& message, TimeoutMs timeout) override;
    ViStatus Clear() override;

    sim::Module& Module() const { return *m_module; }

private:
    std::shared_ptr<sim::Module> m_module;
    std::unique_ptr<sim::Session> m_session;
    bool m_dropped = false;
};

}  // namespace sfpvisa
