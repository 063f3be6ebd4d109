// Cost of one full driver call (driver -> VISA library -> module and back) to the in-process
// simulated module and over loopback TCP to t5150-sim, and of a full-size trace sent and fetched.
// Goals: 20 us median in process, 100 us over loopback, 2 ms for the 32000-byte trace.
#include "driver/tqt5150.h"
#include "tests/driver/sim_server_process.h"

#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

// The driver library loaded by path, with the entry points the benchmarks call.
class Driver {
public:
    // SFP_VISA_LIBRARY is set, overwriting any existing value, before the driver library is
    // loaded, so it is already in place when the driver starts.
    Driver() {
        setenv("SFP_VISA_LIBRARY", SFPVISA_LIBRARY_PATH, 1);
        // RTLD_NOW resolves every symbol at load, so a missing dependency fails here rather than
        // during a timed call.
        m_handle = dlopen(TQT5150_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
        if (m_handle == nullptr) {
            // On failure every entry point stays nullptr; Open then returns VI_NULL because init
            // is null, and the benchmark skips.
            return;
        }
        // A name missing from the library binds as nullptr.
        init = Bind<tqt5150_init_t>("tqt5150_init");
        close = Bind<tqt5150_session_t>("tqt5150_close");
        errorQueryDetect = Bind<tqt5150_errorQueryDetect_t>("tqt5150_errorQueryDetect");
        cmdInt16_Q = Bind<tqt5150_cmdInt16_Q_t>("tqt5150_cmdInt16_Q");
        sourByte = Bind<tqt5150_sour16_t>("tqt5150_sourByte");
        traceDef = Bind<tqt5150_traceDef_t>("tqt5150_traceDef");
        traceData = Bind<tqt5150_traceData_t>("tqt5150_traceData");
        traceData_Q = Bind<tqt5150_traceData_Q_t>("tqt5150_traceData_Q");
    }
    ~Driver() {
        if (m_handle != nullptr) {
            dlclose(m_handle);
        }
    }
    Driver(const Driver&) = delete;
    Driver& operator=(const Driver&) = delete;

    // Opens a session on a bus whose one resource has the given backend.
    ViSession Open(const std::string& backend) {
        // The process id in the path keeps benchmark processes running at the same time from
        // overwriting each other's bus file.
        const std::string path = "/tmp/sfp_bench_" + std::to_string(getpid()) + ".bus";
        // The temporary ofstream is flushed and closed at the end of this statement, before init
        // reads the file.
        std::ofstream(path) << "VXI0::40::INSTR manf=0xF5C model=0x515 slot=5 backend=" << backend
                            << "\n";
        setenv("SFP_BUS_CONFIG", path.c_str(), 1);
        ViSession vi = VI_NULL;
        if (init == nullptr || init("VXI0::40::INSTR", VI_FALSE, VI_TRUE, &vi) != VI_SUCCESS) {
            return VI_NULL;
        }
        // The file is removed only after init has returned.
        std::remove(path.c_str());
        // Every benchmark session has error-query detection on, so the timed calls include what
        // the driver does for it.
        errorQueryDetect(vi, VI_TRUE);
        return vi;
    }

    tqt5150_init_t init = nullptr;
    tqt5150_session_t close = nullptr;
    tqt5150_errorQueryDetect_t errorQueryDetect = nullptr;
    tqt5150_cmdInt16_Q_t cmdInt16_Q = nullptr;
    tqt5150_sour16_t sourByte = nullptr;
    tqt5150_traceDef_t traceDef = nullptr;
    tqt5150_traceData_t traceData = nullptr;
    tqt5150_traceData_Q_t traceData_Q = nullptr;

private:
    template <typename F>
    F Bind(const char* name) {
        return reinterpret_cast<F>(dlsym(m_handle, name));
    }
    void* m_handle = nullptr;
};

void QueryLoop(benchmark::State& state, Driver& driver, ViSession vi) {
    ViInt16 value = 0;
    for (auto _ : state) {
        if (driver.cmdInt16_Q(vi, "DIG:DATA0:BYTE:MON?", &value) != VI_SUCCESS) {
            state.SkipWithError("query failed");
            break;
        }
        benchmark::DoNotOptimize(value);
    }
}

void CommandLoop(benchmark::State& state, Driver& driver, ViSession vi) {
    ViInt16 data = 0;
    for (auto _ : state) {
        if (driver.sourByte(vi, 3, data) != VI_SUCCESS) {
            state.SkipWithError("command failed");
            break;
        }
        // The value cycles through 0 to 255, e.g. 255 + 1 = 256 masks to 0, so each call sends a
        // different value from the one before.
        data = static_cast<ViInt16>((data + 1) & 0xFF);
    }
}

void TraceLoop(benchmark::State& state, Driver& driver, ViSession vi) {
    // The outgoing trace is the byte index truncated to 8 bits: 0, 1 ... 255, 0 ...
    std::vector<ViByte> out(TQT5150_MAX_TRACE_SIZE);
    for (std::size_t i = 0; i < out.size(); ++i) {
        out[i] = static_cast<ViByte>(i);
    }
    std::vector<ViByte> in(out.size());
    // Warnings (positive completion codes) are accepted when defining, whereas the timed transfers
    // require exactly VI_SUCCESS.
    if (driver.traceDef(vi, "BENCH", TQT5150_MAX_TRACE_SIZE, 0) < VI_SUCCESS) {
        state.SkipWithError("cannot define the trace");
        return;
    }
    for (auto _ : state) {
        if (driver.traceData(vi, "BENCH", TQT5150_MAX_TRACE_SIZE, out.data()) != VI_SUCCESS ||
            driver.traceData_Q(vi, "BENCH", TQT5150_MAX_TRACE_SIZE, in.data()) != VI_SUCCESS) {
            state.SkipWithError("trace transfer failed");
            break;
        }
    }
    // Two transfers of the full trace per iteration: one sent, one fetched.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 2 *
                            TQT5150_MAX_TRACE_SIZE);
}

// The loop is a template parameter, so each of the three loops gets an in-process and a loopback
// variant sharing this setup and teardown.
template <void (*Loop)(benchmark::State&, Driver&, ViSession)>
void InProcess(benchmark::State& state) {
    Driver driver;
    const ViSession vi = driver.Open("sim");
    if (vi == VI_NULL) {
        state.SkipWithError("cannot open the in-process module");
        return;
    }
    Loop(state, driver, vi);
    driver.close(vi);
}

template <void (*Loop)(benchmark::State&, Driver&, ViSession)>
void Loopback(benchmark::State& state) {
    // The server is declared first, so it is destroyed after the driver and outlives the session
    // closed on it.
    SimServerProcess server;
    Driver driver;
    // A server that failed to start reports port 0, and then no session is attempted.
    const ViSession vi = server.Port() > 0 ? driver.Open("tcp:" + server.Address()) : VI_NULL;
    if (vi == VI_NULL) {
        state.SkipWithError("cannot reach t5150-sim");
        return;
    }
    Loop(state, driver, vi);
    driver.close(vi);
}

// Name gives each template instance a readable benchmark name.
BENCHMARK(InProcess<QueryLoop>)
    ->Name("DriverQuery/InProcess")
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(InProcess<CommandLoop>)
    ->Name("DriverCommand/InProcess")
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(InProcess<TraceLoop>)
    ->Name("Trace32000SendFetch/InProcess")
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(Loopback<QueryLoop>)
    ->Name("DriverQuery/Loopback")
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(Loopback<CommandLoop>)
    ->Name("DriverCommand/Loopback")
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(Loopback<TraceLoop>)
    ->Name("Trace32000SendFetch/Loopback")
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
