/*
 * Runs one message against the module's state. The lexer splits the message into units, and each
 * unit's header is looked up in a static table of patterns, first relative to the previous
 * header's level and then from the root. The matching handler receives a Call that collects the
 * unit's first error and its reply. Errors go to the error queue and the event status register,
 * and query replies are joined with ';'. A power-on request raised by any unit resets the whole
 * state once the message ends, keeping only the identity. Group and SinglePort check the port
 * suffix of a header for the handlers.
 */
#include "sim/module_state.h"

#include <array>
#include <cstddef>

#include "sim/header_pattern.h"
#include "sim/module_call.h"

namespace sim {

// sim marks the SIM: rows, so a message made only of them leaves consumesFaults false.
struct ModuleState::Entry {
    HeaderPattern pattern;
    Handler handler;
    bool sim;
};

const std::vector<ModuleState::Entry>& ModuleState::Table() {
    // The table is built once, on first use, and the language makes that initialisation
    // thread-safe. The lookup takes the first row that matches, so row order decides both the
    // speed of the search and which handler wins when two patterns accept the same header.
    static const std::vector<Entry> table = [] {
        struct Row {
            const char* pattern;
            Handler handler;
        };
        // Port data first: they are the commands sent most often.
        const Row rows[] = {
            {"DIGital:DATA#:<W>:MONitor?", &ModuleState::MonitorData},
            {"[SOURce]:DIGital:DATA#:<W>", &ModuleState::SourceData},
            {"[SOURce]:DIGital:DATA#:<W>?", &ModuleState::LatchQuery},
            {"MEASure:DIGital:DATA#:<W>?", &ModuleState::MeasureData},
            {"DIGital:IO#", &ModuleState::SetIo},
            {"DIGital:IO#?", &ModuleState::IoQuery},
            {"[SOURce]:DIGital:DATA#:<W>:BIT#", &ModuleState::SetBit},
            {"[SOURce]:DIGital:DATA#:<W>:BIT#?", &ModuleState::BitQuery},
            {"DIGital:DATA#:<W>:BIT#:MONitor?", &ModuleState::MonitorBit},
            {"MEASure:DIGital:DATA#:<W>:BIT#?", &ModuleState::MeasureBit},
            {"DIGital:DATA#:<W>:POLarity", &ModuleState::SetDataPolarity},
            {"DIGital:DATA#:<W>:POLarity?", &ModuleState::DataPolarityQuery},
            {"DIGital:FLAG#:POLarity", &ModuleState::SetFlagPolarity},
            {"DIGital:FLAG#:POLarity?", &ModuleState::FlagPolarityQuery},
            {"DIGital:CONTrol#:POLarity", &ModuleState::SetControlPolarity},
            {"DIGital:CONTrol#:POLarity?", &ModuleState::ControlPolarityQuery},
            {"DIGital:CONTrol#", &ModuleState::SetControl},
            {"DIGital:CONTrol#?", &ModuleState::ControlQuery},
            {"MEASure:DIGital:FLAG#?", &ModuleState::MeasureFlag},
            {"DIGital:DATA#:<W>:HANDshake", &ModuleState::SetHandshake},
            {"DIGital:DATA#:<W>:HANDshake?", &ModuleState::HandshakeQuery},
            {"DIGital:DATA#:<W>:HANDshake:DELay", &ModuleState::SetDelay},
            {"DIGital:DATA#:<W>:HANDshake:DELay?", &ModuleState::DelayQuery},
            {"TRACe:DEFine", &ModuleState::DefineTrace},
            {"TRACe:DEFine?", &ModuleState::TraceSizeQuery},
            {"TRACe:CATalog?", &ModuleState::CatalogQuery},
            {"TRACe:FREE?", &ModuleState::FreeQuery},
            {"TRACe:DATA", &ModuleState::TraceData},
            {"TRACe:DATA?", &ModuleState::TraceDataQuery},
            {"TRACe:DELete", &ModuleState::DeleteTrace},
            {"TRACe:DELete:ALL", &ModuleState::DeleteAllTraces},
            {"[SOURce]:DIGital:DATA#:<W>:TRACe", &ModuleState::PlayTrace},
            {"SENSe:DIGital:DATA#:<W>:TRACe", &ModuleState::RecordTrace},
            {"SYSTem:ERRor:[NEXT]?", &ModuleState::ErrorQuery},
            {"SYSTem:ERRor:COUNt?", &ModuleState::ErrorCountQuery},
            {"SYSTem:VERSion?", &ModuleState::VersionQuery},
            {"*IDN?", &ModuleState::Idn},
            {"*RST", &ModuleState::Rst},
            {"*TST?", &ModuleState::Tst},
            {"*CLS", &ModuleState::Cls},
            {"*ESR?", &ModuleState::EsrQuery},
            {"*ESE", &ModuleState::Ese},
            {"*ESE?", &ModuleState::EseQuery},
            {"*SRE", &ModuleState::Sre},
            {"*SRE?", &ModuleState::SreQuery},
            {"*STB?", &ModuleState::StbQuery},
            {"*OPC", &ModuleState::Opc},
            {"*OPC?", &ModuleState::OpcQuery},
            {"*WAI", &ModuleState::Wai},
            {"*TRG", &ModuleState::Trg},
            {"SIM:FAULt", &ModuleState::SetFault},
            {"SIM:FAULt?", &ModuleState::FaultQuery},
            {"SIM:INPut#", &ModuleState::SetInput},
            {"SIM:FLAG#", &ModuleState::SetFlagLine},
            {"SIM:TST", &ModuleState::SetSelfTest},
            {"SIM:DCL", &ModuleState::DeviceClear},
            {"SIM:POWeron", &ModuleState::PowerOn},
            {"SIM:TRACe:SIZe", &ModuleState::SetReportedTraceSize},
        };
        std::vector<Entry> entries;
        for (const Row& r : rows) {
            const std::string_view p = r.pattern;
            entries.push_back(Entry{HeaderPattern(p), r.handler, p.starts_with("SIM:")});
        }
        return entries;
    }();
    return table;
}

ModuleState::ModuleState(Identity id) : identity(std::move(id)) {}

// A code of 0 is ignored. The event status bit that belongs to the code is set along with the
// queued error.
void ModuleState::PushError(int code) {
    if (code == 0) return;
    m_errors.Push(code);
    m_esr |= EventBitOfError(code);
}

void ModuleState::Execute(std::string_view message, Result& out) {
    out.reply.clear();
    out.hasReply = false;
    out.consumesFaults = false;
    out.deviceClear = false;
    // This is cleared before every message so that a device clear from an earlier message is not
    // reported again.
    m_deviceClearRequested = false;

    const auto& table = Table();
    ScpiLexer lexer(message);
    // The compound-header level: the nodes of the previous header but its last.
    std::array<std::string_view, 2 * ProgramUnit::kMaxNodes> nodes{};
    std::size_t levelCount = 0;
    int error = 0;
    while (lexer.Next(m_unit, error)) {
        // A unit the lexer could not parse queues its error and counts as a non-SIM unit for
        // faults. It is then skipped.
        if (error != 0) {
            out.consumesFaults = true;
            PushError(error);
            continue;
        }
        const Entry* found = nullptr;
        HeaderMatch match;
        std::size_t count = 0;
        // A relative header continues at the level of the previous one; when that gives no
        // command, the header is tried from the root as well.
        const bool relative = !m_unit.common && !m_unit.absolute && levelCount > 0;
        // Attempt 0 uses the level prefix and attempt 1 starts at the root. Headers that are not
        // relative begin at attempt 1.
        for (int attempt = relative ? 0 : 1; attempt < 2 && found == nullptr; ++attempt) {
            const std::size_t prefix = attempt == 0 ? levelCount : 0;
            count = prefix + m_unit.nodeCount;
            // Slots below prefix still hold the leading nodes of the previous header. The array
            // has room for a full level plus a full header.
            for (std::size_t i = 0; i < m_unit.nodeCount; ++i) nodes[prefix + i] = m_unit.nodes[i];
            for (const Entry& e : table) {
                // A row must agree with the unit on common and query, so "*ESE" and "*ESE?" reach
                // different handlers.
                if (e.pattern.IsCommon() == m_unit.common && e.pattern.IsQuery() == m_unit.query &&
                    e.pattern.Matches(nodes.data(), count, match)) {
                    found = &e;
                    break;
                }
            }
        }
        // Common commands leave the level alone. An unknown header resets the level to the root,
        // and a known one sets it to all of its nodes except the last.
        if (!m_unit.common) {
            levelCount = found != nullptr && count > 0 ? count - 1 : 0;
            if (levelCount > ProgramUnit::kMaxNodes) levelCount = ProgramUnit::kMaxNodes;
        }
        if (found == nullptr) {
            out.consumesFaults = true;
            PushError(-113);
            continue;
        }
        if (!found->sim) out.consumesFaults = true;
        // The Call refers to match, the unit's parameters and m_unitReply, so all three must
        // outlive the handler call.
        m_unitReply.clear();
        Call call{match, m_unit.params, m_unitReply};
        (this->*(found->handler))(call);
        // A failed unit adds no reply, even when it is a query, but the units after it still run.
        if (call.error != 0) {
            PushError(call.error);
            continue;
        }
        // For example, "*ESE?;*SRE?" yields "0;0" when both registers hold 0.
        if (m_unit.query) {
            if (out.hasReply) out.reply += ';';
            out.reply += m_unitReply;
            out.hasReply = true;
        }
    }
    out.deviceClear = m_deviceClearRequested;
    if (m_powerOnRequested) {
        // Everything back to what a module just switched on holds; who it is stays.
        Identity keep = std::move(identity);
        *this = ModuleState(std::move(keep));
        out.deviceClear = true;
    }
}

// ---- the argument checks every family shares ----

bool ModuleState::Group(Call& c, int& port, int& width) {
    // The port is the first numeric suffix of the header and the width comes from the matched <W>
    // node. PortBank::ValidGroup decides whether the two together are allowed, and -114 is queued
    // otherwise.
    const long p = c.match.suffixes[0];
    if (!PortBank::ValidGroup(p, c.match.width)) return c.Fail(-114);
    port = static_cast<int>(p);
    width = c.match.width;
    return true;
}

bool ModuleState::SinglePort(Call& c, int& port) {
    const long p = c.match.suffixes[0];
    // Only ports 0 to PortBank::kPorts - 1 are accepted.
    if (p < 0 || p >= PortBank::kPorts) return c.Fail(-114);
    port = static_cast<int>(p);
    return true;
}

}  // namespace sim
