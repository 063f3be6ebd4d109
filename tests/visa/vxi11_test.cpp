// Our VXI-11 client against t5150-sim --vxi11 (its own portmapper on a free port, found through
// SFP_PORTMAPPER_PORT): messages, blocks, status byte, clear, time-outs, lost links, device locks
// between links, and the server's bounds on what a peer may announce.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <vector>

#include "tests/visa/visa_loader.h"
#include "tests/visa/vxi11_simulator.h"

namespace {

// Each test gets its own simulator and VISA resource manager. Members are built in declaration
// order, so the server is up before the library loads. They are torn down in reverse, so the
// library closes before the simulator is killed.
class Vxi11 : public ::testing::Test {
protected:
    void SetUp() override {
        // A zero port means the simulator's banner line was not parsed, so there is no server to
        // test against.
        ASSERT_NE(m_server.PortmapperPort(), 0) << "t5150-sim --vxi11 did not start";
        // The client reads this variable on open, as UnknownDeviceOrServiceIsNotFound shows by
        // changing it between two opens; it must be set before the first resource is opened.
        setenv("SFP_PORTMAPPER_PORT", std::to_string(m_server.PortmapperPort()).c_str(), 1);
        ASSERT_EQ(m_visa.OpenDefaultRM(&m_rm), VI_SUCCESS);
    }
    void TearDown() override {
        m_visa.Close(m_rm);
        // Unset so that a value left by a test, such as the dead port of
        // UnknownDeviceOrServiceIsNotFound, does not reach the next one.
        unsetenv("SFP_PORTMAPPER_PORT");
    }
    // Checks the status with EXPECT rather than ASSERT, so a test goes on after a wrong status;
    // the result is whatever Open wrote into vi, VI_NULL if it wrote nothing.
    ViSession Open(const char* name, ViStatus expected = VI_SUCCESS) {
        ViSession vi = VI_NULL;
        EXPECT_EQ(m_visa.Open(m_rm, name, VI_NO_LOCK, 0, &vi), expected) << name;
        return vi;
    }

    Vxi11Simulator m_server;
    VisaLoader m_visa;
    ViSession m_rm = VI_NULL;
};

TEST_F(Vxi11, QueriesBlocksStatusByteAndClear) {
    // The same checks run once for the default device and once for a device named in gpib form, so
    // both kinds of resource name reach the server.
    for (const char* name : {"TCPIP::127.0.0.1::INSTR", "TCPIP0::127.0.0.1::gpib0,9,24::INSTR"}) {
        const ViSession vi = Open(name);
        std::string reply;
        ASSERT_EQ(m_visa.Query(vi, "*IDN?", reply), VI_SUCCESS) << name;
        EXPECT_EQ(reply.rfind("TALMERE-QUINTON,T5150,", 0), 0u) << reply;

        // Because 37 is odd, (i * 37 + 10) % 256 walks through all 256 byte values every 256
        // bytes. The block therefore holds NUL bytes and, at i = 0, byte 10 (newline), so a
        // transfer that stopped at either would fail the comparison.
        std::string trace(32000, '\0');
        for (std::size_t i = 0; i < trace.size(); ++i) {
            trace[i] = static_cast<char>((i * 37 + 10) % 256);
        }
        ASSERT_EQ(m_visa.Send(vi, "TRAC:DEF \"VX\",32000,0"), VI_SUCCESS);
        // #532000 is an IEEE 488.2 definite-length block header: '#', the digit count 5, then the
        // byte count 32000.
        ASSERT_EQ(m_visa.Send(vi, "TRAC:DATA \"VX\",#532000" + trace), VI_SUCCESS);
        ASSERT_EQ(m_visa.Query(vi, "TRAC:DATA? \"VX\"", reply), VI_SUCCESS);
        EXPECT_EQ(reply, "#532000" + trace) << name;
        ASSERT_EQ(m_visa.Send(vi, "TRAC:DEL \"VX\""), VI_SUCCESS);

        ASSERT_EQ(m_visa.Send(vi, "DIG:DATA12:BYTE 1"), VI_SUCCESS);  // queues an error
        ViUInt16 stb = 0;
        EXPECT_EQ(m_visa.ReadSTB(vi, &stb), VI_SUCCESS);
        // Bit 2 (0x04) of the status byte summarises a non-empty error queue, filled by the
        // rejected command above; *CLS then empties it before the next name in the loop.
        EXPECT_EQ(stb & 0x04, 0x04) << name;
        ASSERT_EQ(m_visa.Send(vi, "*CLS"), VI_SUCCESS);

        ASSERT_EQ(m_visa.Send(vi, "*IDN?"), VI_SUCCESS);
        EXPECT_EQ(m_visa.ReadSTB(vi, &stb), VI_SUCCESS);
        // The *IDN? reply has not been read yet, so bit 4 (0x10) must be set.
        EXPECT_EQ(stb & 0x10, 0x10) << "message available";
        // The device clear must discard the unread *IDN? reply; otherwise the next query would
        // read the identity string instead of its own answer.
        EXPECT_EQ(m_visa.Clear(vi), VI_SUCCESS);
        EXPECT_EQ(m_visa.Query(vi, "*OPC?", reply), VI_SUCCESS);
        EXPECT_EQ(reply, "1") << "the reply the clear dropped is never read";
        EXPECT_EQ(m_visa.AssertTrigger(vi, VI_TRIG_PROT_DEFAULT), VI_SUCCESS);
        EXPECT_EQ(m_visa.Close(vi), VI_SUCCESS);
    }
}

TEST_F(Vxi11, TimeOutsAndLostLinksLeaveNoStaleReply) {
    const ViSession vi = Open("TCPIP::127.0.0.1::inst0::INSTR");
    // 200 ms, so the fault cases below time out quickly.
    ASSERT_EQ(m_visa.SetAttribute(vi, VI_ATTR_TMO_VALUE, 200), VI_SUCCESS);
    std::string reply;
    ASSERT_EQ(m_visa.Send(vi, "SIM:FAUL NOREP"), VI_SUCCESS);
    // With this fault armed, the query must end in a time-out instead of hanging.
    EXPECT_EQ(m_visa.Query(vi, "*IDN?", reply), VI_ERROR_TMO);

    ASSERT_EQ(m_visa.Send(vi, "SIM:FAUL DEL,600"), VI_SUCCESS);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(m_visa.Query(vi, "DIG:DATA0:BYTE:MON?", reply), VI_ERROR_TMO);
    // 190 ms rather than 200 leaves room for timer granularity; the check shows the client waited
    // out the time-out instead of failing early.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(190));
    // The delayed reply is expected after the time-out (600 against 200 ms); the client must
    // discard it so this query reads its own answer.
    EXPECT_EQ(m_visa.Query(vi, "*OPC?", reply), VI_SUCCESS);
    EXPECT_EQ(reply, "1") << "the late reply must not be read";

    ASSERT_EQ(m_visa.Send(vi, "SIM:FAUL DROP"), VI_SUCCESS);
    // The first call after the dropped link reports the loss; the next one must reconnect without
    // help.
    EXPECT_EQ(m_visa.Query(vi, "*OPC?", reply), VI_ERROR_CONN_LOST);
    EXPECT_EQ(m_visa.Query(vi, "*OPC?", reply), VI_SUCCESS) << "a fresh link";
    EXPECT_EQ(reply, "1");
}

TEST_F(Vxi11, UnknownDeviceOrServiceIsNotFound) {
    // The server has no device under this name, so opening must fail with resource-not-found.
    Open("TCPIP::127.0.0.1::gpib0,5::INSTR", VI_ERROR_RSRC_NFOUND);
    // A portmapper port nobody listens on.
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    // Binding with sin_port left zero makes the kernel pick a free loopback port; closing the
    // socket leaves nothing listening there.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    close(fd);
    setenv("SFP_PORTMAPPER_PORT", std::to_string(ntohs(address.sin_port)).c_str(), 1);
    // The portmapper lookup now cannot connect, which must also surface as resource-not-found;
    // TearDown removes the dead port again.
    Open("TCPIP::127.0.0.1::inst0::INSTR", VI_ERROR_RSRC_NFOUND);
}

TEST_F(Vxi11, ExclusiveLockLocksTheDeviceAgainstOtherLinks) {
    // Two resource names, so only the server's device lock stands between the two sessions.
    const ViSession a = Open("TCPIP::127.0.0.1::inst0::INSTR");
    const ViSession b = Open("TCPIP::127.0.0.1::gpib0,9::INSTR");
    // 100 ms, so b's refused operations return quickly.
    ASSERT_EQ(m_visa.SetAttribute(b, VI_ATTR_TMO_VALUE, 100), VI_SUCCESS);
    std::string reply;
    ASSERT_EQ(m_visa.Lock(a, VI_EXCLUSIVE_LOCK, 100, nullptr, nullptr), VI_SUCCESS);
    // b is refused with a locked status while a holds the device lock.
    EXPECT_EQ(m_visa.Query(b, "*OPC?", reply), VI_ERROR_RSRC_LOCKED);
    EXPECT_EQ(m_visa.Lock(b, VI_EXCLUSIVE_LOCK, 100, nullptr, nullptr), VI_ERROR_RSRC_LOCKED);
    EXPECT_EQ(m_visa.Query(a, "*OPC?", reply), VI_SUCCESS);
    EXPECT_EQ(m_visa.Unlock(a), VI_SUCCESS);
    EXPECT_EQ(m_visa.Query(b, "*OPC?", reply), VI_SUCCESS);

    ASSERT_EQ(m_visa.Lock(a, VI_EXCLUSIVE_LOCK, 100, nullptr, nullptr), VI_SUCCESS);
    // Closing the link must release its device lock on the server, so b is served without any
    // Unlock.
    EXPECT_EQ(m_visa.Close(a), VI_SUCCESS);  // the link and its lock go
    EXPECT_EQ(m_visa.Query(b, "*OPC?", reply), VI_SUCCESS);
}

// Sends one hand-made RPC call to the core channel and returns the reply's accept status.
int AcceptStatusOfRawCall(int port, const std::vector<std::uint32_t>& callWords) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return -1;
    }
    // RPC record marking: the high bit flags the last fragment and the low 31 bits give its length
    // in bytes. A create_link call below has 14 words, so its mark is 0x80000000 | 56.
    std::vector<std::uint32_t> record{
        htonl(0x80000000u | static_cast<std::uint32_t>(callWords.size() * 4))};
    for (std::uint32_t w : callWords) {
        record.push_back(htonl(w));
    }
    // Only the call words are sent, never the announced data, so the server has to reject the call
    // from the announced length alone.
    send(fd, record.data(), record.size() * 4, 0);
    std::uint32_t reply[7] = {};
    std::size_t got = 0;
    // Reads exactly seven words; a closed or short connection leaves got below 28 bytes and gives
    // -1.
    while (got < sizeof reply) {
        const ssize_t n = recv(fd, reinterpret_cast<char*>(reply) + got, sizeof reply - got, 0);
        if (n <= 0) {
            break;
        }
        got += static_cast<std::size_t>(n);
    }
    close(fd);
    // mark, xid, REPLY, MSG_ACCEPTED, verifier flavour, verifier length, accept status
    return got == sizeof reply ? static_cast<int>(ntohl(reply[6])) : -1;
}

TEST_F(Vxi11, ServerRefusesStringsAndBlocksBeyondItsBounds) {
    constexpr std::uint32_t kGarbageArgs = 4;
    const std::vector<std::uint32_t> header = {1, 0, 2, 0x0607AF,
                                               1};  // xid, CALL, RPC 2, prog, vers
    // AUTH_NONE credential and verifier: flavour 0 and length 0 for each.
    const std::vector<std::uint32_t> noAuth = {0, 0, 0, 0};
    // Each call opens its own connection, so a refused call cannot affect the next one.
    auto call = [&](std::uint32_t procedure, std::vector<std::uint32_t> args) {
        std::vector<std::uint32_t> words = header;
        words.push_back(procedure);
        words.insert(words.end(), noAuth.begin(), noAuth.end());
        words.insert(words.end(), args.begin(), args.end());
        return AcceptStatusOfRawCall(m_server.CorePort(), words);
    };
    // create_link announcing a device name of 1 MiB; device_write announcing 2 GiB of data.
    EXPECT_EQ(call(10, {1, 0, 0, 0x100000}), static_cast<int>(kGarbageArgs));
    EXPECT_EQ(call(11, {1, 0, 0, 8, 0x80000000u}), static_cast<int>(kGarbageArgs));
    // After both refusals the server must still accept a normal link.
    const ViSession vi = Open("TCPIP::127.0.0.1::INSTR");
    std::string reply;
    EXPECT_EQ(m_visa.Query(vi, "*OPC?", reply), VI_SUCCESS) << "the server still serves";
}

}  // namespace
