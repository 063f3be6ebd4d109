// Trace files from disk: the ASCII-Hex reader must decode exactly the digit pairs the file holds,
// never write past the trace, and read back what the writer produced.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <fuzzer/FuzzedDataProvider.h>
#include <sys/mman.h>
#include <unistd.h>

#include "fuzz/fuzz_check.h"
#include "panels/trace/trace_file.h"

namespace {

// One memory-backed regular file, reused for every input so the fuzzer does no disk I/O.
class CMemoryFile {
public:
    CMemoryFile() : fd_(::memfd_create("sfp-fuzz-trace", MFD_CLOEXEC)) {
        SFP_FUZZ_CHECK(fd_ >= 0);
        path_ = "/proc/self/fd/" + std::to_string(fd_);
    }
    ~CMemoryFile() { ::close(fd_); }
    CMemoryFile(const CMemoryFile&) = delete;
    CMemoryFile& operator=(const CMemoryFile&) = delete;

    const std::string& Hold(std::string_view contents) {
        SFP_FUZZ_CHECK(::ftruncate(fd_, 0) == 0);
        std::size_t done = 0;
        while (done < contents.size()) {
            const ssize_t put = ::pwrite(fd_, contents.data() + done, contents.size() - done,
                                         static_cast<off_t>(done));
            SFP_FUZZ_CHECK(put > 0);
            done += static_cast<std::size_t>(put);
        }
        return path_;
    }

private:
    int fd_;
    std::string path_;
};

int DigitValue(unsigned char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// The reader's rule written plainly: digits pair into bytes, first high, a lone last digit is
// the high half of a byte, the rest of the trace is left alone.
std::vector<unsigned char> Expected(std::string_view text, std::vector<unsigned char> trace) {
    std::size_t next = 0;
    int pending = -1;
    for (unsigned char c : text) {
        if (next == trace.size()) break;
        const int d = DigitValue(c);
        if (d < 0) continue;
        if (pending < 0) {
            pending = d;
        } else {
            trace[next++] = static_cast<unsigned char>(pending * 16 + d);
            pending = -1;
        }
    }
    if (pending >= 0 && next < trace.size()) trace[next] = static_cast<unsigned char>(pending * 16);
    return trace;
}

constexpr unsigned char kUntouched = 0xA5;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    static CMemoryFile file;
    FuzzedDataProvider input(bytes, size);
    const auto traceSize = input.ConsumeIntegralInRange<std::size_t>(1, 32000);
    const bool roundTrip = input.ConsumeBool();

    if (roundTrip) {
        const int width = input.ConsumeIntegralInRange<int>(0, 20);
        const std::vector<unsigned char> trace = input.ConsumeBytes<unsigned char>(traceSize);
        const std::string text = FormatHexTraceText(trace, width);
        std::vector<unsigned char> back(trace.size(), kUntouched);
        SFP_FUZZ_CHECK(ReadHexTraceFile(file.Hold(text), back));
        SFP_FUZZ_CHECK(back == trace);
        return 0;
    }

    const std::string text = input.ConsumeRemainingBytesAsString();
    const std::string& path = file.Hold(text);
    // One guard byte past the trace shows any write beyond it.
    std::vector<unsigned char> buffer(traceSize + 1, kUntouched);
    const std::span<unsigned char> trace(buffer.data(), traceSize);
    SFP_FUZZ_CHECK(ReadHexTraceFile(path, trace));
    SFP_FUZZ_CHECK(buffer[traceSize] == kUntouched);
    const std::vector<unsigned char> expected =
        Expected(text, std::vector<unsigned char>(traceSize, kUntouched));
    SFP_FUZZ_CHECK(std::equal(expected.begin(), expected.end(), buffer.begin()));

    std::vector<unsigned char> binary(traceSize + 1, kUntouched);
    SFP_FUZZ_CHECK(ReadBinaryTraceFile(path, std::span<unsigned char>(binary.data(), traceSize)));
    SFP_FUZZ_CHECK(binary[traceSize] == kUntouched);
    const std::size_t copied = std::min(text.size(), traceSize);
    SFP_FUZZ_CHECK(
        std::equal(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(copied), binary.begin(),
                   [](char a, unsigned char b) { return static_cast<unsigned char>(a) == b; }));
    return 0;
}
