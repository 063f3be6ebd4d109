/*
 * Builds transports for endpoints by looking up each endpoint's backend in the interface table,
 * and hands out in-process modules shared by name.
 */
#include "visa/simulated_bus.h"

#include "visa/interface_table.h"

#ifdef SFPVISA_HAVE_SIM
#include "sim/module.h"
#endif

namespace sfpvisa {

SimulatedBus::SimulatedBus(BusConfig config) : m_config(std::move(config)) {}

SimulatedBus::~SimulatedBus() = default;

std::unique_ptr<Transport> SimulatedBus::Connect(const Endpoint& endpoint, TimeoutMs timeout,
                                                 ViStatus& status) {
    // Preset to success; the table row's connect reports any failure through the same reference.
    status = VI_SUCCESS;
    const TransportRow* transport = TransportOf(endpoint.backend);
    if (transport == nullptr) {
        status = VI_ERROR_RSRC_NFOUND;
        return nullptr;
    }
    return transport->connect(endpoint, *this, timeout, status);
}

#ifdef SFPVISA_HAVE_SIM
std::shared_ptr<sim::Module> SimulatedBus::Module(const std::string& name) {
    // The first lookup of a name inserts an empty pointer, which is then filled, so every later
    // call with that name returns the same module.
    auto& module = m_modules[name];
    if (!module) {
        module = std::make_shared<sim::Module>();
    }
    return module;
}
#endif

}  // namespace sfpvisa
