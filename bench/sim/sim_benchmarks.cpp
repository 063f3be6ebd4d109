// The simulated module's speed: commands through the parser and model in process, and query
// round trips over loopback TCP from a C++ client and from PyVISA.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "sim/module.h"
#include "sim/server.h"
#include "tests/sim/loopback_client.h"

// The process environment, handed unchanged to the Python interpreter spawned in
// PyVisaMedianRoundTrip.
extern char** environ;

namespace {

// Each iteration writes the same newline-terminated command into the session with no network in
// between; items processed equals iterations, so the report also gives commands per second.
void BM_InProcessSimpleCommand(benchmark::State& state) {
    sim::Module module;
    sim::Session session(module);
    const std::string command = "DIG:DATA0:BYTE 5\n";
    for (auto _ : state) session.Write(command);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_InProcessSimpleCommand);

void BM_InProcessMonitorQuery(benchmark::State& state) {
    sim::Module module;
    sim::Session session(module);
    const std::string query = "DIG:DATA0:BYTE:MON?\n";
    for (auto _ : state) {
        session.Write(query);
        // The reply is taken on every iteration, so each sample covers parsing the query and
        // fetching its answer; DoNotOptimize keeps the taken string from being optimised away.
        benchmark::DoNotOptimize(session.TakeReply());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_InProcessMonitorQuery);

void BM_InProcessTraceBlock32000(benchmark::State& state) {
    sim::Module module;
    sim::Session session(module);
    // The trace is defined once, outside the timed loop, so only the data transfer is measured.
    session.Write("TRAC:DEF \"BIG\",32000\n");
    // "#5" says five length digits follow, "32000" is the payload length, then 32000 bytes of
    // value 0x0A.
    const std::string command = "TRAC:DATA \"BIG\",#532000" + std::string(32000, '\x0A') + "\n";
    for (auto _ : state) {
        session.Write(command);
        session.Write("TRAC:DATA? \"BIG\"\n");
        benchmark::DoNotOptimize(session.TakeReply());
    }
    // 64000 is 32000 bytes sent plus 32000 fetched per iteration.
    state.SetBytesProcessed(state.iterations() * 64000);
}
BENCHMARK(BM_InProcessTraceBlock32000);

// A server on a free loopback port for the duration of one benchmark.
struct LoopbackServer {
    sim::Module module;
    // The module is declared before the server, so it is already constructed when the server is
    // given a reference to it.
    sim::Server server{module, Options()};
    std::thread thread;
    LoopbackServer() {
        std::string error;
        // Run only starts if Listen succeeded; otherwise the thread stays empty and clients fail
        // to connect, which the benchmarks report as a skip.
        if (server.Listen(error)) thread = std::thread([this] { server.Run(); });
    }
    ~LoopbackServer() {
        // Stop is called before join, so the join can wait for Run to return.
        server.Stop();
        if (thread.joinable()) thread.join();
    }
    static sim::Server::Options Options() {
        sim::Server::Options o;
        // Port 0 leaves the choice of a free port to the system; the benchmarks read the chosen
        // one back through server.Port().
        o.port = 0;
        return o;
    }
};

// nth_element only partly reorders the caller's vector, placing at the middle index the value a
// full sort would put there; for an even count this is the upper middle, e.g. 4 samples give index
// 2. An empty vector gives 0.
double MedianMicros(std::vector<double>& samples) {
    if (samples.empty()) return 0;
    std::nth_element(samples.begin(), samples.begin() + samples.size() / 2, samples.end());
    return samples[samples.size() / 2];
}

// Runs count + 20 queries and discards the first 20 as warm-up, e.g. count 2000 gives 2020 queries
// and 2000 samples. Any reply other than "0" or a lost connection sets ok false and ends the loop
// early.
double CppMedianRoundTrip(std::uint16_t port, int count, bool& ok) {
    sim::testing::LoopbackClient client(port);
    ok = client.Connected();
    std::vector<double> samples;
    for (int i = 0; ok && i < count + 20; ++i) {
        const auto start = std::chrono::steady_clock::now();
        ok = client.Ask("DIG:DATA0:BYTE:MON?") == "0";
        const std::chrono::duration<double, std::micro> took =
            std::chrono::steady_clock::now() - start;
        if (i >= 20) samples.push_back(took.count());
    }
    return MedianMicros(samples);
}

// One server and one client for the whole run; besides the iteration time, a median_us counter is
// computed from the samples of every iteration.
void BM_LoopbackRoundTripCpp(benchmark::State& state) {
    LoopbackServer s;
    sim::testing::LoopbackClient client(s.server.Port());
    if (!client.Connected()) {
        state.SkipWithError("cannot connect");
        return;
    }
    std::vector<double> samples;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const std::string reply = client.Ask("DIG:DATA0:BYTE:MON?");
        const std::chrono::duration<double, std::micro> took =
            std::chrono::steady_clock::now() - start;
        samples.push_back(took.count());
        if (reply != "0") {
            state.SkipWithError("unexpected reply");
            break;
        }
    }
    state.counters["median_us"] = MedianMicros(samples);
}
// Real time is needed because the time goes into waiting on the socket and the server thread,
// which the benchmark thread's CPU time would not show.
BENCHMARK(BM_LoopbackRoundTripCpp)->UseRealTime();

// Runs the PyVISA script against the port; its median in microseconds, or a negative value.
double PyVisaMedianRoundTrip(std::uint16_t port, int count) {
#if defined(SFP_PYVISA_PYTHON) && defined(SFP_PYVISA_SCRIPT)
    int fds[2];
    if (::pipe(fds) != 0) return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's stdout becomes the pipe's write end, and the child closes its copy of the read
    // end.
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    const std::string portText = std::to_string(port), countText = std::to_string(count);
    std::string python = SFP_PYVISA_PYTHON, script = SFP_PYVISA_SCRIPT;
    char* argv[] = {python.data(), script.data(), const_cast<char*>(portText.c_str()),
                    const_cast<char*>(countText.c_str()), nullptr};
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, python.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    sim::UniqueFd out(fds[0]);
    if (spawned != 0) return -1;
    std::string text;
    char buf[256];
    ssize_t n = 0;
    while ((n = ::read(out.Get(), buf, sizeof buf)) > 0)
        text.append(buf, static_cast<std::size_t>(n));
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A signal, a non-zero exit or no output at all count as failure.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || text.empty()) return -1;
    return std::stod(text);
#else
    (void)port;
    (void)count;
    // Without both build macros this always returns -1, which the benchmark turns into a skip.
    return -1;
#endif
}

// Both clients against one server in the same run, so the ratio compares like with like.
void BM_LoopbackRoundTripPyVisaVersusCpp(benchmark::State& state) {
    LoopbackServer s;
    double cpp = 0, py = 0;
    for (auto _ : state) {
        bool ok = false;
        // Both clients run 2000 timed queries against the same server port, so their medians
        // differ only by the client.
        cpp = CppMedianRoundTrip(s.server.Port(), 2000, ok);
        py = PyVisaMedianRoundTrip(s.server.Port(), 2000);
        if (!ok || py < 0) {
            state.SkipWithError("a client failed (is PyVISA with pyvisa-py installed?)");
            return;
        }
    }
    state.counters["cpp_median_us"] = cpp;
    state.counters["pyvisa_median_us"] = py;
    state.counters["pyvisa_over_cpp"] = cpp > 0 ? py / cpp : 0;
}
// One iteration is a full measurement of both clients; more would only repeat the 4000 round
// trips.
BENCHMARK(BM_LoopbackRoundTripPyVisaVersusCpp)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
