// The driver-call log of the live instrument over the real libraries and the simulated module:
// off unless SFP_IO_TRACE names a file, one line per driver call with its name, arguments,
// status, duration and reply, and never fatal when the file cannot be opened.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "instrument/io_trace.h"
#include "tests/live/live_stack.h"

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::MatchesRegex;
using ::testing::StartsWith;

namespace {

bool FileExists(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0;
}

class IoTraceTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(stack.ok);
        // mkstemp replaces the six X's in place and creates the file, so each test gets a name no
        // other file has at that moment; only the name is kept.
        char path[] = "/tmp/sfp-io-traceXXXXXX";
        const int fd = mkstemp(path);
        ASSERT_GE(fd, 0);
        close(fd);
        unlink(path);  // the trace creates it
        tracePath = path;
    }

    void TearDown() override {
        // The instrument is destroyed before the variable is cleared and the file unlinked, so no
        // later test inherits either the traced instrument or the variable.
        stack.instrument.reset();
        unsetenv(CIoTrace::kEnvironmentVariable);
        unlink(tracePath.c_str());
    }

    // The live instrument with SFP_IO_TRACE set to `value`; its opening reset is the first call.
    CLiveInstrument& Traced(const std::string& value) {
        // The variable must be set before MakeInstrument because the trace is settled when the
        // instrument is made, as the stderr warning captured around Traced shows; the overwrite
        // flag 1 replaces any earlier value.
        setenv(CIoTrace::kEnvironmentVariable, value.c_str(), 1);
        CLiveInstrument& live = stack.MakeInstrument();
        // The session number is kept as text because every logged driver call shows it as its
        // first argument, and Call builds expected lines from it.
        session = std::to_string(live.session);
        return live;
    }

    // The trace's lines after the opening reset, each without its time stamp.
    std::vector<std::string> Lines() {
        std::ifstream in(tracePath);
        std::vector<std::string> lines;
        std::string line;
        // The first line is the opening reset written when the instrument was made; skipping it
        // makes index 0 the first call the test itself makes.
        bool first = true;
        while (std::getline(in, line)) {
            if (first) {
                first = false;
                continue;
            }
            // Each logged line is a time stamp, one space, then "name(args) status=..."; cutting
            // after the first blank leaves the part the tests compare, and a line without a blank
            // is kept whole.
            const auto blank = line.find(' ');
            lines.push_back(blank == std::string::npos ? line : line.substr(blank + 1));
        }
        return lines;
    }

    // "<entry>(<session>, <rest>) status=<status>" as a line starts.
    std::string Call(const std::string& entry, const std::string& rest, const std::string& status) {
        // With session 7, Call("tqt5150_cmdInt", "\"X\", 1", "0x00000000 VI_SUCCESS") gives
        // tqt5150_cmdInt(7, "X", 1) status=0x00000000 VI_SUCCESS time= ; an empty rest drops the
        // comma, as in tqt5150_error_query(7). Ending at "time=" lets StartsWith match while the
        // duration varies.
        return entry + "(" + session + (rest.empty() ? "" : ", " + rest) + ") status=" + status +
               " time=";
    }

    CLiveStack stack;
    std::string tracePath;
    std::string session;
};

TEST_F(IoTraceTest, UnsetVariableWritesNothing) {
    // The variable is cleared explicitly so a value in the test process's environment cannot turn
    // tracing on.
    unsetenv(CIoTrace::kEnvironmentVariable);
    CLiveInstrument& live = stack.MakeInstrument();
    // The query succeeding shows the missing file is due to tracing being off, not to a failed
    // instrument.
    EXPECT_EQ(live.QueryOperationComplete(), 1);
    EXPECT_FALSE(FileExists(tracePath));
}

TEST_F(IoTraceTest, EmptyVariableWritesNothing) {
    // An empty value is treated like no value: nothing is created at the temporary path.
    CLiveInstrument& live = Traced("");
    EXPECT_EQ(live.QueryOperationComplete(), 1);
    EXPECT_FALSE(FileExists(tracePath));
}

TEST_F(IoTraceTest, EveryCallIsOneLineInOrderWithArgumentsStatusAndReply) {
    CLiveInstrument& live = Traced(tracePath);
    EXPECT_EQ(live.QueryOperationComplete(), 1);
    live.SetDataPolarity(1);
    EXPECT_EQ(live.GetDataPolarity(1), 1);
    live.SetBit(1);

    std::ifstream in(tracePath);
    std::string opening;
    std::getline(in, opening);
    // Only here is the time stamp checked: UTC with six fractional digits and a trailing Z. The
    // reset has the session as its sole argument and no reply, logged as "-".
    EXPECT_THAT(opening,
                MatchesRegex("[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}\\.[0-9]{6}Z "
                             "tqt5150_reset\\([0-9]+\\) status=0x00000000 VI_SUCCESS "
                             "time=[0-9]+us reply=-"));
    const auto lines = Lines();
    // Each of the four operations here makes exactly one driver call, so the trace holds four
    // lines after the reset.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_THAT(lines[0],
                StartsWith(Call("tqt5150_cmdInt16_Q", "\"*OPC?\"", "0x00000000 VI_SUCCESS")));
    EXPECT_THAT(lines[0], MatchesRegex(".* time=[0-9]+us reply=1"));
    EXPECT_THAT(lines[1], StartsWith(Call("tqt5150_cmd", "\"DIG:DATA0:BYTE:POL NEG\"",
                                          "0x00000000 VI_SUCCESS")));
    // A plain command has no reply, so its reply field is "-".
    EXPECT_THAT(lines[1], HasSubstr("reply=-"));
    EXPECT_THAT(lines[2], StartsWith(Call("tqt5150_cmdString_Q", "\"DIG:DATA0:BYTE:POL?\", 31",
                                          "0x00000000 VI_SUCCESS")));
    // The module answers the polarity query with the quoted text NEG, which GetDataPolarity
    // returns as 1.
    EXPECT_THAT(lines[2], HasSubstr("reply=\"NEG\""));
    EXPECT_THAT(lines[3], StartsWith(Call("tqt5150_cmdInt", "\"DIG:DATA0:BYTE:BIT0\", 1",
                                          "0x00000000 VI_SUCCESS")));
}

TEST_F(IoTraceTest, QueuedModuleErrorsAndTheErrorQueryAreLogged) {
    CLiveInstrument& live = Traced(tracePath);
    // Send reaches the module without going through the traced instrument, so the trace holds only
    // the two calls below.
    stack.Send("DIG:DATA0:BYTE 999");  // -222: out of range
    EXPECT_THROW(live.QueryOperationComplete(), CUserException);
    int code = 0;
    std::string message;
    live.ErrorQuery(code, message);
    ASSERT_EQ(code, -222);

    const auto lines = Lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_THAT(lines[0], StartsWith(Call("tqt5150_cmdInt16_Q", "\"*OPC?\"",
                                          "0xBFFC0D07 TQT5150_ERROR_INSTR_QUEUE")));
    EXPECT_THAT(lines[1], StartsWith(Call("tqt5150_error_query", "", "0x00000000 VI_SUCCESS")));
    // The expected reply is built with Quote, so it uses the same escaping as the trace.
    EXPECT_THAT(lines[1], HasSubstr("reply=-222, " + CIoTrace::Quote(message)));
}

TEST_F(IoTraceTest, TimeOutIsLoggedWithItsNameAndTheDeviceClearFollows) {
    CLiveInstrument& live = Traced(tracePath);
    // NOREP makes the module leave the next query unanswered, so the string query ends in a
    // time-out.
    stack.Send("SIM:FAULt NOREP");
    EXPECT_THROW(live.GetFlagPolarity(1), CUserException);
    int code = 0;
    std::string message;
    live.ErrorQuery(code, message);

    const auto lines = Lines();
    // At least two lines, not exactly two, leaving room for the calls that follow the time-out,
    // such as the device clear.
    ASSERT_GE(lines.size(), 2u);
    EXPECT_THAT(lines[0], StartsWith(Call("tqt5150_cmdString_Q", "\"DIG:FLAG0:POL?\", 31",
                                          "0xBFFF0015 VI_ERROR_TMO")));
    EXPECT_THAT(lines[1], StartsWith(Call("tqt5150_error_query", "", "0x00000000 VI_SUCCESS")));
}

TEST_F(IoTraceTest, TraceDataShowsItsSizeAndTheFirstBytes) {
    CLiveInstrument& live = Traced(tracePath);
    live.traceSize = 20;
    // traceSize is set before AllocateTraceBuffer so that the host buffer holds 20 bytes.
    live.AllocateTraceBuffer();
    live.SetTraceName("DATA");
    // i * 17 gives 0x00, 0x11 ... 0xFF for i = 0..15; for i = 16..19 the cast keeps 272..323
    // modulo 256, that is 0x10, 0x21, 0x32 and 0x43.
    for (int i = 0; i < 20; ++i) stack.host.traceBuffer.Set(i, static_cast<unsigned char>(i * 17));
    // Truncating removes the reset and the setup calls, so both lines read below are transfers and
    // none is skipped.
    std::ofstream(tracePath, std::ios::trunc).close();  // keep only the transfers
    live.SendTrace();
    live.FetchTrace();

    std::ifstream in(tracePath);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line.substr(line.find(' ') + 1));
    ASSERT_EQ(lines.size(), 2u);
    // The sent block appears in the arguments only as its byte count, "20 bytes".
    EXPECT_THAT(lines[0], StartsWith(Call("tqt5150_traceData", "\"DATA\", 20, 20 bytes",
                                          "0x00000000 VI_SUCCESS")));
    EXPECT_THAT(lines[1],
                StartsWith(Call("tqt5150_traceData_Q", "\"DATA\", 20", "0x00000000 VI_SUCCESS")));
    EXPECT_THAT(lines[1],
                HasSubstr("reply=20 bytes 00 11 22 33 44 55 66 77 88 99 AA BB CC DD EE FF"));
    EXPECT_THAT(lines[1], testing::EndsWith("EE FF"));  // 16 bytes at most
}

TEST_F(IoTraceTest, AnExistingFileIsAppendedTo) {
    // The file exists with one line before the instrument is made, so the trace must open it for
    // appending.
    std::ofstream(tracePath) << "earlier run\n";
    CLiveInstrument& live = Traced(tracePath);
    live.QueryOperationComplete();
    std::ifstream in(tracePath);
    std::string first;
    std::getline(in, first);
    EXPECT_EQ(first, "earlier run");
    // Lines skips "earlier run", so the wildcard is the reset line and the *OPC? query follows it;
    // the old text stayed first and the new lines came after it.
    EXPECT_THAT(Lines(), ElementsAre(testing::_, StartsWith("tqt5150_cmdInt16_Q(")));
}

TEST_F(IoTraceTest, UnopenableFileLeavesTracingOffAndTheInstrumentWorking) {
    testing::internal::CaptureStderr();
    // The directory does not exist, so opening the file must fail.
    CLiveInstrument& live = Traced("/nonexistent-dir/trace.log");
    const std::string said = testing::internal::GetCapturedStderr();
    // The only sign of the failure is this stderr warning; making the instrument does not throw,
    // and the calls below still work.
    EXPECT_THAT(said, HasSubstr("I/O trace off: cannot open /nonexistent-dir/trace.log"));
    EXPECT_EQ(live.QueryOperationComplete(), 1);
    live.SetDataPolarity(1);
    EXPECT_EQ(live.GetDataPolarity(1), 1);
    EXPECT_FALSE(FileExists("/nonexistent-dir/trace.log"));
}

TEST_F(IoTraceTest, FifoIsRefusedAtOnceInsteadOfBlockingStartUp) {
    // Opening a FIFO for writing used to wait for ever for a reader; with a reader, as here, the
    // trace lines went to it instead of a file. Without one the reason is ENXIO.
    ASSERT_EQ(mkfifo(tracePath.c_str(), 0600), 0);
    // The reader is opened non-blocking so the test does not wait for a writer. Because a reader
    // exists, opening for writing would succeed, so the refusal must come from the check that the
    // path is not a regular file.
    const int reader = open(tracePath.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    testing::internal::CaptureStderr();
    CLiveInstrument& live = Traced(tracePath);
    const std::string said = testing::internal::GetCapturedStderr();
    close(reader);
    // The whole stderr text is compared, trailing newline included, so the refusal prints exactly
    // one line.
    EXPECT_EQ(said, "I/O trace off: cannot open " + tracePath + ": not a regular file\n");
    EXPECT_EQ(live.QueryOperationComplete(), 1);
}

TEST(IoTraceFormatTest, StringsAreQuotedAndEscapedAndUnknownStatusesAreHexOnly) {
    // The quote, backslash, newline and tab get backslash escapes; the control byte 0x01 and the
    // high byte 0xE9 become \x with two upper-case hex digits, and the result is wrapped in
    // quotes.
    EXPECT_EQ(CIoTrace::Quote("a\"b\\c\n\t\x01\xE9"), "\"a\\\"b\\\\c\\n\\t\\x01\\xE9\"");
    // A status without a known name is printed as hex alone; a known one gets its name after the
    // hex.
    EXPECT_EQ(CIoTrace::StatusText(0x12345678), "0x12345678");
    EXPECT_EQ(CIoTrace::StatusText(VI_ERROR_CONN_LOST), "0xBFFF00A6 VI_ERROR_CONN_LOST");
    // 1'000'000'000'123'456 microseconds is 1e9 seconds plus 123456 microseconds after the epoch,
    // which is 2001-09-09T01:46:40 UTC, with all six fractional digits kept.
    EXPECT_EQ(CIoTrace::TimeStamp(std::chrono::system_clock::time_point(
                  std::chrono::microseconds(1'000'000'000'123'456LL))),
              "2001-09-09T01:46:40.123456Z");
}

// The binding and the log are expanded from one list: each row's member is logged under the
// row's own name, so two rows never share a member (a member without a row fails the build).
TEST(IoTraceFormatTest, EveryEntryPointIsLoggedUnderItsOwnName) {
    const SDriverEntryPoints e;
// The macro is applied to each row of TQT5150_ENTRY_POINTS, so every member's address must map
// back to "tqt5150_" plus that row's name.
#define SFP_EXPECT_OWN_NAME(ret, name, params, member) \
    EXPECT_STREQ(CIoTrace::EntryName(e, &e.member), "tqt5150_" #name);
    TQT5150_ENTRY_POINTS(SFP_EXPECT_OWN_NAME)
#undef SFP_EXPECT_OWN_NAME
    EXPECT_STREQ(CIoTrace::EntryName(e, &e + 1), "tqt5150_?");
}

}  // namespace
