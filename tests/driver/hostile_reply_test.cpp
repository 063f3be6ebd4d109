// The driver against a device whose replies have no end: a trace fetch answered by a block header
// announcing a gigabyte, a query answered by a line that never ends. Each is refused without
// being read into memory, and the next operation works on a clean connection.
#include <chrono>
#include <string>
#include <vector>

#include "tests/driver/driver_loader.h"
#include "tests/visa/loopback_peer.h"

namespace {

// Per request line: "TRAC:DATA? ..." gets a gigabyte block header and endless data (for the trace
// ONE a block one byte longer than asked for), "FLOOD?" an endless line, "*IDN?" a short answer;
// anything else no reply.
void Serve(int fd, const std::atomic<bool>& stopping) {
    std::string line;
    char c = 0;
    while (recv(fd, &c, 1, 0) == 1) {
        if (c != '\n') {
            line += c;
            continue;
        }
        if (line == "TRAC:DATA? \"ONE\"") {
            const std::string reply = "#3101" + std::string(101, 'x') + "\n";
            send(fd, reply.data(), reply.size(), MSG_NOSIGNAL);
        } else if (line.rfind("TRAC:DATA?", 0) == 0) {
            Flood(fd, stopping, "#9999999999", std::string(4096, '\n'));
            return;
        }
        if (line == "FLOOD?") {
            Flood(fd, stopping, "", std::string(4096, 'A'));
            return;
        }
        if (line == "*IDN?") {
            send(fd, "ME,T5150\n", 9, MSG_NOSIGNAL);
        }
        line.clear();
    }
}

TEST(HostileReply, EndlessRepliesAreRefusedAndTheNextOperationWorks) {
    Peer peer(Serve);
    setenv("SFP_VISA_LIBRARY", SFPVISA_LIBRARY_PATH, 1);
    unsetenv("SFP_BUS_CONFIG");
    DriverLoader driver;
    ViSession vi = VI_NULL;
    const std::string descriptor = "TCPIP::127.0.0.1::" + std::to_string(peer.Port()) + "::SOCKET";
    ASSERT_EQ(driver.init(descriptor.c_str(), VI_FALSE, VI_FALSE, &vi), VI_SUCCESS);
    std::vector<ViByte> trace(100);
    char text[31];
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(driver.traceData_Q(vi, "BIG", 100, trace.data()), VI_ERROR_INV_RESPONSE);
    EXPECT_EQ(driver.cmdString_Q(vi, "*IDN?", sizeof text, text), VI_SUCCESS);
    EXPECT_STREQ(text, "ME,T5150");
    EXPECT_EQ(driver.traceData_Q(vi, "ONE", 100, trace.data()), VI_ERROR_INV_RESPONSE);
    EXPECT_EQ(driver.cmdString_Q(vi, "*IDN?", sizeof text, text), VI_SUCCESS);
    EXPECT_EQ(driver.cmdString_Q(vi, "FLOOD?", sizeof text, text), VI_ERROR_INV_RESPONSE);
    EXPECT_EQ(driver.cmdString_Q(vi, "*IDN?", sizeof text, text), VI_SUCCESS);
    EXPECT_STREQ(text, "ME,T5150");
    // Refused at once, not after the time-out.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(4));
    EXPECT_EQ(driver.close(vi), VI_SUCCESS);
}

}  // namespace
