// FormatData and ParseData: the data text
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/instrument/instrument_test_support.h"

namespace {

// Each test gets its own fake host and instrument. `host` is declared before `in` because `in` is
// built with a reference to it, and members are constructed in declaration order. SetUp runs
// ResetState first, so every port starts with an unknown byte.
class DataText : public ::testing::Test {
protected:
    void SetUp() override { in.ResetState(); }

    // Makes `port` the current port and the start of a `w`-byte group, parses `text` into the data
    // bytes, and returns only the bytes that exist. The min clips the group at the last port: port
    // 10 with width 4 gives min(4, kPortCount - 10) bytes, which is 2 when there are 12 ports.
    std::vector<int> Parse(int port, int w, const std::string& text) {
        SetGroup(in, port, w);
        in.ParseData(text);
        return DataBytes(in, port, std::min(w, kPortCount - port));
    }

    CFakeInstrumentHost host;
    CBareInstrument in{host};
};

// ---- FormatData ----

TEST_F(DataText, FormatAfterResetShowsUnknownByteOnEveryPort) {
    // After a reset, both sources show the unknown byte as two stars on every port. Source 0 is
    // data and source 1 is monitor.
    for (int p = 0; p < kPortCount; ++p) {
        in.currentPort = static_cast<short>(p);
        EXPECT_EQ(Format(in), "0x**") << "port " << p;
        EXPECT_EQ(Format(in, 1), "0x**") << "port " << p;
    }
}

TEST_F(DataText, FormatOneByte) {
    // Each byte is always two digits after the single "0x" prefix, with zero padding, so 0 prints
    // as "00".
    SetGroup(in, 3, 1, {0x5A});
    EXPECT_EQ(Format(in), "0x5A");
    SetGroup(in, 3, 1, {0});
    EXPECT_EQ(Format(in), "0x00");
    SetGroup(in, 3, 1, {255});
    EXPECT_EQ(Format(in), "0xFF");
}

TEST_F(DataText, FormatUsesUpperCaseDigits) {
    SetGroup(in, 0, 2, {0xab, 0xcd});
    EXPECT_EQ(Format(in), "0xABCD");
}

TEST_F(DataText, FormatFourBytesWithUnknownByte) {
    // An unknown byte (-1) prints as "**" in its own place. The known bytes on either side keep
    // their digits.
    SetGroup(in, 0, 4, {0x01, -1, 0x0A, 0xFF});
    EXPECT_EQ(Format(in), "0x01**0AFF");
}

TEST_F(DataText, FormatInvalidatedBytesAsUnknown) {
    SetGroup(in, 4, 4, {1, 2, 3, 4});
    // InvalidateData marks the whole group unknown in both data and monitor, so both sources print
    // only stars.
    in.InvalidateData();
    EXPECT_EQ(Format(in), "0x********");
    EXPECT_EQ(Format(in, 1), "0x********");
}

TEST_F(DataText, FormatEightBytesSplitsWords) {
    // After each 4 bytes, a space and a new "0x" prefix start the next 32-bit word.
    SetGroup(in, 0, 8, {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0});
    EXPECT_EQ(Format(in), "0x12345678 0x9ABCDEF0");
}

// 12 bytes make three words of "0x" plus 8 digits (10 characters each) and two spaces: 32
// characters. This is the longest text, and it must stay below kDataTextSize.
TEST_F(DataText, FormatTwelveBytesIs32Characters) {
    SetGroup(in, 0, 12, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11});
    const std::string text = Format(in);
    EXPECT_EQ(text, "0x00010203 0x04050607 0x08090A0B");
    EXPECT_EQ(text.size(), 32u);
    EXPECT_LT(text.size(), static_cast<std::size_t>(kDataTextSize));
}

// A separator is written only between words, so a single full word ends with no trailing blank.
TEST_F(DataText, FormatNoTrailingSeparatorAtFourBytes) {
    SetGroup(in, 8, 4, {0xDE, 0xAD, 0xBE, 0xEF});
    EXPECT_EQ(Format(in), "0xDEADBEEF");
}

TEST_F(DataText, FormatUsesLowByteOnly) {
    // The stored short 0x1FF prints only its low 8 bits, FF.
    SetGroup(in, 0, 1, {0x1FF});
    EXPECT_EQ(Format(in), "0xFF");
}

TEST_F(DataText, FormatFromMonitor) {
    SetGroup(in, 0, 2, {1, 2});
    // Monitor and data are separate arrays. Source 1 prints the monitor bytes (0x7F, then
    // unknown), while source 0 still prints the data bytes 1 and 2.
    in.monitor[0] = 0x7F;
    in.monitor[1] = -1;
    EXPECT_EQ(Format(in, 1), "0x7F**");
    EXPECT_EQ(Format(in, 0), "0x0102");
}

TEST_F(DataText, FormatStopsAtPort11) {
    // A 4-byte width at port 10 would run past port 11: only ports 10 and 11 are shown.
    SetGroup(in, 10, 4, {0xAA, 0xBB});
    EXPECT_EQ(Format(in), "0xAABB");
    SetGroup(in, 11, 12, {0xCC});
    EXPECT_EQ(Format(in), "0xCC");
    // Port 6 with width 8 is clipped to ports 6..11. The first word has 4 bytes and the second has
    // only the 2 that remain.
    SetGroup(in, 6, 8, {1, 2, 3, 4, 5, 6});
    EXPECT_EQ(Format(in), "0x01020304 0x0506");
}

// A current port outside the ports reads no bytes, so only the prefix is left.
TEST_F(DataText, FormatOutsideThePortsIsEmpty) {
    in.currentPort = 12;
    EXPECT_EQ(Format(in), "0x");
    in.currentPort = -1;
    EXPECT_EQ(Format(in), "0x");
}

// ---- ParseData: hexadecimal ----

TEST_F(DataText, HexOneByte) {
    // Text without "0x" is still read as hex when it has hex letters: "a" gives 0x0A. Compare
    // "10", which is decimal ten (see ZeroXLowerMakesHexEvenWithoutLetters).
    EXPECT_EQ(Parse(0, 1, "0xFF"), Bytes({0xFF}));
    EXPECT_EQ(Parse(0, 1, "0x5"), Bytes({0x05}));
    EXPECT_EQ(Parse(0, 1, "a"), Bytes({0x0A}));
    EXPECT_EQ(Parse(0, 1, "ff"), Bytes({0xFF}));
}

TEST_F(DataText, HexLowerCaseLettersCount) {
    EXPECT_EQ(Parse(0, 2, "0xabcd"), Bytes({0xAB, 0xCD}));
    EXPECT_EQ(Parse(0, 2, "BeEf"), Bytes({0xBE, 0xEF}));
}

TEST_F(DataText, HexRightAlignedInWord) {
    // Hex digits fill the word from its lowest byte upward. "0x123" puts 0x23 last, 0x01 before
    // it, and zeros above.
    EXPECT_EQ(Parse(0, 4, "0x1"), Bytes({0, 0, 0, 1}));
    EXPECT_EQ(Parse(0, 4, "0x123"), Bytes({0, 0, 0x01, 0x23}));
}

TEST_F(DataText, HexTwoWordsInEightBytes) {
    // With width 8, each "0x" word fills its own 4 bytes, right-aligned. So "0x1 0x2" puts 1 at
    // byte 3 and 2 at byte 7.
    EXPECT_EQ(Parse(0, 8, "0x1 0x2"), Bytes({0, 0, 0, 1, 0, 0, 0, 2}));
    EXPECT_EQ(Parse(0, 8, "0x12345678 0x9ABCDEF0"),
              Bytes({0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0}));
}

TEST_F(DataText, HexSixteenDigitsFillEightBytes) {
    // One 16-digit run with a single prefix is not split into words. It fills all 8 bytes from the
    // right.
    EXPECT_EQ(Parse(0, 8, "0x0102030405060708"), Bytes({1, 2, 3, 4, 5, 6, 7, 8}));
}

TEST_F(DataText, HexThreeWordsInTwelveBytes) {
    EXPECT_EQ(Parse(0, 12, "0x1 0x2 0x3"), Bytes({0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3}));
    EXPECT_EQ(Parse(0, 12, "0x00010203 0x04050607 0x08090A0B"),
              Bytes({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
}

TEST_F(DataText, HexOneWordInTwelveBytesIsTheLowWord) {
    // A single word lands in the lowest (last) 4 bytes, and the first 8 bytes are zeroed.
    EXPECT_EQ(Parse(0, 12, "0xAB"), Bytes({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xAB}));
    // Two words: the last is the low word, the other goes to bits 63-32.
    EXPECT_EQ(Parse(0, 12, "0x1 0xFFFFFFFF"),
              Bytes({0, 0, 0, 0, 0, 0, 0, 1, 0xFF, 0xFF, 0xFF, 0xFF}));
}

TEST_F(DataText, HexDigitsBeyondTheWidthAreIgnored) {
    // Digits that do not fit are dropped from the high end. In one byte, "0x1234" keeps only the
    // last two digits, 34.
    EXPECT_EQ(Parse(0, 1, "0x1234"), Bytes({0x34}));
    EXPECT_EQ(Parse(0, 2, "0x123456"), Bytes({0x34, 0x56}));
    // Within one word "0x" aligns nothing: the two digits take the two lowest bytes.
    EXPECT_EQ(Parse(0, 4, "0x1 0x2"), Bytes({0, 0, 1, 2}));
}

TEST_F(DataText, HexUpperCaseXIsNoPrefix) {
    // 0X1F: the X is skipped and its 0 is a digit.
    EXPECT_EQ(Parse(0, 2, "0X1F"), Bytes({0x00, 0x1F}));
    EXPECT_EQ(Parse(0, 4, "0X1F"), Bytes({0, 0, 0x00, 0x1F}));
    // Without a lower-case x there is no word alignment: the digits simply pair up.
    EXPECT_EQ(Parse(0, 8, "0XA 0XB"), Bytes({0, 0, 0, 0, 0, 0, 0x0A, 0x0B}));
    // Lower-case x does align each word: A goes to byte 3 and B to byte 7, unlike the upper-case
    // case above.
    EXPECT_EQ(Parse(0, 8, "0xA 0xB"), Bytes({0, 0, 0, 0x0A, 0, 0, 0, 0x0B}));
}

TEST_F(DataText, HexOddDigitsLeaveLoneNibbleAtTheTop) {
    // Digits pair from the right. "ABC" gives BC in the last byte, and the leftover A alone
    // becomes 0x0A in the byte before.
    EXPECT_EQ(Parse(0, 2, "ABC"), Bytes({0x0A, 0xBC}));
    EXPECT_EQ(Parse(0, 4, "0x12345"), Bytes({0, 0x01, 0x23, 0x45}));
}

TEST_F(DataText, HexOtherCharactersSkipped) {
    // In hex text, non-digit characters such as '-' are skipped, so the digits 1234 are read as
    // one run.
    EXPECT_EQ(Parse(0, 2, "0x12-34"), Bytes({0x12, 0x34}));
    EXPECT_EQ(Parse(0, 2, " 0x1 2 "), Bytes({0x00, 0x12}));  // blanks do not split a byte
    // The stray leading x and 0 do not disturb the result: the low byte is still 0x0F.
    EXPECT_EQ(Parse(0, 1, "x0xF"), Bytes({0x0F}));
}

TEST_F(DataText, HexClearsTheWholeGroupFirst) {
    // The stale 9s show that parsing zeroes every byte of the group before writing. Otherwise the
    // top three bytes would keep 9.
    SetGroup(in, 0, 4, {9, 9, 9, 9});
    in.ParseData("0xA");
    EXPECT_EQ(DataBytes(in, 0, 4), Bytes({0, 0, 0, 0x0A}));
}

TEST_F(DataText, ParseLeavesMonitorAndOtherPorts) {
    // ParseData writes only the data bytes of the group (ports 4 and 5). The monitor byte at port
    // 4 and the data on either side keep their values.
    in.monitor[4] = 0x33;
    in.data[3] = 0x44;
    in.data[6] = 0x55;
    Parse(4, 2, "0xFFFF");
    EXPECT_EQ(in.monitor[4], 0x33);
    EXPECT_EQ(in.data[3], 0x44);
    EXPECT_EQ(in.data[6], 0x55);
}

TEST_F(DataText, HexStopsAtPort11) {
    // The group at port 10 with width 4 is cut to ports 10 and 11; nothing lands beyond.
    EXPECT_EQ(Parse(10, 4, "0x1234"), Bytes({0x12, 0x34}));
    // Port 11 with width 12 is clipped to one byte, so only the lowest two digits, CD, are kept.
    EXPECT_EQ(Parse(11, 12, "0xABCD"), Bytes({0xCD}));
}

// ---- ParseData: decimal ----

TEST_F(DataText, DecimalOneByte) {
    // Decimal values are reduced modulo 256 for one byte: 256 gives 0 and 257 gives 1. Negatives
    // use two's complement, so -1 gives 255 and -129 + 256 gives 127 (0x7F).
    EXPECT_EQ(Parse(0, 1, "0"), Bytes({0}));
    EXPECT_EQ(Parse(0, 1, "255"), Bytes({255}));
    EXPECT_EQ(Parse(0, 1, "256"), Bytes({0}));  // truncated to the byte
    EXPECT_EQ(Parse(0, 1, "257"), Bytes({1}));
    EXPECT_EQ(Parse(0, 1, "-1"), Bytes({255}));
    EXPECT_EQ(Parse(0, 1, "-128"), Bytes({0x80}));
    EXPECT_EQ(Parse(0, 1, "-129"), Bytes({0x7F}));
}

TEST_F(DataText, DecimalMinusOneInTwoBytesIsFFFF) {
    // With width 2 the value is taken modulo 65536 and stored most significant byte first: 256
    // becomes 01 00.
    EXPECT_EQ(Parse(0, 2, "-1"), Bytes({0xFF, 0xFF}));
    EXPECT_EQ(Parse(0, 2, "256"), Bytes({0x01, 0x00}));
    EXPECT_EQ(Parse(0, 2, "65535"), Bytes({0xFF, 0xFF}));
    EXPECT_EQ(Parse(0, 2, "65536"), Bytes({0, 0}));
}

TEST_F(DataText, DecimalFourBytes) {
    // 305419896 is 0x12345678, stored big-endian across the four ports.
    EXPECT_EQ(Parse(0, 4, "305419896"), Bytes({0x12, 0x34, 0x56, 0x78}));
    EXPECT_EQ(Parse(0, 4, "4294967295"), Bytes({0xFF, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(Parse(0, 4, "4294967296"), Bytes({0, 0, 0, 0}));  // wraps modulo 2^32
    EXPECT_EQ(Parse(0, 4, "-2"), Bytes({0xFF, 0xFF, 0xFF, 0xFE}));
    // The most negative 32-bit value gives 0x80 followed by three zero bytes.
    EXPECT_EQ(Parse(0, 4, "-2147483648"), Bytes({0x80, 0, 0, 0}));
}

TEST_F(DataText, DecimalHugeNumberKeepsLow32Bits) {
    // 99999999999 = 0x174876E7FF.
    EXPECT_EQ(Parse(0, 4, "99999999999"), Bytes({0x48, 0x76, 0xE7, 0xFF}));
}

TEST_F(DataText, DecimalEightBytesTakesTwoNumbers) {
    EXPECT_EQ(Parse(0, 8, "1 2"), Bytes({0, 0, 0, 1, 0, 0, 0, 2}));
    EXPECT_EQ(Parse(0, 8, "1"), Bytes({0, 0, 0, 1, 0, 0, 0, 0}));  // most significant first
    // Each number fills its own 32-bit word, so -1 twice sets all eight bytes to FF.
    EXPECT_EQ(Parse(0, 8, "-1 -1"), Bytes({255, 255, 255, 255, 255, 255, 255, 255}));
}

TEST_F(DataText, DecimalTwelveBytesTakesThreeNumbers) {
    // Commas separate numbers as blanks do. Width 12 takes three numbers, and a fourth is ignored.
    EXPECT_EQ(Parse(0, 12, "1,2,3"), Bytes({0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3}));
    EXPECT_EQ(Parse(0, 12, "1 2 3 4"), Bytes({0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3}));
}

TEST_F(DataText, DecimalExtraNumbersIgnored) {
    // Only as many numbers as the width has words are used: one number for widths 1 and 2.
    EXPECT_EQ(Parse(0, 1, "7 8 9"), Bytes({7}));
    EXPECT_EQ(Parse(0, 2, "7 8"), Bytes({0, 7}));
}

TEST_F(DataText, DecimalMinusAfterDigitEndsTheNumber) {
    // A minus right after a digit only ends the number, so "1-2" gives +2. After a blank the minus
    // is a sign, so -2 becomes FFFFFFFE.
    EXPECT_EQ(Parse(0, 8, "1-2"), Bytes({0, 0, 0, 1, 0, 0, 0, 2}));
    EXPECT_EQ(Parse(0, 8, "1 -2"), Bytes({0, 0, 0, 1, 0xFF, 0xFF, 0xFF, 0xFE}));
}

TEST_F(DataText, DecimalNoDigitsLeavesGroupZero) {
    // Empty text still clears the group: the old 9s become zeros.
    SetGroup(in, 0, 4, {9, 9, 9, 9});
    in.ParseData("");
    EXPECT_EQ(DataBytes(in, 0, 4), Bytes({0, 0, 0, 0}));
    // Text with no digits at all leaves the cleared group at zero.
    EXPECT_EQ(Parse(0, 4, "  ;; ++ "), Bytes({0, 0, 0, 0}));
    EXPECT_EQ(Parse(0, 2, "xyz"), Bytes({0, 0}));
}

TEST_F(DataText, DecimalStopsAtPort11) {
    // An 8-byte width at port 6 is cut to 6 ports: 4 bytes, then the low 2 bytes of the next.
    EXPECT_EQ(Parse(6, 8, "1 258"), Bytes({0, 0, 0, 1, 0x01, 0x02}));
    // 258 is 0x0102. The group clipped to ports 10..11 keeps its low two bytes.
    EXPECT_EQ(Parse(10, 4, "258"), Bytes({0x01, 0x02}));
}

TEST_F(DataText, ZeroXLowerMakesHexEvenWithoutLetters) {
    EXPECT_EQ(Parse(0, 1, "0x10"), Bytes({0x10}));  // hex 10, not decimal 10
    EXPECT_EQ(Parse(0, 1, "10"), Bytes({10}));
}

// ---- Round trip over every width ----

TEST_F(DataText, FormatThenParseRoundTripsEveryWidth) {
    // The widths that WidthKeyword names. Each is formatted and then parsed back.
    for (int w : {1, 2, 4, 8, 12}) {
        SetGroup(in, 0, w);
        // (i*37+200)&0xFF gives varied bytes: 200, 237, 18 and so on.
        for (int i = 0; i < w; ++i) in.data[i] = static_cast<short>((i * 37 + 200) & 0xFF);
        const std::vector<int> before = DataBytes(in, 0, w);
        const std::string text = Format(in);
        // Overwriting with 0x11 makes the check fail unless ParseData really rewrites every byte.
        for (int i = 0; i < w; ++i) in.data[i] = 0x11;
        // Format's text puts "0x" before each word, so it is read back as hex and aligned word by
        // word.
        in.ParseData(text);
        EXPECT_EQ(DataBytes(in, 0, w), before) << "width " << w << " text " << text;
    }
}

TEST_F(DataText, WidthsOneToTwelveNeverTouchOtherPorts) {
    for (int w = 1; w <= 12; ++w) {
        for (int p = 0; p < kPortCount; ++p) {
            in.ResetState();
            // Every port is filled with 0x66 so that any write outside the clipped group shows up.
            for (int q = 0; q < kPortCount; ++q) in.data[q] = 0x66;
            SetGroup(in, p, w);
            // Three full words are enough to fill the widest group, including clipped ones.
            in.ParseData("0xFFFFFFFF 0xFFFFFFFF 0xFFFFFFFF");
            const int n = std::min(w, kPortCount - p);
            for (int q = 0; q < kPortCount; ++q) {
                const bool inGroup = q >= p && q < p + n;
                if (!inGroup) {
                    EXPECT_EQ(in.data[q], 0x66) << "w " << w << " p " << p << " q " << q;
                }
            }
            std::string text;
            in.FormatData(text, 0);
            // Length = 2 for "0x", plus 2 per byte, plus 3 for each " 0x" between words. For n =
            // 6: 2 + 12 + 3 = 17, the length of "0x01020304 0x0506".
            EXPECT_EQ(text.size(), 2u + 2u * n + 3u * ((n - 1) / 4)) << "w " << w << " p " << p;
        }
    }
}

}  // namespace
