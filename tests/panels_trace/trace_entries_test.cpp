/*
 * Checks the pure helpers behind the trace panel's entry window: the highest allowed index, how
 * typed index text is clamped and aligned, how scrolling moves the index, how a row's hex text
 * becomes bytes and bytes become display text, and how inserting or deleting an entry rotates the
 * trace. The tests share no state, so they can run in any order.
 */
#include "panels/trace/trace_entries.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

TEST(TraceIndex, LimitKeepsThreeRowsInsideForNarrowWidths) {
    struct Case {
        int width, size, limit;
    };
    // The cases fit one rule: take the start of the last entry, a partial one included, which is
    // (size - 1) / width * width, and go back two widths, never below zero. For width 2 and size 7
    // that is 6 - 4 = 2.
    const Case cases[] = {
        {1, 10, 7}, {2, 10, 4}, {4, 10, 0}, {1, 3, 0},  {1, 2, 0},
        {2, 5, 0},  {2, 7, 2},  {4, 12, 0}, {4, 13, 4}, {1, 32000, 31997},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TraceIndexLimit(c.width, c.size), c.limit) << c.width << " " << c.size;
    }
}

TEST(TraceIndex, CommitClampsAndAligns) {
    struct Case {
        const char* text;
        int width, size, index;
    };
    // Only the digits count, so "x1y2" is 12 and "-5" is 5. The value is then rounded down to a
    // multiple of the width and capped at the limit above. Widths 8 and 12 have no three-row cap,
    // so 99 becomes 96, the start of the last entry.
    const Case cases[] = {
        {"9", 1, 10, 7},
        {"3", 1, 10, 3},
        {"9", 2, 10, 4},
        {"3", 2, 10, 2},
        {"9", 4, 10, 0},
        {"99", 8, 100, 96},
        {"99", 12, 100, 96},
        {"13", 12, 100, 12},
        {"x1y2", 1, 100, 12},
        {"", 1, 100, 0},
        {"-5", 1, 100, 5},
        {"1234567890", 1, 2000000000, 123456789},  // only the first 9 digits count
        {"5", 8, 3, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CommitTraceIndex(c.text, c.width, c.size), c.index) << c.text << " w" << c.width;
    }
}

TEST(TraceIndex, MoveStaysInsideTheTrace) {
    EXPECT_EQ(MoveTraceIndex(0, 2, 2, 10), 2);
    EXPECT_EQ(MoveTraceIndex(4, 2, 2, 10), 4);   // beyond the limit
    EXPECT_EQ(MoveTraceIndex(0, -2, 2, 10), 0);  // would leave the trace: no move
    EXPECT_EQ(MoveTraceIndex(7, 1, 1, 10), 7);
    EXPECT_EQ(MoveTraceIndex(96, 8, 8, 100), 96);  // 104 is outside: no move
    EXPECT_EQ(MoveTraceIndex(88, 8, 8, 100), 96);  // wide entries have no three-row limit
    EXPECT_EQ(MoveTraceIndex(6, 0, 4, 20), 4);     // realigned after a width change
    EXPECT_EQ(MoveTraceIndex(24, 0, 12, 30), 24);
    // With size 12 and width 12 the only entry starts at 0, so a step to 12 is refused.
    EXPECT_EQ(MoveTraceIndex(0, 12, 12, 12), 0);
}

TEST(TraceRow, ParsesDigitsFromTheLeft) {
    auto row = [](const char* text, int count) {
        const auto b = ParseRowBytes(text, count);
        return Bytes(b.begin(), b.begin() + count);
    };
    // Digits fill each byte high half first, from byte 0 on, and bytes with no digit left become
    // zero.
    EXPECT_EQ(row("A", 2), (Bytes{0xA0, 0x00}));
    EXPECT_EQ(row("123", 2), (Bytes{0x12, 0x30}));
    EXPECT_EQ(row("7g8", 1), (Bytes{0x78}));
    EXPECT_EQ(row("", 4), (Bytes{0, 0, 0, 0}));
    EXPECT_EQ(row("zz", 1), (Bytes{0}));
    EXPECT_EQ(row("de ad be ef 99", 4), (Bytes{0xDE, 0xAD, 0xBE, 0xEF}));
    EXPECT_EQ(row("123456789A", 4), (Bytes{0x12, 0x34, 0x56, 0x78}));
}

TEST(TraceRow, FormatsHexAndCharacters) {
    const Bytes bytes{0x41, 0x00, 0xFF, 0x7A};
    const TraceRowText row = FormatTraceRow(bytes);
    EXPECT_EQ(row.hex, "4100FF7A");
    EXPECT_EQ(row.chars, "A<0>\xC3\xBFz");  // 0xFF is the Latin-1 y with diaeresis
}

struct RotationCase {
    int width;
    int index;
    Bytes before;
    Bytes inserted;
    Bytes deleted;
};

TEST(TraceEntryEditing, InsertAndDeleteRotateEntries) {
    // Insert moves the last entry to the index and shifts the later entries one entry on, so 1 2 3
    // 4 5 at width 1 and index 2 becomes 1 2 5 3 4. Delete moves the entry at the index to the
    // end, giving 1 2 4 5 3.
    const RotationCase cases[] = {
        {2,
         0,
         {0x11, 0x22, 0x33, 0x44, 0x55, 0x66},
         {0x55, 0x66, 0x11, 0x22, 0x33, 0x44},
         {0x33, 0x44, 0x55, 0x66, 0x11, 0x22}},
        {1, 2, {1, 2, 3, 4, 5}, {1, 2, 5, 3, 4}, {1, 2, 4, 5, 3}},
        // A partial last entry: the copy of the last entry is made up from its bytes and those
        // before it, and nothing beyond the end is written.
        {2, 0, {1, 2, 3, 4, 5}, {5, 4, 1, 2, 3}, {3, 4, 5, 2, 1}},
        {4,
         4,
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10},
         {1, 2, 3, 4, 9, 10, 7, 8, 5, 6},
         {1, 2, 3, 4, 9, 10, 7, 8, 5, 6}},
        {4, 0, {1, 2, 3}, {1, 2, 3}, {1, 2, 3}},  // shorter than one entry
    };
    for (const RotationCase& c : cases) {
        Bytes trace = c.before;
        InsertTraceEntry(trace, c.index, c.width);
        EXPECT_EQ(trace, c.inserted) << "insert w" << c.width;
        trace = c.before;
        DeleteTraceEntry(trace, c.index, c.width);
        EXPECT_EQ(trace, c.deleted) << "delete w" << c.width;
    }
}

TEST(TraceEntryEditing, WholeEntriesRoundTrip) {
    Bytes trace;
    for (int i = 0; i < 48; ++i) trace.push_back(static_cast<unsigned char>(i));
    // 48 is a multiple of every width tried, so no partial last entry makes the two rotations
    // differ.
    for (int w : {1, 2, 4, 8, 12}) {
        Bytes copy = trace;
        InsertTraceEntry(copy, w, w);
        DeleteTraceEntry(copy, w, w);
        EXPECT_EQ(copy, trace) << "width " << w;
    }
}

}  // namespace
