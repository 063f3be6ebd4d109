// VISA resource descriptors and search expressions as callers give them: parsing must be
// stable (the canonical spelling names the same resource) and matching must neither crash nor
// take unbounded time.
#include <cstddef>
#include <cstdint>
#include <string>

#include <fuzzer/FuzzedDataProvider.h>

#include "fuzz/fuzz_check.h"
#include "visa/resource_expression.h"
#include "visa/resource_name.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    FuzzedDataProvider input(bytes, size);
    // A little past the longest expression taken, so the refusal of longer ones is tried too.
    const std::string expression = input.ConsumeRandomLengthString(300);
    const std::string name = input.ConsumeRemainingBytesAsString();

    if (const auto parsed = sfpvisa::ResourceName::Parse(name)) {
        const auto again = sfpvisa::ResourceName::Parse(parsed->canonical);
        SFP_FUZZ_CHECK(again.has_value());
        SFP_FUZZ_CHECK(again->canonical == parsed->canonical);
        SFP_FUZZ_CHECK(again->intfType == parsed->intfType);
        SFP_FUZZ_CHECK(again->board == parsed->board);
        SFP_FUZZ_CHECK(again->socket == parsed->socket);
        SFP_FUZZ_CHECK(again->port == parsed->port);
        SFP_FUZZ_CHECK(again->primary == parsed->primary);
        SFP_FUZZ_CHECK(again->secondary == parsed->secondary);
        SFP_FUZZ_CHECK(again->logicalAddress == parsed->logicalAddress);
    }
    (void)sfpvisa::ParseInteger(name);

    const sfpvisa::ResourceExpression matcher(expression);
    SFP_FUZZ_CHECK(!matcher.Valid() || expression.size() <= sfpvisa::ResourceExpression::kLongest);
    if (matcher.Valid()) {
        (void)matcher.Matches(name);
        // A plain name with no special characters always matches itself.
        if (name.find_first_of("?*+[]^|()\\{}") == std::string::npos && !name.empty() &&
            name.size() < 64) {
            const sfpvisa::ResourceExpression itself(name);
            SFP_FUZZ_CHECK(itself.Valid());
            SFP_FUZZ_CHECK(itself.Matches(name));
        }
    }
    return 0;
}
