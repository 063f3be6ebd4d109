// Handshake delay grid and the number text of the delay field, as tables of inputs.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "panels/main/handshake_delay.h"
#include "panels/main/unit_field.h"

namespace {

// One row of the quantiser table: an input delay in seconds and the grid value QuantizeDelay must
// return for it.
struct QuantizeCase {
    double in;
    double out;
};

// The rows walk each band of the grid. Anything below 2 us, including negatives and NaN, is raised
// to 2e-6. Positive inputs above 15 ms, including infinity, clamp to 0.015. Inside a band the
// value rounds to the nearer allowed step: 17.4999e-6 goes to 1.5e-5 and 17.5e-6 to 2e-5, so the
// switch from 15 to 20 us sits at their midpoint. Likewise 24e-6 goes to 2e-5 and 26e-6 to 3e-5.
TEST(QuantizeDelay, ForcesEveryBandOntoItsGrid) {
    const QuantizeCase cases[] = {
        {-1.0, 2e-6},      {0.0, 2e-6},          {1e-6, 2e-6},     {2e-6, 2e-6},
        {2.4e-6, 2e-6},    {2.5e-6, 3e-6},       {14.4e-6, 14e-6}, {14.6e-6, 1.5e-5},
        {16.9e-6, 1.5e-5}, {17.4999e-6, 1.5e-5}, {17.5e-6, 2e-5},  {18e-6, 2e-5},
        {2e-5, 2e-5},      {24e-6, 2e-5},        {26e-6, 3e-5},    {1.449e-4, 1.4e-4},
        {1.6e-4, 1.5e-4},  {1.75e-4, 2e-4},      {1.9e-4, 2e-4},   {1.2e-3, 1.2e-3},
        {1.74e-3, 1.5e-3}, {1.75e-3, 2e-3},      {1.8e-3, 2e-3},   {2.4e-3, 2e-3},
        {14.4e-3, 14e-3},  {14.6e-3, 0.015},     {0.015, 0.015},   {5.0, 0.015},
        {3e6, 0.015},      {INFINITY, 0.015},    {NAN, 2e-6},
    };
    for (const auto& c : cases) {
        // The tolerance is one part in a billion of the expected value, so small and large grid
        // values are compared at the same relative precision. Every expected value is positive, so
        // the tolerance is never zero.
        EXPECT_NEAR(QuantizeDelay(c.in), c.out, c.out * 1e-9) << "input " << c.in;
    }
}

TEST(QuantizeDelay, ExactMidpointFollowsTheParsedDouble) {
    // 25u is 25 * 1e-6 = 2.4999999999999998e-5 and rounds down.
    double typed = 0;
    ASSERT_TRUE(CUnitField::ParseText("25u", typed));
    // The expectation is tied to the double the parser produces, not to the decimal text, so any
    // change in how ParseText scales a prefix would move this case.
    EXPECT_DOUBLE_EQ(QuantizeDelay(typed), 2e-5);
}

// Each quantised value must render without exponent notation, so every grid value checked here
// comes out of EngineeringText as a plain mantissa with a prefix.
TEST(QuantizeDelay, ResultsAreTheDoublesTheDisplayShowsCleanly) {
    for (double x : {3e-6, 3e-5, 1.2e-3, 7e-3, 1.5e-3}) {
        const std::string shown = CUnitField::EngineeringText(QuantizeDelay(x), "S", true);
        EXPECT_EQ(shown.find('e'), std::string::npos) << shown;
    }
}

// One spin click: the position the spin control has already moved to, the click's direction, and
// the microsecond position the delay should settle on once the target is quantised.
struct StepCase {
    unsigned position;  // already moved by one by the spin
    int direction;
    unsigned quantisedUs;  // where the click lands after quantising
};

// Each row runs the whole click path: the target, then quantising, then back to a spin position.
// For example 16 up settles at 20, and 199 down settles at 150, the grid value below 200. At the
// ends, 15000 up stays at 15000, and 1 or 2 down stays at the 2 us floor.
TEST(DelayStepTarget, OneClickReachesTheNeighbouringAllowedValue) {
    const StepCase cases[] = {
        {3, +1, 3},         {16, +1, 20},     {21, +1, 30},     {151, +1, 200},
        {201, +1, 300},     {1501, +1, 2000}, {2001, +1, 3000}, {14001, +1, 15000},
        {15000, +1, 15000}, {19, -1, 15},     {199, -1, 150},   {1999, -1, 1500},
        {2999, -1, 2000},   {2, -1, 2},       {1, -1, 2},       {149, -1, 140},
        {14999, -1, 14000}, {15, -1, 15},     {14, +1, 14},
    };
    for (const auto& c : cases) {
        const unsigned target = DelayStepTarget(c.position, c.direction);
        // The target is in microseconds, so it is scaled to seconds before quantising.
        const double landed = QuantizeDelay(target * 1e-6);
        EXPECT_EQ(DelaySpinPosition(landed), c.quantisedUs)
            << "position " << c.position << " direction " << c.direction;
    }
}

// The result is clamped to 0..15000 even for a huge position. 500 with direction 7 gives 599, so
// every direction other than -1 counts as up.
TEST(DelayStepTarget, NeverLeavesTheSpinRange) {
    EXPECT_EQ(DelayStepTarget(0, -1), 0u);
    EXPECT_EQ(DelayStepTarget(15000, +1), 15000u);
    EXPECT_EQ(DelayStepTarget(4000000000u, +1), 15000u);
    EXPECT_EQ(DelayStepTarget(500, 7), 599u);  // any direction but -1 goes up
}

// Positions round to the nearest microsecond, so 2.4999999999999998e-5 shows as 25, not 24.
// Negative and NaN inputs give 0, and huge values saturate at the largest unsigned 32-bit value.
TEST(DelaySpinPosition, RoundsToWholeMicrosecondsAndStaysInRange) {
    EXPECT_EQ(DelaySpinPosition(2e-6), 2u);
    EXPECT_EQ(DelaySpinPosition(2.4999999999999998e-5), 25u);
    EXPECT_EQ(DelaySpinPosition(0.015), 15000u);
    EXPECT_EQ(DelaySpinPosition(-1.0), 0u);
    EXPECT_EQ(DelaySpinPosition(NAN), 0u);
    EXPECT_EQ(DelaySpinPosition(1e300), 4294967295u);
}

// A value and the exact text EngineeringText gives for it with the unit appended.
struct DisplayCase {
    double in;
    const char* shown;
};

// The mantissa is scaled by powers of a thousand into 1..999 with a prefix from p to T. Magnitudes
// of 1e-13 or less show as "0.00S". Past the T prefix the general format is used with no space, as
// in "1e+15S". The mantissa keeps six significant digits, so 123456789 shows as "123.457 MS".
TEST(UnitFieldDisplay, ChoosesTheEngineeringPrefix) {
    const DisplayCase cases[] = {
        {2e-6, "2 uS"},
        {2e-5, "20 uS"},
        {1.5e-4, "150 uS"},
        {1.5e-3, "1.5 mS"},
        {0.015, "15 mS"},
        {0.0, "0.00S"},
        {1e-13, "0.00S"},
        {-1e-13, "0.00S"},
        {1.0, "1 S"},
        {999.0, "999 S"},
        {1000.0, "1 kS"},
        {3e6, "3 MS"},
        {-2e-3, "-2 mS"},
        {1e-12, "1 pS"},
        {4.5e12, "4.5 TS"},
        {1e15, "1e+15S"},
        {123456789.0, "123.457 MS"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CUnitField::EngineeringText(c.in, "S", true), c.shown) << "value " << c.in;
    }
}

// With the unit off, only the scaled mantissa remains and the prefix is dropped too, but zero
// still comes back with its unit.
TEST(UnitFieldDisplay, WithoutUnitShowsTheScaledNumberOnly) {
    EXPECT_EQ(CUnitField::EngineeringText(1.5e-3, "S", false), "1.5");
    EXPECT_EQ(CUnitField::EngineeringText(0.0, "S", false), "0.00S");  // zero always has the unit
}

// Infinite values fall through to the general format instead of being stepped through the
// prefixes.
TEST(UnitFieldDisplay, NonFiniteValuesDoNotHang) {
    EXPECT_EQ(CUnitField::EngineeringText(INFINITY, "S", true), "infS");
    EXPECT_EQ(CUnitField::EngineeringText(-INFINITY, "S", true), "-infS");
}

// PlainText and FormatNumber use the general format, with six significant digits and exponents for
// very small or large values. The unit is added after a space only when asked for.
TEST(UnitFieldDisplay, PlainTextUsesTheGeneralFormat) {
    EXPECT_EQ(CUnitField::PlainText(2e-6, "S", true), "2e-06 S");
    EXPECT_EQ(CUnitField::PlainText(1.5, "S", true), "1.5 S");
    EXPECT_EQ(CUnitField::PlainText(1.5, "S", false), "1.5");
    EXPECT_EQ(CUnitField::FormatNumber(0.0001), "0.0001");
    EXPECT_EQ(CUnitField::FormatNumber(1234567.0), "1.23457e+06");
}

// One parse row: the text, whether a number should be found, and the expected value in base units.
struct ParseCase {
    const char* text;
    bool number;
    double value;
};

// A number is a sign, digits, fraction and exponent, then optional spaces or tabs and one prefix
// letter. Lowercase m is milli and uppercase M is mega, while S after the number adds nothing.
// Anything after that is ignored, so "2x" gives 2 and "1,5m" stops at the comma and gives 1. A
// bare exponent marker such as "1e" or "1e+" is not taken. Text without a leading digit, such as
// "inf", "u5" or "+.e1", is no number.
TEST(UnitFieldParse, ReadsNumberAndPrefix) {
    const ParseCase cases[] = {
        {"20 uS", true, 2e-5},  {"20u", true, 2e-5},      {"20 u", true, 2e-5},
        {"2e-5", true, 2e-5},   {"3 ms", true, 0.003},    {"3 MS", true, 3e6},
        {"1.5m", true, 1.5e-3}, {"1.5 mS", true, 1.5e-3}, {"  +7", true, 7.0},
        {"-4k", true, -4000.0}, {".5", true, 0.5},        {"5.", true, 5.0},
        {"1e3u", true, 1e-3},   {"1e", true, 1.0},        {"1e+", true, 1.0},
        {"2 S", true, 2.0},     {"2x", true, 2.0},        {"16.9u", true, 16.9e-6},
        {"1T", true, 1e12},     {"1G", true, 1e9},        {"1n", true, 1e-9},
        {"1p", true, 1e-12},    {"1  \tm", true, 1e-3},   {"1,5m", true, 1.0},
        {"abc", false, 0},      {"", false, 0},           {"  ", false, 0},
        {"-", false, 0},        {".", false, 0},          {"inf", false, 0},
        {"nan", false, 0},      {"u5", false, 0},         {"+.e1", false, 0},
    };
    for (const auto& c : cases) {
        // -99 is a sentinel: a failed parse must leave the output unchanged.
        double v = -99.0;
        EXPECT_EQ(CUnitField::ParseText(c.text, v), c.number) << '"' << c.text << '"';
        if (c.number) {
            EXPECT_DOUBLE_EQ(v, c.value) << '"' << c.text << '"';
        } else {
            EXPECT_EQ(v, -99.0) << "no number leaves the result alone: \"" << c.text << '"';
        }
    }
}

// Exponents outside the double range give infinity or zero instead of failing, and an infinite
// delay still quantises to the 15 ms maximum. The long strings check that digit count alone, with
// no exponent, saturates the same way.
TEST(UnitFieldParse, OutOfRangeNumbersSaturate) {
    double v = 0;
    ASSERT_TRUE(CUnitField::ParseText("1e999", v));
    EXPECT_TRUE(std::isinf(v) && v > 0);
    EXPECT_DOUBLE_EQ(QuantizeDelay(v), 0.015);
    ASSERT_TRUE(CUnitField::ParseText("-1e999", v));
    EXPECT_TRUE(std::isinf(v) && v < 0);
    ASSERT_TRUE(CUnitField::ParseText("1e-999m", v));
    EXPECT_EQ(v, 0.0);
    const std::string tiny = "0." + std::string(330, '0') + "1";
    ASSERT_TRUE(CUnitField::ParseText(tiny, v));
    EXPECT_EQ(v, 0.0);
    ASSERT_TRUE(CUnitField::ParseText(std::string(400, '9'), v));
    EXPECT_TRUE(std::isinf(v));
}

}  // namespace
