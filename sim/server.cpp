#include "sim/server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

namespace sim {

namespace {

struct Endpoint {
    sockaddr_storage storage{};
    socklen_t length = 0;
};

bool ParseAddress(const std::string& text, std::uint16_t port, Endpoint& out) {
    const std::string address = text == "localhost" ? "127.0.0.1" : text;
    auto* v4 = reinterpret_cast<sockaddr_in*>(&out.storage);
    if (inet_pton(AF_INET, address.c_str(), &v4->sin_addr) == 1) {
        v4->sin_family = AF_INET;
        v4->sin_port = htons(port);
        out.length = sizeof(sockaddr_in);
        return true;
    }
    auto* v6 = reinterpret_cast<sockaddr_in6*>(&out.storage);
    if (inet_pton(AF_INET6, address.c_str(), &v6->sin6_addr) == 1) {
        v6->sin6_family = AF_INET6;
        v6->sin6_port = htons(port);
        out.length = sizeof(sockaddr_in6);
        return true;
    }
    return false;
}

// How long a connection looks for the next command after answering before it sleeps.
constexpr int kSpinMicros = 100;

std::string ErrnoText(const char* what) {
    return std::string(what) + ": " + std::strerror(errno);
}

// How long a client may leave a reply unread before its connection is given up.
constexpr std::chrono::seconds kSendTimeout{5};

// Sends everything, waiting for room in the socket while the client reads. Gives up when the
// client is gone, has taken nothing for kSendTimeout, or the server stops (stopFd readable), so
// a client that never reads cannot hold up the shutdown.
bool SendAll(int fd, int stopFd, const std::string& bytes) {
    std::size_t sent = 0;
    auto deadline = std::chrono::steady_clock::now() + kSendTimeout;
    while (sent < bytes.size()) {
        const ssize_t n =
            ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            sent += static_cast<std::size_t>(n);
            deadline = std::chrono::steady_clock::now() + kSendTimeout;
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) return false;
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(
                              deadline - std::chrono::steady_clock::now())
                              .count();
        if (left <= 0) return false;
        pollfd fds[2] = {{fd, POLLOUT, 0}, {stopFd, POLLIN, 0}};
        if (::poll(fds, 2, static_cast<int>(left)) < 0 && errno != EINTR) return false;
        if (fds[1].revents != 0) return false;
    }
    return true;
}

// Sends the replies that are due, oldest first. Returns false when the client is gone or the
// server stops; waitMs becomes the time until the next held-back reply is due (-1 when none
// waits), answered whether any reply went out.
bool SendDueReplies(Session& session, int fd, int stopFd, int& waitMs, bool& answered) {
    waitMs = -1;
    answered = false;
    while (const Reply* r = session.PeekReply()) {
        const auto now = std::chrono::steady_clock::now();
        if (r->readyAt > now) {
            waitMs = static_cast<int>(
                std::chrono::ceil<std::chrono::milliseconds>(r->readyAt - now).count());
            return true;
        }
        if (!SendAll(fd, stopFd, r->bytes)) return false;
        session.TakeReply();
        answered = true;
    }
    return true;
}

// A client in a query loop sends its next command right after reading a reply. Looking for it
// briefly before sleeping saves the wake-up of this thread, which dominates a loopback round
// trip on a virtual machine. Returns what the last receive returned.
ssize_t ReceiveSoon(int fd, std::string& buffer) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(kSpinMicros);
    ssize_t n = -1;
    do {
        n = ::recv(fd, buffer.data(), buffer.size(), MSG_DONTWAIT);
    } while (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) &&
             std::chrono::steady_clock::now() < until);
    return n;
}

// The listen backlog: the most the system allows, so that a burst of connections is not
// held up by SYN retries while the accept loop catches up.
int ListenBacklog() {
    int backlog = SOMAXCONN;
    if (std::FILE* f = std::fopen("/proc/sys/net/core/somaxconn", "r")) {
        int value = 0;
        if (std::fscanf(f, "%d", &value) == 1 && value > backlog) backlog = value;
        std::fclose(f);
    }
    return backlog;
}

}  // namespace

Server::Server(Module& module, Options options) : m_module(module), m_options(std::move(options)) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) == 0) {
        m_stopRead = UniqueFd(fds[0]);
        m_stopWrite = UniqueFd(fds[1]);
    }
}

Server::~Server() {
    Stop();
    ReapFinished(true);
}

bool Server::IsLoopback(const std::string& address) {
    if (address == "localhost") return true;
    Endpoint e;
    if (!ParseAddress(address, 0, e)) return false;
    if (e.storage.ss_family == AF_INET) {
        const auto* v4 = reinterpret_cast<const sockaddr_in*>(&e.storage);
        return (ntohl(v4->sin_addr.s_addr) >> 24) == 127;
    }
    const auto* v6 = reinterpret_cast<const sockaddr_in6*>(&e.storage);
    if (IN6_IS_ADDR_LOOPBACK(&v6->sin6_addr)) return true;
    return IN6_IS_ADDR_V4MAPPED(&v6->sin6_addr) && v6->sin6_addr.s6_addr[12] == 127;
}

bool Server::Listen(std::string& error) {
    if (!m_stopRead.Valid()) {
        error = "cannot create the stop pipe";
        return false;
    }
    Endpoint endpoint;
    if (!ParseAddress(m_options.address, m_options.port, endpoint)) {
        error = "not a numeric IP address: " + m_options.address;
        return false;
    }
    if (!m_options.allowRemote && !IsLoopback(m_options.address)) {
        error = "refusing to listen on the non-loopback address " + m_options.address +
                " without --allow-remote";
        return false;
    }
    UniqueFd fd(::socket(endpoint.storage.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!fd.Valid()) {
        error = ErrnoText("socket");
        return false;
    }
    const int one = 1;
    ::setsockopt(fd.Get(), SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (::bind(fd.Get(), reinterpret_cast<const sockaddr*>(&endpoint.storage), endpoint.length) !=
        0) {
        error =
            ErrnoText(("bind " + m_options.address + ":" + std::to_string(m_options.port)).c_str());
        return false;
    }
    if (::listen(fd.Get(), ListenBacklog()) != 0) {
        error = ErrnoText("listen");
        return false;
    }
    sockaddr_storage bound{};
    socklen_t length = sizeof bound;
    ::getsockname(fd.Get(), reinterpret_cast<sockaddr*>(&bound), &length);
    m_boundPort = bound.ss_family == AF_INET
                      ? ntohs(reinterpret_cast<const sockaddr_in*>(&bound)->sin_port)
                      : ntohs(reinterpret_cast<const sockaddr_in6*>(&bound)->sin6_port);
    m_listen = std::move(fd);
    return true;
}

void Server::Stop() {
    if (m_stopWrite.Valid()) {
        const char byte = 1;
        // The pipe is never read: once written it stays readable and wakes every poll.
        [[maybe_unused]] const ssize_t n = ::write(m_stopWrite.Get(), &byte, 1);
    }
}

void Server::ReapFinished(bool all) {
    std::lock_guard lock(m_clientsMutex);
    for (auto it = m_clients.begin(); it != m_clients.end();) {
        if (all || (*it)->finished) {
            if ((*it)->thread.joinable()) (*it)->thread.join();
            it = m_clients.erase(it);
        } else {
            ++it;
        }
    }
}

void Server::Run() {
    if (!m_listen.Valid()) return;
    for (;;) {
        pollfd fds[2] = {{m_listen.Get(), POLLIN, 0}, {m_stopRead.Get(), POLLIN, 0}};
        const int ready = ::poll(fds, 2, 1000);
        if (ready < 0 && errno != EINTR) break;
        if (fds[1].revents != 0) break;
        ReapFinished(false);
        if ((fds[0].revents & POLLIN) == 0) continue;
        UniqueFd client(::accept4(m_listen.Get(), nullptr, nullptr, SOCK_CLOEXEC));
        if (!client.Valid()) {
            // Out of descriptors or memory: the pending connection stays readable, so pause
            // instead of spinning on it.
            if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            continue;
        }
        const int one = 1;
        ::setsockopt(client.Get(), IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        std::lock_guard lock(m_clientsMutex);
        if (static_cast<int>(m_clients.size()) >= m_options.maxClients) continue;  // closes it
        auto slot = std::make_unique<Client>();
        Client* raw = slot.get();
        slot->thread = std::thread([this, raw, fd = std::move(client)]() mutable {
            Serve(std::move(fd));
            raw->finished = true;
        });
        m_clients.push_back(std::move(slot));
    }
    m_listen.Reset();
    ReapFinished(true);
}

void Server::Serve(UniqueFd socket) {
    using Clock = std::chrono::steady_clock;
    Session session(m_module);
    std::string buffer(65536, '\0');
    // Received bytes the session has not taken yet: it stops taking messages while its reply
    // queue is full, and this connection stops reading until replies have gone out.
    std::size_t heldAt = 0;
    std::size_t held = 0;
    const int one = 1;
    bool justAnswered = false;
    auto lastActivity = Clock::now();
    for (;;) {
        // Deliver what is due; wait no longer than until the next delayed reply.
        int timeout = -1;
        bool answered = false;
        if (!SendDueReplies(session, socket.Get(), m_stopRead.Get(), timeout, answered)) return;
        if (answered) {
            justAnswered = true;
            lastActivity = Clock::now();
        }
        const bool replyWaiting = timeout >= 0;
        if (held > 0 && !session.ReplyBacklogFull()) {
            const std::size_t taken =
                session.WriteWhileRoom(std::string_view(buffer.data() + heldAt, held));
            heldAt += taken;
            held -= taken;
            if (session.ConnectionDropped()) return;
            continue;  // replies may be due now
        }
        const bool reading = held == 0;
        if (m_options.idleTimeout.count() > 0 && !session.HasReply()) {
            // Nothing asked and nothing owed: the connection is idle.
            const auto idleLeft = std::chrono::ceil<std::chrono::milliseconds>(
                                      lastActivity + m_options.idleTimeout - Clock::now())
                                      .count();
            if (idleLeft <= 0) return;
            timeout = timeout < 0 ? static_cast<int>(idleLeft)
                                  : std::min(timeout, static_cast<int>(idleLeft));
        }
        ssize_t n = -1;
        if (reading && justAnswered && !replyWaiting) {
            justAnswered = false;
            n = ReceiveSoon(socket.Get(), buffer);
        }
        if (n < 0) {
            pollfd fds[2] = {{socket.Get(), static_cast<short>(reading ? POLLIN : 0), 0},
                             {m_stopRead.Get(), POLLIN, 0}};
            const int ready = ::poll(fds, 2, timeout);
            if (ready < 0 && errno != EINTR) return;
            if (fds[1].revents != 0) return;
            if ((fds[0].revents & (POLLERR | POLLHUP)) != 0 && !reading) return;
            if (fds[0].revents == 0 || !reading) continue;
            n = ::recv(socket.Get(), buffer.data(), buffer.size(), 0);
            if (n < 0 && errno == EINTR) continue;
        }
        if (n <= 0) return;
        lastActivity = Clock::now();
        // Acknowledge at once: a client whose socket delays small writes (Nagle) would
        // otherwise wait for our delayed acknowledgement before sending its next command.
        ::setsockopt(socket.Get(), IPPROTO_TCP, TCP_QUICKACK, &one, sizeof one);
        const auto received = static_cast<std::size_t>(n);
        const std::size_t taken = session.WriteWhileRoom(std::string_view(buffer.data(), received));
        heldAt = taken;
        held = received - taken;
        if (session.ConnectionDropped()) return;
    }
}

}  // namespace sim
