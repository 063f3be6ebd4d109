/*
 * Checks that FormatText, ParseDouble and ParseLong keep C number conventions even while a
 * decimal-comma locale is active, that parsing accepts only whole, in-range texts, and that
 * CStringTable gives empty text for ids it lacks.
 */
#include "framework/text_format.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>

#include "framework/string_table.h"

namespace {

// Formatting and parsing stay in the C conventions whatever locale the process uses.
class LocaleTest : public ::testing::Test {
protected:
    // The C locale is restored so later tests run unaffected.
    void TearDown() override { std::setlocale(LC_ALL, "C"); }
    bool UseDecimalCommaLocale() {
#ifdef SFP_TEST_LOCPATH
        // LOCPATH lets a build point the C library at locales it supplies itself.
        setenv("LOCPATH", SFP_TEST_LOCPATH, 1);
#endif
        for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "de_DE"}) {
            if (std::setlocale(LC_ALL, name) != nullptr) return true;
        }
        // False when none of the locale names is installed.
        return false;
    }
};

TEST_F(LocaleTest, NumbersUseAPointAndNoGrouping) {
    const bool comma = UseDecimalCommaLocale();
    if (comma) {
        // The locale is really in effect: the C library's own formatting follows it.
        char buffer[16];
        std::snprintf(buffer, sizeof buffer, "%.1f", 1.5);
        EXPECT_STREQ(buffer, "1,5");
    }
    EXPECT_EQ(FormatText("%g", 2e-6), "2e-06");
    EXPECT_EQ(FormatText("%.3f", 1.5), "1.500");
    EXPECT_EQ(FormatText("%ld", 32000L), "32000");
    EXPECT_EQ(FormatText("Slot: %d - %s", 3, "VXI0::24"), "Slot: 3 - VXI0::24");
    EXPECT_EQ(FormatText("%2.2X", 10), "0A");
    EXPECT_EQ(ParseDouble("1.5e-3"), 1.5e-3);
    EXPECT_FALSE(ParseDouble("1,5").has_value());
    // The skip comes last, so the checks above still run in the C locale before the test is marked
    // skipped.
    if (!comma) GTEST_SKIP() << "no decimal-comma locale installed; checked in C only";
}

TEST_F(LocaleTest, LongTextIsNotCut) {
    const std::string big(1000, 'x');
    // 1000 characters plus '!' give 1001, so long output is not cut to a fixed buffer.
    EXPECT_EQ(FormatText("%s!", big.c_str()).size(), 1001u);
}

TEST(ParseTest, WholeTextOnly) {
    EXPECT_EQ(ParseLong("42"), 42);
    EXPECT_EQ(ParseLong("+7"), 7);
    EXPECT_EQ(ParseLong("ff", 16), 255);
    EXPECT_FALSE(ParseLong("42x").has_value());
    EXPECT_FALSE(ParseLong("").has_value());
    EXPECT_FALSE(ParseDouble("").has_value());
    // Trailing text, empty text and out-of-range values all give no value.
    EXPECT_FALSE(ParseDouble("1e999").has_value());
}

TEST(StringTableTest, MissingIdsGiveEmptyText) {
    CStringTable t;
    t.Add(32760, "Corvant T5150 Digital I/O");
    EXPECT_EQ(t.Load(32760), "Corvant T5150 Digital I/O");
    // A missing id gives empty text, and Has tells it apart from a stored empty string.
    EXPECT_EQ(t.Load(1), "");
    EXPECT_FALSE(t.Has(1));
}

}  // namespace
