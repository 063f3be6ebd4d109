// Our VISA library over VXI-11 beside the raw socket, and pyvisa-py over VXI-11, all against one
// t5150-sim process in one run: the query round trip and a 32000-byte trace sent and fetched.
// Goals: our VXI-11 query within 2.5 times our socket query (it takes two RPC round trips where the
// socket takes one), and ahead of pyvisa-py on both figures. A low-priority spinner runs during
// the latency measurements, so that an idle core does not sleep between round trips.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "visa/visa.h"

// The process environment, passed to every spawned child.
extern char** environ;

namespace {

// A child process, ended with SIGTERM (or SIGKILL for the spinner) and reaped.
class Child {
public:
    // argv points into the by-value copy `args`, which lives until posix_spawnp has returned.
    Child(std::vector<std::string> args, bool captureOutput) {
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        int fds[2] = {-1, -1};
        // If pipe fails, the child keeps this process's stdout and ReadLine returns an empty
        // string.
        if (captureOutput && ::pipe(fds) == 0) {
            posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
            posix_spawn_file_actions_addclose(&actions, fds[0]);
        }
        // posix_spawnp searches PATH, so a bare "nice" resolves; on failure m_pid stays -1 and
        // Wait and Stop do nothing.
        if (posix_spawnp(&m_pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        // The write end is only open when a pipe was made; closing the parent's copy lets fgets
        // see end of file once the child exits.
        if (fds[1] >= 0) {
            ::close(fds[1]);
            m_out = fdopen(fds[0], "r");
        }
    }
    ~Child() { Stop(SIGTERM); }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    std::string ReadLine() {
        char line[256];
        // fgets keeps the line feed and stops after at most 255 characters; with no pipe or at end
        // of file the result is empty.
        return m_out != nullptr && std::fgets(line, sizeof line, m_out) != nullptr ? line : "";
    }
    // Waits for the end; the exit status, or -1.
    int Wait() {
        if (m_pid <= 0) return -1;
        int status = 0;
        ::waitpid(m_pid, &status, 0);
        // Clearing the id means a later Stop sends no signal, e.g. after python.Wait() the
        // destructor only closes the stream.
        m_pid = -1;
        // A child ended by a signal also gives -1.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    void Stop(int signal) {
        if (m_pid > 0) {
            ::kill(m_pid, signal);
            Wait();
        }
        if (m_out != nullptr) {
            std::fclose(m_out);
            m_out = nullptr;
        }
    }

private:
    pid_t m_pid = -1;
    std::FILE* m_out = nullptr;
};

// Our library, loaded by path as programs load it.
struct Visa {
    // Members are initialised in declaration order, so the handle is set before the Bind
    // initialisers below use it.
    void* handle = dlopen(SFPVISA_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
    template <typename F>
    F Bind(const char* name) {
        // With no library loaded every entry point is nullptr.
        return handle != nullptr ? reinterpret_cast<F>(dlsym(handle, name)) : nullptr;
    }
    decltype(&::viOpenDefaultRM) openDefaultRM =
        Bind<decltype(&::viOpenDefaultRM)>("viOpenDefaultRM");
    decltype(&::viOpen) open = Bind<decltype(&::viOpen)>("viOpen");
    decltype(&::viClose) close = Bind<decltype(&::viClose)>("viClose");
    decltype(&::viWrite) write = Bind<decltype(&::viWrite)>("viWrite");
    decltype(&::viRead) read = Bind<decltype(&::viRead)>("viRead");
    ~Visa() {
        if (handle != nullptr) dlclose(handle);
    }

    bool Send(ViSession vi, const std::string& message) const {
        ViUInt32 n = 0;
        // Success means exactly VI_SUCCESS; the written count is not compared with the message
        // size.
        return write(vi, reinterpret_cast<ViConstBuf>(message.data()),
                     static_cast<ViUInt32>(message.size()), &n) == VI_SUCCESS;
    }
    bool Query(ViSession vi, const std::string& message, std::string& reply) const {
        if (!Send(vi, message)) return false;
        // One read into 40000 bytes, enough for the 32000-byte block with its header; the string
        // is then cut to the count received.
        reply.assign(40000, '\0');
        ViUInt32 n = 0;
        const ViStatus status = read(vi, reinterpret_cast<ViPBuf>(reply.data()),
                                     static_cast<ViUInt32>(reply.size()), &n);
        reply.resize(n);
        return status == VI_SUCCESS;
    }
};

// Takes the samples by value and returns the upper middle for an even count, or -1 when empty.
double Median(std::vector<double> samples) {
    if (samples.empty()) return -1;
    std::nth_element(samples.begin(), samples.begin() + samples.size() / 2, samples.end());
    return samples[samples.size() / 2];
}

template <typename F>
double MedianMicros(int count, F&& action) {
    std::vector<double> samples;
    for (int i = 0; i < count; ++i) {
        const auto start = std::chrono::steady_clock::now();
        // One failed action abandons the measurement and returns -1, dropping the samples taken so
        // far.
        if (!action()) return -1;
        samples.push_back(
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
                .count());
    }
    return Median(samples);
}

struct Figures {
    // -1 marks a figure that was not measured or whose measurement failed.
    double query = -1;
    double block = -1;
};

Figures Measure(const Visa& visa, ViSession rm, const std::string& name) {
    ViSession vi = VI_NULL;
    if (visa.open(rm, name.c_str(), VI_NO_LOCK, 0, &vi) != VI_SUCCESS) return {};
    std::string reply;
    const std::string query = "DIG:DATA0:BYTE:MON?";
    // Twenty warm-up queries whose median is discarded.
    MedianMicros(20, [&] { return visa.Query(vi, query, reply); });
    Figures f;
    f.query = MedianMicros(2000, [&] { return visa.Query(vi, query, reply); });
    std::string trace(32000, '\0');
    for (std::size_t i = 0; i < trace.size(); ++i)
        trace[i] = static_cast<char>((i * 37 + 10) % 256);
    // "#5" announces five length digits, then the 32000-byte payload follows.
    const std::string send = "TRAC:DATA \"BENCH\",#532000" + trace;
    if (visa.Send(vi, "TRAC:DEF \"BENCH\",32000,0")) {
        f.block = MedianMicros(200, [&] {
            return visa.Send(vi, send) && visa.Query(vi, "TRAC:DATA? \"BENCH\"", reply) &&
                   reply.size() == 32000 + 8;
        });
        // The trace is deleted after timing, so each Measure call starts by defining it anew.
        visa.Send(vi, "TRAC:DEL \"BENCH\"");
    }
    visa.close(vi);
    return f;
}

void BM_Vxi11BesideSocket(benchmark::State& state) {
    // The output is captured because the server's first two lines hold the socket address and the
    // VXI-11 status.
    Child server({T5150_SIM_PATH, "--port", "0", "--vxi11"}, true);
    const std::string raw = server.ReadLine();
    const std::string vxi = server.ReadLine();
    // The socket port is the text after the last colon of the first line.
    const std::size_t colon = raw.rfind(':');
    if (colon == std::string::npos || vxi.find("portmapper none") != std::string::npos ||
        vxi.rfind("t5150-sim VXI-11 on ", 0) != 0) {
        state.SkipWithError(
            "t5150-sim --vxi11 has no portmapper on port 111 (neither its own nor rpcbind)");
        return;
    }
    const std::string socketName =
        "TCPIP::127.0.0.1::" + std::to_string(std::stoi(raw.substr(colon + 1))) + "::SOCKET";
    Visa visa;
    ViSession rm = VI_NULL;
    if (visa.openDefaultRM == nullptr || visa.openDefaultRM(&rm) < VI_SUCCESS) {
        state.SkipWithError("cannot load libsfpvisa.so");
        return;
    }
    Figures socket, vxi11, pyvisa;
    for (auto _ : state) {
        // A fresh spinner per iteration: a shell busy loop at the lowest priority, started before
        // the measurements and killed after them.
        Child spinner({"nice", "-n", "19", "/bin/sh", "-c", "while :; do :; done"}, false);
        socket = Measure(visa, rm, socketName);
        vxi11 = Measure(visa, rm, "TCPIP::127.0.0.1::inst0::INSTR");
#if defined(SFP_PYVISA_PYTHON)
        // The script is given the same counts as our measurements: 2000 queries and 200 block
        // transfers.
        Child python({SFP_PYVISA_PYTHON, SFP_PYVISA_VXI11_SCRIPT, "2000", "200"}, true);
        const std::string figures = python.ReadLine();
        if (python.Wait() != 0 ||
            std::sscanf(figures.c_str(), "%lf %lf", &pyvisa.query, &pyvisa.block) != 2) {
            pyvisa = {};
        }
#endif
        spinner.Stop(SIGKILL);
    }
    visa.close(rm);
    // Our library's figures are checked first; a pyvisa-py failure below still leaves our counters
    // in the report.
    if (socket.query < 0 || vxi11.query < 0 || socket.block < 0 || vxi11.block < 0) {
        state.SkipWithError("our VISA library failed a measurement");
        return;
    }
    state.counters["socket_query_us"] = socket.query;
    state.counters["vxi11_query_us"] = vxi11.query;
    state.counters["socket_block_us"] = socket.block;
    state.counters["vxi11_block_us"] = vxi11.block;
    // The goal ratio is at most 2.5, as VXI-11 needs two RPC round trips where the socket needs
    // one.
    state.counters["vxi11_over_socket_query"] = vxi11.query / socket.query;
    if (pyvisa.query < 0 || pyvisa.block < 0) {
        state.SkipWithError("pyvisa-py failed (is python3-pyvisa-py installed?)");
        return;
    }
    state.counters["pyvisa_vxi11_query_us"] = pyvisa.query;
    state.counters["pyvisa_vxi11_block_us"] = pyvisa.block;
    state.counters["pyvisa_over_ours_query"] = pyvisa.query / vxi11.query;
    state.counters["pyvisa_over_ours_block"] = pyvisa.block / vxi11.block;
}
// One iteration already runs all three clients and their thousands of round trips.
BENCHMARK(BM_Vxi11BesideSocket)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
