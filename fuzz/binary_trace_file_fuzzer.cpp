// Binary trace files from disk: the reader copies the file's first bytes into the trace, as many
// as both hold, leaves the rest of the trace alone and never writes past it.
#include <fuzzer/FuzzedDataProvider.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "panels/trace/trace_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    static const int fd = memfd_create("sfp-fuzz-bin-trace", MFD_CLOEXEC);
    static const std::string path = "/proc/self/fd/" + std::to_string(fd);
    FuzzedDataProvider input(bytes, size);
    const auto traceSize = input.ConsumeIntegralInRange<std::size_t>(1, 32000);
    const std::vector<unsigned char> contents = input.ConsumeRemainingBytes<unsigned char>();
    SFP_FUZZ_CHECK(fd >= 0 && ftruncate(fd, 0) == 0);
    SFP_FUZZ_CHECK(contents.empty() || pwrite(fd, contents.data(), contents.size(), 0) ==
                                           static_cast<ssize_t>(contents.size()));

    constexpr unsigned char kUntouched = 0x5A;
    std::vector<unsigned char> buffer(traceSize + 1, kUntouched);  // one guard byte
    SFP_FUZZ_CHECK(ReadBinaryTraceFile(path, std::span<unsigned char>(buffer.data(), traceSize)));
    const std::size_t copied = std::min(contents.size(), traceSize);
    SFP_FUZZ_CHECK(std::equal(
        contents.begin(), contents.begin() + static_cast<std::ptrdiff_t>(copied), buffer.begin()));
    SFP_FUZZ_CHECK(std::all_of(buffer.begin() + static_cast<std::ptrdiff_t>(copied), buffer.end(),
                               [](unsigned char b) { return b == kUntouched; }));
    return 0;
}
