// Bus configuration files through the file reader: any content gives a bus or problems, and the
// report printed from them is at most a few lines, a count, and no control byte.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_check.h"
#include "visa/bus_config.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    // One memory-backed regular file, rewritten for every input.
    static const int fd = memfd_create("sfp-fuzz-bus", MFD_CLOEXEC);
    static const std::string path = "/proc/self/fd/" + std::to_string(fd);
    SFP_FUZZ_CHECK(fd >= 0 && ftruncate(fd, 0) == 0);
    SFP_FUZZ_CHECK(size == 0 || pwrite(fd, bytes, size, 0) == static_cast<ssize_t>(size));

    const sfpvisa::BusConfig bus = sfpvisa::BusConfig::Load(path);
    const std::string text(reinterpret_cast<const char*>(bytes), size);
    SFP_FUZZ_CHECK(bus.Resources().size() == sfpvisa::BusConfig::Parse(text).Resources().size());
    const auto report = bus.ProblemReport();
    SFP_FUZZ_CHECK(report.size() <= sfpvisa::BusConfig::kProblemsShown + 1);
    SFP_FUZZ_CHECK(report.empty() == bus.Problems().empty());
    for (const std::string& line : report) {
        for (const char c : line) {
            const auto byte = static_cast<unsigned char>(c);
            SFP_FUZZ_CHECK(byte >= 0x20 && byte < 0x7F);
        }
    }
    return 0;
}
