// The driver over TCP to a t5150-sim server process on the loopback interface, through a bus
// resource with a tcp backend and through a TCPIP SOCKET descriptor.
#include "tests/driver/driver_loader.h"
#include "tests/driver/sim_server_process.h"

#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

class Loopback : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_GT(m_server.Port(), 0);
        setenv("SFP_VISA_LIBRARY", SFPVISA_LIBRARY_PATH, 1);
        // One file per test process: ctest runs the tests side by side, each with its own server.
        m_busPath = testing::TempDir() + "loopback_" + std::to_string(getpid()) + ".bus";
        std::ofstream(m_busPath) << "VXI0::40::INSTR manf=0xF5C model=0x515 slot=5 backend=tcp:"
                                 << m_server.Address() << "\n";
        setenv("SFP_BUS_CONFIG", m_busPath.c_str(), 1);
    }
    void TearDown() override { unsetenv("SFP_BUS_CONFIG"); }

    SimServerProcess m_server;
    DriverLoader m_driver;
    std::string m_busPath;
};

TEST_F(Loopback, BusResourceWithTcpBackend) {
    ViSession vi = VI_NULL;
    ASSERT_EQ(m_driver.init("VXI0::40::INSTR", VI_TRUE, VI_TRUE, &vi), VI_SUCCESS);
    m_driver.errorQueryDetect(vi, VI_TRUE);
    EXPECT_EQ(m_driver.sourLw64(vi, 0, 0x01020304, 0x05060708), VI_SUCCESS);
    ViInt32 word = 0;
    EXPECT_EQ(m_driver.cmdInt32_Q(vi, "DIG:DATA4:LWOR:MON?", &word), VI_SUCCESS);
    EXPECT_EQ(word, 0x05060708);
    EXPECT_EQ(m_driver.cmd(vi, "NOT:A:COMMAND"), TQT5150_ERROR_INSTR_QUEUE);
    ViInt32 code = 0;
    char message[TQT5150_TEXT_BUFFER];
    EXPECT_EQ(m_driver.error_query(vi, &code, message), VI_SUCCESS);
    EXPECT_EQ(code, -113);
    EXPECT_EQ(m_driver.close(vi), VI_SUCCESS);
}

TEST_F(Loopback, SocketDescriptorTraceAndTimeOut) {
    ViSession vi = VI_NULL;
    const std::string descriptor =
        "TCPIP::127.0.0.1::" + std::to_string(m_server.Port()) + "::SOCKET";
    ASSERT_EQ(m_driver.init(descriptor.c_str(), VI_FALSE, VI_FALSE, &vi), VI_SUCCESS);
    m_driver.errorQueryDetect(vi, VI_TRUE);
    ASSERT_EQ(m_driver.traceDef(vi, "NET", 32000, 0), VI_SUCCESS);
    std::vector<ViByte> out(32000);
    for (std::size_t i = 0; i < out.size(); ++i) {
        out[i] = static_cast<ViByte>(i % 251);  // every byte value, line feeds included
    }
    EXPECT_EQ(m_driver.traceData(vi, "NET", 32000, out.data()), VI_SUCCESS);
    std::vector<ViByte> in(32000);
    EXPECT_EQ(m_driver.traceData_Q(vi, "NET", 32000, in.data()), VI_SUCCESS);
    EXPECT_EQ(in, out);

    // A reply held back beyond the time-out: time-out now, and the late reply is never seen.
    m_driver.errorQueryDetect(vi, VI_FALSE);
    ASSERT_EQ(m_driver.cmd(vi, "SIM:FAULt DELay,300"), VI_SUCCESS);
    ASSERT_EQ(m_driver.timeOut(vi, 100), VI_SUCCESS);
    ViInt16 value = 0;
    EXPECT_EQ(m_driver.cmdInt16_Q(vi, "DIG:DATA0:BYTE:MON?", &value), VI_ERROR_TMO);
    char reply[31];
    EXPECT_EQ(m_driver.cmdString_Q(vi, "DIG:DATA0:BYTE:POL?", sizeof reply, reply), VI_SUCCESS);
    EXPECT_STREQ(reply, "POS");
    EXPECT_EQ(m_driver.close(vi), VI_SUCCESS);
}

}  // namespace
