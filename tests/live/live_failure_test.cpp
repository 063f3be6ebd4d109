// How the live instrument fails: negative statuses, time-outs, queued module errors, refused
// re-entry, the data restored after a failed write and the multi-command setters.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "tests/live/live_stack.h"

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// Entry points that fail on purpose or re-enter the instrument, forwarding to the real driver.
// A driver entry point is a plain C function, so the test's behaviour is reached through this
// one pointer, set for the duration of a test.
struct SInterposer {
    // The real entry points are copied before any are replaced, so InterposedCmd can still forward
    // to the driver.
    SDriverEntryPoints real;
    // -1 never equals a call count, so no command fails until a test sets this.
    int failCommandAt = -1;  // the tqt5150_cmd call (counted from 0) that fails
    // Every tqt5150_cmd call counts, failed ones included; tests reset this to 0 before arming a
    // new failCommandAt.
    int commandCalls = 0;
    ViStatus failStatus = VI_ERROR_SYSTEM_ERROR;
    std::function<void()> duringCommand;  // runs inside every tqt5150_cmd call
};
// Interposed sets this and TearDown clears it; the functions below dereference it without a check,
// so they may run only while a test has it set.
SInterposer* g_interposer = nullptr;

ViStatus InterposedCmd(ViSession vi, ViConstString command) {
    SInterposer& i = *g_interposer;
    if (i.duringCommand) {
        const auto during = i.duringCommand;  // the callback may replace itself
        // The callback runs before the call is counted or forwarded, so it executes while the
        // instrument is still inside its operation.
        during();
    }
    // The post-increment compares the old count: with failCommandAt 2 the third call returns
    // failStatus without reaching the module, and the first two are forwarded.
    if (i.commandCalls++ == i.failCommandAt) return i.failStatus;
    return i.real.cmd(vi, command);
}

// Fails every call without reaching the module, whatever the arguments.
ViStatus FailingSourLw64(ViSession, ViInt16, ViInt32, ViInt32) {
    return g_interposer->failStatus;
}
ViStatus FailingTransfer(ViSession, ViInt16, ViConstString) {
    return g_interposer->failStatus;
}

class LiveFailureTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(stack.ok); }
    void TearDown() override { g_interposer = nullptr; }

    CLiveInstrument& Interposed() {
        interposer.real = stack.RealEntries();
        g_interposer = &interposer;
        SDriverEntryPoints entries = interposer.real;
        entries.cmd = InterposedCmd;
        entries.sourLw64 = FailingSourLw64;
        // Every trace transfer entry point is replaced, so any trace transfer through this
        // instrument fails.
        for (auto& fn : entries.sourTrace) fn = FailingTransfer;
        return stack.MakeInstrument(&entries);
    }

    CLiveStack stack;
    SInterposer interposer;
};

TEST_F(LiveFailureTest, QueuedModuleErrorsFailTheOperationAndDrainOneByOne) {
    CLiveInstrument& live = stack.MakeInstrument();
    stack.Send("DIG:DATA0:BYTE 999");  // -222: out of range
    stack.Send("DIG:DATA99:BYTE 1");   // -114: no such port
    EXPECT_THROW(live.SetHandshake(kHandshakeLead), CUserException);
    // The command reached the module, yet the setter raised because errors were queued; the status
    // names that case rather than a driver failure.
    EXPECT_EQ(live.GetLastStatus(), kStatusErrorsQueued);
    EXPECT_EQ(live.handshake[0], kHandshakeNone);  // not stored after a failure
    EXPECT_EQ(live.IsBusy(), 0);

    // code starts non-zero, so a 0 read later proves the query wrote it.
    int code = 1;
    std::string message;
    live.ErrorQuery(code, message);
    EXPECT_EQ(code, -222);
    EXPECT_FALSE(message.empty());
    live.ErrorQuery(code, message);
    EXPECT_EQ(code, -114);
    live.ErrorQuery(code, message);
    EXPECT_EQ(code, 0);
    EXPECT_GE(live.GetLastStatus(), 0);
    // Draining the queue through ErrorQuery shows no message to the user.
    EXPECT_THAT(stack.host.messages, IsEmpty());
}

TEST_F(LiveFailureTest, TimeOutIsReportedAndTheNextQueryGetsItsOwnReply) {
    CLiveInstrument& live = stack.MakeInstrument();
    live.SetDataPolarity(1);
    stack.Send("SIM:FAULt NOREP");
    EXPECT_THROW(live.GetDataPolarity(1), CUserException);
    EXPECT_EQ(live.GetLastStatus(), kStatusTimeout);
    // Reading 0 for flag polarity and then 1 for data polarity shows that the late reply to the
    // timed-out query was not taken as the answer to a later query.
    EXPECT_EQ(live.GetFlagPolarity(1), 0);
    EXPECT_EQ(live.GetDataPolarity(1), 1);
}

TEST_F(LiveFailureTest, ErrorQueryTimeOutClearsTheDeviceAndSaysSoOnceWithoutRaising) {
    CLiveInstrument& live = stack.MakeInstrument();
    stack.Send("SIM:FAULt NOREP");
    // Pre-set values show the query overwrites them, with code 0 after the time-out.
    int code = 7;
    std::string message = "old";
    EXPECT_NO_THROW(live.ErrorQuery(code, message));
    EXPECT_EQ(code, 0);
    EXPECT_EQ(live.GetLastStatus(), kStatusTimeout);
    EXPECT_THAT(stack.host.messages, ElementsAre("Time Out !"));
    live.ErrorQuery(code, message);
    EXPECT_EQ(code, 0);
    // The second query adds no message, so the time-out is announced once.
    EXPECT_EQ(stack.host.messages.size(), 1u);
}

TEST_F(LiveFailureTest, DataRestoredAfterAFailedWrite) {
    CLiveInstrument& live = Interposed();
    // Eight ports of width 8 form one group, so the sixteen-digit value covers the whole group.
    for (int p = 0; p < 8; ++p) live.width[p] = 8;
    live.data = {1, 2, 3, 4, 5, 6, 7, 8, -1, -1, 0x12, -128};
    const auto before = live.data;
    EXPECT_THROW(live.WritePortData("0x1111111122222222"), CUserException);
    // All twelve shadow values, the untouched ports 8 to 11 included, are back as they were before
    // the failed write.
    EXPECT_EQ(live.data, before);
    EXPECT_EQ(live.GetLastStatus(), VI_ERROR_SYSTEM_ERROR);
    EXPECT_EQ(live.detectionSuspended, 0);
    EXPECT_EQ(live.IsBusy(), 0);
    // Error detection is on again: a queued error shows at the next operation.
    stack.Send("DIG:DATA0:BYTE 999");
    EXPECT_THROW(live.SetDataPolarity(1), CUserException);
    EXPECT_EQ(live.GetLastStatus(), kStatusErrorsQueued);
}

TEST_F(LiveFailureTest, MultiCommandSetterKeepsThePortsThatSucceeded) {
    CLiveInstrument& live = Interposed();
    for (int p = 4; p < 8; ++p) live.width[p] = 4;
    live.currentPort = 4;
    // With ports 4 to 7 in a 4-byte group, the flag setter sends one command per port.
    // failCommandAt 2 fails the third command, FLAG6, so ports 4 and 5 keep NEG while 6 and 7 stay
    // 0.
    interposer.failCommandAt = 2;
    EXPECT_THROW(live.SetFlagPolarity(1), CUserException);
    EXPECT_THAT(live.flagPolarity, ElementsAre(0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0));
    EXPECT_THAT(stack.Commands(), ElementsAre("DIG:FLAG4:POL NEG", "DIG:FLAG5:POL NEG"));

    interposer.commandCalls = 0;
    // Failing the second command leaves only port 4 with the new control polarity.
    interposer.failCommandAt = 1;
    EXPECT_THROW(live.SetControlPolarity(1), CUserException);
    EXPECT_THAT(live.controlPolarity, ElementsAre(0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0));

    // A one-command setter stores nothing on failure.
    interposer.commandCalls = 0;
    // Data polarity is a single command for the group, so failing command 0 stores nothing, even
    // for port 4.
    interposer.failCommandAt = 0;
    EXPECT_THROW(live.SetDataPolarity(1), CUserException);
    EXPECT_THAT(live.dataPolarity, ElementsAre(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0));
}

TEST_F(LiveFailureTest, ReentryDuringAnOperationFailsAtOnceWithBusy) {
    CLiveInstrument& live = Interposed();
    int nestedStatus = 0;
    bool nestedThrew = false;
    std::vector<std::string> nestedTraffic;
    interposer.duringCommand = [&] {
        // The callback clears itself first, so the nested operation's own commands cannot run it
        // again.
        interposer.duringCommand = nullptr;
        try {
            std::string catalog;
            live.GetTraceCatalog(catalog);
        } catch (const CUserException&) {
            nestedThrew = true;
            nestedStatus = live.GetLastStatus();
        }
        // The commands are captured inside the callback: an empty list shows the refused call sent
        // nothing to the module.
        nestedTraffic = stack.Commands();
        int code = 5;
        std::string message;
        live.ErrorQuery(code, message);  // never raises, not even while busy
        EXPECT_EQ(code, 0);
    };
    EXPECT_EQ(live.IsBusy(), 0);
    live.SetDataPolarity(1);
    EXPECT_TRUE(nestedThrew);
    EXPECT_EQ(nestedStatus, kStatusBusy);
    EXPECT_THAT(nestedTraffic, IsEmpty());
    // The refused nested call leaves the outer operation's status and stored value untouched.
    EXPECT_EQ(live.GetLastStatus(), VI_SUCCESS);
    EXPECT_EQ(live.dataPolarity[0], 1);
    EXPECT_EQ(live.IsBusy(), 0);
}

TEST_F(LiveFailureTest, DeviceClearAfterATransferDoesNotReleaseTheRunningOperation) {
    CLiveInstrument& live = Interposed();
    live.WritePortData("0x01");  // suspends error detection; the next operation clears the device
    ASSERT_EQ(live.detectionSuspended, 1);
    int busyDuringCall = -1;
    // busyDuringCall keeps the value seen at the last tqt5150_cmd of SetDataPolarity; after the
    // device clear, 1 means the operation still counts as running.
    interposer.duringCommand = [&] { busyDuringCall = live.IsBusy(); };
    live.SetDataPolarity(1);
    EXPECT_EQ(busyDuringCall, 1);
    EXPECT_EQ(live.detectionSuspended, 0);
    EXPECT_EQ(live.IsBusy(), 0);
}

TEST_F(LiveFailureTest, FailedTraceTransferSwitchesErrorDetectionBackOn) {
    CLiveInstrument& live = Interposed();
    live.direction[0] = 1;
    // traceName is a char array, so it is written directly here instead of through SetTraceName.
    std::strcpy(live.traceName, "WAVE");
    // The transfer fails through FailingTransfer, which returns failStatus.
    EXPECT_THROW(live.TransferTrace(), CUserException);
    EXPECT_EQ(live.detectionSuspended, 0);
    stack.Send("DIG:DATA0:BYTE 999");
    EXPECT_THROW(live.SetDataPolarity(1), CUserException);
    EXPECT_EQ(live.GetLastStatus(), kStatusErrorsQueued);
}

TEST_F(LiveFailureTest, ClosedSessionGivesNegativeStatusesAndNoCrash) {
    CLiveInstrument& live = stack.MakeInstrument();
    // The session is closed through the real entry points behind the instrument's back, so every
    // later driver call made on it returns a negative status.
    stack.RealEntries().close(live.session);
    std::string text;
    EXPECT_THROW(live.ReadPortData(text), CUserException);
    EXPECT_LT(live.GetLastStatus(), 0);
    EXPECT_THROW(live.QueryOperationComplete(), CUserException);
    EXPECT_THROW(live.ReadStatusByte(), CUserException);
    EXPECT_THROW(live.Reset(), CUserException);
}

}  // namespace
