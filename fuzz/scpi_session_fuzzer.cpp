// Bytes a client sends to the simulated module, cut into writes at random places, with and
// without END, spread over two sessions of one module: the module must frame and execute them
// without fault and give only whole replies, each ending in a newline.
// The input is the byte stream itself followed by one byte that seeds the cutting, so that a
// corpus file is readable SCPI.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "sim/module.h"

namespace {

void Drain(sim::Session& session) {
    while (auto reply = session.TakeReply()) {
        SFP_FUZZ_CHECK(!reply->bytes.empty());
        SFP_FUZZ_CHECK(reply->bytes.back() == '\n');
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    if (size == 0) return 0;
    const std::string_view stream(reinterpret_cast<const char*>(bytes), size - 1);
    std::uint32_t state = bytes[size - 1] * 2654435761u + 1u;
    auto next = [&state] {
        state = state * 1103515245u + 12345u;
        return state >> 16;
    };

    sim::Module module;
    sim::Session first(module);
    sim::Session second(module);
    for (std::size_t at = 0; at < stream.size();) {
        const std::uint32_t choice = next();
        sim::Session& session = (choice & 0x100) != 0 ? second : first;
        if ((choice & 0x3F) == 0) session.DeviceClear();
        const std::size_t n = std::min<std::size_t>(stream.size() - at, 1 + (choice >> 9) % 96);
        if (!session.ConnectionDropped()) session.Write(stream.substr(at, n), (choice & 0x1E) == 0);
        at += n;
        if ((choice & 0x60) == 0) Drain(session);
    }
    first.Write("", true);
    second.Write("", true);
    Drain(first);
    Drain(second);
    return 0;
}
