#include "visa/tcp_transport.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <chrono>

namespace sfpvisa {

namespace {

constexpr TimeoutMs kConnectTimeoutMs = 3000;

// Owns the address list getaddrinfo returns.
class AddressList {
public:
    AddressList(const std::string& host, std::uint16_t port) {
        addrinfo hints{};
        hints.ai_family = AF_UNSPEC;
        hints.ai_socktype = SOCK_STREAM;
        const std::string service = std::to_string(port);
        if (getaddrinfo(host.c_str(), service.c_str(), &hints, &m_list) != 0) {
            m_list = nullptr;
        }
    }
    ~AddressList() {
        if (m_list != nullptr) {
            freeaddrinfo(m_list);
        }
    }
    AddressList(const AddressList&) = delete;
    AddressList& operator=(const AddressList&) = delete;
    const addrinfo* First() const { return m_list; }

private:
    addrinfo* m_list = nullptr;
};

int RemainingMs(std::chrono::steady_clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    return left.count() < 0 ? 0 : static_cast<int>(std::min<long long>(left.count(), 1 << 30));
}

// Connects a non-blocking socket within the time allowed; returns the descriptor or -1.
int ConnectOne(const addrinfo* address, TimeoutMs timeout) {
    const int fd = socket(address->ai_family, address->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK,
                          address->ai_protocol);
    if (fd < 0) {
        return -1;
    }
    if (connect(fd, address->ai_addr, address->ai_addrlen) != 0) {
        if (errno != EINPROGRESS) {
            close(fd);
            return -1;
        }
        pollfd pfd{fd, POLLOUT, 0};
        int error = 0;
        socklen_t length = sizeof error;
        if (poll(&pfd, 1, static_cast<int>(timeout)) != 1 ||
            getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0) {
            close(fd);
            return -1;
        }
    }
    const int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return fd;
}

}  // namespace

TcpTransport::TcpTransport(std::string host, std::uint16_t port)
    : m_host(std::move(host)), m_port(port) {}

TcpTransport::~TcpTransport() {
    Disconnect();
}

void TcpTransport::Disconnect() {
    if (m_fd >= 0) {
        close(m_fd);
        m_fd = -1;
    }
    m_framer.Reset();
    m_desynchronised = false;
}

ViStatus TcpTransport::Connect(TimeoutMs timeout) {
    Disconnect();
    if (timeout <= 0 || timeout > kConnectTimeoutMs) {
        timeout = kConnectTimeoutMs;
    }
    const AddressList addresses(m_host, m_port);
    for (const addrinfo* a = addresses.First(); a != nullptr; a = a->ai_next) {
        m_fd = ConnectOne(a, timeout);
        if (m_fd >= 0) {
            return VI_SUCCESS;
        }
    }
    return VI_ERROR_RSRC_NFOUND;
}

bool TcpTransport::DiscardAvailable() {
    // More than this waiting unasked is a device that keeps talking: start a fresh connection.
    constexpr std::size_t kDiscardLimit = std::size_t{1} << 20;
    char buffer[4096];
    std::size_t discarded = 0;
    while (discarded <= kDiscardLimit) {
        const ssize_t n = recv(m_fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n > 0) {
            discarded += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            return true;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        return false;
    }
    return false;
}

ViStatus TcpTransport::Send(std::string_view message) {
    if (m_fd >= 0 && !m_desynchronised) {
        // Anything that came in unasked, or the rest of a reply not read to its end, belongs to an
        // earlier exchange.
        if (!DiscardAvailable() || m_framer.InMessage()) {
            // A reply read only in part may still be arriving: only a fresh connection is sure
            // to be rid of it.
            Disconnect();
        }
        m_framer.Reset();
    }
    if (m_fd < 0 || m_desynchronised) {
        if (Connect(kConnectTimeoutMs) != VI_SUCCESS) {
            return VI_ERROR_CONN_LOST;
        }
    }
    std::string line(message);
    if (line.empty() || line.back() != '\n') {
        line += '\n';
    }
    m_awaitingReply = true;
    std::size_t sent = 0;
    while (sent < line.size()) {
        const ssize_t n = ::send(m_fd, line.data() + sent, line.size() - sent, MSG_NOSIGNAL);
        if (n > 0) {
            sent += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd pfd{m_fd, POLLOUT, 0};
            if (poll(&pfd, 1, static_cast<int>(kConnectTimeoutMs)) == 1) {
                continue;
            }
            m_desynchronised = true;
            return VI_ERROR_TMO;
        }
        Disconnect();
        return VI_ERROR_CONN_LOST;
    }
    return VI_SUCCESS;
}

ViStatus TcpTransport::Receive(std::string& message, TimeoutMs timeout) {
    bool end = false;
    const ViStatus status = ReceivePart(message, kLargestWholeMessage, timeout, end);
    if (status >= VI_SUCCESS && !end) {
        message.clear();
        m_desynchronised = true;
        return VI_ERROR_IO;
    }
    return status;
}

ViStatus TcpTransport::ReceivePart(std::string& piece, std::size_t max, TimeoutMs timeout,
                                   bool& end) {
    piece.clear();
    end = false;
    if (m_fd < 0) {
        return VI_ERROR_CONN_LOST;
    }
    if (m_desynchronised) {
        // The reply we would wait for was abandoned; nothing can be read until the next send.
        return VI_ERROR_TMO;
    }
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout < 0 ? 0 : timeout);
    char buffer[16384];
    bool received = false;
    while (true) {
        end = m_framer.Take(piece, max - piece.size());
        if (end || piece.size() >= max) {
            if (end) {
                m_awaitingReply = false;
            }
            return VI_SUCCESS;
        }
        // A device that sends without pause keeps poll() ready: the deadline is checked here too,
        // once the socket has been looked at (a zero time-out still takes what is waiting).
        if (received && timeout >= 0 && std::chrono::steady_clock::now() >= deadline) {
            piece.clear();
            m_desynchronised = true;
            return VI_ERROR_TMO;
        }
        pollfd pfd{m_fd, POLLIN, 0};
        const int ready = poll(&pfd, 1, timeout < 0 ? -1 : RemainingMs(deadline));
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready == 0) {
            piece.clear();
            m_desynchronised = true;
            return VI_ERROR_TMO;
        }
        // The framer is empty here (everything buffered was taken), so it never holds more than
        // one receive's worth.
        const std::size_t room =
            std::min(sizeof buffer, kLookAhead - std::min(kLookAhead, m_framer.Buffered()));
        const ssize_t n = recv(m_fd, buffer, room, MSG_DONTWAIT);
        if (n > 0) {
            m_framer.Feed(buffer, static_cast<std::size_t>(n));
            received = true;
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
            continue;
        }
        piece.clear();
        Disconnect();
        return VI_ERROR_CONN_LOST;
    }
}

ViStatus TcpTransport::Clear() {
    // A raw socket has no device-clear message; a fresh connection gives the same guarantee that
    // nothing sent or received before the clear is seen again.
    // A reply may still be on its way to a message sent since the last one read.
    if (m_fd < 0 || m_desynchronised || m_awaitingReply || !DiscardAvailable() ||
        m_framer.Buffered() > 0 || m_framer.InMessage()) {
        m_awaitingReply = false;
        return Connect(kConnectTimeoutMs) == VI_SUCCESS ? VI_SUCCESS : VI_ERROR_CONN_LOST;
    }
    m_framer.Reset();
    return VI_SUCCESS;
}

}  // namespace sfpvisa
