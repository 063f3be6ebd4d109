// The driver library through its 43 C entry points, loaded with dlopen, talking through our VISA
// library (also loaded at run time) to the in-process simulated module. Checks what the module
// received as well as what the driver returns.
#include "tests/driver/driver_loader.h"
#include "tests/visa/visa_loader.h"

#include "sim/module.h"

#include <array>
#include <clocale>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// Each test gets a driver session on the simulated module at VXI0::40::INSTR with a 5000 ms
// timeout and error detection on, plus direct access to the module to inspect what it received and
// to inject faults.
class Driver : public ::testing::Test {
protected:
    void SetUp() override {
        // The driver finds the VISA library through this variable, which is set before init is
        // called below.
        setenv("SFP_VISA_LIBRARY", SFPVISA_LIBRARY_PATH, 1);
        // All 43 entry points must have bound, since the calls that follow go through these
        // pointers.
        ASSERT_EQ(m_driver.bound, 43);
        ASSERT_EQ(m_visa.OpenDefaultRM(&m_rm), VI_SUCCESS);
        // A separate VISA session on the same resource, used only to reach the simulated module
        // behind it.
        ASSERT_EQ(m_visa.Open(m_rm, "VXI0::40::INSTR", VI_NO_LOCK, 0, &m_probe), VI_SUCCESS);
        m_module = m_visa.SimModule(m_probe);
        ASSERT_NE(m_module, nullptr);
        ASSERT_EQ(m_driver.init("VXI0::40::INSTR", VI_FALSE, VI_FALSE, &m_vi), VI_SUCCESS);
        ASSERT_NE(m_vi, VI_NULL);
        m_driver.timeOut(m_vi, 5000);
        // With detection on, the driver appends ;*STB? to each command and checks the returned
        // status byte, as the expected command lists show.
        m_driver.errorQueryDetect(m_vi, VI_TRUE);
        // Drops what init sent, so each test sees only its own commands.
        m_module->ClearRecordedCommands();
    }
    void TearDown() override {
        if (m_vi != VI_NULL) {
            m_driver.close(m_vi);
        }
        m_visa.Close(m_rm);
    }
    // Returns the commands recorded since the last call and clears them, so successive calls never
    // overlap.
    std::vector<std::string> Sent() {
        auto commands = m_module->RecordedCommands();
        m_module->ClearRecordedCommands();
        return commands;
    }
    // Replaces the module's fault settings with a set whose only change is a queued -222.
    void QueueError() {
        sim::Faults faults;
        faults.queuedError = -222;
        m_module->SetFaults(faults);
    }

    // Declared first, so the bus configuration exists before both loaders are built and outlives
    // them on teardown.
    ScopedBusConfig m_bus{"vxi_slot5.bus"};
    VisaLoader m_visa;
    DriverLoader m_driver;
    ViSession m_rm = VI_NULL;
    ViSession m_probe = VI_NULL;
    ViSession m_vi = VI_NULL;
    sim::Module* m_module = nullptr;
};

using Commands = std::vector<std::string>;

// A second session opened with ID query and reset both on sends *IDN? then *RST. Closing it twice
// shows that a closed session is no longer known.
TEST_F(Driver, InitResetsOnlyWhenAsked) {
    ViSession second = VI_NULL;
    ASSERT_EQ(m_driver.init("VXI0::40::INSTR", VI_TRUE, VI_TRUE, &second), VI_SUCCESS);
    EXPECT_EQ(Sent(), (Commands{"*IDN?", "*RST"}));
    EXPECT_EQ(m_driver.close(second), VI_SUCCESS);
    EXPECT_EQ(m_driver.close(second), VI_ERROR_INV_OBJECT);
}

// A resource that does not exist fails with a negative status and overwrites the caller's 77 with
// VI_NULL. A resource string ending in a line feed fails too, and neither attempt reaches the
// module.
TEST_F(Driver, InitFailsCleanlyOnAMissingResourceOrLibrary) {
    ViSession other = 77;
    EXPECT_LT(m_driver.init("VXI0::99::INSTR", VI_FALSE, VI_FALSE, &other), VI_SUCCESS);
    EXPECT_EQ(other, VI_NULL);
    EXPECT_LT(m_driver.init("GPIB0::9::INSTR\n", VI_FALSE, VI_FALSE, &other), VI_SUCCESS);
    EXPECT_TRUE(Sent().empty());
}

// cmdInt puts exactly one blank before the value: "DIG:CONT2 " with 1 becomes "DIG:CONT2 1", not a
// double blank.
TEST_F(Driver, ValuesFollowTheCommandAfterOneBlank) {
    EXPECT_EQ(m_driver.cmdInt(m_vi, "DIG:DATA0:BYTE:BIT3", 1), VI_SUCCESS);
    EXPECT_EQ(m_driver.cmdInt(m_vi, "DIG:CONT2 ", 1), VI_SUCCESS);
    EXPECT_EQ(m_driver.cmd(m_vi, "DIG:FLAG4:POL NEG"), VI_SUCCESS);
    EXPECT_EQ(Sent(), (Commands{"DIG:DATA0:BYTE:BIT3 1;*STB?", "DIG:CONT2 1;*STB?",
                                "DIG:FLAG4:POL NEG;*STB?"}));
    ViInt16 value = -1;
    EXPECT_EQ(m_driver.cmdInt16_Q(m_vi, "DIG:DATA0:BYTE:BIT3?", &value), VI_SUCCESS);
    EXPECT_EQ(value, 1);
    EXPECT_EQ(m_driver.cmdInt16_Q(m_vi, "DIG:CONT2?", &value), VI_SUCCESS);
    EXPECT_EQ(value, 1);
    char reply[31];
    EXPECT_EQ(m_driver.cmdString_Q(m_vi, "DIG:FLAG4:POL?", sizeof reply, reply), VI_SUCCESS);
    EXPECT_STREQ(reply, "NEG");
}

// With detection off, commands go out unchanged, with no ;*STB? suffix.
TEST_F(Driver, WithoutErrorDetectionNothingIsAdded) {
    m_driver.errorQueryDetect(m_vi, VI_FALSE);
    EXPECT_EQ(m_driver.cmd(m_vi, "DIG:CONT0 1"), VI_SUCCESS);
    ViInt16 value = 0;
    EXPECT_EQ(m_driver.cmdInt16_Q(m_vi, "DIG:CONT0?", &value), VI_SUCCESS);
    EXPECT_EQ(Sent(), (Commands{"DIG:CONT0 1", "DIG:CONT0?"}));
}

// An undefined header queues -113 and the query naming port 99 queues -114. The error queries then
// return them oldest first, then 0 once the queue is empty, after which commands succeed again.
TEST_F(Driver, QueuedModuleErrorsAreDetectedAndLeftForTheErrorQuery) {
    EXPECT_EQ(m_driver.cmd(m_vi, "DIG:BOGUS 1"), TQT5150_ERROR_INSTR_QUEUE);
    ViInt16 value = 0;
    // The failed query gives no reply, only the status byte: still the queued-errors status.
    EXPECT_EQ(m_driver.cmdInt16_Q(m_vi, "DIG:DATA99:BYTE:MON?", &value), TQT5150_ERROR_INSTR_QUEUE);
    ViInt16 statusByte = 0;
    EXPECT_EQ(m_driver.readStatusByte_Q(m_vi, &statusByte), VI_SUCCESS);
    // The test expects the bit with value 4 to be set while errors wait in the queue.
    EXPECT_EQ(statusByte & 4, 4);
    ViInt32 code = 0;
    char message[TQT5150_TEXT_BUFFER];
    EXPECT_EQ(m_driver.error_query(m_vi, &code, message), VI_SUCCESS);
    EXPECT_EQ(code, -113);
    EXPECT_STREQ(message, "Undefined header");
    EXPECT_EQ(m_driver.error_query(m_vi, &code, message), VI_SUCCESS);
    EXPECT_EQ(code, -114);
    EXPECT_EQ(m_driver.error_query(m_vi, &code, message), VI_SUCCESS);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(m_driver.cmd(m_vi, "DIG:CONT0 0"), VI_SUCCESS);
}

// A device clear between the two commands must not empty the queue, so the queued -222 still makes
// the second *OPC report a queue error.
TEST_F(Driver, DeviceClearKeepsTheErrorQueue) {
    QueueError();  // queued once the next message has been executed
    EXPECT_EQ(m_driver.cmd(m_vi, "*OPC"), VI_SUCCESS);
    EXPECT_EQ(m_driver.dcl(m_vi), VI_SUCCESS);
    EXPECT_EQ(m_driver.cmd(m_vi, "*OPC"), TQT5150_ERROR_INSTR_QUEUE);
    ViInt32 code = 0;
    char message[TQT5150_TEXT_BUFFER];
    EXPECT_EQ(m_driver.error_query(m_vi, &code, message), VI_SUCCESS);
    EXPECT_EQ(code, -222);
}

TEST_F(Driver, PortDataForEveryWidth) {
    // The signed casts show how raw patterns are sent: 0xABCD as ViInt16 is 43981 - 65536 =
    // -21555, 0x89ABCDEF as ViInt32 is -1985229329, and the 64-bit pair goes out as
    // 16909060,84281096.
    EXPECT_EQ(m_driver.sourByte(m_vi, 3, 200), VI_SUCCESS);
    EXPECT_EQ(m_driver.sourWord(m_vi, 2, static_cast<ViInt16>(0xABCD)), VI_SUCCESS);
    EXPECT_EQ(m_driver.sourLword(m_vi, 4, static_cast<ViInt32>(0x89ABCDEFu)), VI_SUCCESS);
    EXPECT_EQ(m_driver.sourLw64(m_vi, 0, 0x01020304, 0x05060708), VI_SUCCESS);
    EXPECT_EQ(m_driver.sourLw96(m_vi, 0, 1, 2, -3), VI_SUCCESS);
    EXPECT_EQ(Sent(),
              (Commands{"DIG:DATA3:BYTE 200;*STB?", "DIG:DATA2:WORD -21555;*STB?",
                        "DIG:DATA4:LWOR -1985229329;*STB?",
                        "DIG:DATA0:LW64 16909060,84281096;*STB?", "DIG:DATA0:LW96 1,2,-3;*STB?"}));
    // After the 96-bit write at port 0, the 32-bit monitor of port 8 reads -3, the third value
    // written.
    ViInt32 word = 0;
    EXPECT_EQ(m_driver.cmdInt32_Q(m_vi, "DIG:DATA8:LWOR:MON?", &word), VI_SUCCESS);
    EXPECT_EQ(word, -3);

    ViInt16 byte = 0;
    ViInt16 monitor = 0;
    // measByte_Q sends the MEAS: form and must agree with the port's own monitor query.
    EXPECT_EQ(m_driver.measByte_Q(m_vi, 5, &byte), VI_SUCCESS);
    EXPECT_EQ(m_driver.cmdInt16_Q(m_vi, "DIG:DATA5:BYTE:MON?", &monitor), VI_SUCCESS);
    EXPECT_EQ(byte, monitor);
    ViInt16 sixteen = 0;
    EXPECT_EQ(m_driver.measWord_Q(m_vi, 6, &sixteen), VI_SUCCESS);
    ViInt32 a = 0;
    ViInt32 b = 0;
    ViInt32 c = 0;
    EXPECT_EQ(m_driver.measLword_Q(m_vi, 8, &a), VI_SUCCESS);
    EXPECT_EQ(m_driver.measLw64_Q(m_vi, 0, &a, &b), VI_SUCCESS);
    EXPECT_EQ(m_driver.measLw96_Q(m_vi, 0, &a, &b, &c), VI_SUCCESS);
    EXPECT_EQ(Sent(), (Commands{"DIG:DATA8:LWOR:MON?;*STB?", "MEAS:DIG:DATA5:BYTE?;*STB?",
                                "DIG:DATA5:BYTE:MON?;*STB?", "MEAS:DIG:DATA6:WORD?;*STB?",
                                "MEAS:DIG:DATA8:LWOR?;*STB?", "MEAS:DIG:DATA0:LW64?;*STB?",
                                "MEAS:DIG:DATA0:LW96?;*STB?"}));
}

// Tries to switch the process to a decimal-comma locale; if neither is installed, the test still
// runs in the C locale.
TEST_F(Driver, RealsAreWrittenInTheCLocale) {
    // A decimal comma in the process locale must not reach the module.
    const bool haveCommaLocale = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr ||
                                 std::setlocale(LC_ALL, "fr_FR.UTF-8") != nullptr;
    // 1.5e-4 must go out as 0.00015, with a point, whatever the locale.
    EXPECT_EQ(m_driver.cmdReal(m_vi, "DIG:DATA0:BYTE:HAND:DEL ", 1.5e-4), VI_SUCCESS);
    ViReal64 delay = 0;
    EXPECT_EQ(m_driver.cmdReal64_Q(m_vi, "DIG:DATA0:BYTE:HAND:DEL?", &delay), VI_SUCCESS);
    // Restored before the checks, so failures and later tests run in the C locale.
    std::setlocale(LC_ALL, "C");
    EXPECT_DOUBLE_EQ(delay, 1.5e-4);
    EXPECT_EQ(Sent(), (Commands{"DIG:DATA0:BYTE:HAND:DEL 0.00015;*STB?",
                                "DIG:DATA0:BYTE:HAND:DEL?;*STB?"}));
    // 0.0 / 0.0 is NaN, which the driver refuses as parameter 3.
    EXPECT_EQ(m_driver.cmdReal(m_vi, "DIG:DATA0:BYTE:HAND:DEL ", 0.0 / 0.0), VI_ERROR_PARAMETER3);
    if (!haveCommaLocale) {
        GTEST_LOG_(INFO) << "no decimal-comma locale installed; checked in the C locale only";
    }
}

// A 4-byte buffer holds the three-letter reply plus its terminator; a buffer size of 0 is refused
// as parameter 3.
TEST_F(Driver, StringRepliesFitTheCallersBuffer) {
    char reply[4];
    EXPECT_EQ(m_driver.cmdString_Q(m_vi, "DIG:DATA0:BYTE:HAND?", sizeof reply, reply), VI_SUCCESS);
    EXPECT_STREQ(reply, "NON");
    EXPECT_EQ(m_driver.cmdString_Q(m_vi, "DIG:DATA0:BYTE:HAND?", 0, reply), VI_ERROR_PARAMETER3);
}

// A line feed inside the command is refused as parameter 2, as is a null command, and nothing is
// sent for either.
TEST_F(Driver, CommandsHoldingALineFeedAreRefused) {
    EXPECT_EQ(m_driver.cmd(m_vi, "DIG:CONT0 1\nTRAC:DEL:ALL"), VI_ERROR_PARAMETER2);
    EXPECT_EQ(m_driver.cmd(m_vi, nullptr), VI_ERROR_PARAMETER2);
    EXPECT_TRUE(Sent().empty());
}

TEST_F(Driver, TraceLifeCycle) {
    // Defines a 4-byte trace whose bytes all start at 7, as the read-back shows; the catalog lists
    // the name in quotes.
    EXPECT_EQ(m_driver.traceDef(m_vi, "RAMP1", 4, 7), VI_SUCCESS);
    ViInt32 size = 0;
    EXPECT_EQ(m_driver.traceDef_Q(m_vi, "RAMP1", &size), VI_SUCCESS);
    EXPECT_EQ(size, 4);
    char catalog[TQT5150_TEXT_BUFFER];
    EXPECT_EQ(m_driver.traceCat_Q(m_vi, catalog), VI_SUCCESS);
    EXPECT_STREQ(catalog, "\"RAMP1\"");
    std::array<ViByte, 4> bytes{};
    EXPECT_EQ(m_driver.traceData_Q(m_vi, "RAMP1", 4, bytes.data()), VI_SUCCESS);
    EXPECT_EQ(bytes, (std::array<ViByte, 4>{7, 7, 7, 7}));
    // Bytes that look like message syntax travel as data.
    const std::array<ViByte, 4> tricky{'\n', ';', 0, '"'};
    // The data travels as a definite-length block: #, one length digit, then 4, followed by the
    // raw bytes, which the module records as "[4 bytes]".
    EXPECT_EQ(m_driver.traceData(m_vi, "RAMP1", 4, tricky.data()), VI_SUCCESS);
    EXPECT_EQ(m_driver.traceData_Q(m_vi, "RAMP1", 4, bytes.data()), VI_SUCCESS);
    EXPECT_EQ(bytes, tricky);
    EXPECT_EQ(Sent(),
              (Commands{"TRAC:DEF \"RAMP1\",4,7;*STB?", "TRAC:DEF? \"RAMP1\";*STB?",
                        "TRAC:CAT?;*STB?", "TRAC:DATA? \"RAMP1\";*STB?",
                        "TRAC:DATA \"RAMP1\",#14[4 bytes];*STB?", "TRAC:DATA? \"RAMP1\";*STB?"}));
    // After deletion the catalog is empty, and asking for the trace's size reports a queued module
    // error.
    EXPECT_EQ(m_driver.traceDel(m_vi, "RAMP1"), VI_SUCCESS);
    EXPECT_EQ(m_driver.traceCat_Q(m_vi, catalog), VI_SUCCESS);
    EXPECT_STREQ(catalog, "");
    EXPECT_EQ(m_driver.traceDef_Q(m_vi, "RAMP1", &size), TQT5150_ERROR_INSTR_QUEUE);
}

// Reading a 4-byte trace into a 3-byte buffer is refused as an invalid response, and the buffer
// keeps 1, 2, 3.
TEST_F(Driver, FetchedTraceOfAnotherSizeLeavesTheBufferAlone) {
    ASSERT_EQ(m_driver.traceDef(m_vi, "T", 4, 9), VI_SUCCESS);
    std::array<ViByte, 3> small{1, 2, 3};
    EXPECT_EQ(m_driver.traceData_Q(m_vi, "T", 3, small.data()), VI_ERROR_INV_RESPONSE);
    EXPECT_EQ(small, (std::array<ViByte, 3>{1, 2, 3}));
    // Sending the wrong size is the module's to refuse.
    EXPECT_EQ(m_driver.traceData(m_vi, "T", 3, small.data()), TQT5150_ERROR_INSTR_QUEUE);
}

// Fills the largest trace with i * 7 truncated to a byte and checks that every byte survives the
// round trip.
TEST_F(Driver, FullSizeTraceRoundTrip) {
    ASSERT_EQ(m_driver.traceDef(m_vi, "BIG", TQT5150_MAX_TRACE_SIZE, 0), VI_SUCCESS);
    std::vector<ViByte> out(TQT5150_MAX_TRACE_SIZE);
    for (std::size_t i = 0; i < out.size(); ++i) {
        out[i] = static_cast<ViByte>(i * 7);
    }
    EXPECT_EQ(m_driver.traceData(m_vi, "BIG", TQT5150_MAX_TRACE_SIZE, out.data()), VI_SUCCESS);
    std::vector<ViByte> in(TQT5150_MAX_TRACE_SIZE);
    EXPECT_EQ(m_driver.traceData_Q(m_vi, "BIG", TQT5150_MAX_TRACE_SIZE, in.data()), VI_SUCCESS);
    EXPECT_EQ(in, out);
}

// Names holding a quote, a line feed or a tab, names with a non-ASCII byte, and the empty name are
// refused by every trace call. The name's position decides the parameter number: 2, or 3 after a
// port.
TEST_F(Driver, TraceNamesThatWouldBreakTheSyntaxAreNeverSent) {
    ViInt32 size = 0;
    ViByte byte = 0;
    for (const char* name : {"BAD\"NAME", "A\nB", "", "TAB\tX", "\xC4RGER"}) {
        EXPECT_EQ(m_driver.traceDef(m_vi, name, 4, 0), VI_ERROR_PARAMETER2) << name;
        EXPECT_EQ(m_driver.traceDef_Q(m_vi, name, &size), VI_ERROR_PARAMETER2);
        EXPECT_EQ(m_driver.traceDel(m_vi, name), VI_ERROR_PARAMETER2);
        EXPECT_EQ(m_driver.traceData(m_vi, name, 1, &byte), VI_ERROR_PARAMETER2);
        EXPECT_EQ(m_driver.traceData_Q(m_vi, name, 1, &byte), VI_ERROR_PARAMETER2);
        EXPECT_EQ(m_driver.sourByteTrace(m_vi, 0, name), VI_ERROR_PARAMETER3);
        EXPECT_EQ(m_driver.measByteTrace(m_vi, 0, name), VI_ERROR_PARAMETER3);
    }
    // A null name is refused the same way, and none of these calls sends anything.
    EXPECT_EQ(m_driver.traceDef(m_vi, nullptr, 4, 0), VI_ERROR_PARAMETER2);
    EXPECT_TRUE(Sent().empty());
}

// Each null output pointer is reported by its own position, 3 to 5 after vi and port, and nothing
// is sent.
TEST_F(Driver, AMissingOutputOfAWideMeasureIsRefusedByPosition) {
    ViInt32 a = 0;
    ViInt32 b = 0;
    ViInt32 c = 0;
    EXPECT_EQ(m_driver.measLw64_Q(m_vi, 0, nullptr, &b), VI_ERROR_PARAMETER3);
    EXPECT_EQ(m_driver.measLw64_Q(m_vi, 0, &a, nullptr), VI_ERROR_PARAMETER4);
    EXPECT_EQ(m_driver.measLw96_Q(m_vi, 0, nullptr, &b, &c), VI_ERROR_PARAMETER3);
    EXPECT_EQ(m_driver.measLw96_Q(m_vi, 0, &a, nullptr, &c), VI_ERROR_PARAMETER4);
    EXPECT_EQ(m_driver.measLw96_Q(m_vi, 0, &a, &b, nullptr), VI_ERROR_PARAMETER5);
    EXPECT_TRUE(Sent().empty());
}

TEST_F(Driver, TracesPlayAndRecordByWidth) {
    ASSERT_EQ(m_driver.traceDef(m_vi, "P", 24, 1), VI_SUCCESS);
    // Discards the definition command so the check below covers only the trace calls.
    Sent();
    EXPECT_EQ(m_driver.sourByteTrace(m_vi, 3, "P"), VI_SUCCESS);
    EXPECT_EQ(m_driver.sourWordTrace(m_vi, 2, "P"), VI_SUCCESS);
    EXPECT_EQ(m_driver.sourLwordTrace(m_vi, 4, "P"), VI_SUCCESS);
    EXPECT_EQ(m_driver.sourLw64Trace(m_vi, 0, "P"), VI_SUCCESS);
    EXPECT_EQ(m_driver.sourLw96Trace(m_vi, 0, "P"), VI_SUCCESS);
    EXPECT_EQ(m_driver.measByteTrace(m_vi, 3, "P"), VI_SUCCESS);
    EXPECT_EQ(m_driver.measWordTrace(m_vi, 2, "P"), VI_SUCCESS);
    EXPECT_EQ(m_driver.measLwordTrace(m_vi, 4, "P"), VI_SUCCESS);
    EXPECT_EQ(m_driver.measLw64Trace(m_vi, 0, "P"), VI_SUCCESS);
    EXPECT_EQ(m_driver.measLw96Trace(m_vi, 0, "P"), VI_SUCCESS);
    EXPECT_EQ(
        Sent(),
        (Commands{"DIG:DATA3:BYTE:TRAC \"P\";*STB?", "DIG:DATA2:WORD:TRAC \"P\";*STB?",
                  "DIG:DATA4:LWOR:TRAC \"P\";*STB?", "DIG:DATA0:LW64:TRAC \"P\";*STB?",
                  "DIG:DATA0:LW96:TRAC \"P\";*STB?", "SENS:DIG:DATA3:BYTE:TRAC \"P\";*STB?",
                  "SENS:DIG:DATA2:WORD:TRAC \"P\";*STB?", "SENS:DIG:DATA4:LWOR:TRAC \"P\";*STB?",
                  "SENS:DIG:DATA0:LW64:TRAC \"P\";*STB?", "SENS:DIG:DATA0:LW96:TRAC \"P\";*STB?"}));
    EXPECT_EQ(m_driver.traceDelAll(m_vi), VI_SUCCESS);
    EXPECT_EQ(Sent(), Commands{"TRAC:DEL:ALL;*STB?"});
}

// With a 50 ms timeout and one reply delayed by 200 ms, the query fails with the status checked
// here. The next query must still receive its own POS reply, not the late one.
TEST_F(Driver, TimeOutIsReportedAndTheNextQueryGetsItsOwnReply) {
    ASSERT_EQ(m_driver.timeOut(m_vi, 50), VI_SUCCESS);
    sim::Faults faults;
    faults.replyDelay = std::chrono::milliseconds(200);
    faults.delayCount = 1;
    m_module->SetFaults(faults);
    ViInt16 value = 0;
    EXPECT_EQ(m_driver.cmdInt16_Q(m_vi, "*OPC?", &value), static_cast<ViStatus>(0xBFFF0015));
    char reply[31];
    EXPECT_EQ(m_driver.cmdString_Q(m_vi, "DIG:DATA0:BYTE:POL?", sizeof reply, reply), VI_SUCCESS);
    EXPECT_STREQ(reply, "POS");

    // Clears every fault before asking for one lost reply.
    faults = {};
    faults.noReplyCount = 1;
    m_module->SetFaults(faults);
    EXPECT_EQ(m_driver.cmd(m_vi, "DIG:CONT0 1"), VI_ERROR_TMO);  // the status byte never came
    // A negative timeout is refused as parameter 2.
    EXPECT_EQ(m_driver.timeOut(m_vi, -1), VI_ERROR_PARAMETER2);
}

TEST_F(Driver, SelfTestResetAndStatus) {
    ViInt16 code = -1;
    char message[TQT5150_TEXT_BUFFER];
    // A passing self-test gives code 0 and its message.
    EXPECT_EQ(m_driver.self_test(m_vi, &code, message), VI_SUCCESS);
    EXPECT_EQ(code, 0);
    EXPECT_STREQ(message, "Self test passed");
    // With detection off, self_test reports the failure only through code and message and returns
    // VI_SUCCESS. The error it queues surfaces at the next command once detection is back on.
    m_driver.errorQueryDetect(m_vi, VI_FALSE);
    ASSERT_EQ(m_driver.cmd(m_vi, "SIM:TST 5"), VI_SUCCESS);
    EXPECT_EQ(m_driver.self_test(m_vi, &code, message), VI_SUCCESS);
    EXPECT_EQ(code, 5);
    EXPECT_STREQ(message, "Self test failed");
    m_driver.errorQueryDetect(m_vi, VI_TRUE);
    EXPECT_EQ(m_driver.reset(m_vi), TQT5150_ERROR_INSTR_QUEUE);  // the failed self-test queued -330
    ViInt16 statusByte = 0;
    EXPECT_EQ(m_driver.readStatusByte_Q(m_vi, &statusByte), VI_SUCCESS);
    EXPECT_EQ(statusByte & 4, 4);
}

// A session number the driver never handed out is refused by queries and by device clear alike.
TEST_F(Driver, UnknownSessionIsRefused) {
    ViInt16 value = 0;
    EXPECT_EQ(m_driver.cmdInt16_Q(m_vi + 1000, "*OPC?", &value), VI_ERROR_INV_OBJECT);
    EXPECT_EQ(m_driver.dcl(m_vi + 1000), VI_ERROR_INV_OBJECT);
}

}  // namespace
