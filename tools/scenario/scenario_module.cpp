// The scenario commands for the simulated module behind the live panel: reading the commands
// it received (`expect scpi`, `clear scpi`) and arming it with faults and inputs (`module`).
#include <cstdlib>
#include <span>
#include <string_view>

#include "app/sfp_app.h"
#include "framework/wnd.h"
#include "instrument/discovery.h"
#include "instrument/instrument.h"
#include "tools/scenario/scenario_quote.h"
#include "tools/scenario/scenario_runner.h"

namespace {

using Args = std::span<const SScenarioWord>;
using Made = std::optional<std::string>;

// A whole decimal number within [lo, hi] (a leading minus allowed), or nothing.
std::optional<long> WholeNumber(const std::string& text, long lo, long hi) {
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || end == nullptr || *end != '\0' || value < lo || value > hi)
        return std::nullopt;
    return value;
}

// A count as the simulator takes it (0 = every reply until `module fault none`); 1 when the
// line leaves it out.
std::optional<long> OptionalCount(Args args, std::size_t i) {
    return i < args.size() ? WholeNumber(args[i].text, 0, 1000000) : std::optional<long>(1);
}

std::optional<long> Port(const SScenarioWord& word) {
    return WholeNumber(word.text, 0, kPortCount - 1);
}

Made FaultNoReply(Args args) {
    const auto n = OptionalCount(args, 0);
    if (!n) return std::nullopt;
    return "SIM:FAULt NOREPly," + std::to_string(*n);
}

Made FaultDelay(Args args) {
    const auto ms = WholeNumber(args[0].text, 0, 60000);
    const auto n = OptionalCount(args, 1);
    if (!ms || !n) return std::nullopt;
    return "SIM:FAULt DELay," + std::to_string(*ms) + "," + std::to_string(*n);
}

Made FaultError(Args args) {
    const auto code = WholeNumber(args[0].text, -32768, 32767);
    if (!code || *code == 0) return std::nullopt;
    return "SIM:FAULt ERRor," + std::to_string(*code);
}

Made FaultDrop(Args) {
    return "SIM:FAULt DROP";
}

Made FaultNone(Args) {
    return "SIM:FAULt NONE";
}

Made SelfTest(Args args) {
    const auto code = WholeNumber(args[0].text, -32768, 32767);
    if (!code) return std::nullopt;
    return "SIM:TST " + std::to_string(*code);
}

Made Input(Args args) {
    const auto port = Port(args[0]);
    const bool automatic = args[1].text == "auto";
    const auto byte = WholeNumber(args[1].text, 0, 255);
    if (!port || (!automatic && !byte)) return std::nullopt;
    return "SIM:INPut" + std::to_string(*port) + " " +
           (automatic ? std::string("AUTO") : std::to_string(*byte));
}

Made Flag(Args args) {
    const auto port = Port(args[0]);
    const auto level = WholeNumber(args[1].text, 0, 1);
    if (!port || !level) return std::nullopt;
    return "SIM:FLAG" + std::to_string(*port) + " " + std::to_string(*level);
}

Made TraceSize(Args args) {
    if (args[0].text == "auto") return "SIM:TRACe:SIZe AUTO";
    const auto size = WholeNumber(args[0].text, 1, 0x7FFFFFFF);
    if (!size) return std::nullopt;
    return "SIM:TRACe:SIZe " + std::to_string(*size);
}

// What a `module` line can say: the words after `module` that name it, how many words may
// follow them, and the SIM command it makes of those (nothing when they are out of range). A
// new one is a row here and a line in docs/scenarios.md (and in the `module` usage).
struct SModuleVerb {
    std::string_view name;
    std::string_view subName;  // empty when one word names it
    std::size_t minArgs;
    std::size_t maxArgs;
    Made (*command)(Args args);
};
constexpr SModuleVerb kModuleVerbs[] = {
    {"fault", "noreply", 0, 1, &FaultNoReply},
    {"fault", "delay", 1, 2, &FaultDelay},
    {"fault", "error", 1, 1, &FaultError},
    {"fault", "drop", 0, 0, &FaultDrop},
    {"fault", "none", 0, 0, &FaultNone},
    {"selftest", "", 1, 1, &SelfTest},
    {"input", "", 2, 2, &Input},
    {"flag", "", 2, 2, &Flag},
    {"trace-size", "", 1, 1, &TraceSize},
};

// The SIM command of a `module` line, or nothing when the line says none.
Made ModuleSimCommand(const std::vector<SScenarioWord>& words) {
    const Args afterModule = Args(words).subspan(1);
    for (const SModuleVerb& verb : kModuleVerbs) {
        const std::size_t named = verb.subName.empty() ? 1 : 2;
        if (afterModule.size() < named || afterModule[0].text != verb.name ||
            (named == 2 && afterModule[1].text != verb.subName))
            continue;
        const Args args = afterModule.subspan(named);
        if (args.size() < verb.minArgs || args.size() > verb.maxArgs) return std::nullopt;
        return verb.command(args);
    }
    return std::nullopt;
}

}  // namespace

bool CScenarioRunner::ReachModule(const std::string& what) {
    if (m_scpi.IsAttached()) return true;
    if (m_app != nullptr && !m_app->HasInstrument() &&
        (m_app->GetMainWnd() == nullptr || !m_app->GetMainWnd()->IsWindow())) {
        Fail(what + ": the program ended before the module's commands were first read");
        return false;
    }
    if (m_app == nullptr || !m_app->HasInstrument() || m_app->GetInstrument().sessionValid == 0) {
        Fail(what + ": the instrument is not live, so no module receives commands");
        return false;
    }
    const std::string reason = m_scpi.Attach(VisaLibraryName(), m_app->m_strResourceName);
    if (!reason.empty()) {
        Fail(what + ": " + reason);
        return false;
    }
    return true;
}

void CScenarioRunner::ExpectScpi(const SScenarioLine& line) {
    const bool none =
        line.words.size() == 3 && !line.words[2].quoted && line.words[2].text == "none";
    if (!none) {
        for (std::size_t i = 2; i < line.words.size(); ++i) {
            if (!line.words[i].quoted) return FailUsage();
        }
    }
    if (!ReachModule("expect scpi")) return;

    if (none) {
        const auto& unread = m_scpi.Unread();
        if (unread.empty()) return;
        constexpr std::size_t kShown = 5;
        std::string listed;
        for (std::size_t i = 0; i < unread.size() && i < kShown; ++i)
            listed += (i == 0 ? "" : ", ") + QuoteCommand(unread[i]);
        if (unread.size() > kShown)
            listed += " and " + std::to_string(unread.size() - kShown) + " more";
        return Mismatch("expect scpi none", "no command", listed);
    }
    const std::size_t count = line.words.size() - 2;
    for (std::size_t i = 0; i < count; ++i) {
        const std::string& expected = line.words[i + 2].text;
        const std::string label = count == 1 ? std::string("expect scpi")
                                             : "expect scpi (" + std::to_string(i + 1) + " of " +
                                                   std::to_string(count) + ")";
        const auto actual = m_scpi.Take();
        if (!actual) return Mismatch(label, QuoteCommand(expected), "no command");
        if (*actual != expected)
            return Mismatch(label, QuoteCommand(expected), QuoteCommand(*actual));
    }
}

void CScenarioRunner::ClearScpi(const SScenarioLine& line) {
    if (line.words.size() != 2 || line.words[1].text != "scpi") return FailUsage();
    if (!ReachModule("clear scpi")) return;
    m_scpi.Clear();
}

void CScenarioRunner::ModuleCommand(const SScenarioLine& line) {
    const auto command = ModuleSimCommand(line.words);
    if (!command) return FailUsage();
    if (!ReachModule("module")) return;
    if (!m_scpi.Configure(*command)) Fail("module: the module refused " + QuoteCommand(*command));
}
