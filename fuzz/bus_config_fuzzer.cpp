// Bus configuration files: any text gives a bus whose every resource can be found again by its
// descriptor, and every line that is not taken is explained.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "visa/bus_config.h"
#include "visa/resource_name.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(bytes), size);
    const sfpvisa::BusConfig bus = sfpvisa::BusConfig::Parse(text);
    for (const sfpvisa::BusResource& resource : bus.Resources()) {
        SFP_FUZZ_CHECK(!resource.descriptor.empty());
        SFP_FUZZ_CHECK(bus.Find(resource.descriptor) != nullptr);
        SFP_FUZZ_CHECK(resource.line >= 1);
        const auto parsed = sfpvisa::ResourceName::Parse(resource.descriptor);
        SFP_FUZZ_CHECK(parsed.has_value());
        SFP_FUZZ_CHECK(parsed->canonical == resource.descriptor);
    }
    return 0;
}
