/*
 * Checks the walking-one, ramp and triangle trace fills against reference entries computed here
 * from closed formulas. Each generator writes a byte trace in entries of w bytes, most significant
 * byte first. ExpectPattern compares every whole entry with its little-endian reference, reversing
 * the byte order. The other tests pin the periods, the wrap and turn points, a trailing partial
 * entry and widths that write nothing. Traces start filled with 0xEE so untouched bytes remain
 * visible.
 */
#include "panels/trace/fill_patterns.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

// The group widths in bytes that every generator is checked with.
const int kWidths[] = {1, 2, 4, 8, 12};

// Entry n of each pattern as a little-endian bit vector of 8w bits (bit k of byte k/8), built
// from the closed formulas, independent of the digit counter under test.
Bytes WalkOneEntry(long n, int w) {
    Bytes value(static_cast<std::size_t>(w), 0);
    // A period has 8w+1 entries: phase 0 is all zero, and phase p sets bit p-1. For example, w=1
    // and n=10 give phase 1, so byte 0 is 0x01.
    const long phase = n % (8L * w + 1);
    if (phase != 0)
        value[static_cast<std::size_t>((phase - 1) / 8)] =
            static_cast<unsigned char>(1u << ((phase - 1) % 8));
    return value;
}

Bytes CountEntry(unsigned long long v, int w) {
    Bytes value(static_cast<std::size_t>(w), 0);
    // Takes the low w bytes of v, least significant first. Bytes past the eighth stay zero because
    // v has only 64 bits.
    for (int k = 0; k < w && k < 8; ++k)
        value[static_cast<std::size_t>(k)] = static_cast<unsigned char>(v >> (8 * k));
    return value;
}

Bytes RampEntry(long n, int w) {
    // One- and two-byte ramps wrap at 256 and 65536 entries.
    if (w == 1) return CountEntry(static_cast<unsigned long long>(n % 256), w);
    if (w == 2) return CountEntry(static_cast<unsigned long long>(n % 65536), w);
    return CountEntry(static_cast<unsigned long long>(n), w);  // never wraps within 32000 bytes
}

Bytes TriangleEntry(long n, int w) {
    // m is how many values the width holds. A negative m marks wider entries, whose triangle never
    // turns within the trace and so equals the ramp.
    const long m = w == 1 ? 256 : (w == 2 ? 65536 : -1);
    if (m < 0) return CountEntry(static_cast<unsigned long long>(n), w);
    const long k = n % (2 * m);
    // Within each period of 2m entries the count rises from 0 to m-1 and then falls back to 0. For
    // example, w=1 and n=300 give k=300 and a value of 511-300=211.
    return CountEntry(static_cast<unsigned long long>(k < m ? k : 2 * m - 1 - k), w);
}

template <typename EntryFn>
void ExpectPattern(const Bytes& trace, int w, EntryFn entry, const char* what) {
    // Only whole entries are compared; a trailing partial entry is covered by
    // PartialLastEntryKeepsItsBytes.
    const std::size_t whole =
        trace.size() / static_cast<std::size_t>(w) * static_cast<std::size_t>(w);
    for (std::size_t pos = 0; pos < whole; pos += static_cast<std::size_t>(w)) {
        const Bytes expected = entry(static_cast<long>(pos) / w, w);
        for (int i = 0; i < w; ++i) {
            // Most significant byte first.
            ASSERT_EQ(trace[pos + static_cast<std::size_t>(i)],
                      expected[static_cast<std::size_t>(w - 1 - i)])
                << what << " width " << w << " entry " << pos / static_cast<std::size_t>(w)
                << " byte " << i;
        }
    }
}

TEST(FillPatterns, MatchTheirFormulasForEveryWidth) {
    for (int w : kWidths) {
        // The same trace is rewritten by each generator in turn, so each one must overwrite every
        // whole entry the previous one left.
        Bytes trace(32000, 0xEE);
        GenerateWalkOne(trace, w);
        ExpectPattern(trace, w, WalkOneEntry, "walk one");
        GenerateRamp(trace, w);
        ExpectPattern(trace, w, RampEntry, "ramp");
        GenerateTriangle(trace, w);
        ExpectPattern(trace, w, TriangleEntry, "triangle");
    }
}

TEST(FillPatterns, WalkOneWidthOneRepeatsAfterNineEntries) {
    Bytes trace(20, 0xEE);
    GenerateWalkOne(trace, 1);
    EXPECT_EQ(trace, (Bytes{0x00, 0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80, 0x00,
                            0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80, 0x00, 0x01}));
}

// Entry 1 is {0,0,0,1} because bit 0 lands in the last byte when the most significant byte comes
// first. Entry 33 starts the next period.
TEST(FillPatterns, WalkOneWidthFourPeriodIsThirtyThree) {
    Bytes trace(4 * 40, 0xEE);
    GenerateWalkOne(trace, 4);
    auto entry = [&](int n) { return Bytes(trace.begin() + 4 * n, trace.begin() + 4 * n + 4); };
    EXPECT_EQ(entry(0), (Bytes{0, 0, 0, 0}));
    EXPECT_EQ(entry(1), (Bytes{0, 0, 0, 1}));
    EXPECT_EQ(entry(9), (Bytes{0, 0, 1, 0}));
    EXPECT_EQ(entry(32), (Bytes{0x80, 0, 0, 0}));
    EXPECT_EQ(entry(33), (Bytes{0, 0, 0, 0}));
    EXPECT_EQ(entry(34), (Bytes{0, 0, 0, 1}));
}

TEST(FillPatterns, WalkOneWidthTwelveReachesTheTopBit) {
    Bytes trace(12 * 100, 0xEE);
    GenerateWalkOne(trace, 12);
    EXPECT_EQ(trace[12 * 96], 0x80);  // entry 96: bit 95, the top bit
    for (int i = 1; i < 12; ++i) EXPECT_EQ(trace[static_cast<std::size_t>(12 * 96 + i)], 0);
    for (int i = 0; i < 12; ++i) EXPECT_EQ(trace[static_cast<std::size_t>(12 * 97 + i)], 0);
    // Entry 98 is phase 1 of the next period, so bit 0 is set in the last byte.
    EXPECT_EQ(trace[12 * 98 + 11], 0x01);
}

// Seven bytes at width 2 hold three whole entries, and the seventh byte keeps 0xEE. Twenty bytes
// at width 8 hold two entries and four spare bytes.
TEST(FillPatterns, PartialLastEntryKeepsItsBytes) {
    Bytes ramp(7, 0xEE);
    GenerateRamp(ramp, 2);
    EXPECT_EQ(ramp, (Bytes{0x00, 0x00, 0x00, 0x01, 0x00, 0x02, 0xEE}));

    Bytes wide(20, 0xEE);
    GenerateTriangle(wide, 8);
    EXPECT_EQ(wide,
              (Bytes{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0xEE, 0xEE, 0xEE, 0xEE}));
}

TEST(FillPatterns, TraceShorterThanOneEntryIsUntouched) {
    Bytes trace(3, 0xEE);
    GenerateWalkOne(trace, 4);
    GenerateRamp(trace, 4);
    GenerateTriangle(trace, 4);
    EXPECT_EQ(trace, (Bytes{0xEE, 0xEE, 0xEE}));
}

TEST(FillPatterns, TriangleWidthOneTurnsAtBothEnds) {
    Bytes trace(600, 0xEE);
    GenerateTriangle(trace, 1);
    for (int i = 0; i < 256; ++i) ASSERT_EQ(trace[static_cast<std::size_t>(i)], i);
    for (int i = 256; i < 512; ++i) ASSERT_EQ(trace[static_cast<std::size_t>(i)], 511 - i);
    EXPECT_EQ(trace[512], 0x00);
    EXPECT_EQ(trace[513], 0x01);
}

TEST(FillPatterns, RampWidthOneWraps) {
    Bytes trace(258, 0xEE);
    GenerateRamp(trace, 1);
    EXPECT_EQ(trace[255], 0xFF);
    EXPECT_EQ(trace[256], 0x00);
    EXPECT_EQ(trace[257], 0x01);
}

// Width 0 and width 13 both leave the trace as it was.
TEST(FillPatterns, UnusableWidthWritesNothing) {
    Bytes trace(8, 0xEE);
    GenerateRamp(trace, 0);
    GenerateWalkOne(trace, 13);
    EXPECT_EQ(trace, Bytes(8, 0xEE));
}

}  // namespace
