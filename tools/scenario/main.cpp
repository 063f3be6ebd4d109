// sfp-scenario: runs scenario files against the soft front panel, headless.
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "tools/scenario/scenario_runner.h"

namespace {

std::string ProgramFolder() {
    std::vector<char> path(4096);
    // readlink does not append a terminating NUL, so the string is built from the returned length
    // n; on failure the current folder "." is used instead.
    const ssize_t n = readlink("/proc/self/exe", path.data(), path.size() - 1);
    if (n <= 0) return ".";
    return std::filesystem::path(std::string(path.data(), static_cast<std::size_t>(n)))
        .parent_path()
        .string();
}

}  // namespace

int main(int argc, char** argv) {
    std::string snapshotDir = ".";
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        // --snapshot-dir consumes the next argument; every other word except --help is taken as a
        // scenario file, in order.
        if (std::strcmp(argv[i], "--snapshot-dir") == 0 && i + 1 < argc) {
            snapshotDir = argv[++i];
        } else if (std::strcmp(argv[i], "--help") == 0) {
            std::cout << "usage: sfp-scenario [--snapshot-dir DIR] FILE...\n";
            return 0;
        } else {
            files.emplace_back(argv[i]);
        }
    }
    if (files.empty()) {
        std::cerr << "usage: sfp-scenario [--snapshot-dir DIR] FILE...\n";
        return 2;
    }
    CScenarioRunner runner(snapshotDir, ProgramFolder());
    int failed = 0;
    for (const std::string& file : files) {
        // Every file runs even after an earlier one fails; the exit code is 1 if any file failed
        // and 2 for a usage error.
        if (!runner.RunFile(file, std::cerr)) ++failed;
    }
    if (failed > 0) std::cerr << failed << " of " << files.size() << " scenario files failed\n";
    return failed == 0 ? 0 : 1;
}
