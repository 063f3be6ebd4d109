// Replies from a device cut into messages: however the bytes arrive and whatever piece sizes are
// asked for, the messages are the same, each piece is within its size, each message ends in a
// newline, and together they are exactly a prefix of the stream.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "visa/message_framer.h"

namespace {

// Takes every complete message in pieces of at most `piece` bytes; `partial` carries a message
// begun in an earlier call.
void TakeAll(sfpvisa::MessageFramer& framer, std::size_t piece, std::string& partial,
             std::vector<std::string>& messages) {
    while (framer.Buffered() > 0) {
        std::string got;
        const bool ends = framer.Take(got, piece);
        SFP_FUZZ_CHECK(got.size() <= piece);
        SFP_FUZZ_CHECK(ends || got.size() == piece || framer.Buffered() == 0);
        partial += got;
        if (ends) {
            messages.push_back(std::move(partial));
            partial.clear();
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    FuzzedDataProvider input(bytes, size);
    const auto seed = input.ConsumeIntegral<std::uint32_t>();
    const std::string stream = input.ConsumeRemainingBytesAsString();

    sfpvisa::MessageFramer whole;
    whole.Feed(stream.data(), stream.size());
    std::vector<std::string> expected;
    std::string partial;
    TakeAll(whole, stream.size() + 1, partial, expected);

    // The same stream in pieces whose sizes follow the seed, taken in small pieces.
    sfpvisa::MessageFramer pieces;
    std::vector<std::string> got;
    std::string gotPartial;
    std::uint32_t state = seed | 1u;
    for (std::size_t at = 0; at < stream.size();) {
        state = state * 1103515245u + 12345u;
        const std::size_t n = std::min<std::size_t>(stream.size() - at, 1 + (state >> 16) % 17);
        pieces.Feed(stream.data() + at, n);
        at += n;
        TakeAll(pieces, 1 + (state >> 8) % 5, gotPartial, got);
    }
    SFP_FUZZ_CHECK(got == expected);
    SFP_FUZZ_CHECK(gotPartial == partial);

    std::string joined;
    for (const std::string& m : expected) {
        SFP_FUZZ_CHECK(!m.empty() && m.back() == '\n');
        joined += m;
    }
    SFP_FUZZ_CHECK(stream.compare(0, joined.size(), joined) == 0);
    return 0;
}
