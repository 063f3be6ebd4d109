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

class Driver : public ::testing::Test {
protected:
    void SetUp() override
    {
        setenv("SFP_VISA_LIBRARY", SFPVISA_LIBRARY_PATH, 1);
        ASSERT_EQ(driver.bound, 43);
        ASSERT_EQ(visa.OpenDefaultRM(&rm), VI_SUCCESS);
        ASSERT_EQ(visa.Open(rm, "VXI0::40::INSTR", VI_NO_LOCK, 0, &probe), VI_SUCCESS);
        module = visa.SimModule(probe);
        ASSERT_NE(module, nullptr);
        ASSERT_EQ(driver.init("VXI0::40::INSTR", VI_FALSE, VI_FALSE, &vi), VI_SUCCESS);
        ASSERT_NE(vi, VI_NULL);
        driver.timeOut(vi, 5000);
        driver.errorQueryDetect(vi, VI_TRUE);
        module->ClearRecordedCommands();
    }
    void TearDown() override
    {
        if (vi != VI_NULL) {
            driver.close(vi);
        }
        visa.Close(rm);
    }
    std::vector<std::string> Sent()
    {
        auto commands = module->RecordedCommands();
        module->ClearRecordedCommands();
        return commands;
    }
    void QueueError()
    {
        sim::Faults faults;
        faults.queuedError = -222;
        module->SetFaults(faults);
    }

    ScopedBusConfig bus{"vxi_slot5.bus"};
    VisaLoader visa;
    DriverLoader driver;
    ViSession rm = VI_NULL;
    ViSession probe = VI_NULL;
    ViSession vi = VI_NULL;
    sim::Module* module = nullptr;
};

using Commands = std::vector<std::string>;

TEST_F(Driver, InitResetsOnlyWhenAsked)
{
    ViSession second = VI_NULL;
    ASSERT_EQ(driver.init("VXI0::40::INSTR", VI_TRUE, VI_TRUE, &second), VI_SUCCESS);
    EXPECT_EQ(Sent(), (Commands{"*IDN?", "*RST"}));
    EXPECT_EQ(driver.close(second), VI_SUCCESS);
    EXPECT_EQ(driver.close(second), VI_ERROR_INV_OBJECT);
}

TEST_F(Driver, InitFailsCleanlyOnAMissingResourceOrLibrary)
{
    ViSession other = 77;
    EXPECT_LT(driver.init("VXI0::99::INSTR", VI_FALSE, VI_FALSE, &other), VI_SUCCESS);
    EXPECT_EQ(other, VI_NULL);
    EXPECT_LT(driver.init("GPIB0::9::INSTR\n", VI_FALSE, VI_FALSE, &other), VI_SUCCESS);
    EXPECT_TRUE(Sent().empty());
}

TEST_F(Driver, ValuesFollowTheCommandAfterOneBlank)
{
    EXPECT_EQ(driver.cmdInt(vi, "DIG:DATA0:BYTE:BIT3", 1), VI_SUCCESS);
    EXPECT_EQ(driver.cmdInt(vi, "DIG:CONT2 ", 1), VI_SUCCESS);
    EXPECT_EQ(driver.cmd(vi, "DIG:FLAG4:POL NEG"), VI_SUCCESS);
    EXPECT_EQ(Sent(), (Commands{"DIG:DATA0:BYTE:BIT3 1;*STB?", "DIG:CONT2 1;*STB?", "DIG:FLAG4:POL NEG;*STB?"}));
    ViInt16 value = -1;
    EXPECT_EQ(driver.cmdInt16_Q(vi, "DIG:DATA0:BYTE:BIT3?", &value), VI_SUCCESS);
    EXPECT_EQ(value, 1);
    EXPECT_EQ(driver.cmdInt16_Q(vi, "DIG:CONT2?", &value), VI_SUCCESS);
    EXPECT_EQ(value, 1);
    char reply[31];
    EXPECT_EQ(driver.cmdString_Q(vi, "DIG:FLAG4:POL?", sizeof reply, reply), VI_SUCCESS);
    EXPECT_STREQ(reply, "NEG");
}

TEST_F(Driver, WithoutErrorDetectionNothingIsAdded)
{
    driver.errorQueryDetect(vi, VI_FALSE);
    EXPECT_EQ(driver.cmd(vi, "DIG:CONT0 1"), VI_SUCCESS);
    ViInt16 value = 0;
    EXPECT_EQ(driver.cmdInt16_Q(vi, "DIG:CONT0?", &value), VI_SUCCESS);
    EXPECT_EQ(Sent(), (Commands{"DIG:CONT0 1", "DIG:CONT0?"}));
}

TEST_F(Driver, QueuedModuleErrorsAreDetectedAndLeftForTheErrorQuery)
{
    EXPECT_EQ(driver.cmd(vi, "DIG:BOGUS 1"), TQT5150_ERROR_INSTR_QUEUE);
    ViInt16 value = 0;
    // The failed query gives no reply, only the status byte: still the queued-errors status.
    EXPECT_EQ(driver.cmdInt16_Q(vi, "DIG:DATA99:BYTE:MON?", &value), TQT5150_ERROR_INSTR_QUEUE);
    ViInt16 statusByte = 0;
    EXPECT_EQ(driver.readStatusByte_Q(vi, &statusByte), VI_SUCCESS);
    EXPECT_EQ(statusByte & 4, 4);
    ViInt32 code = 0;
    char message[TQT5150_TEXT_BUFFER];
    EXPECT_EQ(driver.error_query(vi, &code, message), VI_SUCCESS);
    EXPECT_EQ(code, -113);
    EXPECT_STREQ(message, "Undefined header");
    EXPECT_EQ(driver.error_query(vi, &code, message), VI_SUCCESS);
    EXPECT_EQ(code, -114);
    EXPECT_EQ(driver.error_query(vi, &code, message), VI_SUCCESS);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(driver.cmd(vi, "DIG:CONT0 0"), VI_SUCCESS);
}

TEST_F(Driver, DeviceClearKeepsTheErrorQueue)
{
    QueueError();  // queued once the next message has been executed
    EXPECT_EQ(driver.cmd(vi, "*OPC"), VI_SUCCESS);
    EXPECT_EQ(driver.dcl(vi), VI_SUCCESS);
    EXPECT_EQ(driver.cmd(vi, "*OPC"), TQT5150_ERROR_INSTR_QUEUE);
    ViInt32 code = 0;
    char message[TQT5150_TEXT_BUFFER];
    EXPECT_EQ(driver.error_query(vi, &code, message), VI_SUCCESS);
    EXPECT_EQ(code, -222);
}

TEST_F(Driver, PortDataForEveryWidth)
{
    EXPECT_EQ(driver.sourByte(vi, 3, 200), VI_SUCCESS);
    EXPECT_EQ(driver.sourWord(vi, 2, static_cast<ViInt16>(0xABCD)), VI_SUCCESS);
    EXPECT_EQ(driver.sourLword(vi, 4, static_cast<ViInt32>(0x89ABCDEFu)), VI_SUCCESS);
    EXPECT_EQ(driver.sourLw64(vi, 0, 0x01020304, 0x05060708), VI_SUCCESS);
    EXPECT_EQ(driver.sourLw96(vi, 0, 1, 2, -3), VI_SUCCESS);
    EXPECT_EQ(Sent(), (Commands{"DIG:DATA3:BYTE 200;*STB?", "DIG:DATA2:WORD -21555;*STB?",
                                "DIG:DATA4:LWOR -1985229329;*STB?", "DIG:DATA0:LW64 16909060,84281096;*STB?",
                                "DIG:DATA0:LW96 1,2,-3;*STB?"}));
    ViInt32 word = 0;
    EXPECT_EQ(driver.cmdInt32_Q(vi, "DIG:DATA8:LWOR:MON?", &word), VI_SUCCESS);
    EXPECT_EQ(word, -3);

    ViInt16 byte = 0;
    ViInt16 monitor = 0;
    EXPECT_EQ(driver.measByte_Q(vi, 5, &byte), VI_SUCCESS);
    EXPECT_EQ(driver.cmdInt16_Q(vi, "DIG:DATA5:BYTE:MON?", &monitor), VI_SUCCESS);
    EXPECT_EQ(byte, monitor);
    ViInt16 sixteen = 0;
    EXPECT_EQ(driver.measWord_Q(vi, 6, &sixteen), VI_SUCCESS);
    ViInt32 a = 0;
    ViInt32 b = 0;
    ViInt32 c = 0;
    EXPECT_EQ(driver.measLword_Q(vi, 8, &a), VI_SUCCESS);
    EXPECT_EQ(driver.measLw64_Q(vi, 0, &a, &b), VI_SUCCESS);
    EXPECT_EQ(driver.measLw96_Q(vi, 0, &a, &b, &c), VI_SUCCESS);
    EXPECT_EQ(Sent(), (Commands{"DIG:DATA8:LWOR:MON?;*STB?", "MEAS:DIG:DATA5:BYTE?;*STB?", "DIG:DATA5:BYTE:MON?;*STB?",
                                "MEAS:DIG:DATA6:WORD?;*STB?", "MEAS:DIG:DATA8:LWOR?;*STB?", "MEAS:DIG:DATA0:LW64?;*STB?",
                                "MEAS:DIG:DATA0:LW96?;*STB?"}));
}

TEST_F(Driver, RealsAreWrittenInTheCLocale)
{
    // A decimal comma in the process locale must not reach the module.
    const bool haveCommaLocale = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr ||
                                 std::setlocale(LC_ALL, "fr_FR.UTF-8") != nullptr;
    EXPECT_EQ(driver.cmdReal(vi, "DIG:DATA0:BYTE:HAND:DEL ", 1.5e-4), VI_SUCCESS);
    ViReal64 delay = 0;
    EXPECT_EQ(driver.cmdReal64_Q(vi, "DIG:DATA0:BYTE:HAND:DEL?", &delay), VI_SUCCESS);
    std::setlocale(LC_ALL, "C");
    EXPECT_DOUBLE_EQ(delay, 1.5e-4);
    EXPECT_EQ(Sent(), (Commands{"DIG:DATA0:BYTE:HAND:DEL 0.00015;*STB?", "DIG:DATA0:BYTE:HAND:DEL?;*STB?"}));
    EXPECT_EQ(driver.cmdReal(vi, "DIG:DATA0:BYTE:HAND:DEL ", 0.0 / 0.0), VI_ERROR_PARAMETER3);
    if (!haveCommaLocale) {
        GTEST_LOG_(INFO) << "no decimal-comma locale installed; checked in the C locale only";
    }
}

TEST_F(Driver, StringRepliesFitTheCallersBuffer)
{
    char reply[4];
    EXPECT_EQ(driver.cmdString_Q(vi, "DIG:DATA0:BYTE:HAND?", sizeof reply, reply), VI_SUCCESS);
    EXPECT_STREQ(reply, "NON");
    EXPECT_EQ(driver.cmdString_Q(vi, "DIG:DATA0:BYTE:HAND?", 0, reply), VI_ERROR_PARAMETER3);
}

TEST_F(Driver, CommandsHoldingALineFeedAreRefused)
{
    EXPECT_EQ(driver.cmd(vi, "DIG:CONT0 1\nTRAC:DEL:ALL"), VI_ERROR_PARAMETER2);
    EXPECT_EQ(driver.cmd(vi, nullptr), VI_ERROR_PARAMETER2);
    EXPECT_TRUE(Sent().empty());
}

TEST_F(Driver, TraceLifeCycle)
{
    EXPECT_EQ(driver.traceDef(vi, "RAMP1", 4, 7), VI_SUCCESS);
    ViInt32 size = 0;
    EXPECT_EQ(driver.traceDef_Q(vi, "RAMP1", &size), VI_SUCCESS);
    EXPECT_EQ(size, 4);
    char catalog[TQT5150_TEXT_BUFFER];
    EXPECT_EQ(driver.traceCat_Q(vi, catalog), VI_SUCCESS);
    EXPECT_STREQ(catalog, "\"RAMP1\"");
    std::array<ViByte, 4> bytes{};
    EXPECT_EQ(driver.traceData_Q(vi, "RAMP1", 4, bytes.data()), VI_SUCCESS);
    EXPECT_EQ(bytes, (std::array<ViByte, 4>{7, 7, 7, 7}));
    // Bytes that look like message syntax travel as data.
    const std::array<ViByte, 4> tricky{'\n', ';', 0, '"'};
    EXPECT_EQ(driver.traceData(vi, "RAMP1", 4, tricky.data()), VI_SUCCESS);
    EXPECT_EQ(driver.traceData_Q(vi, "RAMP1", 4, bytes.data()), VI_SUCCESS);
    EXPECT_EQ(bytes, tricky);
    EXPECT_EQ(Sent(), (Commands{"TRAC:DEF \"RAMP1\",4,7;*STB?", "TRAC:DEF? \"RAMP1\";*STB?", "TRAC:CAT?;*STB?",
                                "TRAC:DATA? \"RAMP1\";*STB?", "TRAC:DATA \"RAMP1\",#14[4 bytes];*STB?",
                                "TRAC:DATA? \"RAMP1\";*STB?"}));
    EXPECT_EQ(driver.traceDel(vi, "RAMP1"), VI_SUCCESS);
    EXPECT_EQ(driver.traceCat_Q(vi, catalog), VI_SUCCESS);
    EXPECT_STREQ(catalog, "");
    EXPECT_EQ(driver.traceDef_Q(vi, "RAMP1", &size), TQT5150_ERROR_INSTR_QUEUE);
}

TEST_F(Driver, FetchedTraceOfAnotherSizeLeavesTheBufferAlone)
{
    ASSERT_EQ(driver.traceDef(vi, "T", 4, 9), VI_SUCCESS);
    std::array<ViByte, 3> small{1, 2, 3};
    EXPECT_EQ(driver.traceData_Q(vi, "T", 3, small.data()), VI_ERROR_INV_RESPONSE);
    EXPECT_EQ(small, (std::array<ViByte, 3>{1, 2, 3}));
    // Sending the wrong size is the module's to refuse.
    EXPECT_EQ(driver.traceData(vi, "T", 3, small.data()), TQT5150_ERROR_INSTR_QUEUE);
}

TEST_F(Driver, FullSizeTraceRoundTrip)
{
    ASSERT_EQ(driver.traceDef(vi, "BIG", TQT5150_MAX_TRACE_SIZE, 0), VI_SUCCESS);
    std::vector<ViByte> out(TQT5150_MAX_TRACE_SIZE);
    for (std::size_t i = 0; i < out.size(); ++i) {
        out[i] = static_cast<ViByte>(i * 7);
    }
    EXPECT_EQ(driver.traceData(vi, "BIG", TQT5150_MAX_TRACE_SIZE, out.data()), VI_SUCCESS);
    std::vector<ViByte> in(TQT5150_MAX_TRACE_SIZE);
    EXPECT_EQ(driver.traceData_Q(vi, "BIG", TQT5150_MAX_TRACE_SIZE, in.data()), VI_SUCCESS);
    EXPECT_EQ(in, out);
}

TEST_F(Driver, TraceNamesThatWouldBreakTheSyntaxAreNeverSent)
{
    ViInt32 size = 0;
    ViByte byte = 0;
    for (const char* name : {"BAD\"NAME", "A\nB", "", "TAB\tX", "\xC4RGER"}) {
        EXPECT_EQ(driver.traceDef(vi, name, 4, 0), VI_ERROR_PARAMETER2) << name;
        EXPECT_EQ(driver.traceDef_Q(vi, name, &size), VI_ERROR_PARAMETER2);
        EXPECT_EQ(driver.traceDel(vi, name), VI_ERROR_PARAMETER2);
        EXPECT_EQ(driver.traceData(vi, name, 1, &byte), VI_ERROR_PARAMETER2);
        EXPECT_EQ(driver.traceData_Q(vi, name, 1, &byte), VI_ERROR_PARAMETER2);
        EXPECT_EQ(driver.sourByteTrace(vi, 0, name), VI_ERROR_PARAMETER3);
        EXPECT_EQ(driver.measByteTrace(vi, 0, name), VI_ERROR_PARAMETER3);
    }
    EXPECT_EQ(driver.traceDef(vi, nullptr, 4, 0), VI_ERROR_PARAMETER2);
    EXPECT_TRUE(Sent().empty());
}

TEST_F(Driver, AMissingOutputOfAWideMeasureIsRefusedByPosition)
{
    ViInt32 a = 0;
    ViInt32 b = 0;
    ViInt32 c = 0;
    EXPECT_EQ(driver.measLw64_Q(vi, 0, nullptr, &b), VI_ERROR_PARAMETER3);
    EXPECT_EQ(driver.measLw64_Q(vi, 0, &a, nullptr), VI_ERROR_PARAMETER4);
    EXPECT_EQ(driver.measLw96_Q(vi, 0, nullptr, &b, &c), VI_ERROR_PARAMETER3);
    EXPECT_EQ(driver.measLw96_Q(vi, 0, &a, nullptr, &c), VI_ERROR_PARAMETER4);
    EXPECT_EQ(driver.measLw96_Q(vi, 0, &a, &b, nullptr), VI_ERROR_PARAMETER5);
    EXPECT_TRUE(Sent().empty());
}

TEST_F(Driver, TracesPlayAndRecordByWidth)
{
    ASSERT_EQ(driver.traceDef(vi, "P", 24, 1), VI_SUCCESS);
    Sent();
    EXPECT_EQ(driver.sourByteTrace(vi, 3, "P"), VI_SUCCESS);
    EXPECT_EQ(driver.sourWordTrace(vi, 2, "P"), VI_SUCCESS);
    EXPECT_EQ(driver.sourLwordTrace(vi, 4, "P"), VI_SUCCESS);
    EXPECT_EQ(driver.sourLw64Trace(vi, 0, "P"), VI_SUCCESS);
    EXPECT_EQ(driver.sourLw96Trace(vi, 0, "P"), VI_SUCCESS);
    EXPECT_EQ(driver.measByteTrace(vi, 3, "P"), VI_SUCCESS);
    EXPECT_EQ(driver.measWordTrace(vi, 2, "P"), VI_SUCCESS);
    EXPECT_EQ(driver.measLwordTrace(vi, 4, "P"), VI_SUCCESS);
    EXPECT_EQ(driver.measLw64Trace(vi, 0, "P"), VI_SUCCESS);
    EXPECT_EQ(driver.measLw96Trace(vi, 0, "P"), VI_SUCCESS);
    EXPECT_EQ(Sent(), (Commands{
                          "DIG:DATA3:BYTE:TRAC \"P\";*STB?", "DIG:DATA2:WORD:TRAC \"P\";*STB?",
                          "DIG:DATA4:LWOR:TRAC \"P\";*STB?", "DIG:DATA0:LW64:TRAC \"P\";*STB?",
                          "DIG:DATA0:LW96:TRAC \"P\";*STB?", "SENS:DIG:DATA3:BYTE:TRAC \"P\";*STB?",
                          "SENS:DIG:DATA2:WORD:TRAC \"P\";*STB?", "SENS:DIG:DATA4:LWOR:TRAC \"P\";*STB?",
                          "SENS:DIG:DATA0:LW64:TRAC \"P\";*STB?", "SENS:DIG:DATA0:LW96:TRAC \"P\";*STB?"}));
    EXPECT_EQ(driver.traceDelAll(vi), VI_SUCCESS);
    EXPECT_EQ(Sent(), Commands{"TRAC:DEL:ALL;*STB?"});
}

TEST_F(Driver, TimeOutIsReportedAndTheNextQueryGetsItsOwnReply)
{
    ASSERT_EQ(driver.timeOut(vi, 50), VI_SUCCESS);
    sim::Faults faults;
    faults.replyDelay = std::chrono::milliseconds(200);
    faults.delayCount = 1;
    module->SetFaults(faults);
    ViInt16 value = 0;
    EXPECT_EQ(driver.cmdInt16_Q(vi, "*OPC?", &value), static_cast<ViStatus>(0xBFFF0015));
    char reply[31];
    EXPECT_EQ(driver.cmdString_Q(vi, "DIG:DATA0:BYTE:POL?", sizeof reply, reply), VI_SUCCESS);
    EXPECT_STREQ(reply, "POS");

    faults = {};
    faults.noReplyCount = 1;
    module->SetFaults(faults);
    EXPECT_EQ(driver.cmd(vi, "DIG:CONT0 1"), VI_ERROR_TMO);  // the status byte never came
    EXPECT_EQ(driver.timeOut(vi, -1), VI_ERROR_PARAMETER2);
}

TEST_F(Driver, SelfTestResetAndStatus)
{
    ViInt16 code = -1;
    char message[TQT5150_TEXT_BUFFER];
    EXPECT_EQ(driver.self_test(vi, &code, message), VI_SUCCESS);
    EXPECT_EQ(code, 0);
    EXPECT_STREQ(message, "Self test passed");
    driver.errorQueryDetect(vi, VI_FALSE);
    ASSERT_EQ(driver.cmd(vi, "SIM:TST 5"), VI_SUCCESS);
    EXPECT_EQ(driver.self_test(vi, &code, message), VI_SUCCESS);
    EXPECT_EQ(code, 5);
    EXPECT_STREQ(message, "Self test failed");
    driver.errorQueryDetect(vi, VI_TRUE);
    EXPECT_EQ(driver.reset(vi), TQT5150_ERROR_INSTR_QUEUE);  // the failed self-test queued -330
    ViInt16 statusByte = 0;
    EXPECT_EQ(driver.readStatusByte_Q(vi, &statusByte), VI_SUCCESS);
    EXPECT_EQ(statusByte & 4, 4);
}

TEST_F(Driver, UnknownSessionIsRefused)
{
    ViInt16 value = 0;
    EXPECT_EQ(driver.cmdInt16_Q(vi + 1000, "*OPC?", &value), VI_ERROR_INV_OBJECT);
    EXPECT_EQ(driver.dcl(vi + 1000), VI_ERROR_INV_OBJECT);
}

}  // namespace
