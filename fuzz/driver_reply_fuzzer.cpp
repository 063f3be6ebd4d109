// Replies from the module as the driver reads them: splitting, numbers, error replies and
// definite-length blocks must cope with anything, and blocks the driver makes read back whole.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include <fuzzer/FuzzedDataProvider.h>

#include "driver/scpi_reply.h"
#include "fuzz/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    FuzzedDataProvider input(bytes, size);
    // The list length handed to ParseIntegerList is taken before the reply, so every remaining
    // byte becomes the reply and the count stays between 0 and 12.
    const auto count = input.ConsumeIntegralInRange<std::size_t>(0, 12);
    const std::string reply = input.ConsumeRemainingBytesAsString();

    std::size_t total = 0;
    for (std::string_view unit : tqt5150::SplitReplyUnits(reply)) {
        // Units are views into the reply itself.
        SFP_FUZZ_CHECK(unit.empty() || (unit.data() >= reply.data() &&
                                        unit.data() + unit.size() <= reply.data() + reply.size()));
        // The unit lengths are summed so the check after the loop can confirm that the units
        // together never account for more bytes than the reply holds.
        total += unit.size();
        (void)tqt5150::ParseInteger(unit);
        (void)tqt5150::ParseReal(unit);
        (void)tqt5150::ParseIntegerList(unit, count);
        if (const auto payload = tqt5150::ParseDefiniteBlock(unit)) {
            // The block's header takes room in its unit, so a payload found there must be strictly
            // shorter than the unit.
            SFP_FUZZ_CHECK(payload->size() < unit.size());
        }
        int code = 0;
        std::string text;
        (void)tqt5150::ParseErrorReply(unit, code, text);
    }
    SFP_FUZZ_CHECK(total <= reply.size());

    const std::string block = tqt5150::MakeDefiniteBlock(reply);
    const auto payload = tqt5150::ParseDefiniteBlock(block);
    SFP_FUZZ_CHECK(payload.has_value() && *payload == reply);

    // The trace-name calls see only up to the first NUL of c_str(), so a reply holding a NUL is
    // excluded; otherwise the quoted result could not equal the whole reply in quotes.
    if (tqt5150::IsSendableTraceName(reply.c_str()) && reply.find('\0') == std::string::npos) {
        const std::string quoted = tqt5150::QuoteTraceName(reply.c_str());
        SFP_FUZZ_CHECK(quoted == "\"" + reply + "\"");
    }
    // A real that FormatReal can write must read back bit-for-bit equal.
    if (const auto real = tqt5150::ParseReal(reply)) {
        if (const auto text = tqt5150::FormatReal(*real)) {
            const auto back = tqt5150::ParseReal(*text);
            SFP_FUZZ_CHECK(back.has_value() && *back == *real);
        }
    }
    return 0;
}
