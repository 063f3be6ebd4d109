// The program's command line as discovery reads it: options found in either form, the resource
// after "-a" or "/a" taken as one upper-case word, whatever the line holds.
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_check.h"
#include "instrument/discovery.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    const std::string line(reinterpret_cast<const char*>(bytes), size);
    const std::string lower = CInstrumentDiscovery::LowerCase(line);
    SFP_FUZZ_CHECK(lower.size() == line.size());
    for (const char letter : {'a', 'n', 'r'}) {
        const bool has = CInstrumentDiscovery::HasOption(lower, letter);
        const bool expected = lower.find(std::string{'/', letter}) != std::string::npos ||
                              lower.find(std::string{'-', letter}) != std::string::npos;
        SFP_FUZZ_CHECK(has == expected);
    }
    const std::string resource = CInstrumentDiscovery::ResourceAfterOption(lower);
    SFP_FUZZ_CHECK(resource.empty() || CInstrumentDiscovery::HasOption(lower, 'a'));
    SFP_FUZZ_CHECK(resource.find(' ') == std::string::npos);
    SFP_FUZZ_CHECK(resource.size() <= line.size());
    for (const char c : resource) {
        SFP_FUZZ_CHECK(!std::islower(static_cast<unsigned char>(c)));
    }
    return 0;
}
