// Full-stack timings of the live instrument: one operation goes from CLiveInstrument through the
// driver library and the VISA library to the module and back. Goals (median): a simple
// operation at most 20 us to the in-process module and at most 100 us over loopback TCP to the
// simulator's server; a 32000-byte trace sent and fetched over loopback in at most 2 ms.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <thread>

#include "sim/server.h"
#include "tests/live/live_stack.h"

namespace {

// The simulator's TCP server on a free loopback port, served from its own thread.
class CLoopbackServer {
public:
    CLoopbackServer() {
        sim::Server::Options options;
        options.port = 0;
        m_server = std::make_unique<sim::Server>(m_module, options);
        std::string error;
        if (!m_server->Listen(error)) return;
        m_thread = std::thread([this] { m_server->Run(); });
    }
    ~CLoopbackServer() {
        m_server->Stop();
        if (m_thread.joinable()) m_thread.join();
    }
    CLoopbackServer(const CLoopbackServer&) = delete;
    CLoopbackServer& operator=(const CLoopbackServer&) = delete;

    std::string Descriptor() const {
        return "TCPIP0::127.0.0.1::" + std::to_string(m_server->Port()) + "::SOCKET";
    }

private:
    sim::Module m_module;
    std::unique_ptr<sim::Server> m_server;
    std::thread m_thread;
};

void SimpleOperations(benchmark::State& state, CLiveStack& stack) {
    if (!stack.ok) {
        state.SkipWithError("the instrument stack did not open");
        return;
    }
    CLiveInstrument& live = stack.MakeInstrument();
    short polarity = 0;
    const bool query = state.range(0) != 0;
    for (auto _ : state) {
        if (query) {
            benchmark::DoNotOptimize(live.GetDataPolarity(1));
        } else {
            live.SetDataPolarity(polarity);
            polarity = static_cast<short>(1 - polarity);
        }
    }
    if (stack.module != nullptr) stack.module->ClearRecordedCommands();
}

void BM_InProcessSimpleOperation(benchmark::State& state) {
    CLiveStack stack;
    SimpleOperations(state, stack);
}
BENCHMARK(BM_InProcessSimpleOperation)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("query")
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMicrosecond);

void BM_LoopbackSimpleOperation(benchmark::State& state) {
    CLoopbackServer server;
    const std::string descriptor = server.Descriptor();
    CLiveStack stack("", descriptor.c_str(), false);
    SimpleOperations(state, stack);
}
BENCHMARK(BM_LoopbackSimpleOperation)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("query")
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMicrosecond);

void BM_LoopbackTrace32000SendAndFetch(benchmark::State& state) {
    CLoopbackServer server;
    const std::string descriptor = server.Descriptor();
    CLiveStack stack("", descriptor.c_str(), false);
    if (!stack.ok) {
        state.SkipWithError("the instrument stack did not open");
        return;
    }
    CLiveInstrument& live = stack.MakeInstrument();
    live.traceSize = kTraceSizeMax;
    live.AllocateTraceBuffer();
    live.SetTraceName("BENCH");
    for (int i = 0; i < kTraceSizeMax; ++i)
        stack.host.traceBuffer.Set(i, static_cast<unsigned char>(i));
    for (auto _ : state) {
        live.SendTrace();
        live.FetchTrace();
    }
    state.SetBytesProcessed(state.iterations() * 2 * kTraceSizeMax);
}
BENCHMARK(BM_LoopbackTrace32000SendAndFetch)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
