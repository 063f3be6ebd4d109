// TCPIP SOCKET sessions against a small scripted server on the loopback interface: framing of
// binary blocks, time-outs without stale replies, and lost connections.
#include "tests/visa/visa_loader.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// Answers one line at a time: "SLOW?" after 300 ms, "FAST?" at once, "BLOCK?" with a block
// holding a line feed, "DROP" by closing the connection; anything else gets no reply.
class ScriptedServer {
public:
    // Port 0 from the zeroed address lets the kernel pick a free port, which getsockname then
    // reads back for Descriptor.
    ScriptedServer() {
        m_listener = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const int one = 1;
        setsockopt(m_listener, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
        listen(m_listener, 8);
        socklen_t length = sizeof address;
        getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
        m_acceptor = std::thread([this] { AcceptLoop(); });
    }
    // shutdown wakes the blocked accept so the acceptor returns. It is joined before the lock is
    // taken, so no client thread is added while the list is joined. Each client thread ends only
    // when its connection closes or DROP arrives.
    ~ScriptedServer() {
        m_stopping = true;
        shutdown(m_listener, SHUT_RDWR);
        close(m_listener);
        m_acceptor.join();
        std::lock_guard lock(m_mutex);
        for (std::thread& t : m_clients) {
            t.join();
        }
    }
    ScriptedServer(const ScriptedServer&) = delete;
    ScriptedServer& operator=(const ScriptedServer&) = delete;

    std::string Descriptor() const {
        return "TCPIP::127.0.0.1::" + std::to_string(m_port) + "::SOCKET";
    }
    // Counts accepted connections, so a test can see whether the session connected again.
    int Connections() const { return m_connections; }

private:
    void AcceptLoop() {
        while (!m_stopping) {
            const int fd = accept(m_listener, nullptr, nullptr);
            if (fd < 0) {
                return;
            }
            // Counted before the client thread starts, so the count is current once accept
            // returns.
            ++m_connections;
            std::lock_guard lock(m_mutex);
            m_clients.emplace_back([fd] { Serve(fd); });
        }
    }
    // Reads one byte at a time and acts only on a full line, so a line without its line feed is
    // never answered. Lines are answered in order, so a sleeping SLOW? holds back any reply that
    // follows it.
    static void Serve(int fd) {
        std::string line;
        char c = 0;
        while (recv(fd, &c, 1, 0) == 1) {
            if (c != '\n') {
                line += c;
                continue;
            }
            std::string reply;
            if (line == "SLOW?") {
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
                reply = "late\n";
            } else if (line == "FAST?") {
                reply = "fast\n";
            } else if (line == "BLOCK?") {
                // '#', one length digit and a length of 5 cover the five bytes "a\nb;d", so the
                // inner line feed is block data and only the last one ends the reply.
                reply = std::string("#15a\nb;d\n");
            } else if (line == "DROP") {
                // Leaves the loop without replying, so the connection closes and the client sees
                // it lost.
                break;
            }
            line.clear();
            if (!reply.empty()) {
                send(fd, reply.data(), reply.size(), MSG_NOSIGNAL);
            }
        }
        close(fd);
    }

    int m_listener = -1;
    std::uint16_t m_port = 0;
    std::atomic<bool> m_stopping{false};
    std::atomic<int> m_connections{0};
    std::thread m_acceptor;
    std::mutex m_mutex;
    std::vector<std::thread> m_clients;
};

class TcpSocket : public ::testing::Test {
protected:
    void SetUp() override {
        // Clears any bus configuration from the environment so the open goes straight to the
        // scripted server.
        unsetenv("SFP_BUS_CONFIG");
        ASSERT_EQ(m_visa.OpenDefaultRM(&m_rm), VI_SUCCESS);
        ASSERT_EQ(m_visa.Open(m_rm, m_server.Descriptor().c_str(), VI_NO_LOCK, 1000, &m_vi),
                  VI_SUCCESS);
    }
    void TearDown() override { m_visa.Close(m_rm); }

    VisaLoader m_visa;
    ScriptedServer m_server;
    ViSession m_rm = VI_NULL;
    ViSession m_vi = VI_NULL;
};

TEST_F(TcpSocket, OpensWithNoDelayAndAnswers) {
    ViBoolean noDelay = VI_FALSE;
    EXPECT_EQ(m_visa.GetAttribute(m_vi, VI_ATTR_TCPIP_NODELAY, &noDelay), VI_SUCCESS);
    EXPECT_EQ(noDelay, VI_TRUE);
    ViUInt16 type = 0;
    EXPECT_EQ(m_visa.GetAttribute(m_vi, VI_ATTR_INTF_TYPE, &type), VI_SUCCESS);
    EXPECT_EQ(type, VI_INTF_TCPIP);
    std::string reply;
    // The reply loses its trailing line feed, so "fast\n" compares as "fast".
    EXPECT_EQ(m_visa.Query(m_vi, "FAST?", reply), VI_SUCCESS);
    EXPECT_EQ(reply, "fast");
}

TEST_F(TcpSocket, BlockWithLineFeedIsOneReply) {
    std::string reply;
    EXPECT_EQ(m_visa.Query(m_vi, "BLOCK?", reply), VI_SUCCESS);
    EXPECT_EQ(reply, std::string("#15a\nb;d"));
}

// A 100 ms time-out is shorter than the server's 300 ms pause. "late" is queued ahead of "fast",
// yet neither later query may return it, not even after 350 ms when it has surely been sent.
TEST_F(TcpSocket, LateReplyNeverReachesTheNextQuery) {
    ASSERT_EQ(m_visa.SetAttribute(m_vi, VI_ATTR_TMO_VALUE, 100), VI_SUCCESS);
    std::string reply;
    EXPECT_EQ(m_visa.Query(m_vi, "SLOW?", reply), VI_ERROR_TMO);
    EXPECT_EQ(m_visa.Query(m_vi, "FAST?", reply), VI_SUCCESS);
    EXPECT_EQ(reply, "fast");
    std::this_thread::sleep_for(std::chrono::milliseconds(350));  // the late reply is sent now
    EXPECT_EQ(m_visa.Query(m_vi, "FAST?", reply), VI_SUCCESS);
    EXPECT_EQ(reply, "fast");
}

// After the server closes the socket, the read reports the lost connection. The next query still
// succeeds, and a count of 2 shows it went over a second connection.
TEST_F(TcpSocket, LostConnectionIsReportedThenReopened) {
    ASSERT_EQ(m_visa.Send(m_vi, "DROP"), VI_SUCCESS);
    char buffer[16];
    ViUInt32 count = 0;
    EXPECT_EQ(m_visa.Read(m_vi, reinterpret_cast<ViPBuf>(buffer), sizeof buffer, &count),
              VI_ERROR_CONN_LOST);
    std::string reply;
    EXPECT_EQ(m_visa.Query(m_vi, "FAST?", reply), VI_SUCCESS);
    EXPECT_EQ(reply, "fast");
    EXPECT_EQ(m_server.Connections(), 2);
}

// Nothing listens on port 1 of the loopback interface, so the refused connection must come back as
// resource not found within the 500 ms open time-out.
TEST(TcpSocketOpen, NobodyListeningIsNotFound) {
    unsetenv("SFP_BUS_CONFIG");
    VisaLoader visa;
    ViSession rm = VI_NULL;
    ASSERT_EQ(visa.OpenDefaultRM(&rm), VI_SUCCESS);
    ViSession vi = VI_NULL;
    // Port 1 on the loopback interface: connection refused.
    EXPECT_EQ(visa.Open(rm, "TCPIP::127.0.0.1::1::SOCKET", VI_NO_LOCK, 500, &vi),
              VI_ERROR_RSRC_NFOUND);
    visa.Close(rm);
}

}  // namespace
