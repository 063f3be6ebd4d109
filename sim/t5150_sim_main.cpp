// t5150-sim: serves a simulated T5150 module over TCP until SIGINT or SIGTERM.
#include <pthread.h>
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "sim/module.h"
#include "sim/server.h"
#include "sim/simulator_settings.h"
#ifdef SFP_SIM_HAVE_VXI11
#include "sim/vxi11_server.h"
#endif

namespace {

struct FileCloser {
    void operator()(std::FILE* f) const {
        if (f != stderr) std::fclose(f);
    }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// "2026-12-08T03:34:32.123456Z"
std::string Timestamp() {
    const auto now = std::chrono::system_clock::now();
    const auto micros =
        std::chrono::duration_cast<std::chrono::microseconds>(now.time_since_epoch()).count();
    const std::time_t seconds = static_cast<std::time_t>(micros / 1000000);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char buf[48];
    const std::size_t n = std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S", &utc);
    std::snprintf(buf + n, sizeof buf - n, ".%06lldZ", static_cast<long long>(micros % 1000000));
    return buf;
}

// Control characters and bytes outside ASCII as \xNN, so that a log line stays one line.
std::string Printable(std::string_view text) {
    std::string out;
    for (char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u >= 0x7F || c == '\\') {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02X", u);
            out += buf;
        } else {
            out += c;
        }
    }
    return out;
}

// A reply as logged: a block reply shows its header and length only.
std::string LoggedReply(std::string_view reply) {
    if (reply.size() > 2 && reply[0] == '#' && reply[1] >= '1' && reply[1] <= '9') {
        const std::size_t digits = static_cast<std::size_t>(reply[1] - '0');
        if (reply.size() >= 2 + digits) {
            return std::string(reply.substr(0, 2 + digits)) + "[" +
                   std::to_string(reply.size() - 2 - digits) + " bytes]";
        }
    }
    return Printable(reply);
}

}  // namespace

int main(int argc, char** argv) {
    sim::SimulatorSettings settings;
    std::string error;
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string usage = sim::SimulatorUsage();
#ifdef SFP_SIM_HAVE_VXI11
    sim::Vxi11Options vxi11;
    usage += sim::Vxi11Usage();
    if (!sim::TakeVxi11Arguments(args, vxi11, error)) {
        std::fprintf(stderr, "t5150-sim: %s\n%s", error.c_str(), usage.c_str());
        return 2;
    }
#endif
    if (!sim::ParseSimulatorArguments(args, settings, error)) {
        std::fprintf(stderr, "t5150-sim: %s\n%s", error.c_str(), usage.c_str());
        return 2;
    }
    if (settings.help) {
        std::fputs(usage.c_str(), stdout);
        return 0;
    }

    // SIGINT and SIGTERM are taken by sigwait below; every thread started from here on
    // inherits the blocked mask. A shell starts background jobs with SIGINT ignored, and an
    // ignored signal never reaches sigwait, so both get their default disposition back first.
    struct sigaction byDefault {};
    byDefault.sa_handler = SIG_DFL;
    sigaction(SIGINT, &byDefault, nullptr);
    sigaction(SIGTERM, &byDefault, nullptr);
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    sim::Module module(settings.identity);
    module.SetFaults(settings.faults);

    FilePtr log;
    if (settings.logPath == "-") {
        log.reset(stderr);
    } else if (!settings.logPath.empty()) {
        log.reset(std::fopen(settings.logPath.c_str(), "a"));
        if (!log) {
            std::fprintf(stderr, "t5150-sim: cannot open the log %s\n", settings.logPath.c_str());
            return 1;
        }
    }
    if (log) {
        std::FILE* f = log.get();
        module.SetCommandObserver([f](unsigned id, std::string_view message, std::string_view reply) {
            const std::string t = Timestamp();
            std::fprintf(f, "%s #%u %s\n", t.c_str(), id, Printable(message).c_str());
            if (!reply.empty()) {
                std::fprintf(f, "%s #%u -> %s\n", t.c_str(), id, LoggedReply(reply).c_str());
            }
            std::fflush(f);
        });
    }

    sim::Server server(module, settings.server);
    if (!server.Listen(error)) {
        std::fprintf(stderr, "t5150-sim: %s\n", error.c_str());
        return 1;
    }
    std::printf("t5150-sim listening on %s:%u\n", settings.server.address.c_str(),
                static_cast<unsigned>(server.Port()));
    std::fflush(stdout);

#ifdef SFP_SIM_HAVE_VXI11
    std::unique_ptr<sim::Vxi11Server> vxi11Server;
    if (vxi11.enabled) {
        vxi11Server = std::make_unique<sim::Vxi11Server>(module, settings.server.address, vxi11);
        std::string warning;
        if (!vxi11Server->Start(error, warning)) {
            std::fprintf(stderr, "t5150-sim: %s\n", error.c_str());
            return 1;
        }
        if (!warning.empty()) std::fprintf(stderr, "t5150-sim: %s\n", warning.c_str());
        const std::string portmapper = vxi11Server->PortmapperDescription();
        std::printf("t5150-sim VXI-11 on %s:%u, portmapper %s\n", settings.server.address.c_str(),
                    static_cast<unsigned>(vxi11Server->CorePort()),
                    portmapper.empty() ? "none" : portmapper.c_str());
        std::fflush(stdout);
    }
#endif

    std::thread serving([&server] { server.Run(); });
    int signal = 0;
    sigwait(&stopSignals, &signal);
    server.Stop();
    serving.join();
#ifdef SFP_SIM_HAVE_VXI11
    if (vxi11Server) vxi11Server->Stop();
#endif
    module.SetCommandObserver(nullptr);
    return 0;
}
