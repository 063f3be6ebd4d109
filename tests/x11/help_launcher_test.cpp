#include "framework/x11/help_launcher.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>
#include <utility>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Waits a little for a detached viewer to finish its work.
bool AppearsSoon(const fs::path& path) {
    for (int i = 0; i < 100; ++i) {
        if (fs::exists(path)) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

TEST(HelpLauncher, TargetReachesTheViewerUninterpreted) {
    const fs::path dir = fs::temp_directory_path() / ("sfp-help-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    // A shell would split this at the blank and run the command substitution.
    const fs::path target = dir / "help file $(touch injected); x.html";

    std::string error;
    CHelpLauncher launcher("touch");
    EXPECT_TRUE(launcher.Start(target.string(), error)) << error;
    EXPECT_TRUE(AppearsSoon(target));
    EXPECT_FALSE(fs::exists(dir / "injected"));
    EXPECT_FALSE(fs::exists("injected"));
    fs::remove_all(dir);
}

TEST(HelpLauncher, MissingViewerIsReported) {
    std::string error;
    CHelpLauncher launcher("/nonexistent/sfp-no-such-viewer");
    EXPECT_FALSE(launcher.Start("index.html", error));
    EXPECT_NE(error.find("sfp-no-such-viewer"), std::string::npos) << error;
    EXPECT_FALSE(launcher.HasRunning());
}

// A viewer that starts but exits unsuccessfully (xdg-open with nothing to show the file) is a
// failure; one that exits with 0 is not. Both are reaped.
TEST(HelpLauncher, ViewerExitStatusIsReportedOnceReaped) {
    for (const auto& [viewer, fails] : {std::pair{"false", true}, std::pair{"true", false}}) {
        SCOPED_TRACE(viewer);
        CHelpLauncher launcher(viewer);
        std::string error;
        ASSERT_TRUE(launcher.Start("index.html", error)) << error;
        std::vector<std::string> failed;
        for (int i = 0;
             i < 250 && launcher.Poll([&](const std::string& target) { failed.push_back(target); });
             ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        EXPECT_FALSE(launcher.HasRunning());
        EXPECT_EQ(failed,
                  fails ? std::vector<std::string>{"index.html"} : std::vector<std::string>{});
    }
}

}  // namespace
