// The raw socket transport as a whole against a scripted peer on the loopback interface: the
// input is a script of what the peer sends (bytes, block headers, floods, a closed connection)
// and what the client does (reads of any size with short time-outs, sends, device clears).
// Whatever happens, a read never returns more than it asked for, a piece that ends a message
// ends with its newline, the transport never holds more than its look-ahead, and every status
// is one a read can give.
#include <arpa/inet.h>
#include <fcntl.h>
#include <fuzzer/FuzzedDataProvider.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_check.h"
#include "visa/tcp_transport.h"

namespace {

// The peer's end: a listener the transport connects to, and the connection last accepted.
class ScriptedPeer {
public:
    ScriptedPeer() {
        m_listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        SFP_FUZZ_CHECK(m_listener >= 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        SFP_FUZZ_CHECK(bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) ==
                       0);
        SFP_FUZZ_CHECK(listen(m_listener, 64) == 0);
        socklen_t length = sizeof address;
        getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
    }
    ~ScriptedPeer() {
        Hang();
        close(m_listener);
    }
    ScriptedPeer(const ScriptedPeer&) = delete;
    ScriptedPeer& operator=(const ScriptedPeer&) = delete;

    std::uint16_t Port() const { return m_port; }

    // Takes the newest connection the transport opened (connecting completes without accept).
    void Adopt() {
        while (true) {
            const int fd = accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
            if (fd < 0) {
                return;
            }
            Hang();
            m_fd = fd;
        }
    }
    // Sends what the socket takes now; the rest is dropped, as a peer that gave up would.
    void Send(const std::string& bytes) {
        if (m_fd >= 0 && !bytes.empty()) {
            (void)send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        }
    }
    // Reads and forgets what the client sent.
    void Drain() {
        char buffer[4096];
        while (m_fd >= 0 && recv(m_fd, buffer, sizeof buffer, MSG_DONTWAIT) > 0) {
        }
    }
    void Hang() {
        if (m_fd >= 0) {
            close(m_fd);
            m_fd = -1;
        }
    }

private:
    int m_listener = -1;
    int m_fd = -1;
    std::uint16_t m_port = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    static ScriptedPeer peer;
    FuzzedDataProvider input(bytes, size);
    sfpvisa::TcpTransport transport("127.0.0.1", peer.Port());
    if (transport.Connect(1000) != VI_SUCCESS) {
        return 0;
    }
    peer.Adopt();
    std::string piece;
    for (int step = 0; step < 64 && input.remaining_bytes() > 0; ++step) {
        switch (input.ConsumeIntegralInRange<int>(0, 6)) {
            case 0:  // the peer sends some bytes
                peer.Send(input.ConsumeRandomLengthString(256));
                break;
            case 1: {  // a block header announcing any length, perhaps far more than will come
                const auto length = input.ConsumeIntegral<std::uint32_t>();
                const std::string digits = std::to_string(length);
                peer.Send("#" + std::to_string(digits.size()) + digits);
                break;
            }
            case 2: {  // a flood of one byte repeated
                const char c = input.ConsumeIntegral<char>();
                peer.Send(std::string(input.ConsumeIntegralInRange<std::size_t>(1, 200000), c));
                break;
            }
            case 3:
                peer.Hang();
                break;
            case 4: {  // the client reads a piece
                const std::size_t max = input.ConsumeIntegralInRange<std::size_t>(0, 70000);
                const sfpvisa::TimeoutMs timeout = input.ConsumeIntegralInRange<int>(0, 3);
                bool end = false;
                const ViStatus status = transport.ReceivePart(piece, max, timeout, end);
                SFP_FUZZ_CHECK(status == VI_SUCCESS || status == VI_ERROR_TMO ||
                               status == VI_ERROR_CONN_LOST);
                SFP_FUZZ_CHECK(piece.size() <= max);
                if (status == VI_SUCCESS) {
                    SFP_FUZZ_CHECK(end || piece.size() == max);
                    SFP_FUZZ_CHECK(!end || (!piece.empty() && piece.back() == '\n'));
                } else {
                    SFP_FUZZ_CHECK(piece.empty());
                }
                break;
            }
            case 5: {  // the client sends a message; the transport may connect afresh
                const ViStatus status = transport.Send(input.ConsumeRandomLengthString(64));
                SFP_FUZZ_CHECK(status == VI_SUCCESS || status == VI_ERROR_CONN_LOST ||
                               status == VI_ERROR_TMO);
                peer.Adopt();
                peer.Drain();
                break;
            }
            case 6:
                (void)transport.Clear();
                peer.Adopt();
                break;
        }
        SFP_FUZZ_CHECK(transport.Held() <= sfpvisa::TcpTransport::kLookAhead);
    }
    peer.Hang();
    return 0;
}
