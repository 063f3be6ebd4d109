/*
 * Turns the t5150-sim command line into SimulatorSettings. ParseSimulatorArguments walks the
 * arguments once, taking the following argument as the value for options that need one, and
 * range-checks numbers with ParseLong. Each --fault value is split on colons and applied to the
 * same Faults, so repeated --fault options add up, and "none" clears what earlier ones set.
 * Identity fields that contain control characters are refused. Any failure stops parsing at once
 * and leaves a reason in error, while settings keeps whatever the earlier arguments already set.
 */
#include "sim/simulator_settings.h"

#include <charconv>

namespace sim {

namespace {

// The whole text must be one number. from_chars accepts a leading minus sign but no plus sign,
// spaces or trailing characters, so "+5", " 5", "5x" and an empty string all fail. A value outside
// lo..hi also fails, e.g. "65536" against 65535, and out is left untouched.
bool ParseLong(std::string_view text, long lo, long hi, long& out) {
    long value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc{} || end != text.data() + text.size() || value < lo || value > hi) {
        return false;
    }
    out = value;
    return true;
}

// An identity field goes into the one-line *IDN? reply: a control character (a line feed
// above all) would break it up.
bool ParseIdentityField(const std::string& option, const std::string& text, std::string& out,
                        std::string& error) {
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        // The cast to unsigned char lets bytes from 0x80 upward through; only 0x00-0x1F and 0x7F
        // are refused.
        if (u < 0x20 || u == 0x7F) {
            error = option + " must not hold control characters";
            return false;
        }
    }
    out = text;
    return true;
}

// Always yields at least one part, so parts[0] is always valid for the caller. Empty text gives
// one empty part, and "delay:250:" gives "delay", "250" and "".
std::vector<std::string_view> SplitColons(std::string_view text) {
    std::vector<std::string_view> parts;
    for (;;) {
        const std::size_t colon = text.find(':');
        parts.push_back(text.substr(0, colon));
        if (colon == std::string_view::npos) return parts;
        text.remove_prefix(colon + 1);
    }
}

}  // namespace

bool ParseFaultOption(std::string_view text, Faults& faults, std::string& error) {
    const auto parts = SplitColons(text);
    const std::string_view kind = parts[0];
    // Same rule as the SCPI SIM fault command. A missing part gives 1 and 0 gives -1. An empty
    // part such as "noreply:" fails, because ParseLong rejects empty text.
    auto count = [&](std::size_t index, int& out) {
        long n = 1;
        if (parts.size() > index && !ParseLong(parts[index], 0, 1000000, n)) return false;
        out = n == 0 ? -1 : static_cast<int>(n);
        return true;
    };
    bool ok = false;
    // The exact part counts make "none:x", "drop:1" or "error" with no code fail instead of
    // ignoring the extras.
    if (kind == "none" && parts.size() == 1) {
        faults = Faults{};
        ok = true;
    } else if (kind == "noreply" && parts.size() <= 2) {
        // count writes noReplyCount only after its check passes, so a bad count leaves the earlier
        // value in place.
        ok = count(1, faults.noReplyCount);
    } else if (kind == "delay" && (parts.size() == 2 || parts.size() == 3)) {
        long ms = 0;
        int n = 0;
        // Both delay fields are written together only when the milliseconds and the count both
        // parse.
        ok = ParseLong(parts[1], 0, 60000, ms) && count(2, n);
        if (ok) {
            faults.replyDelay = std::chrono::milliseconds(ms);
            faults.delayCount = n;
        }
    } else if (kind == "error" && parts.size() == 2) {
        long code = 0;
        // Code 0 is refused, matching the SCPI SIM fault command.
        ok = ParseLong(parts[1], -32768, 32767, code) && code != 0;
        if (ok) faults.queuedError = static_cast<int>(code);
    } else if (kind == "drop" && parts.size() == 1) {
        faults.dropConnection = true;
        ok = true;
    }
    // The message quotes the whole value, e.g. "bad --fault value: delay:x".
    if (!ok) error = "bad --fault value: " + std::string(text);
    return ok;
}

bool ParseSimulatorArguments(const std::vector<std::string>& args, SimulatorSettings& settings,
                             std::string& error) {
    // Options apply left to right. For a single-value option the last one wins, e.g. "--port 1
    // --port 2" gives 2.
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Advancing i past the value keeps it from being read as an option on the next turn. An
        // option that comes last with no value fails.
        auto value = [&](std::string& out) {
            if (i + 1 >= args.size()) {
                error = "missing value after " + a;
                return false;
            }
            out = args[++i];
            return true;
        };
        std::string v;
        if (a == "--help" || a == "-h") {
            // Help does not end parsing, so "--help --bogus" still fails with an unknown-argument
            // error.
            settings.help = true;
        } else if (a == "--allow-remote") {
            settings.server.allowRemote = true;
        } else if (a == "--address") {
            if (!value(settings.server.address)) return false;
        } else if (a == "--port") {
            long port = 0;
            if (!value(v)) return false;
            // 0 is accepted and asks for any free port.
            if (!ParseLong(v, 0, 65535, port)) {
                error = "bad port: " + v;
                return false;
            }
            settings.server.port = static_cast<std::uint16_t>(port);
        } else if (a == "--max-clients") {
            long n = 0;
            if (!value(v)) return false;
            if (!ParseLong(v, 1, 1024, n)) {
                error = "bad client count: " + v;
                return false;
            }
            settings.server.maxClients = static_cast<int>(n);
        } else if (a == "--idle-timeout") {
            long seconds = 0;
            if (!value(v)) return false;
            if (!ParseLong(v, 0, 86400, seconds)) {
                error = "bad idle time-out: " + v;
                return false;
            }
            // Given in whole seconds, up to 86400, and stored in the millisecond field; 0 keeps
            // connections open forever.
            settings.server.idleTimeout = std::chrono::seconds(seconds);
        } else if (a == "--log") {
            if (!value(settings.logPath)) return false;
        } else if (a == "--serial") {
            if (!value(v) || !ParseIdentityField(a, v, settings.identity.serial, error)) {
                return false;
            }
        } else if (a == "--firmware") {
            if (!value(v) || !ParseIdentityField(a, v, settings.identity.firmware, error)) {
                return false;
            }
        } else if (a == "--fault") {
            if (!value(v) || !ParseFaultOption(v, settings.faults, error)) return false;
        } else {
            error = "unknown argument: " + a;
            return false;
        }
    }
    return true;
}

std::string SimulatorUsage() {
    return "usage: t5150-sim [--address A] [--port N] [--allow-remote] [--log FILE|-]\n"
           "                 [--serial S] [--firmware F] [--fault FAULT]... [--max-clients N]\n"
           "                 [--idle-timeout SECONDS]\n"
           "Serves a simulated T5150 module over TCP (default 127.0.0.1:5025, newline-terminated\n"
           "SCPI). --port 0 picks a free port. FAULT: none, noreply[:n], delay:<ms>[:n],\n"
           "error:<code>, drop (n = 0: until cleared). --idle-timeout closes a connection that\n"
           "has sent nothing and is owed no reply for SECONDS (default 0: never). Log lines the\n"
           "log cannot take in time are dropped and counted, never waited for. See docs/scpi.md.\n";
}

}  // namespace sim
