#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "sim/module.h"
#include "sim/unique_fd.h"

namespace sim {

// What the command line asks of the VXI-11 service.
struct Vxi11Options {
    bool enabled = false;     // --vxi11
    int portmapperPort = -1;  // --portmapper-port N; -1: rpcbind if it runs, else our own on 111
};

// Takes --vxi11 and --portmapper-port N out of the arguments, leaving the others. Returns false
// with a reason in error.
bool TakeVxi11Arguments(std::vector<std::string>& args, Vxi11Options& options, std::string& error);
std::string Vxi11Usage();

// Serves the module over VXI-11 (ONC RPC, the LAN instrument protocol) on the device names
// "inst0", "gpib0,9" and "gpib0,9,24": one link, one module session. The core channel listens on
// a free port of the given address; clients find it through the portmapper: the system's rpcbind
// when one runs (the service registers there), otherwise our own answer to portmapper requests on
// port 111 or the port the options name. The module's faults act on the links as on the raw
// socket. All RPC work runs on one thread (the RPC library's service state is process-wide), so
// only one t5150-sim server may exist in a process.
class Vxi11Server {
public:
    Vxi11Server(Module& module, std::string address, Vxi11Options options);
    ~Vxi11Server();
    Vxi11Server(const Vxi11Server&) = delete;
    Vxi11Server& operator=(const Vxi11Server&) = delete;

    // Binds, registers and starts serving. Returns false with a reason in error. A portmapper
    // that can be neither reached nor offered is not an error: `warning` then says so.
    bool Start(std::string& error, std::string& warning);
    void Stop();

    std::uint16_t CorePort() const { return m_corePort; }
    // Where clients ask for the core port: "rpcbind", "127.0.0.1:111", or empty for nowhere.
    std::string PortmapperDescription() const;

    struct State;

private:
    void Run();

    Module& m_module;
    std::string m_address;
    Vxi11Options m_options;
    std::unique_ptr<State> m_state;
    std::uint16_t m_corePort = 0;
    std::uint16_t m_portmapperPort = 0;
    bool m_registeredWithRpcbind = false;
    void* m_coreXprt = nullptr;  // SVCXPRT*, owns its listening socket
    void* m_portmapperXprt = nullptr;
    UniqueFd m_stopRead;
    UniqueFd m_stopWrite;
    std::thread m_thread;
};

}  // namespace sim
