// Loading a large bus configuration: 80 000 resources, each checked against the others for
// duplicates. Goal: 500 ms (duplicate checking by scanning took about 16 s).
#include <benchmark/benchmark.h>

#include <string>

#include "visa/bus_config.h"

namespace {

void BM_ParseEightyThousandResources(benchmark::State& state) {
    std::string text;
    for (int i = 0; i < 80000; ++i) {
        text += "TCPIP0::host" + std::to_string(i) + "::INSTR backend=tcp:127.0.0.1:5025\n";
    }
    for (auto _ : state) {
        const sfpvisa::BusConfig config = sfpvisa::BusConfig::Parse(text);
        benchmark::DoNotOptimize(config.Resources().data());
    }
}
BENCHMARK(BM_ParseEightyThousandResources)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
