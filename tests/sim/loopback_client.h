/*
 * A blocking test client for a line-based SCPI server on the loopback address. The constructor
 * connects once; if that fails, the descriptor is reset and Connected() turns false. Send and Ask
 * write whole command lines. ReadLine drains m_buffer one '\n'-terminated reply at a time, so
 * replies come back in the order they arrive. SendUntilStuck is a separate tool that fills the
 * socket without reading, to push the peer into back-pressure.
 */
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <string>

#include "sim/unique_fd.h"

namespace sim::testing {

// A minimal blocking SCPI client over a loopback TCP socket, with a read time-out.
class LoopbackClient {
public:
    // TCP_NODELAY turns off Nagle batching, so each short command line is sent at once instead of
    // waiting for more data.
    explicit LoopbackClient(std::uint16_t port) {
        m_fd = UniqueFd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(port);
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // On a failed connect the descriptor is released, and every later Send returns false.
        if (::connect(m_fd.Get(), reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) m_fd.Reset();
        const int one = 1;
        if (m_fd.Valid()) ::setsockopt(m_fd.Get(), IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    }

    bool Connected() const { return m_fd.Valid(); }

    // Sends `bytes` over and over without reading, until the connection has taken nothing for
    // `patienceMs`; returns how many times it went out whole.
    int SendUntilStuck(const std::string& bytes, int patienceMs) {
        // Counts whole copies of `bytes` only; `at` carries a partial send into the next pass. For
        // 10 bytes sent as 6 then 4, sent becomes 1.
        int sent = 0;
        std::size_t at = 0;
        for (;;) {
            const ssize_t n = ::send(m_fd.Get(), bytes.data() + at, bytes.size() - at,
                                     MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n > 0) {
                at += static_cast<std::size_t>(n);
                if (at == bytes.size()) {
                    at = 0;
                    ++sent;
                }
                continue;
            }
            // Any error other than "would block" (or a zero-byte send) ends the loop with the
            // count so far.
            if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) return sent;
            pollfd p{m_fd.Get(), POLLOUT, 0};
            // Waits up to patienceMs for room in the send buffer; a timeout or a wake-up without
            // POLLOUT counts as stuck.
            if (::poll(&p, 1, patienceMs) <= 0 || (p.revents & POLLOUT) == 0) return sent;
        }
    }

    // MSG_NOSIGNAL makes a closed peer return an error instead of raising SIGPIPE. A short write
    // also counts as failure.
    bool Send(const std::string& bytes) {
        return m_fd.Valid() && ::send(m_fd.Get(), bytes.data(), bytes.size(), MSG_NOSIGNAL) ==
                                   static_cast<ssize_t>(bytes.size());
    }

    // One reply line without its '\n'; "<timeout>" or "<closed>" otherwise.
    std::string ReadLine(int timeoutMs = 2000) {
        // A line already buffered is returned without polling, and anything after its '\n' stays
        // for the next call. The timeout applies to each poll, so a reply that trickles in without
        // a newline can take longer than timeoutMs in total.
        for (;;) {
            const std::size_t nl = m_buffer.find('\n');
            if (nl != std::string::npos) {
                std::string line = m_buffer.substr(0, nl);
                m_buffer.erase(0, nl + 1);
                return line;
            }
            pollfd p{m_fd.Get(), POLLIN, 0};
            if (::poll(&p, 1, timeoutMs) <= 0) return "<timeout>";
            char buf[4096];
            const ssize_t n = ::recv(m_fd.Get(), buf, sizeof buf, 0);
            // Zero means the peer closed the connection; a negative value is a receive error.
            if (n <= 0) return "<closed>";
            m_buffer.append(buf, static_cast<std::size_t>(n));
        }
    }

    // Returns the next line in the buffer, so an earlier reply that was never read is returned
    // here instead of this command's answer.
    std::string Ask(const std::string& line, int timeoutMs = 2000) {
        if (!Send(line + "\n")) return "<closed>";
        return ReadLine(timeoutMs);
    }

private:
    UniqueFd m_fd;
    // Bytes received after the last line that was returned.
    std::string m_buffer;
};

}  // namespace sim::testing
