// CNonLiveInstrument: observable behaviour after a reset.
#include "instrument/non_live_instrument.h"

#include <gtest/gtest.h>

#include <memory>

#include "tests/instrument/instrument_test_support.h"

namespace {

// SetUp gives the host a one-byte trace buffer and then calls Reset.
class NonLive : public ::testing::Test {
protected:
    void SetUp() override {
        host.traceBuffer.Adopt(std::make_unique<unsigned char[]>(1), 1);  // as start-up does
        in.Reset();
    }

    // Wraps ReadPortData, which fills `text` with the group's data after the read.
    std::string Read() {
        std::string text;
        in.ReadPortData(text);
        return text;
    }

    CFakeInstrumentHost host;
    CNonLiveInstrument in{host};
};

// The constructor does not call Reset: no trace allocation is requested and sessionValid stays 0.
TEST(NonLiveConstruction, DoesNotResetAndHasNoSession) {
    CFakeInstrumentHost host;
    CNonLiveInstrument in(host);
    EXPECT_EQ(in.sessionValid, 0);
    EXPECT_TRUE(host.allocationRequests.empty());
    // Deleting through the base pointer releases it.
    std::unique_ptr<CInstrument> owned = std::make_unique<CNonLiveInstrument>(host);
    owned.reset();
}

// After Reset, every port is a one-byte group whose data and monitor are unknown, with a handshake
// delay of 2e-6. The trace size and buffer are both 1.
TEST_F(NonLive, AfterResetEveryPortIsUnknownOneByteGroup) {
    for (int p = 0; p < kPortCount; ++p) {
        in.currentPort = static_cast<short>(p);
        std::string text;
        in.GetPortDataText(text, 0);
        EXPECT_EQ(text, "0x**");
        in.MonitorPortData(text, 1);
        EXPECT_EQ(text, "0x**");
        EXPECT_DOUBLE_EQ(in.GetHandshakeDelay(1), 2e-6);
        EXPECT_EQ(in.width[p], 1);
    }
    EXPECT_EQ(in.traceSize, 1);
    EXPECT_EQ(host.traceBuffer.Size(), 1);
}

// Each read on the non-live instrument adds one to the group's first byte. An unknown byte is read
// as 0 first, then 1, then 2.
TEST_F(NonLive, ReadingPortZeroThreeTimesCountsUp) {
    EXPECT_EQ(Read(), "0x00");
    EXPECT_EQ(Read(), "0x01");
    EXPECT_EQ(Read(), "0x02");
}

TEST_F(NonLive, ReadAfterWritingFFWrapsToZero) {
    // The increment wraps modulo 256: 0xFF becomes 0x00.
    in.WritePortData("0xFF");
    EXPECT_EQ(in.data[0], 255);
    EXPECT_EQ(Read(), "0x00");
    EXPECT_EQ(Read(), "0x01");
}

TEST_F(NonLive, ReadOfInvalidatedByteStartsAtZero) {
    // An invalidated byte (-128) is treated as unknown too, so the count starts at 0.
    in.InvalidateData();
    EXPECT_EQ(Read(), "0x00");
}

TEST_F(NonLive, ReadOfTwoByteGroupAdvancesOnlyTheFirstByte) {
    // Only the first byte of the group advances (0x12 to 0x13); the second keeps 0x34.
    SetGroup(in, 4, 2, {0x12, 0x34});
    EXPECT_EQ(Read(), "0x1334");
    EXPECT_EQ(Read(), "0x1434");
}

TEST_F(NonLive, ReadOfTwelveByteGroupAdvancesPortZeroOnly) {
    SetGroup(in, 0, 12);
    // The first byte wraps from FF to 00 without a carry into the bytes after it.
    in.WritePortData("0xFF000000 0x00000000 0x000000FF");
    EXPECT_EQ(Read(), "0x00000000 0x00000000 0x000000FF");
}

TEST_F(NonLive, ReadDoesNotTouchMonitor) {
    // Reading changes only data, so the monitor is still unknown.
    Read();
    std::string text;
    in.MonitorPortData(text, 0);
    EXPECT_EQ(text, "0x**");
}

TEST_F(NonLive, WriteThenGetText) {
    SetGroup(in, 0, 8);
    // WritePortData parses like ParseData: two decimal numbers fill the two words.
    in.WritePortData("1 2");
    std::string text;
    in.GetPortDataText(text, 0);
    EXPECT_EQ(text, "0x00000001 0x00000002");
}

TEST_F(NonLive, BitsAfterReset) {
    // MeasureBit and GetBit report -1 for the unknown byte. GetBit(-1) ignores the unknown state
    // and reads bit 0 of -1. MonitorBit prints "*".
    EXPECT_EQ(in.MeasureBit(), -1);  // unknown byte
    EXPECT_EQ(in.GetBit(0), -1);
    EXPECT_EQ(in.GetBit(1), -1);
    EXPECT_EQ(in.GetBit(-1), 1);  // unknown ignored: bit 0 of -1
    std::string text;
    in.MonitorBit(text, 1);
    EXPECT_EQ(text, "*");
}

TEST_F(NonLive, SetBitRightAfterResetLeavesTheByteUnknown) {
    // SetBit on an unknown byte leaves data and monitor negative, so the bit still measures -1.
    in.SetBit(1);
    EXPECT_LT(in.data[0], 0);
    EXPECT_LT(in.monitor[0], 0);
    EXPECT_EQ(in.MeasureBit(), -1);
}

TEST_F(NonLive, SetBitAfterReadSetsDataAndMonitor) {
    Read();  // data byte becomes 0
    in.currentBit = 0;
    // SetBit writes both data and monitor, so MonitorBit and MeasureBit see the new value.
    in.SetBit(1);
    EXPECT_EQ(in.data[0], 1);
    EXPECT_EQ(in.monitor[0], 1);
    std::string text;
    in.MonitorBit(text, 0);
    EXPECT_EQ(text, "1");
    EXPECT_EQ(in.MeasureBit(), 1);
    EXPECT_EQ(in.GetBit(0), 1);
    in.SetBit(0);
    in.MonitorBit(text, 0);
    EXPECT_EQ(text, "0");
}

TEST_F(NonLive, BitNineOfTwoByteGroup) {
    SetGroup(in, 0, 2);
    // The write makes both bytes known first, so the bit can change. Bit 9 is mask 0x02 of port 0.
    in.WritePortData("0x0000");
    in.currentBit = 9;
    in.SetBit(1);
    EXPECT_EQ(in.data[0], 0x02);
    EXPECT_EQ(in.data[1], 0x00);
    EXPECT_EQ(in.GetBit(0), 1);
}

TEST_F(NonLive, PolaritiesControlAndDelayStoreIntoTheWholeGroup) {
    // Each group setter fills every port of 4..7. The other ports keep the reset defaults (0 and
    // 2e-6).
    SetGroup(in, 4, 4);
    in.SetDataPolarity(1);
    in.SetFlagPolarity(1);
    in.SetControlPolarity(1);
    in.SetControlLine(1);
    in.SetHandshakeDelay(1e-3);
    for (int p = 0; p < kPortCount; ++p) {
        const int expect = (p >= 4 && p < 8) ? 1 : 0;
        EXPECT_EQ(in.dataPolarity[p], expect) << p;
        EXPECT_EQ(in.flagPolarity[p], expect) << p;
        EXPECT_EQ(in.controlPolarity[p], expect) << p;
        EXPECT_EQ(in.controlState[p], expect) << p;
        EXPECT_DOUBLE_EQ(in.handshakeDelay[p], expect ? 1e-3 : 2e-6) << p;
    }
    EXPECT_EQ(in.GetDataPolarity(0), 1);
    EXPECT_EQ(in.MeasureFlag(), 0);  // flag polarity negative
    // Port 0 keeps positive flag polarity, so its flag measures 1.
    in.currentPort = 0;
    EXPECT_EQ(in.MeasureFlag(), 1);
}

TEST_F(NonLive, SetControlLineStoresEvenWithAHandshake) {
    // Only the live instrument refuses the control line under a handshake mode.
    in.SetHandshake(kHandshakeLead);
    in.SetControlLine(1);
    EXPECT_EQ(in.GetControlLine(0), 1);
}

TEST_F(NonLive, SetHandshakeStartsFromTheGroupThatContainsThePort) {
    // Port 5 lies in the group starting at 4, and SetHandshake fills from there: ports 4..7 get
    // mode 3.
    in.width[4] = 4;
    in.currentPort = 5;
    in.SetHandshake(kHandshakePulse);
    for (int p = 0; p < kPortCount; ++p) EXPECT_EQ(in.handshake[p], (p >= 4 && p < 8) ? 3 : 0) << p;
    EXPECT_EQ(in.GetHandshake(0), 3);
}

TEST_F(NonLive, GroupSettersStopAtPort11) {
    // The group at 10 is clipped to ports 10..11. Port 9 stays unchanged.
    SetGroup(in, 10, 4);
    in.SetDataPolarity(1);
    in.SetHandshake(kHandshakeStrobe);
    in.SetHandshakeDelay(0.25);
    EXPECT_EQ(in.dataPolarity[10], 1);
    EXPECT_EQ(in.dataPolarity[11], 1);
    EXPECT_EQ(in.handshake[11], 5);
    EXPECT_DOUBLE_EQ(in.handshakeDelay[11], 0.25);
    EXPECT_EQ(in.dataPolarity[9], 0);
    std::string text;
    // The 2-byte group keeps the low bytes 03 04. The read then advances the first byte to 04.
    in.WritePortData("0x01020304");
    in.ReadPortData(text);
    EXPECT_EQ(text, "0x0404");
}

TEST_F(NonLive, GettersAreTheStoredValues) {
    // The getters return the stored arrays and traceSize.
    in.currentPort = 3;
    in.direction[3] = 1;
    EXPECT_EQ(in.GetPortDirection(1), 1);
    EXPECT_EQ(in.GetTraceSize(1), 1);
}

// The non-live system calls return fixed success values. Slot, address, name, interface and model
// come from the fake host's defaults. No message box is shown.
TEST_F(NonLive, StatusPanelAndSystemOperations) {
    std::string result;
    in.SelfTest(result);
    EXPECT_EQ(result, "Self Test Passed.");
    EXPECT_LT(result.size(), static_cast<std::size_t>(kSelfTestResultSize));
    EXPECT_EQ(in.ReadStatusByte(), 0);
    EXPECT_EQ(in.QueryOperationComplete(), 0);
    int code = -7;
    std::string message;
    in.ErrorQuery(code, message);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(message, "None");
    EXPECT_EQ(in.GetLastStatus(), 0);
    EXPECT_EQ(in.IsBusy(), 0);
    EXPECT_EQ(in.GetSlot(), -1);
    EXPECT_EQ(in.GetLogicalAddress(), -1);
    EXPECT_EQ(in.GetResourceName(), "Addr Unknown");
    EXPECT_EQ(in.GetInterfaceType(), 0);
    EXPECT_EQ(in.GetModelNumber(), 5150);
    std::string catalog = "x";
    EXPECT_EQ(in.GetTraceCatalog(catalog), 0);
    EXPECT_EQ(catalog, "");
    EXPECT_TRUE(host.messages.empty());
}

// No non-live operation throws, even with text that is not a number.
TEST_F(NonLive, NothingEverThrowsUserException) {
    EXPECT_NO_THROW({
        std::string t;
        in.SendTrace();
        in.FetchTrace();
        in.TransferTrace();
        in.DeviceClear();
        in.WritePortData("garbage");
        in.ReadPortData(t);
        in.SetTraceName("ALPHA");
        in.SetTraceSize(100);
        in.DeleteTrace();
        in.DeleteAllTraces();
        in.Reset();
    });
}

// ---- Traces ----

TEST_F(NonLive, SetTraceSizeClampsAllocatesAndFills) {
    // SetTraceSize clamps 40000 to 32000 and 0 to 1. It allocates a new buffer filled with
    // traceFill and sets traceIndex back to 0. Reading past the end gives 0.
    in.traceFill = 0x5A;
    in.traceIndex = 8;
    in.SetTraceSize(40000);
    EXPECT_EQ(in.traceSize, 32000);
    EXPECT_EQ(in.traceIndex, 0);
    EXPECT_EQ(host.traceBuffer.Size(), 32000);
    for (unsigned char b : host.traceBuffer.Bytes()) ASSERT_EQ(b, 0x5A);
    in.SetTraceSize(0);
    EXPECT_EQ(in.traceSize, 1);
    EXPECT_EQ(host.traceBuffer.Size(), 1);
    in.SetTraceSize(17);
    EXPECT_EQ(in.GetTraceSize(0), 17);
    EXPECT_EQ(in.GetTraceByte(16), 0x5A);
    EXPECT_EQ(in.GetTraceByte(17), 0);
}

TEST_F(NonLive, SetTraceSizeOutOfMemoryShrinksToOneEntry) {
    // When the first allocation fails, a message box appears and the trace falls back to one entry
    // of width[0] = 2 bytes, filled with traceFill.
    in.width[0] = 2;
    host.failAllocations = 1;
    in.traceFill = 9;
    in.SetTraceSize(1000);
    EXPECT_EQ(host.messages, std::vector<std::string>({"Insuffiecient Memory"}));
    EXPECT_EQ(in.traceSize, 2);
    EXPECT_EQ(host.traceBuffer.Size(), 2);
    EXPECT_EQ(in.GetTraceByte(1), 9);
}

TEST_F(NonLive, SetTraceSizeDoubleFailureKeepsTheOldTrace) {
    // When both allocations fail, std::bad_alloc propagates. The old 10-byte buffer, its size and
    // its fill of 3 stay in place.
    in.traceFill = 3;
    in.SetTraceSize(10);
    host.failAllocations = 2;
    in.traceFill = 4;
    EXPECT_THROW(in.SetTraceSize(20), std::bad_alloc);
    EXPECT_EQ(in.traceSize, 10);
    EXPECT_EQ(host.traceBuffer.Size(), 10);
    EXPECT_EQ(in.GetTraceByte(9), 3);
}

// The name is trimmed and upper-cased. The index returns to 0 and the size is kept.
TEST_F(NonLive, SetTraceNameNormalisesAndResetsIndex) {
    in.SetTraceSize(20);
    in.traceIndex = 4;
    in.SetTraceName("  alpha ");
    EXPECT_STREQ(in.traceName, "ALPHA");
    EXPECT_EQ(in.traceIndex, 0);
    EXPECT_EQ(in.traceSize, 20);
}

TEST_F(NonLive, SetTraceNameFillsOnlyAfterAUserName) {
    // A fill of 0 and hand-set bytes 0x10..0x13 make any refill visible.
    in.traceFill = 0;
    in.SetTraceSize(4);
    for (int i = 0; i < 4; ++i) in.SetTraceByte(0x10 + i, i);

    in.SetTraceName("&RAMP");  // previous name empty: buffer kept
    EXPECT_EQ(in.GetTraceByte(3), 0x13);

    in.SetTraceName("alpha");  // previous name internal: buffer kept (the pattern stays)
    EXPECT_EQ(in.GetTraceByte(3), 0x13);

    in.traceFill = 0x77;
    in.SetTraceName("&ramp");  // previous name a user name: filled with traceFill
    for (int i = 0; i < 4; ++i) EXPECT_EQ(in.GetTraceByte(i), 0x77);

    for (int i = 0; i < 4; ++i) in.SetTraceByte(i, i);
    in.SetTraceName("beta");  // previous name internal again: unchanged
    for (int i = 0; i < 4; ++i) EXPECT_EQ(in.GetTraceByte(i), i);

    in.SetTraceName("gamma");  // user after user: filled
    for (int i = 0; i < 4; ++i) EXPECT_EQ(in.GetTraceByte(i), 0x77);
}

TEST_F(NonLive, SetTraceNameRaisesABadSizeToOne) {
    // A trace size below 1 is raised to 1 when the name is set.
    in.traceSize = 0;
    in.SetTraceName("x");
    EXPECT_EQ(in.traceSize, 1);
}

TEST_F(NonLive, DeleteAndResetEmptyTheName) {
    // DeleteTrace, DeleteAllTraces and Reset each empty the name. Reset also restores size 1, fill
    // 0, file type 0 and a one-byte buffer.
    in.SetTraceName("alpha");
    in.DeleteTrace();
    EXPECT_STREQ(in.traceName, "");
    in.SetTraceName("alpha");
    in.DeleteAllTraces();
    EXPECT_STREQ(in.traceName, "");
    in.SetTraceName("alpha");
    in.SetTraceSize(300);
    in.traceFill = 8;
    in.traceFileType = 1;
    in.Reset();
    EXPECT_STREQ(in.traceName, "");
    EXPECT_EQ(in.traceSize, 1);
    EXPECT_EQ(in.traceFill, 0);
    EXPECT_EQ(in.traceFileType, 0);
    EXPECT_EQ(host.traceBuffer.Size(), 1);
}

}  // namespace
