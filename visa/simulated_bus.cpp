#include "visa/simulated_bus.h"

#include "visa/silent_transport.h"
#include "visa/tcp_transport.h"
#ifdef SFPVISA_HAVE_VXI11
#include "visa/vxi11_transport.h"
#endif

#ifdef SFPVISA_HAVE_SIM
#include "sim/module.h"
#include "visa/sim_transport.h"
#endif

namespace sfpvisa {

SimulatedBus::SimulatedBus(BusConfig config) : m_config(std::move(config)) {}

SimulatedBus::~SimulatedBus() = default;

std::unique_ptr<Transport> SimulatedBus::Connect(const BusResource& resource, TimeoutMs timeout,
                                                 ViStatus& status)
{
    status = VI_SUCCESS;
    switch (resource.backend) {
    case BackendKind::None:
        return std::make_unique<SilentTransport>();
    case BackendKind::Tcp: {
        auto tcp = std::make_unique<TcpTransport>(resource.host, resource.port);
        status = tcp->Connect(timeout);
        if (status != VI_SUCCESS) {
            return nullptr;
        }
        return tcp;
    }
    case BackendKind::Vxi11: {
#ifdef SFPVISA_HAVE_VXI11
        auto link = std::make_unique<Vxi11Transport>(resource.host, resource.lanDevice);
        status = link->Connect(timeout);
        if (status != VI_SUCCESS) {
            return nullptr;
        }
        return link;
#else
        status = VI_ERROR_RSRC_NFOUND;
        return nullptr;
#endif
    }
    case BackendKind::Sim: {
#ifdef SFPVISA_HAVE_SIM
        auto& module = m_modules[resource.simName];
        if (!module) {
            module = std::make_shared<sim::Module>();
        }
        return std::make_unique<SimTransport>(module);
#else
        status = VI_ERROR_RSRC_NFOUND;
        return nullptr;
#endif
    }
    }
    status = VI_ERROR_RSRC_NFOUND;
    return nullptr;
}

}  // namespace sfpvisa
