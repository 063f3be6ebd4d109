// VCD and CSV files from other tools: the readers must never keep more entries than asked, keep
// whole entries of the width they report, name a line for every error, and read back exactly
// what the writers produce from the bytes they kept.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "panels/trace/exchange/trace_exchange.h"

namespace tx = trace_exchange;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    const bool csv = input.ConsumeBool();
    const int widths[] = {0, 1, 2, 4, 8, 12};
    int width = widths[input.ConsumeIntegralInRange<int>(0, 5)];
    if (csv && width == 0) width = 1;
    const int maxEntries = input.ConsumeIntegralInRange<int>(0, 300);
    const std::string text = input.ConsumeRemainingBytesAsString();

    const tx::ParsedTrace r =
        csv ? tx::ParseCsv(text, width, maxEntries) : tx::ParseVcd(text, width, maxEntries);
    if (!r.ok) {
        SFP_FUZZ_CHECK(!r.error.empty() && r.error.find('\n') == std::string::npos);
        SFP_FUZZ_CHECK(r.errorLine >= 0);
        return 0;
    }
    SFP_FUZZ_CHECK(tx::IsTraceWidth(r.width));
    SFP_FUZZ_CHECK(width == 0 || r.width == width);
    const std::size_t kept = static_cast<std::size_t>(std::min(r.entries, maxEntries));
    SFP_FUZZ_CHECK(r.bytes.size() == kept * static_cast<std::size_t>(r.width));
    if (kept == 0) return 0;
    const tx::ParsedTrace vcd = tx::ParseVcd(tx::FormatVcd(r.bytes, r.width, {}), r.width, 1 << 20);
    SFP_FUZZ_CHECK(vcd.ok && vcd.bytes == r.bytes);
    const tx::ParsedTrace back = tx::ParseCsv(tx::FormatCsv(r.bytes, r.width), r.width, 1 << 20);
    SFP_FUZZ_CHECK(back.ok && back.bytes == r.bytes);
    return 0;
}
