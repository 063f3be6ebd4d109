// Every command string the live instrument sends, formatted as it formats them, with its
// integer or real argument appended as the driver library does.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tests/sim/sim_test_client.h"

namespace sim::testing {
namespace {

std::string Printf(const char* format, short a, short b = 0) {
    char buf[64];
    std::snprintf(buf, sizeof buf, format, a, b);
    return buf;
}

TEST(ProgramCommands, QueriesWithTheirReplyShapes) {
    struct Case {
        const char* format;
        short port;
        const char* reply;
    };
    const Case cases[] = {
        {"DIG:IO%hd?", 11, "1"},
        {"DIG:DATA%hd:BYTE:MON?", 11, "0"},
        {"DIG:DATA%hd:WORD:MON?", 10, "0"},
        {"DIG:DATA%hd:LWOR:MON?", 8, "0"},
        {"DIG:DATA4:LWOR:MON?", 0, "0"},
        {"DIG:DATA%hd:BYTE:POL?", 5, "POS"},
        {"DIG:FLAG%hd:POL?", 5, "POS"},
        {"DIG:CONT%hd:POL?", 5, "POS"},
        {"DIG:CONT%hd?", 5, "0"},
        {"MEAS:DIG:FLAG%hd?", 5, "1"},
        {"DIG:DATA%hd:BYTE:HAND?", 5, "NONE"},
        {"DIG:DATA%hd:BYTE:HAND:DEL?", 5, "2.000000E-06"},
        {"*OPC?", 0, "1"},
        {"*IDN?", 0, "TALMERE-QUINTON,T5150,SIM00001,A.01.00"},
    };
    for (const Case& k : cases) {
        SimClient c;
        const std::string q = Printf(k.format, k.port);
        EXPECT_EQ(c.Ask(q), k.reply) << q;
        EXPECT_EQ(c.NextError(), 0) << q;
    }
}

TEST(ProgramCommands, SettersWithKeywordsAndAppendedValues) {
    const char* widths[] = {"BYTE", "WORD", "LWOR", "LW64", "LW96"};
    for (const char* w : widths) {
        SimClient c;
        const std::string group = std::string("DIG:DATA%hd:") + w;
        for (const char* pol : {"NEG", "POS"}) {
            EXPECT_TRUE(c.Ok(Printf((group + ":POL ").c_str(), 0) + pol)) << w;
        }
        EXPECT_TRUE(c.Ok(Printf((group + ":HAND ").c_str(), 0) + "STR")) << w;
        EXPECT_TRUE(c.Ok(Printf((group + ":HAND ").c_str(), 0) + "NONE")) << w;
        // A real appended with the common C formats.
        for (const char* delay : {"2e-06", "1.5E-04", "0.000150", "0.015", "1.2e-05"}) {
            EXPECT_TRUE(c.Ok(Printf((group + ":HAND:DEL ").c_str(), 0) + delay)) << delay;
        }
        EXPECT_TRUE(c.Ok(Printf((group + ":BIT%hd").c_str(), 0, 7) + " 1")) << w;
        EXPECT_EQ(c.Ask(Printf(("MEAS:" + group + ":BIT%hd?").c_str(), 0, 7)), "1") << w;
    }
    SimClient c;
    for (short p = 0; p < 12; ++p) {
        EXPECT_TRUE(c.Ok(Printf("DIG:FLAG%hd:POL ", p) + "NEG"));
        EXPECT_TRUE(c.Ok(Printf("DIG:CONT%hd:POL ", p) + "NEG"));
        EXPECT_TRUE(c.Ok(Printf("DIG:CONT%hd ", p) + "1"));  // already ends with a blank
        EXPECT_EQ(c.Ask(Printf("DIG:CONT%hd?", p)), "1");
    }
}

TEST(ProgramCommands, HandshakeRepliesDecodeAsTheProgramDecodesThem) {
    // The program looks at the first character (after an optional quote) and, for 'P', the
    // second: every reply must decode back to the mode that was set.
    const char* modes[] = {"NONE", "LEAD", "TRA", "PULS", "PART", "STR"};
    SimClient c;
    for (int mode = 0; mode < 6; ++mode) {
        ASSERT_TRUE(c.Ok(std::string("DIG:DATA0:BYTE:HAND ") + modes[mode]));
        const std::string r = c.Ask("DIG:DATA0:BYTE:HAND?");
        const char first = r[0], second = r.size() > 1 ? r[1] : '\0';
        const int decoded = first == 'L'   ? 1
                            : first == 'T' ? 2
                            : first == 'P' ? (second == 'U' ? 3 : 4)
                            : first == 'S' ? 5
                                           : 0;
        EXPECT_EQ(decoded, mode) << r;
    }
}

}  // namespace
}  // namespace sim::testing
