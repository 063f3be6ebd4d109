/*
 * Finds the help start page: help/index.html beside the executable found through /proc/self/exe,
 * otherwise index.html under SFP_HELP_SOURCE_DIR.
 */
#include "app/help_location.h"

#include <unistd.h>

#include <filesystem>
#include <system_error>
#include <vector>

std::string HelpContentsLocation() {
    std::vector<char> path(4096);
    const ssize_t n = readlink("/proc/self/exe", path.data(), path.size() - 1);
    if (n > 0) {
        const std::filesystem::path exe(std::string(path.data(), static_cast<std::size_t>(n)));
        const std::filesystem::path beside = exe.parent_path() / "help" / "index.html";
        std::error_code error;
        // With the error_code overload, a failed check counts as missing rather than throwing.
        if (std::filesystem::exists(beside, error)) return beside.string();
    }
    return std::string(SFP_HELP_SOURCE_DIR) + "/index.html";
}
