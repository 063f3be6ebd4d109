// t5150-sim: serves a simulated T5150 module over TCP until SIGINT or SIGTERM.
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "sim/log_writer.h"
#include "sim/module.h"
#include "sim/server.h"
#include "sim/simulator_settings.h"
#include "sim/unique_fd.h"
#ifdef SFP_SIM_HAVE_VXI11
#include "sim/vxi11_server.h"
#endif

namespace {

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

// What became of a reply, when it was not simply sent.
std::string FateNote(const sim::ReplyFate& fate) {
    switch (fate.kind) {
        case sim::ReplyFate::Kind::Delayed:
            return "  (held back " + std::to_string(fate.delay.count()) + " ms)";
        case sim::ReplyFate::Kind::Swallowed: return "  (not sent: no-reply fault)";
        case sim::ReplyFate::Kind::Dropped: return "  (not sent: connection dropped)";
        case sim::ReplyFate::Kind::Delivered: break;
    }
    return {};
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

    // The log is written by a thread of its own: a log that cannot keep up (a pipe nobody
    // drains) loses lines, counted in the log, and never holds up the module.
    sim::UniqueFd logFile;
    std::unique_ptr<sim::LogWriter> log;
    if (settings.logPath == "-") {
        log = std::make_unique<sim::LogWriter>(STDERR_FILENO);
    } else if (!settings.logPath.empty()) {
        logFile = sim::UniqueFd(
            ::open(settings.logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666));
        if (!logFile.Valid()) {
            std::fprintf(stderr, "t5150-sim: cannot open the log %s\n", settings.logPath.c_str());
            return 1;
        }
        log = std::make_unique<sim::LogWriter>(logFile.Get());
    }
    if (log) {
        sim::LogWriter* f = log.get();
        module.SetCommandObserver([f](unsigned id, std::string_view message, std::string_view reply,
                                      const sim::ReplyFate& fate) {
            const std::string t = Timestamp();
            f->Printf("%s #%u %s\n", t.c_str(), id, Printable(message).c_str());
            if (!reply.empty()) {
                f->Printf("%s #%u -> %s%s\n", t.c_str(), id, LoggedReply(reply).c_str(),
                          FateNote(fate).c_str());
            } else if (fate.kind == sim::ReplyFate::Kind::Dropped) {
                f->Printf("%s #%u connection dropped\n", t.c_str(), id);
            }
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
    if (log) {
        const std::uint64_t dropped = log->Stop();
        // The log itself says so where it could; a log file is no reason to keep this from
        // the terminal. (Standard error may be the log that is stuck, so not there.)
        if (dropped > 0 && settings.logPath != "-") {
            std::fprintf(stderr, "t5150-sim: %llu log lines dropped: the log could not keep up\n",
                         static_cast<unsigned long long>(dropped));
        }
    }
    return 0;
}
