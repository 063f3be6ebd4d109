// The exchange formats: what FormatVcd and FormatCsv write, how foreign VCD and CSV files read,
// and the one-line errors (with their lines) for what cannot be read.
#include "panels/trace/exchange/trace_exchange.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tx = trace_exchange;

namespace {

// Builds a byte vector from int literals so expected traces read as plain lists; each value is
// cast to unsigned char, so only 0 to 255 keep their value.
std::vector<unsigned char> Bytes(std::initializer_list<int> values) {
    std::vector<unsigned char> out;
    for (int v : values) out.push_back(static_cast<unsigned char>(v));
    return out;
}

// Traced: entry 0 is 0x01, so at #0 d0 ('!') is 1 and d1 ('"') through d7 are 0; entry 1 is 0x03,
// so only d1 changes at #1; #2 closes the trace one stamp past the last entry.
TEST(TraceExchange, VcdWritesChangesOnlyWithEveryLineAtZeroAndAClosingStamp) {
    // Two entries of 1 byte: 0x01 then 0x03; only d1 changes at time 1.
    const std::string vcd = tx::FormatVcd(Bytes({0x01, 0x03}), 1, {10, tx::TimeUnit::ns});
    EXPECT_NE(vcd.find("$timescale 10 ns $end\n"), std::string::npos);
    EXPECT_NE(vcd.find("$var wire 1 ! d0 $end\n$var wire 1 \" d1 $end\n"), std::string::npos);
    // 21 is the length of "$enddefinitions $end\n", so body starts at the first stamp.
    const std::string body = vcd.substr(vcd.find("$enddefinitions $end\n") + 21);
    EXPECT_EQ(body, "#0\n1!\n0\"\n0#\n0$\n0%\n0&\n0'\n0(\n#1\n1\"\n#2\n");
}

TEST(TraceExchange, VcdAndCsvRoundTripEveryWidthWithBigEndianLanes) {
    // A width of 12 is not a power of two; 40 entries of varied bytes (i * 37 + 5) make every lane
    // change somewhere.
    for (int width : {1, 2, 4, 8, 12}) {
        std::vector<unsigned char> trace;
        for (int i = 0; i < 40 * width; ++i)
            trace.push_back(static_cast<unsigned char>(i * 37 + 5));
        // A width of 0 lets ParseVcd take the width from the file's wires, which is what must come
        // back as width.
        const tx::ParsedTrace vcd = tx::ParseVcd(tx::FormatVcd(trace, width, {}), 0, 1000);
        ASSERT_TRUE(vcd.ok) << vcd.error;
        EXPECT_EQ(vcd.width, width);
        EXPECT_EQ(vcd.entries, 40);
        EXPECT_EQ(vcd.bytes, trace) << "width " << width;
        const tx::ParsedTrace csv = tx::ParseCsv(tx::FormatCsv(trace, width), width, 1000);
        ASSERT_TRUE(csv.ok) << csv.error;
        EXPECT_EQ(csv.bytes, trace) << "width " << width;
    }
    // Lane 8 of a 2-byte entry is the low bit of its first (most significant) byte.
    const std::string vcd = tx::FormatVcd(Bytes({0x01, 0x00}), 2, {});
    EXPECT_NE(vcd.find("#0\n0!\n"), std::string::npos);
    EXPECT_NE(vcd.find("\n1)\n"), std::string::npos);  // wire 8 is ')'
    // Three bytes at width 2 leave a lone last byte, padded with 00 into a final entry AB00.
    EXPECT_EQ(tx::FormatCsv(Bytes({0x01, 0x00, 0xAB}), 2), "index,value\n0,0100\n1,AB00\n");
}

TEST(TraceExchange, ForeignVcdReadsDumpvarsUnknownsGapsAndKeepsOnlyWhatFits) {
    const std::string vcd =
        "$date today $end\n$timescale 1 ps $end\n$scope module top $end\n"
        "$var wire 1 a D1 $end\n$var wire 1 b D0 $end\n$var wire 8 c bus $end\n"
        "$var wire 1 q clk $end\n$upscope $end\n$enddefinitions $end\n"
        "$dumpvars\n1a\nxb\nb00001111 c\n$end\n#2\n1b\n0q\n#4\n0a\n";
    // D1 and D0 are read as lanes 1 and 0, while the 8-bit bus and clk are ignored. The unknown x
    // reads as 0, so #0 is 2 (a=1, b=0), #1 repeats it, #2 and #3 are 3 once b rises, and #4 is 1
    // once a falls.
    const tx::ParsedTrace all = tx::ParseVcd(vcd, 0, 100);
    ASSERT_TRUE(all.ok) << all.error;
    EXPECT_EQ(all.width, 1);
    EXPECT_FALSE(all.period.has_value());  // picoseconds are none of the trace periods
    EXPECT_EQ(all.entries, 5);             // the last stamp still changes a value: it is an entry
    EXPECT_EQ(all.bytes, Bytes({2, 2, 3, 3, 1}));
    // A width of 2 puts each value in the second (low) byte, and a limit of 3 keeps three entries.
    // entries still counts all five.
    const tx::ParsedTrace some = tx::ParseVcd(vcd, 2, 3);
    ASSERT_TRUE(some.ok);
    EXPECT_EQ(some.entries, 5);
    EXPECT_EQ(some.bytes, Bytes({0, 2, 0, 2, 0, 3}));
}

TEST(TraceExchange, UnreadableFilesNameTheirLine) {
    // line is the errorLine that must come back; width 0 on a VCD lets the file choose its width.
    struct Case {
        const char* text;
        int width;
        bool csv;
        int line;
        const char* error;
    };
    const Case cases[] = {
        {"garbage\n", 0, false, 1, "unexpected \"garbage\" in the VCD header"},
        {"$var wire 1 ! d0 $end\n$enddefinitions\n", 0, false, 2, "$enddefinitions without $end"},
        {"$var wire 1 ! x $end\n$enddefinitions $end\n#0\n", 0, false, 2,
         "no 1-bit wires named d0, d1, ..."},
        {"$var wire 1 ! d9 $end\n$enddefinitions $end\n#0\n", 1, false, 2,
         "the file has 10 data lines; a width of 1 byte holds 8"},
        {"$var wire 1 ! d0 $end\n$enddefinitions $end\n#5\n1!\n#3\n", 0, false, 5,
         "timestamp #3 goes back before #5"},
        {"$timescale fast $end\n$enddefinitions $end\n", 0, false, 1, "bad timescale \"fast\""},
        {"index,value\n0,00\n2,01\n", 1, true, 3, "index 2 where 1 was expected"},
        {"index,value\n0,1FF\n", 1, true, 2, "value 1FF does not fit 1 byte"},
        {"0,0g\n", 1, true, 1, "value \"0g\" is not hexadecimal"},
        {"index,value\n\n", 1, true, 2, "no rows"},
    };
    for (const Case& c : cases) {
        const tx::ParsedTrace r =
            c.csv ? tx::ParseCsv(c.text, c.width, 10) : tx::ParseVcd(c.text, c.width, 10);
        EXPECT_FALSE(r.ok) << c.text;
        EXPECT_EQ(r.errorLine, c.line) << c.text;
        EXPECT_EQ(r.error, c.error) << c.text;
    }
}

TEST(TraceExchange, PeriodsAndFileFormats) {
    // The text is trimmed and the unit matched without regard to case. Only the periods in the
    // nine-entry list parse, which is why 5us and 1000ns fail.
    EXPECT_EQ(tx::ParseSamplePeriod("10us"), (tx::SamplePeriod{10, tx::TimeUnit::us}));
    EXPECT_EQ(tx::ParseSamplePeriod(" 100 MS "), (tx::SamplePeriod{100, tx::TimeUnit::ms}));
    for (const char* bad : {"", "5us", "1000ns", "1 s", "us", "1usx"})
        EXPECT_FALSE(tx::ParseSamplePeriod(bad).has_value()) << bad;
    EXPECT_EQ(tx::FormatSamplePeriod({1, tx::TimeUnit::ns}), "1 ns");
    EXPECT_EQ(tx::AllSamplePeriods().size(), 9u);
    // The format comes from the extension of the last path component, matched without regard to
    // case, so a ".vcd" directory does not count.
    EXPECT_EQ(tx::FormatOfPath("dir.x/RAMP.VCD"), tx::Format::vcd);
    EXPECT_FALSE(tx::FormatOfPath("dir.vcd/ramp").has_value());
    // The panel's reading: the 0 of a 0x prefix is a digit, a lone last digit is a high half.
    EXPECT_EQ(tx::ParseHexText("0x12, 3"), Bytes({0x01, 0x23}));
    EXPECT_EQ(tx::ParseHexText("A"), Bytes({0xA0}));
}

}  // namespace
