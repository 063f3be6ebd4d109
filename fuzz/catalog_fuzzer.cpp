// Catalogue replies from the module: taking entries off one must always end, each name within
// twelve characters, and never read past what the reply holds.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_check.h"
#include "instrument/instrument.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    std::string catalog(reinterpret_cast<const char*>(bytes), size);
    std::string name;
    while (!catalog.empty()) {
        const std::size_t before = catalog.size();
        CInstrument::NextCatalogEntry(catalog, name);
        SFP_FUZZ_CHECK(name.size() <= static_cast<std::size_t>(kTraceNameMax));
        SFP_FUZZ_CHECK(name.find('"') == std::string::npos);
        // Every call consumes something, so the loop that lists the catalogue terminates.
        SFP_FUZZ_CHECK(catalog.size() < before);
        SFP_FUZZ_CHECK(catalog.size() < static_cast<std::size_t>(kCatalogSize));
    }
    return 0;
}
