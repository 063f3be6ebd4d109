// Text helpers must not follow the process locale (a decimal comma, Turkish case rules).
#include <gtest/gtest.h>

#include <clocale>
#include <locale>
#include <string>

#include "tests/instrument/instrument_test_support.h"

namespace {

struct CommaNumpunct : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    std::string do_grouping() const override { return "\3"; }
};

class ForeignLocale : public ::testing::Test {
protected:
    void SetUp() override {
        savedC = std::setlocale(LC_ALL, nullptr);
        savedCpp = std::locale();
        std::locale::global(std::locale(std::locale::classic(), new CommaNumpunct));
        // Use a real C locale with a decimal comma or Turkish case rules when installed.
        for (const char* name : {"tr_TR.UTF-8", "tr_TR", "de_DE.UTF-8", "de_DE", "fr_FR.UTF-8"}) {
            if (std::setlocale(LC_ALL, name) != nullptr) break;
        }
        in.ResetState();
    }
    void TearDown() override {
        std::locale::global(savedCpp);
        std::setlocale(LC_ALL, savedC.c_str());
    }

    std::string savedC;
    std::locale savedCpp;
    CFakeInstrumentHost host;
    CBareInstrument in{host};
};

TEST_F(ForeignLocale, DataTextIsUnchanged) {
    SetGroup(in, 0, 8);
    in.ParseData("1000 2000");
    EXPECT_EQ(Format(in), "0x000003E8 0x000007D0");
    in.ParseData("0xdeadbeef 0xcafe");
    EXPECT_EQ(Format(in), "0xDEADBEEF 0x0000CAFE");
}

TEST_F(ForeignLocale, TraceNameUpperCasingIsAscii) {
    in.StoreTraceName("&triangle");
    EXPECT_STREQ(in.traceName, "&TRIANGLE");
    in.StoreTraceName("i\xfdi");  // a byte above 127 is left as it is
    EXPECT_STREQ(in.traceName, "I\xfdI");
}

TEST_F(ForeignLocale, NumberParsersAreUnchanged) {
    EXPECT_EQ(CInstrument::ParseDecimal("1.234"), 1);
    EXPECT_EQ(CInstrument::ParseDecimal("1,5"), 1);
    EXPECT_EQ(CInstrument::ParseHexDigits("fF"), 255);
}

}  // namespace
