#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "sim/module.h"
#include "sim/unique_fd.h"

namespace sim {

// Serves one module over TCP: newline-terminated SCPI, one session per client (each on its own
// thread), several clients at once. Run must have returned before the server is destroyed.
class Server {
public:
    struct Options {
        std::string address = "127.0.0.1";
        std::uint16_t port = 5025;  // 0 = any free port
        bool allowRemote = false;   // listening on a non-loopback address must be asked for
        int maxClients = 16;
        // A connection that has sent nothing and is owed no reply for this long is closed;
        // 0 = never.
        std::chrono::milliseconds idleTimeout{0};
    };

    Server(Module& module, Options options);
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // Binds and listens. Returns false with a reason in error.
    bool Listen(std::string& error);
    // The port actually bound (after Listen).
    std::uint16_t Port() const { return m_boundPort; }

    // Accepts and serves clients until Stop; then closes every connection and returns.
    void Run();
    // May be called from any thread, also before Run.
    void Stop();

    // Whether an address names this machine's loopback interface (127.0.0.0/8, ::1, localhost).
    static bool IsLoopback(const std::string& address);

private:
    struct Client {
        std::thread thread;
        std::atomic<bool> finished{false};
    };
    void Serve(UniqueFd socket);
    void ReapFinished(bool all);

    Module& m_module;
    Options m_options;
    UniqueFd m_listen;
    UniqueFd m_stopRead;
    UniqueFd m_stopWrite;
    std::uint16_t m_boundPort = 0;
    std::mutex m_clientsMutex;
    std::list<std::unique_ptr<Client>> m_clients;
};

}  // namespace sim
