#pragma once

#include "visa/message_framer.h"
#include "visa/transport.h"

#include <cstdint>
#include <string>

namespace sfpvisa {

// A raw SCPI socket: newline-terminated messages over TCP with TCP_NODELAY. After a time-out or a
// lost connection the next send opens a fresh connection, so a late reply to an abandoned query can
// never reach a later read.
class TcpTransport final : public Transport {
public:
    TcpTransport(std::string host, std::uint16_t port);
    ~TcpTransport() override;
    TcpTransport(const TcpTransport&) = delete;
    TcpTransport& operator=(const TcpTransport&) = delete;

    // Opens the connection; VI_ERROR_RSRC_NFOUND when nobody listens there.
    ViStatus Connect(TimeoutMs timeout);

    ViStatus Send(std::string_view message) override;
    ViStatus Receive(std::string& message, TimeoutMs timeout) override;
    ViStatus Clear() override;

private:
    void Disconnect();
    // Reads whatever is already waiting on the socket into the framer without blocking; false when
    // the connection has gone.
    bool DrainAvailable();

    std::string m_host;
    std::uint16_t m_port;
    int m_fd = -1;
    bool m_desynchronised = false;
    bool m_awaitingReply = false;  // a message went out since the last reply was read
    MessageFramer m_framer;
};

}  // namespace sfpvisa
