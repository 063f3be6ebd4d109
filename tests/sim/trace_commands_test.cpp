// Trace memory: definition, catalogue, block transfer, deletion, playing and recording.
#include <gtest/gtest.h>

#include <string>

#include "tests/sim/sim_test_client.h"

namespace sim::testing {
namespace {

// Builds a definite-length block: "#", the number of digits in the length, the length, then the
// bytes. For example, 5 bytes give "#15" followed by the bytes, and 256 bytes give "#3256"
// followed by the bytes.
std::string Block(const std::string& bytes) {
    const std::string length = std::to_string(bytes.size());
    return "#" + std::to_string(length.size()) + length + bytes;
}

TEST(Traces, DefineQuerySizeAndCatalogue) {
    SimClient c;
    EXPECT_EQ(c.Ask("TRAC:CAT?"), "");  // an empty line
    EXPECT_TRUE(c.Ok("TRAC:DEF \"ramp\",100,7"));
    EXPECT_TRUE(c.Ok("TRACE:DEFINE \"WALK 2\",32000"));
    EXPECT_TRUE(c.Ok("TRAC:DEF PLAIN,1"));
    // Names come back in definition order, upper-cased and quoted, even when defined unquoted
    // (PLAIN).
    EXPECT_EQ(c.Ask("TRAC:CAT?"), "\"RAMP\",\"WALK 2\",\"PLAIN\"");
    EXPECT_EQ(c.Ask("TRAC:DEF? \"Ramp\""), "100");
    // The memory in use is 100 + 32000 + 1 = 32101 entries, and the rest of 524288 is free.
    EXPECT_EQ(c.Ask("TRAC:FREE?"), std::to_string(524288 - 32101) + ",32101");
    // "#3100" means a three-digit length of 100, so the block holds the trace's 100 entries.
    EXPECT_EQ(c.Ask("TRAC:DATA? \"RAMP\"").substr(0, 5), "#3100");
}

// Every refused definition leaves the catalogue holding only A, with its size unchanged.
TEST(Traces, DefinitionErrorsChangeNothing) {
    SimClient c;
    EXPECT_TRUE(c.Ok("TRAC:DEF \"A\",10,1"));
    c.Ask("TRAC:DEF \"A\",20,2");
    EXPECT_EQ(c.NextError(), -221);
    EXPECT_EQ(c.Ask("TRAC:DEF? \"A\""), "10");
    c.Ask("TRAC:DEF \"B\",0");
    EXPECT_EQ(c.NextError(), -222);
    c.Ask("TRAC:DEF \"B\",32001");
    EXPECT_EQ(c.NextError(), -222);
    c.Ask("TRAC:DEF \"B\",5,256");
    EXPECT_EQ(c.NextError(), -222);
    // These are rejected names: empty, leading "&", 13 characters, leading or trailing space, a
    // comma, and an embedded doubled quote.
    const char* badNames[] = {"\"\"",       "\"&WALKONE\"", "\"THIRTEENCHARS\"", "\" LEAD\"",
                              "\"TRAIL \"", "\"A,B\"",      "\"A\"\"B\""};
    for (const char* name : badNames) {
        c.Ask(std::string("TRAC:DEF ") + name + ",5");
        EXPECT_EQ(c.NextError(), -151) << name;
    }
    c.Ask("TRAC:DEF? \"NOPE\"");
    EXPECT_EQ(c.NextError(), -224);
    EXPECT_EQ(c.Ask("TRAC:CAT?"), "\"A\"");
}

TEST(Traces, CatalogueStaysWithin255Characters) {
    SimClient c;
    int defined = 0;
    for (int i = 0; i < 40; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "TRACE%07d", i);  // 12 characters
        c.Ask(std::string("TRAC:DEF \"") + name + "\",1");
        // The loop stops at the first refusal, so defined counts only the names that were
        // accepted.
        if (c.NextError() != 0) break;
        ++defined;
    }
    // Each quoted 12-character name plus its comma takes 15 characters. An 18th name would reach
    // 269, and even "X" would reach 258, which is more than 255.
    EXPECT_EQ(defined, 17);  // 17 * 15 - 1 = 254
    EXPECT_LE(c.Ask("TRAC:CAT?").size(), 255u);
    c.Ask("TRAC:DEF \"X\",1");
    EXPECT_EQ(c.NextError(), -225);
}

TEST(Traces, MemoryIsBounded) {
    SimClient c;
    for (int i = 0; i < 16; ++i) EXPECT_TRUE(c.Ok("TRAC:DEF \"M" + std::to_string(i) + "\",32000"));
    // 16 × 32000 + 12288 = 524288 fills memory exactly, so one more entry is refused with -225.
    EXPECT_TRUE(c.Ok("TRAC:DEF \"REST\",12288"));
    c.Ask("TRAC:DEF \"ONE\",1");
    EXPECT_EQ(c.NextError(), -225);
    EXPECT_TRUE(c.Ok("TRAC:DEL:ALL"));
    EXPECT_EQ(c.Ask("TRAC:FREE?"), "524288,0");
}

TEST(Traces, BlockTransferIsByteExact) {
    SimClient c;
    std::string bytes;
    // Every byte value goes through, including those that would otherwise end or split the line,
    // so both directions must trust the block length.
    for (int i = 0; i < 256; ++i) bytes += static_cast<char>(i);  // line feeds, NULs, ';' included
    EXPECT_TRUE(c.Ok("TRAC:DEF \"ALL\",256"));
    EXPECT_TRUE(c.Ok("TRAC:DATA \"ALL\"," + Block(bytes)));
    EXPECT_EQ(c.Ask("TRAC:DATA? \"ALL\""), Block(bytes));
    EXPECT_EQ(c.Ask("TRAC:DATA? \"ALL\";*OPC?"), Block(bytes) + ";1");
}

TEST(Traces, BlockOfTheWrongSizeWritesNothing) {
    SimClient c;
    // A fill of 9 makes every entry a tab, which the final read-back shows untouched.
    EXPECT_TRUE(c.Ok("TRAC:DEF \"T\",4,9"));
    c.Ask("TRAC:DATA \"T\"," + Block("12345"));
    EXPECT_EQ(c.NextError(), -223);
    c.Ask("TRAC:DATA \"T\"," + Block("123"));
    EXPECT_EQ(c.NextError(), -161);
    c.Ask("TRAC:DATA \"T\",1234");
    EXPECT_EQ(c.NextError(), -104);
    c.Ask("TRAC:DATA \"U\"," + Block("1234"));
    EXPECT_EQ(c.NextError(), -224);
    EXPECT_EQ(c.Ask("TRAC:DATA? \"T\""), Block("\t\t\t\t"));
}

TEST(Traces, DeleteOneAndAll) {
    SimClient c;
    EXPECT_TRUE(c.Ok("TRAC:DEF \"A\",1;DEF \"B\",1;DEF \"C\",1"));
    // Deleting by name ignores case: "b" removes B.
    EXPECT_TRUE(c.Ok("TRAC:DEL \"b\""));
    EXPECT_EQ(c.Ask("TRAC:CAT?"), "\"A\",\"C\"");
    c.Ask("TRAC:DEL \"B\"");
    EXPECT_EQ(c.NextError(), -224);
    EXPECT_TRUE(c.Ok("TRAC:DEL:ALL"));
    EXPECT_EQ(c.Ask("TRAC:CAT?"), "");
}

TEST(Traces, PlayOutputsEntriesAndLeavesTheLastOnThePort) {
    SimClient c;
    EXPECT_TRUE(c.Ok("TRAC:DEF \"P\",5"));
    EXPECT_TRUE(c.Ok("TRAC:DATA \"P\"," + Block("\x01\x02\x03\x04\x05")));
    EXPECT_TRUE(c.Ok("SOUR:DIG:DATA2:WORD:TRAC \"P\""));
    // Width WORD plays byte pairs 0x0102 and 0x0304, so the last word is 3 × 256 + 4 = 772.
    EXPECT_EQ(c.Ask("DIG:DATA2:WORD:MON?"), "772");  // 0x0304; the odd last byte is not played
    EXPECT_EQ(c.Ask("DIG:IO2?"), "0");
    EXPECT_TRUE(c.Ok("DIG:DATA0:LW64:TRAC \"NOSUCH\"") == false);
    EXPECT_EQ(c.NextError(), 0);  // Ok already read the -224
    // A 96-bit width on port 0 is refused with -221 even for an existing trace.
    c.Ask("DIG:DATA0:LW96:TRAC \"P\"");
    EXPECT_EQ(c.NextError(), -221);
}

TEST(Traces, RecordSamplesThePortOncePerEntry) {
    SimClient c;
    EXPECT_TRUE(c.Ok("TRAC:DEF \"R\",7,255"));
    EXPECT_TRUE(c.Ok("DIG:DATA4:WORD 4112"));  // 0x1010
    EXPECT_TRUE(c.Ok("SENS:DIG:DATA4:WORD:TRAC \"R\""));
    // Three word samples fill six entries; the seventh, too short for a word, keeps the fill byte
    // 255.
    EXPECT_EQ(c.Ask("TRAC:DATA? \"R\""), Block("\x11\x11\x12\x12\x13\x13\xff"));
    EXPECT_EQ(c.Ask("DIG:IO4?"), "1");
}

}  // namespace
}  // namespace sim::testing
