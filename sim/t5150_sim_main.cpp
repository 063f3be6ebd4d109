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
#include <optional>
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
        case sim::ReplyFate::Kind::Swallowed:
            return "  (not sent: no-reply fault)";
        case sim::ReplyFate::Kind::Dropped:
            return "  (not sent: connection dropped)";
        case sim::ReplyFate::Kind::Delivered:
            break;
    }
    return {};
}

// The command line: the simulator's settings and, where built, the VXI-11 service's options.
struct CommandLine {
    sim::SimulatorSettings settings;
#ifdef SFP_SIM_HAVE_VXI11
    sim::Vxi11Options vxi11;
#endif
};

// Parses the arguments after the program name. Returns the exit status when the program is done
// (usage asked for, or bad arguments said on standard error).
std::optional<int> ParseCommandLine(std::vector<std::string> args, CommandLine& out) {
    std::string error;
    std::string usage = sim::SimulatorUsage();
#ifdef SFP_SIM_HAVE_VXI11
    usage += sim::Vxi11Usage();
    if (!sim::TakeVxi11Arguments(args, out.vxi11, error)) {
        std::fprintf(stderr, "t5150-sim: %s\n%s", error.c_str(), usage.c_str());
        return 2;
    }
#endif
    if (!sim::ParseSimulatorArguments(args, out.settings, error)) {
        std::fprintf(stderr, "t5150-sim: %s\n%s", error.c_str(), usage.c_str());
        return 2;
    }
    if (out.settings.help) {
        std::fputs(usage.c_str(), stdout);
        return 0;
    }
    return std::nullopt;
}

// SIGINT and SIGTERM are taken by sigwait; every thread started after this inherits the blocked
// mask. A shell starts background jobs with SIGINT ignored, and an ignored signal never reaches
// sigwait, so both get their default disposition back first. Returns the set to wait for.
sigset_t BlockStopSignals() {
    struct sigaction byDefault {};
    byDefault.sa_handler = SIG_DFL;
    sigaction(SIGINT, &byDefault, nullptr);
    sigaction(SIGTERM, &byDefault, nullptr);
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    return stopSignals;
}

// The log the path names ("-" = standard error, empty = none), written by a thread of its own:
// a log that cannot keep up (a pipe nobody drains) loses lines, counted in the log, and never
// holds up the module. False, said on standard error, when the file cannot be opened.
bool OpenLog(const std::string& path, sim::UniqueFd& file, std::unique_ptr<sim::LogWriter>& log) {
    if (path == "-") {
        log = std::make_unique<sim::LogWriter>(STDERR_FILENO);
    } else if (!path.empty()) {
        file = sim::UniqueFd(::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666));
        if (!file.Valid()) {
            std::fprintf(stderr, "t5150-sim: cannot open the log %s\n", path.c_str());
            return false;
        }
        log = std::make_unique<sim::LogWriter>(file.Get());
    }
    return true;
}

// Every executed message, and its reply or what became of it, to the log.
void LogCommands(sim::Module& module, sim::LogWriter& log) {
    sim::LogWriter* f = &log;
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

#ifdef SFP_SIM_HAVE_VXI11
// Starts the VXI-11 service when the options ask for it. False, said on standard error, when it
// cannot start.
bool StartVxi11(sim::Module& module, const std::string& address, const sim::Vxi11Options& options,
                std::unique_ptr<sim::Vxi11Server>& server) {
    if (!options.enabled) return true;
    server = std::make_unique<sim::Vxi11Server>(module, address, options);
    std::string error;
    std::string warning;
    if (!server->Start(error, warning)) {
        std::fprintf(stderr, "t5150-sim: %s\n", error.c_str());
        return false;
    }
    if (!warning.empty()) std::fprintf(stderr, "t5150-sim: %s\n", warning.c_str());
    const std::string portmapper = server->PortmapperDescription();
    std::printf("t5150-sim VXI-11 on %s:%u, portmapper %s\n", address.c_str(),
                static_cast<unsigned>(server->CorePort()),
                portmapper.empty() ? "none" : portmapper.c_str());
    std::fflush(stdout);
    return true;
}
#endif

}  // namespace

int main(int argc, char** argv) {
    CommandLine commandLine;
    if (const auto status = ParseCommandLine({argv + 1, argv + argc}, commandLine)) return *status;
    const sim::SimulatorSettings& settings = commandLine.settings;
    const sigset_t stopSignals = BlockStopSignals();

    sim::Module module(settings.identity);
    module.SetFaults(settings.faults);
    sim::UniqueFd logFile;
    std::unique_ptr<sim::LogWriter> log;
    if (!OpenLog(settings.logPath, logFile, log)) return 1;
    if (log) LogCommands(module, *log);

    sim::Server server(module, settings.server);
    std::string error;
    if (!server.Listen(error)) {
        std::fprintf(stderr, "t5150-sim: %s\n", error.c_str());
        return 1;
    }
    std::printf("t5150-sim listening on %s:%u\n", settings.server.address.c_str(),
                static_cast<unsigned>(server.Port()));
    std::fflush(stdout);
#ifdef SFP_SIM_HAVE_VXI11
    std::unique_ptr<sim::Vxi11Server> vxi11Server;
    if (!StartVxi11(module, settings.server.address, commandLine.vxi11, vxi11Server)) return 1;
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
