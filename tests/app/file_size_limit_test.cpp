// Saving a trace under a file size limit (ulimit -f): the program's set-up keeps the limit's
// signal from killing it, and the save reports the failed write and keeps the old file.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>

#include "tools/scenario/scenario_runner.h"

namespace {

namespace fs = std::filesystem;

const char* const kSaveBigTrace =
    "env SFP_VISA_LIBRARY=/nonexistent/libvisa.so\n"
    "start\n"
    "expect message \"Cannot load visa32.dll, Creating non-live panel.\"\n"
    "menu Panels \"Trace Panel\"\n"
    "type 1078 \"100\"\n"
    "key enter\n"
    "type 1076 \"big\"\n"
    "key enter\n"
    "click 1097\n"
    "expect message \"Cannot write File BIG.bin.\"\n"
    "expect no-message\n";

// The child of the death test: the signal at its default disposition as a shell leaves it, a
// limit of 16 bytes, then a 100-byte trace saved over an existing file. Exits 0 when the save
// was reported and left only the old file.
[[noreturn]] void SaveUnderFileSizeLimit(const fs::path& dir) {
    std::signal(SIGXFSZ, SIG_DFL);
    fs::current_path(dir);
    std::ofstream("BIG.bin") << "precious";
    const rlimit limit{16, 16};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(2);
    CScenarioRunner runner(dir.string(), "/opt/sfp/bin");
    std::ostringstream log;
    const bool reported = runner.RunText("limit.scn", kSaveBigTrace, log);
    std::ifstream in("BIG.bin", std::ios::binary);
    const std::string kept{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const auto files = std::distance(fs::directory_iterator(dir), fs::directory_iterator());
    std::cerr << log.str() << "kept: " << kept << ", files: " << files << std::endl;
    ::_exit(reported && kept == "precious" && files == 1 ? 0 : 1);
}

TEST(FileSizeLimit, SavingATraceReportsTheFailedWriteAndKeepsTheOldFile) {
    std::string pattern = (fs::temp_directory_path() / "file_size_limit.XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    EXPECT_EXIT(SaveUnderFileSizeLimit(pattern), ::testing::ExitedWithCode(0), "kept: precious");
    std::error_code ignored;
    fs::remove_all(pattern, ignored);
}

}  // namespace
