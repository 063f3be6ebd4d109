// Replies from a device cut into messages: however the bytes arrive, the messages popped are
// the same, each ends in a newline, and together they are exactly a prefix of the stream.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <fuzzer/FuzzedDataProvider.h>

#include "fuzz/fuzz_check.h"
#include "visa/message_framer.h"

namespace {

std::vector<std::string> PopAll(sfpvisa::MessageFramer& framer) {
    std::vector<std::string> messages;
    std::string message;
    while (framer.Pop(message)) messages.push_back(message);
    return messages;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    FuzzedDataProvider input(bytes, size);
    const auto seed = input.ConsumeIntegral<std::uint32_t>();
    const std::string stream = input.ConsumeRemainingBytesAsString();

    sfpvisa::MessageFramer whole;
    whole.Feed(stream.data(), stream.size());
    const std::vector<std::string> expected = PopAll(whole);

    // The same stream in pieces whose sizes follow the seed.
    sfpvisa::MessageFramer pieces;
    std::vector<std::string> got;
    std::uint32_t state = seed | 1u;
    for (std::size_t at = 0; at < stream.size();) {
        state = state * 1103515245u + 12345u;
        const std::size_t n = std::min<std::size_t>(stream.size() - at, 1 + (state >> 16) % 17);
        pieces.Feed(stream.data() + at, n);
        at += n;
        for (auto& m : PopAll(pieces)) got.push_back(std::move(m));
    }
    SFP_FUZZ_CHECK(got == expected);

    std::string joined;
    for (const std::string& m : expected) {
        SFP_FUZZ_CHECK(!m.empty() && m.back() == '\n');
        joined += m;
    }
    SFP_FUZZ_CHECK(stream.compare(0, joined.size(), joined) == 0);
    return 0;
}
