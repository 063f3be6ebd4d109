// Data text and trace helpers: the work behind every field redraw and every trace edit.
#include <benchmark/benchmark.h>

#include <string>

#include "instrument/instrument.h"
#include "tests/instrument/fake_instrument_host.h"

namespace {

// Only passes the host on, giving a concrete instrument whose data helpers can be called.
class CBenchInstrument : public CInstrument {
public:
    explicit CBenchInstrument(CInstrumentHost& host) : CInstrument(host) {}
};

void BM_FormatData12(benchmark::State& state) {
    CFakeInstrumentHost host;
    CBenchInstrument in(host);
    // The state is reset before the width and data are set, so the two fields below are the only
    // changes from the reset state.
    in.ResetState();
    in.width[0] = 12;
    // Each port gets a distinct value, p * 17, so no two fields format the same.
    for (int p = 0; p < kPortCount; ++p) in.data[p] = static_cast<short>(p * 17);
    std::string text;
    for (auto _ : state) {
        in.FormatData(text, 0);
        benchmark::DoNotOptimize(text.data());
    }
}
BENCHMARK(BM_FormatData12);

void BM_ParseDataHex12(benchmark::State& state) {
    CFakeInstrumentHost host;
    CBenchInstrument in(host);
    in.ResetState();
    in.width[0] = 12;
    // Three hexadecimal words, parsed at width 12.
    const std::string text = "0x00112233 0x44556677 0x8899AABB";
    for (auto _ : state) {
        in.ParseData(text);
        benchmark::DoNotOptimize(in.data.data());
    }
}
BENCHMARK(BM_ParseDataHex12);

void BM_ParseDataDecimal12(benchmark::State& state) {
    CFakeInstrumentHost host;
    CBenchInstrument in(host);
    in.ResetState();
    in.width[0] = 12;
    // Decimal input that includes the largest unsigned 32-bit value and a negative number.
    const std::string text = "4294967295 123456789 -1";
    for (auto _ : state) {
        in.ParseData(text);
        benchmark::DoNotOptimize(in.data.data());
    }
}
BENCHMARK(BM_ParseDataDecimal12);

void BM_FillTraceMax(benchmark::State& state) {
    CFakeInstrumentHost host;
    CBenchInstrument in(host);
    in.ResetState();
    // The size is set before allocating, because AllocateTraceBuffer is called after it for the
    // largest trace.
    in.traceSize = kTraceSizeMax;
    in.AllocateTraceBuffer();
    for (auto _ : state) {
        in.FillTrace();
        // Keeps the fill's writes to memory from being optimized away.
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_FillTraceMax);

}  // namespace
BENCHMARK_MAIN();
