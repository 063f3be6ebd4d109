#pragma once

#include "visa/message_framer.h"
#include "visa/transport.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace sfpvisa {

// A raw SCPI socket: newline-terminated messages over TCP with TCP_NODELAY. After a time-out or a
// lost connection the next send opens a fresh connection, so a late reply to an abandoned query can
// never reach a later read. What it holds is bounded whatever the device sends: the piece a read
// asked for plus kLookAhead bytes received ahead of it.
class TcpTransport final : public Transport {
public:
    TcpTransport(std::string host, std::uint16_t port);
    ~TcpTransport() override;
    TcpTransport(const TcpTransport&) = delete;
    TcpTransport& operator=(const TcpTransport&) = delete;

    // Opens the connection; VI_ERROR_RSRC_NFOUND when nobody listens there.
    ViStatus Connect(TimeoutMs timeout);

    ViStatus Send(std::string_view message) override;
    // A whole reply message of at most kLargestWholeMessage bytes (VI_ERROR_IO for a longer one).
    ViStatus Receive(std::string& message, TimeoutMs timeout) override;
    ViStatus ReceivePart(std::string& piece, std::size_t max, TimeoutMs timeout,
                         bool& end) override;
    ViStatus Clear() override;

    // Bytes received ahead of what the reads took (at most kLookAhead).
    std::size_t Held() const { return m_framer.Buffered(); }

    static constexpr std::size_t kLookAhead = 65536;
    static constexpr std::size_t kLargestWholeMessage = std::size_t{1} << 20;

private:
    void Disconnect();
    // Drops what is waiting on the socket unasked, without blocking; false when the connection has
    // gone or the device keeps sending (it will not be quiet for the next exchange).
    bool DiscardAvailable();

    std::string m_host;
    std::uint16_t m_port;
    int m_fd = -1;
    bool m_desynchronised = false;
    bool m_awaitingReply = false;  // a message went out since the last reply was read
    MessageFramer m_framer;
};

}  // namespace sfpvisa
