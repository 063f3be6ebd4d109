#pragma once

// A scripted peer on the loopback interface for tests of what a device may send.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

// A loopback listener that runs `serve` on each accepted connection, in its own thread.
class Peer {
public:
    explicit Peer(std::function<void(int, const std::atomic<bool>&)> serve)
        : m_serve(std::move(serve)) {
        m_listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
        listen(m_listener, 8);
        socklen_t length = sizeof address;
        getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
        m_acceptor = std::thread([this] {
            while (true) {
                const int fd = accept(m_listener, nullptr, nullptr);
                if (fd < 0) {
                    return;
                }
                m_clients.emplace_back([this, fd] {
                    m_serve(fd, m_stopping);
                    close(fd);
                });
            }
        });
    }
    ~Peer() {
        m_stopping = true;
        shutdown(m_listener, SHUT_RDWR);
        close(m_listener);
        m_acceptor.join();
        for (std::thread& t : m_clients) {
            t.join();
        }
    }
    Peer(const Peer&) = delete;
    Peer& operator=(const Peer&) = delete;

    std::uint16_t Port() const { return m_port; }

private:
    std::function<void(int, const std::atomic<bool>&)> m_serve;
    int m_listener = -1;
    std::uint16_t m_port = 0;
    std::atomic<bool> m_stopping{false};
    std::thread m_acceptor;
    std::vector<std::thread> m_clients;  // touched by the acceptor only, joined after it
};

// Sends `head`, then `chunk` again and again while the client takes it (every `pause`), until the
// client goes or the peer stops.
inline void Flood(int fd, const std::atomic<bool>& stopping, const std::string& head,
                  const std::string& chunk, std::chrono::microseconds pause = {}) {
    if (send(fd, head.data(), head.size(), MSG_NOSIGNAL) < 0) {
        return;
    }
    while (!stopping && send(fd, chunk.data(), chunk.size(), MSG_NOSIGNAL) > 0) {
        if (pause.count() > 0) {
            std::this_thread::sleep_for(pause);
        }
    }
}

// Waits for one request line, then floods it with `head` and `chunk`.
inline auto Streamer(std::string head, std::string chunk, std::chrono::microseconds pause = {}) {
    return [head, chunk, pause](int fd, const std::atomic<bool>& stopping) {
        char c = 0;
        while (recv(fd, &c, 1, 0) == 1 && c != '\n') {
        }
        Flood(fd, stopping, head, chunk, pause);
    };
}
