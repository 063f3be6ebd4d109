#include "framework/x11/help_launcher.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Waits a little for a detached viewer to finish its work.
bool AppearsSoon(const fs::path& path)
{
    for (int i = 0; i < 100; ++i) {
        if (fs::exists(path)) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

TEST(HelpLauncher, TargetReachesTheViewerUninterpreted)
{
    const fs::path dir = fs::temp_directory_path() / ("sfp-help-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    // A shell would split this at the blank and run the command substitution.
    const fs::path target = dir / "help file $(touch injected); x.html";

    std::string error;
    EXPECT_TRUE(CHelpLauncher("touch").Open(target.string(), error)) << error;
    EXPECT_TRUE(AppearsSoon(target));
    EXPECT_FALSE(fs::exists(dir / "injected"));
    EXPECT_FALSE(fs::exists("injected"));
    fs::remove_all(dir);
}

TEST(HelpLauncher, MissingViewerIsReported)
{
    std::string error;
    EXPECT_FALSE(CHelpLauncher("/nonexistent/sfp-no-such-viewer").Open("index.html", error));
    EXPECT_NE(error.find("sfp-no-such-viewer"), std::string::npos) << error;
}

}  // namespace
