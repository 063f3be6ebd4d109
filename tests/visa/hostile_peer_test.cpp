// The raw socket transport and the session read path against peers that do not play fair: a
// block header announcing a gigabyte, a stream without end, a reply trickling in past its
// time-out, an allocation failure in the middle of a read. What is held stays bounded and the
// session stays usable.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "tests/visa/loopback_peer.h"
#include "visa/instrument_session.h"
#include "visa/lock_table.h"
#include "visa/tcp_transport.h"

#if defined(__SANITIZE_ADDRESS__)
#define SFP_UNDER_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SFP_UNDER_SANITIZER 1
#endif
#endif

namespace {

using namespace sfpvisa;
using Clock = std::chrono::steady_clock;

#ifndef SFP_UNDER_SANITIZER
// Sanitizers inflate memory use: the peak is checked in the plain build only.
long PeakRssKiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}
#endif

TEST(HostilePeer, BlockAnnouncingAGigabyteStreamsThroughBoundedPieces) {
    Peer peer(Streamer("#9999999999", std::string(65536, '\n')));
    TcpTransport transport("127.0.0.1", peer.Port());
    ASSERT_EQ(transport.Connect(1000), VI_SUCCESS);
    ASSERT_EQ(transport.Send("TRAC:DATA? \"X\""), VI_SUCCESS);
    // 64 MiB of block data (line feeds, which must not end the message) in 64 KiB pieces.
    constexpr std::size_t kPiece = 65536;
    std::string piece;
    for (int i = 0; i < 1024; ++i) {
        bool end = true;
        ASSERT_EQ(transport.ReceivePart(piece, kPiece, 2000, end), VI_SUCCESS);
        ASSERT_EQ(piece.size(), kPiece);
        ASSERT_FALSE(end);
        ASSERT_LE(transport.Held(), TcpTransport::kLookAhead);
        ASSERT_LE(piece.capacity(), 2 * kPiece);
    }
#ifndef SFP_UNDER_SANITIZER
    EXPECT_LT(PeakRssKiB(), 64 * 1024);
#endif
}

TEST(HostilePeer, FloodGivesTheBytesAskedForAndTheNextExchangeStartsClean) {
    std::atomic<int> connections{0};
    Peer peer([&](int fd, const std::atomic<bool>& stopping) {
        // The first connection floods a line without end; later ones answer each line with "ok".
        if (connections++ == 0) {
            Streamer("", std::string(4096, 'A'))(fd, stopping);
            return;
        }
        char c = 0;
        while (recv(fd, &c, 1, 0) == 1) {
            if (c == '\n') {
                send(fd, "ok\n", 3, MSG_NOSIGNAL);
            }
        }
    });
    auto transport = std::make_unique<TcpTransport>("127.0.0.1", peer.Port());
    ASSERT_EQ(transport->Connect(1000), VI_SUCCESS);
    LockTable locks;
    InstrumentSession session(1, 2, *ResourceName::Parse("TCPIP::127.0.0.1::1::SOCKET"),
                              std::nullopt, std::move(transport), nullptr, locks);
    ASSERT_EQ(session.SetAttribute(VI_ATTR_TMO_VALUE, 2000), VI_SUCCESS);
    ViUInt32 count = 0;
    ASSERT_EQ(session.Write(reinterpret_cast<const ViByte*>("FLOOD?\n"), 7, &count), VI_SUCCESS);
    std::vector<ViByte> buffer(100000);
    const auto start = Clock::now();
    EXPECT_EQ(session.Read(buffer.data(), 100000, &count), VI_SUCCESS_MAX_CNT);
    EXPECT_EQ(count, 100000u);
    EXPECT_EQ(buffer[99999], 'A');
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(2));
    ASSERT_EQ(session.Write(reinterpret_cast<const ViByte*>("NEXT?\n"), 6, &count), VI_SUCCESS);
    EXPECT_EQ(session.Read(buffer.data(), 100, &count), VI_SUCCESS);
    EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + count), "ok\n");
}

TEST(HostilePeer, TimeOutIsADeadlineForAReplyThatNeverEnds) {
    // 4 KiB every millisecond: data is always on its way, the reply never ends.
    Peer peer(Streamer("", std::string(4096, 'B'), std::chrono::microseconds(1000)));
    auto transport = std::make_unique<TcpTransport>("127.0.0.1", peer.Port());
    ASSERT_EQ(transport->Connect(1000), VI_SUCCESS);
    LockTable locks;
    InstrumentSession session(1, 2, *ResourceName::Parse("TCPIP::127.0.0.1::1::SOCKET"),
                              std::nullopt, std::move(transport), nullptr, locks);
    ASSERT_EQ(session.SetAttribute(VI_ATTR_TMO_VALUE, 2000), VI_SUCCESS);
    ViUInt32 count = 0;
    ASSERT_EQ(session.Write(reinterpret_cast<const ViByte*>("DRIP?\n"), 6, &count), VI_SUCCESS);
    // A buffer far larger than two seconds of the peer's data, never touched but for the reply.
    constexpr ViUInt32 kLarge = 256u << 20;
    const std::unique_ptr<ViByte[]> buffer(new ViByte[kLarge]);
    const auto start = Clock::now();
    EXPECT_EQ(session.Read(buffer.get(), kLarge, &count), VI_ERROR_TMO);
    const auto took = Clock::now() - start;
    EXPECT_GE(took, std::chrono::milliseconds(1900));
    EXPECT_LT(took, std::chrono::seconds(4));
}

// Fails the first receive with an allocation failure, then answers "fine".
class FailingOnceTransport final : public Transport {
public:
    ViStatus Send(std::string_view) override { return VI_SUCCESS; }
    ViStatus Receive(std::string& message, TimeoutMs) override {
        if (!m_failed) {
            m_failed = true;
            throw std::bad_alloc();
        }
        message = "fine\n";
        return VI_SUCCESS;
    }
    ViStatus Clear() override { return VI_SUCCESS; }

private:
    bool m_failed = false;
};

TEST(HostilePeer, AllocationFailureLeavesTheSessionUsable) {
    LockTable locks;
    InstrumentSession session(1, 2, *ResourceName::Parse("TCPIP::127.0.0.1::1::SOCKET"),
                              std::nullopt, std::make_unique<FailingOnceTransport>(), nullptr,
                              locks);
    ViByte buffer[16];
    ViUInt32 count = 0;
    EXPECT_EQ(session.Read(buffer, sizeof buffer, &count), VI_ERROR_ALLOC);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(session.Read(buffer, sizeof buffer, &count), VI_SUCCESS);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), count), "fine\n");
}

}  // namespace
