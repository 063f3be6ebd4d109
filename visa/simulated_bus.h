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

    // A connection to the resource's device; VI_ERROR_RSRC_NFOUND in `status` and nothing
    // returned when it cannot be reached.
    std::unique_ptr<Transport> Connect(const BusResource& resource, TimeoutMs timeout, ViStatus& status);

private:
    BusConfig m_config;
    std::map<std::string, std::shared_ptr<sim::Module>> m_modules;
};

}  // namespace sfpvisa
