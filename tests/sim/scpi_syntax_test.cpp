// Header forms, parameters and malformed input.
#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "sim/header_pattern.h"
#include "sim/scpi_lexer.h"
#include "tests/sim/sim_test_client.h"

namespace sim::testing {
namespace {

// Long, short and mixed-case spellings, the optional SOURce root and the MONitor node all reach
// the same byte register: 7 set through DIGITAL reads back through every form, and LWORD as the
// long form of LWOR leaves the error queue empty.
TEST(Headers, ShortLongAndMixedCaseFormsAreTheSameCommand) {
    SimClient c;
    EXPECT_TRUE(c.Ok("DIGITAL:DATA1:BYTE 7"));
    EXPECT_EQ(c.Ask("dig:data1:byte:mon?"), "7");
    EXPECT_EQ(c.Ask("Digital:Data1:Byte:Monitor?"), "7");
    EXPECT_EQ(c.Ask(":SOUR:DIG:DATA1:BYTE?"), "7");
    EXPECT_EQ(c.Ask("SOURCE:DIGITAL:DATA1:BYTE?"), "7");
    EXPECT_TRUE(c.Ok("DIG:DATA0:LWORD 1"));
    EXPECT_EQ(c.Ask("SYSTEM:ERROR:NEXT?"), "0,\"No error\"");
}

// Each line goes through Ask only to be parsed; its reply is ignored and the queued error is
// checked. DIGI and MONI are longer than the short form but shorter than the long one, so they get
// -113 (undefined header). A query-only header without '?' and *IDN without '?' get the same code.
TEST(Headers, FormsBetweenShortAndLongAreUndefined) {
    SimClient c;
    c.Ask("DIGI:DATA1:BYTE 7");
    EXPECT_EQ(c.NextError(), -113);
    c.Ask("DIG:DATA1:BYTE:MONI?");
    EXPECT_EQ(c.NextError(), -113);
    c.Ask("DIG:DATA1:BYTE:MON");  // a query-only header without '?'
    EXPECT_EQ(c.NextError(), -113);
    c.Ask("*IDN");
    EXPECT_EQ(c.NextError(), -113);
}

// DATA without a number addresses port 1, so 9 reads back from DATA1. A suffix too large to hold
// as a number gives -114 rather than wrapping to some other port.
TEST(Headers, AMissingSuffixMeansOne) {
    SimClient c;
    EXPECT_TRUE(c.Ok("DIG:DATA:BYTE 9"));
    EXPECT_EQ(c.Ask("DIG:DATA1:BYTE?"), "9");
    c.Ask("DIG:DATA99999999999:BYTE 1");
    EXPECT_EQ(c.NextError(), -114);
}

// After a ';' a header without a leading ':' continues under the previous node, so CONT1 means
// DIG:CONT1 and HAND and POL belong to DIG:DATA2:BYTE, while a leading ':' restarts at the root.
// Only queries add to the reply, joined with ';' in order, so two setters and two queries give
// "PULS;NEG".
TEST(Headers, CompoundMessagesKeepTheLevelAndJoinReplies) {
    SimClient c;
    EXPECT_TRUE(c.Ok("DIG:CONT0 1;CONT1 1;:DIG:DATA2:BYTE 5"));
    EXPECT_EQ(c.Ask("DIG:CONT0?;CONT1?;*OPC?;DIG:DATA2:BYTE?"), "1;1;1;5");
    EXPECT_EQ(c.Ask("DIG:DATA2:BYTE:POL NEG;HAND PULS;HAND?;POL?"), "PULS;NEG");
    // A failing query gives no part of the reply; the others still answer.
    EXPECT_EQ(c.Ask("*OPC?;DIG:DATA13:BYTE?;*OPC?"), "1;1");
    // The out-of-range DATA13 query queued -114, and its reply part is simply missing between the
    // two 1s.
    EXPECT_EQ(c.NextError(), -114);
}

// DIGITALDIGITALDIGITAL has 21 characters, more than a mnemonic may have, so it gets -112; nine
// short nodes that name no command get -113.
TEST(Headers, MnemonicLimits) {
    SimClient c;
    c.Ask("DIGITALDIGITALDIGITAL:DATA0:BYTE 1");
    EXPECT_EQ(c.NextError(), -112);
    c.Ask("A:B:C:D:E:F:G:H:I");
    EXPECT_EQ(c.NextError(), -113);
}

// Each line runs on a fresh client, so exactly one error must be queued (the second NextError is
// 0), no reply may come, and the module must still answer *OPC? afterwards.
TEST(Malformed, LinesNeverCrashAndAlwaysQueueTheRightError) {
    struct Case {
        const char* line;
        int error;
    };
    // "#Z1" has an unknown radix letter and is a plain syntax error, while "#HXYZ" has a valid
    // radix with bad digits. "1e999" has an exponent beyond the range of a double. "#3ab"
    // announces three length digits but has only two characters, and "#2x1" has a non-digit among
    // its length digits.
    const Case cases[] = {
        {"DIG:DATA0:BYTE,1", -111},
        {"DIG::DATA0:BYTE 1", -102},
        {"DIG:DATA0:BYTE:", -102},
        {"DIG:DATA0:BYTE 1 2", -103},
        {"DIG:DATA0:LW64 1,,2", -102},
        {"DIG:DATA0:LW64 1,", -102},
        {"DIG:DATA0:BYTE 1.2.3", -121},
        {"DIG:DATA0:BYTE -", -120},
        {"DIG:DATA0:BYTE #Z1", -102},
        {"DIG:DATA0:BYTE #HXYZ", -121},
        {"DIG:DATA0:BYTE 1e999", -123},
        {"TRAC:DEF \"ABC,5", -150},
        {"DIG:DATA0:BYTE \x01", -101},
        {"\x7f", -101},
        {"123", -102},
        {"*", -102},
        {"DIG:DATA0:BYTE ABCDEFGHIJKLM", -144},
        {"TRAC:DATA \"A\",#0abc", -161},
        {"TRAC:DATA \"A\",#3ab", -161},
        {"TRAC:DATA \"A\",#2x1", -161},
    };
    for (const Case& k : cases) {
        SimClient c;
        EXPECT_EQ(c.Ask(k.line), "<none>") << k.line;
        EXPECT_EQ(c.NextError(), k.error) << k.line;
        EXPECT_EQ(c.NextError(), 0) << k.line;
        EXPECT_EQ(c.Ask("*OPC?"), "1") << k.line;  // the module still answers
    }
}

TEST(Malformed, ASyntaxErrorSkipsOnlyItsOwnUnit) {
    SimClient c;
    // "1 2" has a blank where only ',' may separate parameters, so it gets -103. Only that unit is
    // skipped and the next two still run, which gives the reply "3".
    EXPECT_EQ(c.Ask("DIG:DATA0:BYTE 1 2;DIG:DATA1:BYTE 3;DIG:DATA1:BYTE?"), "3");
    EXPECT_EQ(c.NextError(), -103);
    // A ';' inside a string or a block does not end the unit being skipped.
    EXPECT_EQ(c.Ask("TRAC:DEF \"A;B\" X;*OPC?"), "1");
    EXPECT_EQ(c.NextError(), -103);
    // "#13" takes the next three bytes ";;;" as block data, so the skipped unit goes on to the
    // stray " X" that raised -103 and ends at the ';' before *OPC?.
    EXPECT_EQ(c.Ask("TRAC:DATA \"Q\",#13;;; X;*OPC?"), "1");
    EXPECT_EQ(c.NextError(), -103);
}

TEST(Malformed, EmptyUnitsAndBlankLinesAreIgnored) {
    SimClient c;
    // An empty line, or one of blanks and a carriage return, gives neither a reply nor an error;
    // empty units between ';' are passed over.
    EXPECT_EQ(c.Ask(""), "<none>");
    EXPECT_EQ(c.Ask("   \r"), "<none>");
    EXPECT_EQ(c.Ask(";;*OPC?;"), "1");
    EXPECT_EQ(c.NextError(), 0);
}

// Traced: +12 gives 12; 12.6 rounds to 13; 1.5E2 is 150; #B1010 in binary is 10; #q17 in octal is
// 15, with the radix letter in lower case. -1 into the 8-bit register reads back 255. #HFFFFFFFF
// fills the 32-bit LWOR and reads back signed as -1, while #H100000000 (2^32) does not fit and
// gives -222.
TEST(Parameters, NumericForms) {
    SimClient c;
    EXPECT_TRUE(c.Ok("DIG:DATA0:BYTE +12"));
    EXPECT_EQ(c.Ask("DIG:DATA0:BYTE?"), "12");
    EXPECT_TRUE(c.Ok("DIG:DATA0:BYTE 12.6"));
    EXPECT_EQ(c.Ask("DIG:DATA0:BYTE?"), "13");
    EXPECT_TRUE(c.Ok("DIG:DATA0:BYTE 1.5E2"));
    EXPECT_EQ(c.Ask("DIG:DATA0:BYTE?"), "150");
    EXPECT_TRUE(c.Ok("DIG:DATA0:BYTE #B1010"));
    EXPECT_EQ(c.Ask("DIG:DATA0:BYTE?"), "10");
    EXPECT_TRUE(c.Ok("DIG:DATA0:BYTE #q17"));
    EXPECT_EQ(c.Ask("DIG:DATA0:BYTE?"), "15");
    EXPECT_TRUE(c.Ok("DIG:DATA0:BYTE -1"));
    EXPECT_EQ(c.Ask("DIG:DATA0:BYTE?"), "255");
    EXPECT_TRUE(c.Ok("DIG:DATA0:LWOR #HFFFFFFFF"));
    EXPECT_EQ(c.Ask("DIG:DATA0:LWOR?"), "-1");
    c.Ask("DIG:DATA0:LWOR #H100000000");
    EXPECT_EQ(c.NextError(), -222);
}

TEST(Parameters, RealsIgnoreTheProcessLocale) {
    // Replies are built with to_chars and parsed with from_chars: no decimal comma ever, even
    // when the process runs under a locale that writes one (where such a locale is installed).
    struct LocaleGuard {
        // Restores the "C" locale when the test ends, failed or not, so later tests in the process
        // do not run under a locale with a decimal comma.
        ~LocaleGuard() { std::setlocale(LC_ALL, "C"); }
    } guard;
    // The first locale that setlocale accepts is kept; if none is installed, the test still runs
    // in "C".
    for (const char* name : {"de_DE.UTF-8", "fr_FR.UTF-8", "de_DE", "fr_FR"}) {
        if (std::setlocale(LC_ALL, name) != nullptr) break;
    }
    SimClient c;
    // .00012 without a leading zero is accepted and read back in the fixed six-decimal exponent
    // form. 150US applies the micro suffix: 150 × 1e-6 = 1.5e-4.
    EXPECT_TRUE(c.Ok("DIG:DATA0:BYTE:HAND:DEL .00012"));
    EXPECT_EQ(c.Ask("DIG:DATA0:BYTE:HAND:DEL?"), "1.200000E-04");
    EXPECT_TRUE(c.Ok("DIG:DATA0:BYTE:HAND:DEL 150US"));
    EXPECT_EQ(c.Ask("DIG:DATA0:BYTE:HAND:DEL?"), "1.500000E-04");
}

// Inside a string, a doubled quote of the same kind stands for one quote; UnquoteString removes
// the outer quotes and undoubles the inner ones. Next returns true with error 0 for the single
// unit and false once the input is used up.
TEST(Lexer, StringsUndoDoubledQuotes) {
    ScpiLexer lexer("TRAC:DEL \"A\"\"B\",'C''D'");
    ProgramUnit unit;
    int error = -1;
    ASSERT_TRUE(lexer.Next(unit, error));
    EXPECT_EQ(error, 0);
    ASSERT_EQ(unit.params.size(), 2u);
    EXPECT_EQ(ScpiLexer::UnquoteString(unit.params[0]), "A\"B");
    EXPECT_EQ(ScpiLexer::UnquoteString(unit.params[1]), "C'D");
    EXPECT_FALSE(lexer.Next(unit, error));
}

// In the pattern, '#' marks a numeric suffix and <W> a width keyword. LW64 matches <W> as a whole,
// with width 8 for its 64 bits, so its 64 is not read as a suffix; only DATA0 and BIT63 yield
// suffixes, 0 and 63. LW32 is not a width keyword, so the second list fails.
TEST(Patterns, WidthKeywordsAreNotMistakenForSuffixes) {
    HeaderPattern p("DIGital:DATA#:<W>:BIT#?");
    HeaderMatch m;
    const std::string_view nodes[] = {"DIG", "DATA0", "LW64", "BIT63"};
    ASSERT_TRUE(p.Matches(nodes, 4, m));
    EXPECT_EQ(m.width, 8);
    ASSERT_EQ(m.suffixCount, 2u);
    EXPECT_EQ(m.suffixes[0], 0);
    EXPECT_EQ(m.suffixes[1], 63);
    const std::string_view wrong[] = {"DIG", "DATA0", "LW32", "BIT1"};
    EXPECT_FALSE(p.Matches(wrong, 4, m));
}

}  // namespace
}  // namespace sim::testing
