// Typed port data: ParseData must only ever touch the data bytes of the current group, leave
// them within 0..255, and read back exactly what FormatData shows.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include <fuzzer/FuzzedDataProvider.h>

#include "fuzz/fuzz_check.h"
#include "instrument/non_live_instrument.h"
#include "tests/instrument/fake_instrument_host.h"

namespace {

// The only port widths the fuzzer gives the instrument.
constexpr std::array<short, 5> kWidths{1, 2, 4, 8, 12};

// A copy of every field ParseData could change, taken before the call so the fields can be
// compared afterwards.
struct Shadow {
    CInstrument::PortShorts direction, width, data, monitor, dataPolarity, flagPolarity,
        controlPolarity, controlState, handshake;
    CInstrument::PortDoubles handshakeDelay;
    short currentPort, currentBit;
    int traceSize;

    explicit Shadow(const CInstrument& in)
        : direction(in.direction),
          width(in.width),
          data(in.data),
          monitor(in.monitor),
          dataPolarity(in.dataPolarity),
          flagPolarity(in.flagPolarity),
          controlPolarity(in.controlPolarity),
          controlState(in.controlState),
          handshake(in.handshake),
          handshakeDelay(in.handshakeDelay),
          currentPort(in.currentPort),
          currentBit(in.currentBit),
          traceSize(in.traceSize) {}
};

// Everything but the group's data bytes is as it was.
void CheckOnlyGroupChanged(const Shadow& before, const CInstrument& in, int first, int count) {
    SFP_FUZZ_CHECK(before.direction == in.direction);
    SFP_FUZZ_CHECK(before.width == in.width);
    SFP_FUZZ_CHECK(before.monitor == in.monitor);
    SFP_FUZZ_CHECK(before.dataPolarity == in.dataPolarity);
    SFP_FUZZ_CHECK(before.flagPolarity == in.flagPolarity);
    SFP_FUZZ_CHECK(before.controlPolarity == in.controlPolarity);
    SFP_FUZZ_CHECK(before.controlState == in.controlState);
    SFP_FUZZ_CHECK(before.handshake == in.handshake);
    SFP_FUZZ_CHECK(before.handshakeDelay == in.handshakeDelay);
    SFP_FUZZ_CHECK(before.currentPort == in.currentPort);
    SFP_FUZZ_CHECK(before.currentBit == in.currentBit);
    SFP_FUZZ_CHECK(before.traceSize == in.traceSize);
    for (int port = 0; port < kPortCount; ++port) {
        // Only ports first to first + count - 1 may change; for example, first 4 and count 4 allow
        // ports 4 to 7. Those ports must end up in 0..255 whatever they held before.
        if (port >= first && port < first + count) {
            SFP_FUZZ_CHECK(in.data[port] >= 0 && in.data[port] <= 255);
        } else {
            SFP_FUZZ_CHECK(in.data[port] == before.data[port]);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    FuzzedDataProvider input(bytes, size);
    CFakeInstrumentHost host;
    CNonLiveInstrument instrument(host);

    // A port just outside 0..11 now and then: such a current port addresses no port at all.
    instrument.currentPort = input.ConsumeIntegralInRange<short>(-1, kPortCount);
    for (auto& w : instrument.width) w = input.PickValueInArray(kWidths);
    // The starting data also holds values below 0, so the check that parsed bytes land in 0..255
    // covers more than just keeping values that were already in range.
    for (auto& d : instrument.data) d = input.ConsumeIntegralInRange<short>(-128, 255);
    const bool roundTrip = input.ConsumeBool();

    const int first = instrument.currentPort;
    const int count = instrument.CurrentGroupLength();
    // A group never has more than 12 ports and never runs past the last port. When the current
    // port addresses no port, the length is 0 and every port must stay unchanged.
    SFP_FUZZ_CHECK(count >= 0 && count <= 12 && (count == 0 || first + count <= kPortCount));

    if (roundTrip) {
        // Known bytes shown as text read back unchanged.
        for (int i = 0; i < count; ++i) {
            // The group gets byte values in 0..255, so the text FormatData shows has an exact
            // value to read back.
            instrument.data[first + i] = input.ConsumeIntegral<std::uint8_t>();
        }
        const Shadow before(instrument);
        std::string text;
        instrument.FormatData(text, 0);
        // The shown text is strictly shorter than kDataTextSize.
        SFP_FUZZ_CHECK(text.size() < static_cast<std::size_t>(kDataTextSize));
        instrument.ParseData(text);
        CheckOnlyGroupChanged(before, instrument, first, count);
        // Beyond the group staying in range, every port's data must equal its value from before
        // the round trip.
        SFP_FUZZ_CHECK(instrument.data == before.data);
        return 0;
    }

    // Arbitrary text: ParseData may reject it or take part of it, but it may change nothing
    // outside the group.
    const std::string text = input.ConsumeRemainingBytesAsString();
    const Shadow before(instrument);
    instrument.ParseData(text);
    CheckOnlyGroupChanged(before, instrument, first, count);
    std::string shown;
    // Whatever the parse left in the group, formatting it again must still fit within
    // kDataTextSize.
    instrument.FormatData(shown, 0);
    SFP_FUZZ_CHECK(shown.size() < static_cast<std::size_t>(kDataTextSize));
    return 0;
}
