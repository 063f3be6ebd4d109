// The main panel's window-free text rules: address box, width list, typed bit numbers.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "instrument/model_traits.h"
#include "panels/main/main_panel_text.h"

namespace {

// The first "::INST" is found, and the name is cut there only when it lies past index 4;
// otherwise, or when it is absent, the name is shown whole with no slot. A negative slot drops the
// "Slot: n - " prefix, but slot 0 keeps it.
TEST(AddressBoxText, CutsAtInstAndNamesTheSlot) {
    struct Case {
        const char* name;
        int slot;
        const char* shown;
    };
    const Case cases[] = {
        {"GPIB-VXI0::9::24::INSTR", 5, "Slot: 5 - GPIB-VXI0::9::24"},
        {"GPIB-VXI0::9::24::INSTR", -1, "GPIB-VXI0::9::24"},
        {"GPIB-VXI0::9::24::INSTR", 0, "Slot: 0 - GPIB-VXI0::9::24"},
        {"VXI0::24::INSTR", 3, "Slot: 3 - VXI0::24"},
        {"Addr Unknown", 3, "Addr Unknown"},
        {"VXI0::INSTR", 2, "VXI0::INSTR"},  // "::INST" at 4: shown whole
        {"VXI::INSTR", 2, "VXI::INSTR"},
        {"VXI00::INSTR", 2, "Slot: 2 - VXI00"},  // at 5: cut
        {"", 1, ""},
        {"::INSTR", 1, "::INSTR"},
        {"AB::CD::INST::INSTR", 1, "Slot: 1 - AB::CD"},  // the first "::INST" counts
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AddressBoxText(c.name, c.slot), c.shown) << c.name << " slot " << c.slot;
    }
}

// The two models differ only on port 0, where model 0 reaches index 4 (12 bytes) and model 5150
// index 2 (4 bytes). Ports outside 0..11 fall back to index 0.
TEST(WidthList, AllowedWidthsPerPortAndModel) {
    // Highest list index per port for model 0 and model 5150.
    const int model0[12] = {4, 0, 1, 0, 2, 0, 1, 0, 2, 0, 1, 0};
    const int model5150[12] = {2, 0, 1, 0, 2, 0, 1, 0, 2, 0, 1, 0};
    for (int port = 0; port < 12; ++port) {
        EXPECT_EQ(MaxWidthIndex(port, 0), model0[port]) << "port " << port;
        EXPECT_EQ(MaxWidthIndex(port, 5150), model5150[port]) << "port " << port;
    }
    EXPECT_EQ(MaxWidthIndex(-1, 0), 0);
    EXPECT_EQ(MaxWidthIndex(12, 0), 0);
}

// Indices 0..4 map to 1, 2, 4, 8 and 12 bytes. Out-of-range indices give 1 byte, and widths not in
// the list give index 0.
TEST(WidthList, IndexAndWidthConvertBothWays) {
    const short widths[] = {1, 2, 4, 8, 12};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(WidthOfIndex(i), widths[i]);
        EXPECT_EQ(GroupWidthIndex(widths[i]), i);
    }
    EXPECT_EQ(WidthOfIndex(-1), 1);
    EXPECT_EQ(WidthOfIndex(5), 1);
    EXPECT_EQ(GroupWidthIndex(3), 0);
    EXPECT_EQ(GroupWidthIndex(0), 0);
}

// The labels from the first argument's index up to the second are returned, so a list already
// holding that many entries is filled out. Nothing comes back once the first exceeds the second.
TEST(WidthList, AppendsTheMissingEntries) {
    using V = std::vector<std::string>;
    EXPECT_EQ(WidthEntriesToAppend(1, 4), (V{" 2 Bytes", " 4 Bytes", " 8 Bytes", "12 Bytes"}));
    EXPECT_EQ(WidthEntriesToAppend(1, 2), (V{" 2 Bytes", " 4 Bytes"}));
    EXPECT_EQ(WidthEntriesToAppend(2, 4), (V{" 4 Bytes", " 8 Bytes", "12 Bytes"}));
    EXPECT_EQ(WidthEntriesToAppend(3, 4), (V{" 8 Bytes", "12 Bytes"}));
    EXPECT_EQ(WidthEntriesToAppend(4, 4), (V{"12 Bytes"}));
    EXPECT_EQ(WidthEntriesToAppend(5, 4), V{});
    EXPECT_EQ(WidthEntriesToAppend(3, 2), V{});
    EXPECT_EQ(WidthEntriesToAppend(0, 1), (V{" 1 Byte", " 2 Bytes"}));
}

// Non-digits are skipped, and a digit is dropped when the kept text would exceed max, as "16" with
// max 15 keeps "1". As "007" with max 95 shows, no third digit is taken after two are kept. An
// empty result becomes "0" with value 0.
TEST(ScanBitDigits, KeepsOnlyDigitsThatStayWithinTheGroup) {
    struct Case {
        const char* typed;
        int max;
        const char* text;
        int value;
    };
    const Case cases[] = {
        {"9", 7, "0", 0},     {"17", 7, "1", 1},     {"a7", 7, "7", 7},    {"15", 15, "15", 15},
        {"16", 15, "1", 1},   {"123", 15, "12", 12}, {"", 15, "0", 0},     {"x", 95, "0", 0},
        {"95", 95, "95", 95}, {"96", 95, "9", 9},    {"007", 95, "00", 0}, {"1 2", 95, "12", 12},
        {"-3", 7, "3", 3},    {"99", 0, "0", 0},     {"0", 0, "0", 0},     {"4", 95, "4", 4},
    };
    for (const auto& c : cases) {
        const BitDigits r = ScanBitDigits(c.typed, c.max);
        EXPECT_EQ(r.text, c.text) << '"' << c.typed << "\" max " << c.max;
        EXPECT_EQ(r.value, c.value) << '"' << c.typed << "\" max " << c.max;
    }
}

}  // namespace
