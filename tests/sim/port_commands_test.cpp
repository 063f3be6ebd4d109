// Port, bit, polarity, control, flag and handshake commands, as the live instrument formats them.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tests/sim/sim_test_client.h"

namespace sim::testing {
namespace {

// The order matches the lastBit mapping below: 7, 15, 31, 63 and 95 are the top bits of these
// widths.
const char* const kWidths[] = {"BYTE", "WORD", "LWOR", "LW64", "LW96"};

// Fills up to two integer fields of `pattern`, and b defaults to 0 for one-field patterns. For
// example, Format("DIG:IO%hd?", 7) gives "DIG:IO7?". Output is cut at 63 characters.
std::string Format(const char* pattern, int a, int b = 0) {
    char buf[64];
    std::snprintf(buf, sizeof buf, pattern, a, b);
    return buf;
}

TEST(PortData, SourceAndReadBackEveryWidth) {
    SimClient c;
    EXPECT_TRUE(c.Ok("DIG:DATA3:BYTE 200"));
    EXPECT_EQ(c.Ask("DIG:DATA3:BYTE?"), "200");
    EXPECT_EQ(c.Ask("DIG:DATA3:BYTE:MON?"), "200");
    EXPECT_TRUE(c.Ok("DIG:DATA2:WORD 65535"));
    EXPECT_EQ(c.Ask("DIG:DATA2:WORD:MON?"), "-1");  // fits the driver's short
    EXPECT_TRUE(c.Ok("DIG:DATA4:LWOR 4294967294"));
    EXPECT_EQ(c.Ask("DIG:DATA4:LWOR:MON?"), "-2");
    EXPECT_TRUE(c.Ok("DIG:DATA0:LW64 16909060,84281096"));  // 0x01020304, 0x05060708
    EXPECT_EQ(c.Ask("DIG:DATA0:LW64?"), "16909060,84281096");
    // Ports are filled with the most significant byte first: 0x01020304 puts 0x01 in port 0, and
    // 0x05060708 puts 0x08 in port 7.
    EXPECT_EQ(c.Ask("DIG:DATA0:BYTE:MON?"), "1");
    EXPECT_EQ(c.Ask("DIG:DATA7:BYTE:MON?"), "8");
    // #H7F is hexadecimal 127. The third value lands in ports 8 to 11, which the LWOR query at
    // port 8 reads back.
    EXPECT_TRUE(c.Ok("DIG:DATA0:LW96 -1,0,#H7F"));
    EXPECT_EQ(c.Ask("DIG:DATA0:LW96:MON?"), "-1,0,127");
    EXPECT_EQ(c.Ask("DIG:DATA8:LWOR:MON?"), "127");
}

TEST(PortData, MonitorQueriesOfTheWideGroupsNameThePortsLiterally) {
    SimClient c;
    // The 96-bit group splits into three 32-bit words held in ports 0, 4 and 8, in that order.
    EXPECT_TRUE(c.Ok("DIG:DATA0:LW96 1,2,3"));
    EXPECT_EQ(c.Ask("DIG:DATA8:LWOR:MON?"), "3");
    EXPECT_EQ(c.Ask("DIG:DATA4:LWOR:MON?"), "2");
    EXPECT_EQ(c.Ask("DIG:DATA0:LWOR:MON?"), "1");
}

TEST(PortData, InputsShowAVisibleChangeOrWhatTheOutsideDrives) {
    SimClient c;
    EXPECT_TRUE(c.Ok("DIG:DATA5:BYTE 18"));
    // Sourcing data leaves IO5? at 0; the measurement below turns it to 1.
    EXPECT_EQ(c.Ask("DIG:IO5?"), "0");
    // An automatic input answers each sample with the previous value plus one: 18 becomes 19, then
    // 20.
    EXPECT_EQ(c.Ask("MEAS:DIG:DATA5:BYTE?"), "19");
    EXPECT_EQ(c.Ask("DIG:IO5?"), "1");
    EXPECT_EQ(c.Ask("MEAS:DIG:DATA5:BYTE?"), "20");
    EXPECT_EQ(c.Ask("DIG:DATA5:BYTE:MON?"), "20");  // monitoring takes no sample
    EXPECT_TRUE(c.Ok("SIM:INP5 #HA5"));
    EXPECT_EQ(c.Ask("MEAS:DIG:DATA5:BYTE?"), "165");
    EXPECT_TRUE(c.Ok("DIG:DATA5:BYTE:POL NEG"));
    // 0xA5 with every line inverted is 0x5A, which is 90.
    EXPECT_EQ(c.Ask("MEAS:DIG:DATA5:BYTE?"), "90");  // lines read inverted
    EXPECT_TRUE(c.Ok("SIM:INP5 AUTO"));
}

TEST(PortData, RejectsBadGroupsAndValues) {
    SimClient c;
    // -114 (header suffix out of range): port 12 does not exist, and WORD, LWOR and LW64 groups
    // are accepted only at the starting ports the other tests use.
    c.Ask("DIG:DATA12:BYTE 1");
    EXPECT_EQ(c.NextError(), -114);
    c.Ask("DIG:DATA1:WORD 1");
    EXPECT_EQ(c.NextError(), -114);
    c.Ask("DIG:DATA2:LWOR 1");
    EXPECT_EQ(c.NextError(), -114);
    c.Ask("DIG:DATA4:LW64 1,2");
    EXPECT_EQ(c.NextError(), -114);
    // Byte values are checked against a range; 256 and -129 both give -222 (data out of range).
    c.Ask("DIG:DATA0:BYTE 256");
    EXPECT_EQ(c.NextError(), -222);
    c.Ask("DIG:DATA0:BYTE -129");
    EXPECT_EQ(c.NextError(), -222);
    // -109 means too few values, -108 too many, -148 character data where a number is expected,
    // and -138 a unit suffix that is not allowed.
    c.Ask("DIG:DATA0:LW64 1");
    EXPECT_EQ(c.NextError(), -109);
    c.Ask("DIG:DATA0:BYTE 1,2");
    EXPECT_EQ(c.NextError(), -108);
    c.Ask("DIG:DATA0:BYTE ON");
    EXPECT_EQ(c.NextError(), -148);
    c.Ask("DIG:DATA0:BYTE 5V");
    EXPECT_EQ(c.NextError(), -138);
    EXPECT_EQ(c.Ask("DIG:DATA0:BYTE?"), "0");  // nothing was changed
}

TEST(Bits, EveryBitCommandOfEveryWidthAsFormatted) {
    for (const char* w : kWidths) {
        SCOPED_TRACE(w);
        SimClient c;
        const int lastBit = std::string(w) == "BYTE"   ? 7
                            : std::string(w) == "WORD" ? 15
                            : std::string(w) == "LWOR" ? 31
                            : std::string(w) == "LW64" ? 63
                                                       : 95;
        // With port 0, this builds e.g. "DIG:DATA0:BYTE:BIT7".
        const std::string set =
            Format(("DIG:DATA%hd:" + std::string(w) + ":BIT%hd").c_str(), 0, lastBit);
        EXPECT_TRUE(c.Ok(set + " 1"));
        EXPECT_EQ(c.Ask(set + "?"), "1");
        EXPECT_EQ(c.Ask(set + ":MON?"), "1");
        // The group's highest bit is the most significant bit of its first port, so setting it
        // gives 128 in port 0.
        EXPECT_EQ(c.Ask("DIG:DATA0:BYTE?"), "128");  // the top bit sits in port 0
        EXPECT_EQ(c.Ask("MEAS:" + set + "?"), "1");  // auto input = latch + 1 sample
        // One bit past the width is rejected as a header suffix out of range.
        c.Ask(Format(("DIG:DATA%hd:" + std::string(w) + ":BIT%hd 1").c_str(), 0, lastBit + 1));
        EXPECT_EQ(c.NextError(), -114);
    }
}

TEST(Bits, BitZeroIsTheLeastSignificantBitOfTheLastPort) {
    SimClient c;
    EXPECT_TRUE(c.Ok("DIG:DATA4:LWOR:BIT0 1"));
    // The LWOR group at port 4 spans ports 4 to 7. BIT0 is bit 0 of port 7, and BIT9 is bit 1 of
    // port 6, which gives 2.
    EXPECT_EQ(c.Ask("DIG:DATA7:BYTE?"), "1");
    EXPECT_TRUE(c.Ok("DIG:DATA4:LWOR:BIT0 0"));
    EXPECT_TRUE(c.Ok("DIG:DATA4:LWOR:BIT9 ON"));
    EXPECT_EQ(c.Ask("DIG:DATA6:BYTE?"), "2");
}

TEST(Polarity, DataFlagAndControlKeywords) {
    SimClient c;
    // Polarity set on a group applies to each of its ports: ports 0 to 3 become NEG, and port 4
    // stays POS.
    EXPECT_TRUE(c.Ok("DIG:DATA0:LWOR:POL NEG"));
    EXPECT_EQ(c.Ask("DIG:DATA3:BYTE:POL?"), "NEG");
    EXPECT_EQ(c.Ask("DIG:DATA4:BYTE:POL?"), "POS");
    EXPECT_TRUE(c.Ok("DIG:FLAG2:POL NEG"));
    EXPECT_EQ(c.Ask("DIG:FLAG2:POL?"), "NEG");
    // Lower-case input and the long keyword form are both accepted. NEGA is neither short nor long
    // form and gives -141; a number where a keyword is expected gives -104.
    EXPECT_TRUE(c.Ok("dig:cont11:polarity negative"));
    EXPECT_EQ(c.Ask("DIG:CONT11:POL?"), "NEG");
    EXPECT_TRUE(c.Ok("DIG:CONT11:POL POS"));
    EXPECT_EQ(c.Ask("DIG:CONT11:POL?"), "POS");
    c.Ask("DIG:FLAG2:POL NEGA");
    EXPECT_EQ(c.NextError(), -141);
    c.Ask("DIG:FLAG2:POL 1");
    EXPECT_EQ(c.NextError(), -104);
}

TEST(ControlAndFlag, ControlLineRefusedWhileAHandshakeRuns) {
    SimClient c;
    EXPECT_TRUE(c.Ok("DIG:CONT3 1"));
    EXPECT_EQ(c.Ask("DIG:CONT3?"), "1");
    EXPECT_TRUE(c.Ok("DIG:DATA3:BYTE:HAND LEAD"));
    // While a LEAD handshake runs on port 3, writing CONT3 is refused with -221 (settings
    // conflict), and the line keeps its value.
    c.Ask("DIG:CONT3 0");
    EXPECT_EQ(c.NextError(), -221);
    EXPECT_EQ(c.Ask("DIG:CONT3?"), "1");
}

TEST(ControlAndFlag, FlagMeasuresTheLineThroughItsPolarity) {
    SimClient c;
    // After reset the flag line reads 1 with positive polarity; driving it to 0 under NEG polarity
    // reads 1.
    EXPECT_EQ(c.Ask("MEAS:DIG:FLAG0?"), "1");
    EXPECT_TRUE(c.Ok("DIG:FLAG0:POL NEG"));
    EXPECT_EQ(c.Ask("MEAS:DIG:FLAG0?"), "0");
    EXPECT_TRUE(c.Ok("SIM:FLAG0 0"));
    EXPECT_EQ(c.Ask("MEAS:DIG:FLAG0?"), "1");
}

TEST(Handshake, ModesAsTheProgramSendsThem) {
    SimClient c;
    const char* sent[] = {"NONE", "LEAD", "TRA", "PULS", "PART", "STR"};
    for (const char* w : kWidths) {
        for (const char* mode : sent) {
            const std::string cmd =
                Format(("DIG:DATA%hd:" + std::string(w) + ":HAND ").c_str(), 0) + mode;
            EXPECT_TRUE(c.Ok(cmd)) << cmd;
            // The mode set through any width at port 0 reads back as the same short keyword on
            // port 0's BYTE query.
            EXPECT_EQ(c.Ask("DIG:DATA0:BYTE:HAND?"), mode);
        }
    }
    // The long form PARTIAL is accepted. Reading it on port 3 shows the mode is shared across the
    // WORD group's ports.
    EXPECT_TRUE(c.Ok("DIG:DATA2:WORD:HAND PARTIAL"));
    EXPECT_EQ(c.Ask("DIG:DATA3:BYTE:HAND?"), "PART");
}

TEST(Handshake, DelaysSnapToTheGridAndRejectOutOfRange) {
    SimClient c;
    EXPECT_EQ(c.Ask("DIG:DATA0:BYTE:HAND:DEL?"), "2.000000E-06");
    EXPECT_TRUE(c.Ok("DIG:DATA0:WORD:HAND:DEL 0.000150"));
    // The delay set through DATA0:WORD reads back at port 1.
    EXPECT_EQ(c.Ask("DIG:DATA1:BYTE:HAND:DEL?"), "1.500000E-04");
    // 17.49 µs snaps down to 15 µs, while 17.5 µs goes up to 20 µs.
    EXPECT_TRUE(c.Ok("DIG:DATA0:BYTE:HAND:DEL 1.749e-5"));
    EXPECT_EQ(c.Ask("DIG:DATA0:BYTE:HAND:DEL?"), "1.500000E-05");
    EXPECT_TRUE(c.Ok("DIG:DATA0:BYTE:HAND:DEL 1.75e-5"));
    EXPECT_EQ(c.Ask("DIG:DATA0:BYTE:HAND:DEL?"), "2.000000E-05");
    EXPECT_TRUE(c.Ok("DIG:DATA0:BYTE:HAND:DEL 3 MS"));
    EXPECT_EQ(c.Ask("DIG:DATA0:BYTE:HAND:DEL?"), "3.000000E-03");
    EXPECT_TRUE(c.Ok("DIG:DATA0:BYTE:HAND:DEL MAX"));
    EXPECT_EQ(c.Ask("DIG:DATA0:BYTE:HAND:DEL?"), "1.500000E-02");
    // Above the 15 ms maximum and below the accepted range both give -222. An unknown unit gives
    // -131, and the final query shows MAX was kept.
    c.Ask("DIG:DATA0:BYTE:HAND:DEL 0.016");
    EXPECT_EQ(c.NextError(), -222);
    c.Ask("DIG:DATA0:BYTE:HAND:DEL 1e-6");
    EXPECT_EQ(c.NextError(), -222);
    c.Ask("DIG:DATA0:BYTE:HAND:DEL 3 KG");
    EXPECT_EQ(c.NextError(), -131);
    EXPECT_EQ(c.Ask("DIG:DATA0:BYTE:HAND:DEL?"), "1.500000E-02");
}

TEST(Direction, IoQueryAndCommand) {
    SimClient c;
    // Every port reads as an input after reset, and port 12 is out of range.
    EXPECT_EQ(c.Ask(Format("DIG:IO%hd?", 7)), "1");  // inputs after reset
    EXPECT_TRUE(c.Ok("DIG:IO7 0"));
    EXPECT_EQ(c.Ask("DIG:IO7?"), "0");
    c.Ask("DIG:IO12?");
    EXPECT_EQ(c.NextError(), -114);
}

}  // namespace
}  // namespace sim::testing
