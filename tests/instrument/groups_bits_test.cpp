// StoreBytes, StoreValue, bit addressing, FindGroupStart, SetPortDirection, InvalidateData.
#include <gtest/gtest.h>

#include "tests/instrument/instrument_test_support.h"

namespace {

// Same setup as DataText: a fresh host and instrument, reset before each test.
class GroupsBits : public ::testing::Test {
protected:
    void SetUp() override { in.ResetState(); }
    CFakeInstrumentHost host;
    CBareInstrument in{host};
};

// ---- StoreBytes / StoreValue ----

TEST_F(GroupsBits, StoreBytesPutsLeastSignificantByteLast) {
    // StoreBytes(value, port, count, target) writes big-endian, with the least significant byte at
    // the last port. Target 0 writes data and target 1 writes monitor. The data bytes keep the -1
    // left by the reset.
    in.StoreBytes(0x11223344, 2, 4, 0);
    EXPECT_EQ(DataBytes(in, 2, 4), Bytes({0x11, 0x22, 0x33, 0x44}));
    in.StoreBytes(0x1234, 0, 2, 1);
    EXPECT_EQ(MonitorBytes(in, 0, 2), Bytes({0x12, 0x34}));
    EXPECT_EQ(DataBytes(in, 0, 2), Bytes({-1, -1}));  // data untouched
}

TEST_F(GroupsBits, StoreBytesOfNegativeValue) {
    // A negative value is stored as its two's complement bytes: -2 gives FF FF FF FE.
    in.StoreBytes(-2, 0, 4, 0);
    EXPECT_EQ(DataBytes(in, 0, 4), Bytes({0xFF, 0xFF, 0xFF, 0xFE}));
    in.StoreBytes(-1, 0, 1, 0);
    EXPECT_EQ(in.data[0], 0xFF);
}

TEST_F(GroupsBits, StoreBytesNeverWritesOutsideThePorts) {
    in.StoreBytes(0x01020304, 10, 4, 0);  // ports 12 and 13 do not exist
    EXPECT_EQ(DataBytes(in, 10, 2), Bytes({0x01, 0x02}));
    // With start -1, only the in-range byte is written: port 0 gets the low byte 0x0B and port -1
    // is skipped.
    in.StoreBytes(0x0A0B, -1, 2, 0);
    EXPECT_EQ(in.data[0], 0x0B);
}

TEST_F(GroupsBits, StoreValueOneTwoFourBytes) {
    SetGroup(in, 0, 1);
    // StoreValue uses the current group's width. Width 1 keeps only the low byte AB, and the next
    // port stays -1.
    in.StoreValue(0x1AB, 0, 0, 0);
    EXPECT_EQ(DataBytes(in, 0, 2), Bytes({0xAB, -1}));
    SetGroup(in, 2, 2);
    in.StoreValue(-1, 0, 0, 0);  // a short reply of -1, sign-extended
    EXPECT_EQ(DataBytes(in, 2, 2), Bytes({0xFF, 0xFF}));
    SetGroup(in, 4, 4);
    in.StoreValue(0x7F000080, 0, 0, 0);
    EXPECT_EQ(DataBytes(in, 4, 4), Bytes({0x7F, 0, 0, 0x80}));
}

TEST_F(GroupsBits, StoreValueEightBytesIsHighThenLow) {
    SetGroup(in, 0, 8);
    // For width 8, the first argument is the high word and the second is the low word. The third
    // argument is ignored, and byte 8 stays -1.
    in.StoreValue(0x01020304, 0x05060708, 0x7777, 0);
    EXPECT_EQ(DataBytes(in, 0, 9), Bytes({1, 2, 3, 4, 5, 6, 7, 8, -1}));
}

TEST_F(GroupsBits, StoreValueTwelveBytes) {
    SetGroup(in, 0, 12);
    // For width 12, the three words go in order. Target 1 fills only the monitor, so the data
    // stays at -1.
    in.StoreValue(0x01020304, 0x05060708, 0x090A0B0C, 1);
    EXPECT_EQ(MonitorBytes(in, 0, 12), Bytes({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
    EXPECT_EQ(DataBytes(in, 0, 12), std::vector<int>(12, -1));
}

TEST_F(GroupsBits, StoreValueTargetBothWritesDataAndMonitor) {
    SetGroup(in, 4, 2);
    // Target 2 writes the same bytes to both data and monitor.
    in.StoreValue(0x0102, 0, 0, 2);
    EXPECT_EQ(DataBytes(in, 4, 2), Bytes({1, 2}));
    EXPECT_EQ(MonitorBytes(in, 4, 2), Bytes({1, 2}));
}

// ---- Bits ----

TEST_F(GroupsBits, BitNineOfTwoByteGroupIsBitOneOfPortZero) {
    // Bit 0 is the least significant bit of the last port. Bit 9 of a 2-byte group is byte (2-1) -
    // 9/8 = 0, mask 1 << (9%8) = 0x02.
    SetGroup(in, 0, 2, {0x02, 0x00});
    in.currentBit = 9;
    EXPECT_EQ(in.GetStoredBit(0, 0), 1);
    in.data[0] = 0x00;
    in.data[1] = 0xFF;
    EXPECT_EQ(in.GetStoredBit(0, 0), 0);
    // Setting bit 9 changes only port 0, from 0x00 to 0x02. Port 1 keeps its FF.
    in.SetStoredBit(1, 0);
    EXPECT_EQ(DataBytes(in, 0, 2), Bytes({0x02, 0xFF}));
}

TEST_F(GroupsBits, BitZeroIsLeastSignificantBitOfLastPort) {
    SetGroup(in, 4, 4, {0, 0, 0, 0});
    in.currentBit = 0;
    in.SetStoredBit(1, 0);
    EXPECT_EQ(DataBytes(in, 4, 4), Bytes({0, 0, 0, 1}));
    in.currentBit = 31;
    in.SetStoredBit(1, 0);
    EXPECT_EQ(DataBytes(in, 4, 4), Bytes({0x80, 0, 0, 1}));
}

TEST_F(GroupsBits, BitsAtTheByteBoundaries) {
    SetGroup(in, 0, 12, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    // Each bit picks byte 11 - bit/8 and mask 1 << bit%8. Bit 7 gives port 11 with 0x80, bit 8
    // gives port 10 with 0x01, bit 63 gives port 4 with 0x80, bit 64 gives port 3 with 0x01, and
    // bit 95 gives port 0 with 0x80.
    for (int b : {7, 8, 63, 64, 95}) {
        in.currentBit = static_cast<short>(b);
        in.SetStoredBit(1, 0);
    }
    EXPECT_EQ(DataBytes(in, 0, 12), Bytes({0x80, 0, 0, 0x01, 0x80, 0, 0, 0, 0, 0, 0x01, 0x80}));
    in.currentBit = 8;
    EXPECT_EQ(in.GetStoredBit(0, 0), 1);
    in.currentBit = 9;
    EXPECT_EQ(in.GetStoredBit(0, 0), 0);
}

TEST_F(GroupsBits, UnknownByteGivesMinusOneUnlessIgnored) {
    // A negative (unknown) byte reads as -1 unless the second argument is nonzero. Then the bit is
    // taken from the raw value.
    SetGroup(in, 0, 1, {-1});
    in.currentBit = 0;
    EXPECT_EQ(in.GetStoredBit(0, 0), -1);
    EXPECT_EQ(in.GetStoredBit(0, 1), 1);  // bit 0 of -1
    in.data[0] = -128;
    EXPECT_EQ(in.GetStoredBit(0, 0), -1);
    EXPECT_EQ(in.GetStoredBit(0, 1), 0);  // bit 0 of -128
    in.currentBit = 7;
    EXPECT_EQ(in.GetStoredBit(0, 1), 1);
}

TEST_F(GroupsBits, GetStoredBitFromMonitor) {
    // The first argument picks the source: 1 reads monitor (0x04, bit 2 set) and 0 reads data
    // (0x00).
    SetGroup(in, 0, 1, {0x00});
    in.monitor[0] = 0x04;
    in.currentBit = 2;
    EXPECT_EQ(in.GetStoredBit(1, 0), 1);
    EXPECT_EQ(in.GetStoredBit(0, 0), 0);
}

TEST_F(GroupsBits, SettingBitOfUnknownByteKeepsItUnknown) {
    // Setting or clearing a bit of a negative byte never makes it known: each result stays below
    // zero.
    SetGroup(in, 0, 1, {-1});
    in.currentBit = 0;
    in.SetStoredBit(1, 0);
    EXPECT_LT(in.data[0], 0);
    in.SetStoredBit(0, 0);
    EXPECT_LT(in.data[0], 0);
    in.data[0] = -128;
    in.currentBit = 7;
    in.SetStoredBit(0, 0);
    EXPECT_LT(in.data[0], 0);
}

TEST_F(GroupsBits, SetStoredBitTargets) {
    // SetStoredBit(value, target): target 1 reads and writes the monitor; target 2 reads the data
    // and writes both, replacing the monitor's 0x03 with 0x12; target 0 changes only the data.
    SetGroup(in, 0, 1, {0x10});
    in.monitor[0] = 0x01;
    in.currentBit = 1;
    in.SetStoredBit(1, 1);  // monitor only, from monitor
    EXPECT_EQ(in.data[0], 0x10);
    EXPECT_EQ(in.monitor[0], 0x03);
    in.SetStoredBit(1, 2);  // from data, into both
    EXPECT_EQ(in.data[0], 0x12);
    EXPECT_EQ(in.monitor[0], 0x12);
    in.SetStoredBit(0, 0);  // data only
    EXPECT_EQ(in.data[0], 0x10);
    EXPECT_EQ(in.monitor[0], 0x12);
}

TEST_F(GroupsBits, BitOutsideTheGroupOrPortsTouchesNothing) {
    SetGroup(in, 10, 4, {0, 0});  // cut at port 11: bits 0..15
    in.currentBit = 0;
    in.SetStoredBit(1, 2);
    EXPECT_EQ(DataBytes(in, 10, 2), Bytes({0, 1}));
    // Bit 16 lies outside the clipped 16 bits. Get returns -1 and Set writes nothing, so ports 8
    // and 9 stay -1.
    in.currentBit = 16;
    EXPECT_EQ(in.GetStoredBit(0, 0), -1);
    in.SetStoredBit(1, 0);
    EXPECT_EQ(DataBytes(in, 8, 4), Bytes({-1, -1, 0, 1}));
    // A negative bit number is rejected the same way.
    in.currentBit = -1;
    EXPECT_EQ(in.GetStoredBit(0, 0), -1);
    in.SetStoredBit(1, 0);
    EXPECT_EQ(DataBytes(in, 10, 2), Bytes({0, 1}));
}

// ---- FindGroupStart ----

TEST_F(GroupsBits, FindGroupStartAllWidthsOne) {
    // After a reset every width is 1, so each port starts its own group.
    for (int p = 0; p < kPortCount; ++p) {
        in.currentPort = static_cast<short>(p);
        EXPECT_EQ(in.FindGroupStart(), p);
    }
}

TEST_F(GroupsBits, FindGroupStartInsideFourByteGroup) {
    // Only port 4 carries the width. Ports 4..7 lie inside that group, port 8 is past it, and port
    // 3 comes before it.
    in.width[4] = 4;
    for (int p = 4; p <= 7; ++p) {
        in.currentPort = static_cast<short>(p);
        EXPECT_EQ(in.FindGroupStart(), 4) << p;
    }
    in.currentPort = 8;
    EXPECT_EQ(in.FindGroupStart(), 8);
    in.currentPort = 3;
    EXPECT_EQ(in.FindGroupStart(), 3);
}

TEST_F(GroupsBits, FindGroupStartWideGroupsAtPortZero) {
    // Width 12 at port 0 covers every port up to 11. Width 8 covers up to 7, so port 8 starts its
    // own group.
    in.width[0] = 12;
    in.currentPort = 11;
    EXPECT_EQ(in.FindGroupStart(), 0);
    in.width[0] = 8;
    in.currentPort = 7;
    EXPECT_EQ(in.FindGroupStart(), 0);
    in.currentPort = 8;
    EXPECT_EQ(in.FindGroupStart(), 8);
}

TEST_F(GroupsBits, FindGroupStartNoneFoundGivesZero) {
    // A port that no group covers yields 0.
    in.currentPort = 40;
    EXPECT_EQ(in.FindGroupStart(), 0);
}

// ---- SetPortDirection / InvalidateData ----

TEST_F(GroupsBits, SetPortDirectionWholeGroup) {
    // Every port of the group 4..7 gets the direction. All other ports keep the 0 left by the
    // reset.
    SetGroup(in, 4, 4);
    in.SetPortDirection(1);
    for (int p = 0; p < kPortCount; ++p) EXPECT_EQ(in.direction[p], (p >= 4 && p < 8) ? 1 : 0);
}

TEST_F(GroupsBits, InvalidateDataWholeGroup) {
    // InvalidateData writes -128 to data and monitor over ports 0..1 only. Port 2 keeps data 5 and
    // monitor -1.
    SetGroup(in, 0, 2, {1, 2});
    in.monitor[0] = 3;
    in.data[2] = 5;
    in.InvalidateData();
    EXPECT_EQ(DataBytes(in, 0, 3), Bytes({-128, -128, 5}));
    EXPECT_EQ(MonitorBytes(in, 0, 3), Bytes({-128, -128, -1}));
}

TEST_F(GroupsBits, GroupHelpersStopAtPort11) {
    SetGroup(in, 8, 8);
    in.SetPortDirection(1);
    in.InvalidateData();
    for (int p = 8; p < kPortCount; ++p) {
        EXPECT_EQ(in.direction[p], 1);
        EXPECT_EQ(in.data[p], -128);
    }
    // GroupLength is the clipped length: 4 for width 8 at port 8, and 0 for a port outside the
    // ports or a width of 0.
    EXPECT_EQ(in.GroupLength(8), 4);
    EXPECT_EQ(in.GroupLength(12), 0);
    EXPECT_EQ(in.GroupLength(-1), 0);
    in.width[3] = 0;
    EXPECT_EQ(in.GroupLength(3), 0);
}

// ---- Keywords ----

TEST(Keywords, WidthPolarityHandshake) {
    EXPECT_STREQ(CInstrument::WidthKeyword(1), "BYTE");
    EXPECT_STREQ(CInstrument::WidthKeyword(2), "WORD");
    EXPECT_STREQ(CInstrument::WidthKeyword(4), "LWOR");
    EXPECT_STREQ(CInstrument::WidthKeyword(8), "LW64");
    EXPECT_STREQ(CInstrument::WidthKeyword(12), "LW96");
    // A width with no keyword of its own (3) falls back to "BYTE". Out-of-range handshake modes
    // fall back to "NONE".
    EXPECT_STREQ(CInstrument::WidthKeyword(3), "BYTE");
    EXPECT_STREQ(CInstrument::PolarityKeyword(0), "POS");
    EXPECT_STREQ(CInstrument::PolarityKeyword(1), "NEG");
    const char* modes[] = {"NONE", "LEAD", "TRA", "PULS", "PART", "STR"};
    for (int m = 0; m <= 5; ++m) EXPECT_STREQ(CInstrument::HandshakeKeyword(m), modes[m]);
    EXPECT_STREQ(CInstrument::HandshakeKeyword(6), "NONE");
    EXPECT_STREQ(CInstrument::HandshakeKeyword(-1), "NONE");
}

}  // namespace
