// The delay field's number text with the process locale set to one that writes a decimal comma:
// the panel must still show "1.5 mS" and read "1.5m".

#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "panels/main/handshake_delay.h"
#include "panels/main/unit_field.h"

extern char** environ;

namespace {

bool LocaleWritesDecimalComma() {
    const std::lconv* conv = std::localeconv();
    return conv != nullptr && std::string(conv->decimal_point) == ",";
}

bool TrySetNumericLocale(const char* name) {
    return std::setlocale(LC_NUMERIC, name) != nullptr && LocaleWritesDecimalComma();
}

// Builds a German locale with localedef into a private folder when the machine has none
// installed, and points the C library there.
bool BuildGermanLocale(const std::filesystem::path& folder) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    const std::string target = (folder / "de_DE.UTF-8").string();
    const char* argv[] = {"localedef", "-i", "de_DE", "-f", "UTF-8", target.c_str(), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, "localedef", nullptr, nullptr, const_cast<char* const*>(argv),
                     environ) != 0) {
        return false;
    }
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return false;
    if (!std::filesystem::exists(folder / "de_DE.UTF-8" / "LC_NUMERIC")) return false;
    return setenv("LOCPATH", folder.string().c_str(), 1) == 0;
}

class DecimalCommaLocale : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name :
             {"de_DE.UTF-8", "de_DE.utf8", "de_DE", "fr_FR.UTF-8", "fr_FR.utf8"}) {
            if (TrySetNumericLocale(name)) return;
        }
        const auto folder = std::filesystem::temp_directory_path() /
                            ("sfp-locale-" + std::to_string(static_cast<long>(getpid())));
        if (BuildGermanLocale(folder) && TrySetNumericLocale("de_DE.UTF-8")) {
            m_built = folder;
            return;
        }
        GTEST_SKIP() << "no locale with a decimal comma can be had on this machine";
    }
    void TearDown() override {
        std::setlocale(LC_NUMERIC, "C");
        if (!m_built.empty()) {
            std::error_code ec;
            std::filesystem::remove_all(m_built, ec);
            unsetenv("LOCPATH");
        }
    }

private:
    std::filesystem::path m_built;
};

TEST_F(DecimalCommaLocale, DelayTextKeepsTheDecimalPoint) {
    // The locale really is in force: printf writes a comma now.
    char probe[16];
    std::snprintf(probe, sizeof probe, "%g", 1.5);
    ASSERT_STREQ(probe, "1,5");

    EXPECT_EQ(CUnitField::EngineeringText(1.5e-3, "S", true), "1.5 mS");
    EXPECT_EQ(CUnitField::EngineeringText(123456789.0, "S", true), "123.457 MS");
    EXPECT_EQ(CUnitField::PlainText(2.5e-6, "S", true), "2.5e-06 S");

    double v = 0;
    ASSERT_TRUE(CUnitField::ParseText("1.5m", v));
    EXPECT_DOUBLE_EQ(v, 1.5e-3);
    EXPECT_DOUBLE_EQ(QuantizeDelay(v), 1.5e-3);
    ASSERT_TRUE(CUnitField::ParseText("1.74 m", v));
    EXPECT_DOUBLE_EQ(QuantizeDelay(v), 1.5e-3);
    // A comma is no decimal separator of the field, whatever the locale says.
    ASSERT_TRUE(CUnitField::ParseText("1,5m", v));
    EXPECT_DOUBLE_EQ(v, 1.0);
}

}  // namespace
