#pragma once

#include "visa/bus_config.h"
#include "visa/transport.h"

#include <map>
#include <memory>
#include <string>

namespace sim {
class Module;
}

namespace sfpvisa {

// The bus of one resource-manager lifetime: the resources of the configuration file and the
// simulated modules behind them (resources naming the same module share it).
class SimulatedBus {
public:
    explicit SimulatedBus(BusConfig config);
    ~SimulatedBus();
    SimulatedBus(const SimulatedBus&) = delete;
    SimulatedBus& operator=(const SimulatedBus&) = delete;

    const BusConfig& Config() const { return m_config; }

    // A connection to an endpoint (a bus resource's, or one a resource name leads to directly),
    // made by its transport's row in the interface table; nothing, with the reason in `status`,
    // when it cannot be reached.
    std::unique_ptr<Transport> Connect(const Endpoint& endpoint, TimeoutMs timeout,
                                       ViStatus& status);
    // The in-process module of that name, made on first use (builds with the simulated module).
    std::shared_ptr<sim::Module> Module(const std::string& name);

private:
    BusConfig m_config;
    std::map<std::string, std::shared_ptr<sim::Module>> m_modules;
};

}  // namespace sfpvisa
