// The driver's reading of module replies: where one query's reply ends and the status byte of
// error detection begins, numbers in the C locale, error replies and definite-length blocks.
#include "driver/scpi_reply.h"

#include <gtest/gtest.h>

using namespace tqt5150;

using Units = std::vector<std::string_view>;

// A reply splits at semicolons outside quoted strings and outside complete definite-length blocks,
// and a final line feed ends it without forming a unit of its own.
TEST(ScpiReply, SplitsUnitsOutsideQuotesAndBlocks) {
    EXPECT_EQ(SplitReplyUnits("200;0\n"), (Units{"200", "0"}));
    EXPECT_EQ(SplitReplyUnits("4\n"), (Units{"4"}));
    EXPECT_EQ(SplitReplyUnits(";0\n"),
              (Units{"", "0"}));  // an empty catalogue, then the status byte
    EXPECT_EQ(SplitReplyUnits("\n"), Units{});
    EXPECT_EQ(SplitReplyUnits("\"A;B\",\"C\";4"), (Units{"\"A;B\",\"C\"", "4"}));
    const std::string block = std::string("#14;\n;x;0");
    // "#14" announces four bytes, so ";\n;x" is block data and only the semicolon after it
    // separates the status byte.
    EXPECT_EQ(SplitReplyUnits(block), (Units{"#14;\n;x", "0"}));
    EXPECT_EQ(SplitReplyUnits("#15ab;0"),
              (Units{"#15ab;0"}));  // a block cut short swallows the rest
    EXPECT_EQ(SplitReplyUnits("#9123;0"),
              (Units{"#9123", "0"}));  // no block: its header is incomplete
}

// Integers accept a sign, surrounding blanks and real forms with a whole value such as "12.0" or
// "1E3"; a fraction, an empty string or a word gives no value, and "1,5" shows the comma is not a
// decimal mark.
TEST(ScpiReply, NumbersIgnoreTheLocaleAndAcceptTheModulesForms) {
    EXPECT_EQ(ParseInteger("+7"), 7);
    EXPECT_EQ(ParseInteger(" -21555 "), -21555);
    EXPECT_EQ(ParseInteger("12.0"), 12);
    EXPECT_EQ(ParseInteger("1E3"), 1000);
    EXPECT_FALSE(ParseInteger("1.5").has_value());
    EXPECT_FALSE(ParseInteger("").has_value());
    EXPECT_FALSE(ParseInteger("NEG").has_value());
    EXPECT_DOUBLE_EQ(*ParseReal("1.500000E-04"), 1.5e-4);
    EXPECT_FALSE(ParseReal("1,5").has_value());
    EXPECT_EQ(ParseIntegerList("16909060,84281096", 2),
              (std::vector<long long>{16909060, 84281096}));
    // The list must hold exactly the asked-for count, and an empty field between commas also
    // fails.
    EXPECT_FALSE(ParseIntegerList("1,2", 3).has_value());
    EXPECT_FALSE(ParseIntegerList("1,,2", 3).has_value());
    // Small values come out in exponent form, others plainly, and a value that is not finite has
    // no text.
    EXPECT_EQ(FormatReal(2e-6), "2E-06");
    EXPECT_EQ(FormatReal(0.00015), "0.00015");
    EXPECT_FALSE(FormatReal(1.0 / 0.0).has_value());
}

TEST(ScpiReply, ErrorRepliesWithQuotesInside) {
    int code = 0;
    std::string text;
    ASSERT_TRUE(ParseErrorReply("-113,\"Undefined header\"", code, text));
    EXPECT_EQ(code, -113);
    EXPECT_EQ(text, "Undefined header");
    // A doubled quote inside the quoted text becomes one quote, and the semicolon inside it stays
    // text.
    ASSERT_TRUE(ParseErrorReply("-222,\"Data out of range; \"\"X\"\"\"", code, text));
    EXPECT_EQ(text, "Data out of range; \"X\"");
    ASSERT_TRUE(ParseErrorReply("0,\"No error\"", code, text));
    EXPECT_EQ(code, 0);
    EXPECT_FALSE(ParseErrorReply("oops", code, text));
}

TEST(ScpiReply, DefiniteBlocksBothWays) {
    const std::string payload("a\n\0b", 4);
    const std::string block = MakeDefiniteBlock(payload);
    // The header is "#1" then the length 4, followed by the payload byte for byte, line feed and
    // NUL included.
    EXPECT_EQ(block, std::string("#14a\n\0b", 7));
    EXPECT_EQ(ParseDefiniteBlock(block), std::string_view(payload));
    // 32000 has five digits, so the header reads "#5" then "32000".
    EXPECT_EQ(MakeDefiniteBlock(std::string(32000, 'x')).substr(0, 7), "#532000");
    EXPECT_FALSE(ParseDefiniteBlock("#15abc").has_value());  // shorter than announced
    EXPECT_FALSE(ParseDefiniteBlock("#0abc").has_value());
    EXPECT_FALSE(ParseDefiniteBlock("12").has_value());
}

TEST(ScpiReply, TraceNamesThatTheSyntaxCanCarry) {
    EXPECT_TRUE(IsSendableTraceName("RAMP1"));
    EXPECT_TRUE(IsSendableTraceName("A B,C;D"));  // inside quotes these are plain characters
    EXPECT_FALSE(IsSendableTraceName(""));
    EXPECT_FALSE(IsSendableTraceName(nullptr));
    // A quote or a carriage return cannot be carried inside the quoted name.
    EXPECT_FALSE(IsSendableTraceName("A\"B"));
    EXPECT_FALSE(IsSendableTraceName("A\rB"));
    EXPECT_EQ(QuoteTraceName("RAMP1"), "\"RAMP1\"");
}
