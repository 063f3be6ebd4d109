#include "sim/module_state.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstddef>

#include "sim/delay_grid.h"
#include "sim/header_pattern.h"

namespace sim {

// One unit being executed: what its header matched, its parameters and its reply.
struct ModuleState::Call {
    const HeaderMatch& match;
    const std::vector<Parameter>& params;
    std::string& reply;
    int error = 0;

    bool Fail(int code) {
        if (error == 0) error = code;
        return false;
    }

    bool Count(std::size_t min, std::size_t max) {
        if (params.size() < min) return Fail(-109);
        if (params.size() > max) return Fail(-108);
        return true;
    }

    // The parameter must be numeric (not character, string or block data).
    bool RequireNumeric(const Parameter& p) {
        switch (p.kind) {
            case Parameter::Kind::Numeric:
            case Parameter::Kind::NonDecimal: return true;
            case Parameter::Kind::Character: return Fail(-148);
            case Parameter::Kind::String: return Fail(-158);
            case Parameter::Kind::Block: return Fail(-168);
        }
        return Fail(-104);
    }

    bool Number(const Parameter& p, double& out) {
        std::string_view text = p.text;
        if (!text.empty() && text.front() == '+') text.remove_prefix(1);
        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
        if (ec == std::errc::result_out_of_range) return Fail(-123);
        if (ec != std::errc{} || end != text.data() + text.size()) return Fail(-121);
        return true;
    }

    bool Int(std::size_t index, long long lo, long long hi, long long& out) {
        const Parameter& p = params[index];
        if (!RequireNumeric(p)) return false;
        if (p.kind == Parameter::Kind::NonDecimal) {
            const unsigned base = p.radix == 'H' ? 16 : p.radix == 'Q' ? 8 : 2;
            unsigned long long value = 0;
            for (char ch : p.text) {
                unsigned digit = 99;
                if (ch >= '0' && ch <= '9') digit = static_cast<unsigned>(ch - '0');
                if (ch >= 'A' && ch <= 'F') digit = static_cast<unsigned>(ch - 'A' + 10);
                if (ch >= 'a' && ch <= 'f') digit = static_cast<unsigned>(ch - 'a' + 10);
                if (digit >= base) return Fail(-121);
                if (value > (1ULL << 40)) return Fail(-222);
                value = value * base + digit;
            }
            if (static_cast<long long>(value) < lo || static_cast<long long>(value) > hi) {
                return Fail(-222);
            }
            out = static_cast<long long>(value);
            return true;
        }
        if (!p.suffix.empty()) return Fail(-138);
        double value = 0;
        if (!Number(p, value)) return false;
        if (!(value >= static_cast<double>(lo) - 0.5 && value < static_cast<double>(hi) + 0.5)) {
            return Fail(-222);
        }
        out = std::llround(value);
        if (out < lo || out > hi) return Fail(-222);
        return true;
    }

    bool Bool(std::size_t index, bool& out) {
        const Parameter& p = params[index];
        if (p.kind == Parameter::Kind::Character) {
            if (HeaderPattern::MatchesMnemonic(p.text, "ON")) {
                out = true;
                return true;
            }
            if (HeaderPattern::MatchesMnemonic(p.text, "OFF")) {
                out = false;
                return true;
            }
            return Fail(-141);
        }
        if (!RequireNumeric(p)) return false;
        long long v = 0;
        if (p.kind == Parameter::Kind::NonDecimal) {
            if (!Int(index, 0, 1LL << 40, v)) return false;
            out = v != 0;
            return true;
        }
        if (!p.suffix.empty()) return Fail(-138);
        double value = 0;
        if (!Number(p, value)) return false;
        out = std::llround(value) != 0;
        return true;
    }

    // A character parameter that is one of the mnemonics; index = its position.
    bool Keyword(std::size_t index, std::initializer_list<std::string_view> mnemonics, int& out) {
        const Parameter& p = params[index];
        if (p.kind != Parameter::Kind::Character) return Fail(-104);
        int i = 0;
        for (std::string_view m : mnemonics) {
            if (HeaderPattern::MatchesMnemonic(p.text, m)) {
                out = i;
                return true;
            }
            ++i;
        }
        return Fail(-141);
    }

    // A time in seconds, with an optional unit suffix; MIN, MAX and DEF as given.
    bool Seconds(std::size_t index, double min, double max, double def, double& out) {
        const Parameter& p = params[index];
        if (p.kind == Parameter::Kind::Character) {
            int k = 0;
            if (!Keyword(index, {"MINimum", "MAXimum", "DEFault"}, k)) return false;
            out = k == 0 ? min : k == 1 ? max : def;
            return true;
        }
        if (p.kind == Parameter::Kind::NonDecimal) return Fail(-104);  // a time is decimal
        if (!RequireNumeric(p)) return false;
        double value = 0;
        if (!Number(p, value)) return false;
        if (!p.suffix.empty()) {
            double factor = 0;
            if (HeaderPattern::MatchesMnemonic(p.suffix, "S")) factor = 1;
            if (HeaderPattern::MatchesMnemonic(p.suffix, "MS")) factor = 1e-3;
            if (HeaderPattern::MatchesMnemonic(p.suffix, "US")) factor = 1e-6;
            if (HeaderPattern::MatchesMnemonic(p.suffix, "NS")) factor = 1e-9;
            if (factor == 0) return Fail(-131);
            value *= factor;
        }
        out = value;
        return true;
    }

    bool Name(std::size_t index, std::string& out) {
        const Parameter& p = params[index];
        std::string raw;
        if (p.kind == Parameter::Kind::String) {
            raw = ScpiLexer::UnquoteString(p);
        } else if (p.kind == Parameter::Kind::Character) {
            raw = std::string(p.text);
        } else {
            return Fail(-104);
        }
        out = TraceMemory::NormaliseName(raw);
        if (out.empty()) return Fail(-151);
        return true;
    }
};

struct ModuleState::Entry {
    HeaderPattern pattern;
    Handler handler;
    bool sim;
};

namespace {

constexpr std::size_t kMaxGroup = 12;

// Number of 32-bit (or narrower) fields in a group's value.
int FieldCount(int width) { return width <= 4 ? 1 : width / 4; }

void AppendInt(std::string& out, long long v) {
    char buf[24];
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    (void)ec;
    out.append(buf, end);
}

// %.6E in the C locale, whatever the process locale says.
void AppendReal(std::string& out, double v) {
    char buf[40];
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, 6);
    (void)ec;
    for (char* p = buf; p != end; ++p) {
        if (*p == 'e') *p = 'E';
    }
    out.append(buf, end);
}

// The group's value as reply fields: BYTE unsigned, WORD and 32-bit fields two's complement.
void AppendData(std::string& out, const std::uint8_t* bytes, int width) {
    if (width == 1) {
        AppendInt(out, bytes[0]);
        return;
    }
    if (width == 2) {
        AppendInt(out, static_cast<std::int16_t>((bytes[0] << 8) | bytes[1]));
        return;
    }
    for (int f = 0; f < width / 4; ++f) {
        if (f > 0) out += ',';
        const std::uint8_t* b = bytes + 4 * f;
        const std::uint32_t v = (std::uint32_t{b[0]} << 24) | (std::uint32_t{b[1]} << 16) |
                                (std::uint32_t{b[2]} << 8) | std::uint32_t{b[3]};
        AppendInt(out, static_cast<std::int32_t>(v));
    }
}

bool BitOf(const std::uint8_t* bytes, int width, long bit) {
    const long index = width - 1 - bit / 8;
    return (bytes[index] >> (bit % 8)) & 1;
}

const char* PolarityKeyword(bool negative) { return negative ? "NEG" : "POS"; }

constexpr std::array<const char*, 6> kHandshakeKeywords = {"NONE", "LEAD", "TRA",
                                                           "PULS", "PART", "STR"};

}  // namespace

const std::vector<ModuleState::Entry>& ModuleState::Table() {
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
    m_deviceClearRequested = false;

    const auto& table = Table();
    ScpiLexer lexer(message);
    // The compound-header level: the nodes of the previous header but its last.
    std::array<std::string_view, 2 * ProgramUnit::kMaxNodes> nodes{};
    std::size_t levelCount = 0;
    int error = 0;
    while (lexer.Next(m_unit, error)) {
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
        for (int attempt = relative ? 0 : 1; attempt < 2 && found == nullptr; ++attempt) {
            const std::size_t prefix = attempt == 0 ? levelCount : 0;
            count = prefix + m_unit.nodeCount;
            for (std::size_t i = 0; i < m_unit.nodeCount; ++i) nodes[prefix + i] = m_unit.nodes[i];
            for (const Entry& e : table) {
                if (e.pattern.IsCommon() == m_unit.common && e.pattern.IsQuery() == m_unit.query &&
                    e.pattern.Matches(nodes.data(), count, match)) {
                    found = &e;
                    break;
                }
            }
        }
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
        m_unitReply.clear();
        Call call{match, m_unit.params, m_unitReply};
        (this->*(found->handler))(call);
        if (call.error != 0) {
            PushError(call.error);
            continue;
        }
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

// ---- helpers ----

bool ModuleState::Group(Call& c, int& port, int& width) {
    const long p = c.match.suffixes[0];
    if (!PortBank::ValidGroup(p, c.match.width)) return c.Fail(-114);
    port = static_cast<int>(p);
    width = c.match.width;
    return true;
}

bool ModuleState::SinglePort(Call& c, int& port) {
    const long p = c.match.suffixes[0];
    if (p < 0 || p >= PortBank::kPorts) return c.Fail(-114);
    port = static_cast<int>(p);
    return true;
}

bool ModuleState::PolarityArgument(Call& c, bool& negative) {
    int k = 0;
    if (!c.Count(1, 1) || !c.Keyword(0, {"POSitive", "NEGative"}, k)) return false;
    negative = k == 1;
    return true;
}

TraceMemory::Trace* ModuleState::TraceArgument(Call& c, std::size_t index) {
    std::string name;
    if (!c.Name(index, name)) return nullptr;
    TraceMemory::Trace* t = m_traces.Find(name);
    if (t == nullptr) c.Fail(-224);
    return t;
}

std::uint8_t ModuleState::StatusByte() const {
    unsigned stb = 0;
    if (!m_errors.Empty()) stb |= 0x04;
    if ((m_esr & m_ese) != 0) stb |= 0x20;
    if ((stb & m_sre & ~0x40u) != 0) stb |= 0x40;
    return static_cast<std::uint8_t>(stb);
}

// ---- common commands ----

void ModuleState::Idn(Call& c) {
    if (!c.Count(0, 0)) return;
    c.reply = identity.manufacturer + ',' + identity.model + ',' + identity.serial + ',' +
              identity.firmware;
}

void ModuleState::Rst(Call& c) {
    if (!c.Count(0, 0)) return;
    m_ports.Reset();
}

void ModuleState::Tst(Call& c) {
    if (!c.Count(0, 0)) return;
    if (m_selfTestResult != 0) PushError(-330);
    AppendInt(c.reply, m_selfTestResult);
}

void ModuleState::Cls(Call& c) {
    if (!c.Count(0, 0)) return;
    m_errors.Clear();
    m_esr = 0;
}

void ModuleState::EsrQuery(Call& c) {
    if (!c.Count(0, 0)) return;
    AppendInt(c.reply, m_esr);
    m_esr = 0;
}

void ModuleState::Ese(Call& c) {
    long long v = 0;
    if (!c.Count(1, 1) || !c.Int(0, 0, 255, v)) return;
    m_ese = static_cast<unsigned>(v);
}

void ModuleState::EseQuery(Call& c) {
    if (c.Count(0, 0)) AppendInt(c.reply, m_ese);
}

void ModuleState::Sre(Call& c) {
    long long v = 0;
    if (!c.Count(1, 1) || !c.Int(0, 0, 255, v)) return;
    m_sre = static_cast<unsigned>(v) & ~0x40u;
}

void ModuleState::SreQuery(Call& c) {
    if (c.Count(0, 0)) AppendInt(c.reply, m_sre);
}

void ModuleState::StbQuery(Call& c) {
    if (c.Count(0, 0)) AppendInt(c.reply, StatusByte());
}

void ModuleState::Opc(Call& c) {
    if (c.Count(0, 0)) m_esr |= 0x01;
}

void ModuleState::OpcQuery(Call& c) {
    if (c.Count(0, 0)) c.reply = "1";
}

void ModuleState::Wai(Call& c) { c.Count(0, 0); }

// A bus trigger (VISA viAssertTrigger, VXI-11 device_trigger) starts nothing on this module; it is
// only accepted.
void ModuleState::Trg(Call& c) { c.Count(0, 0); }

// ---- port data and bits ----

void ModuleState::SourceData(Call& c) {
    int port = 0, width = 0;
    if (!Group(c, port, width)) return;
    const int fields = FieldCount(width);
    if (!c.Count(static_cast<std::size_t>(fields), static_cast<std::size_t>(fields))) return;
    std::uint8_t bytes[kMaxGroup] = {};
    if (width <= 2) {
        long long v = 0;
        const long long lo = width == 1 ? -128 : -32768;
        const long long hi = width == 1 ? 255 : 65535;
        if (!c.Int(0, lo, hi, v)) return;
        const auto u = static_cast<std::uint16_t>(v);
        if (width == 1) {
            bytes[0] = static_cast<std::uint8_t>(u);
        } else {
            bytes[0] = static_cast<std::uint8_t>(u >> 8);
            bytes[1] = static_cast<std::uint8_t>(u);
        }
    } else {
        for (int f = 0; f < fields; ++f) {
            long long v = 0;
            if (!c.Int(static_cast<std::size_t>(f), -2147483648LL, 4294967295LL, v)) return;
            const auto u = static_cast<std::uint32_t>(v);
            for (int b = 0; b < 4; ++b) bytes[4 * f + b] = static_cast<std::uint8_t>(u >> (24 - 8 * b));
        }
    }
    m_ports.Source(port, width, bytes);
}

void ModuleState::ReadGroup(Reading reading, int port, int width, std::uint8_t* bytes) {
    switch (reading) {
        case Reading::Latch: m_ports.ReadLatch(port, width, bytes); break;
        case Reading::Measure: m_ports.Measure(port, width, bytes); break;
        case Reading::Monitor: m_ports.Monitor(port, width, bytes); break;
    }
}

void ModuleState::DataQuery(Call& c, Reading reading) {
    int port = 0, width = 0;
    if (!Group(c, port, width) || !c.Count(0, 0)) return;
    std::uint8_t bytes[kMaxGroup];
    ReadGroup(reading, port, width, bytes);
    AppendData(c.reply, bytes, width);
}

void ModuleState::LatchQuery(Call& c) { DataQuery(c, Reading::Latch); }

void ModuleState::MeasureData(Call& c) { DataQuery(c, Reading::Measure); }

void ModuleState::MonitorData(Call& c) { DataQuery(c, Reading::Monitor); }

void ModuleState::SetIo(Call& c) {
    int port = 0;
    bool input = false;
    if (!SinglePort(c, port) || !c.Count(1, 1) || !c.Bool(0, input)) return;
    PortBank::Port& p = m_ports.At(port);
    if (p.input != input) p.samples = 0;
    p.input = input;
}

void ModuleState::IoQuery(Call& c) {
    int port = 0;
    if (!SinglePort(c, port) || !c.Count(0, 0)) return;
    c.reply = m_ports.At(port).input ? "1" : "0";
}

// The bit suffix of a header such as DATA0:WORD:BIT13: the second suffix, 0..8w-1.
bool ModuleState::GroupBit(Call& c, int& port, int& width, long& bit) {
    if (!Group(c, port, width)) return false;
    const long suffix = c.match.suffixes[1];
    if (suffix < 0 || suffix >= 8L * width) return c.Fail(-114);
    bit = suffix;
    return true;
}

void ModuleState::SetBit(Call& c) {
    int port = 0, width = 0;
    long bit = 0;
    bool value = false;
    if (!GroupBit(c, port, width, bit) || !c.Count(1, 1) || !c.Bool(0, value)) return;
    std::uint8_t bytes[kMaxGroup];
    m_ports.ReadLatch(port, width, bytes);
    const auto mask = static_cast<std::uint8_t>(1u << (bit % 8));
    std::uint8_t& b = bytes[width - 1 - bit / 8];
    b = static_cast<std::uint8_t>(value ? (b | mask) : (b & ~mask));
    m_ports.Source(port, width, bytes);
}

void ModuleState::BitReply(Call& c, Reading reading) {
    int port = 0, width = 0;
    long bit = 0;
    if (!GroupBit(c, port, width, bit) || !c.Count(0, 0)) return;
    std::uint8_t bytes[kMaxGroup];
    ReadGroup(reading, port, width, bytes);
    c.reply = BitOf(bytes, width, bit) ? "1" : "0";
}

void ModuleState::BitQuery(Call& c) { BitReply(c, Reading::Latch); }

void ModuleState::MonitorBit(Call& c) { BitReply(c, Reading::Monitor); }

void ModuleState::MeasureBit(Call& c) { BitReply(c, Reading::Measure); }

// ---- polarity, control line, flag, handshake ----

void ModuleState::SetDataPolarity(Call& c) {
    int port = 0, width = 0;
    bool negative = false;
    if (!Group(c, port, width) || !PolarityArgument(c, negative)) return;
    for (int i = 0; i < width; ++i) m_ports.At(port + i).dataNegative = negative;
}

void ModuleState::DataPolarityQuery(Call& c) {
    int port = 0, width = 0;
    if (!Group(c, port, width) || !c.Count(0, 0)) return;
    c.reply = PolarityKeyword(m_ports.At(port).dataNegative);
}

void ModuleState::SetLinePolarity(Call& c, LinePolarity negativeOf) {
    int port = 0;
    bool negative = false;
    if (!SinglePort(c, port) || !PolarityArgument(c, negative)) return;
    m_ports.At(port).*negativeOf = negative;
}

void ModuleState::LinePolarityQuery(Call& c, LinePolarity negativeOf) {
    int port = 0;
    if (!SinglePort(c, port) || !c.Count(0, 0)) return;
    c.reply = PolarityKeyword(m_ports.At(port).*negativeOf);
}

void ModuleState::SetFlagPolarity(Call& c) { SetLinePolarity(c, &PortBank::Port::flagNegative); }

void ModuleState::FlagPolarityQuery(Call& c) {
    LinePolarityQuery(c, &PortBank::Port::flagNegative);
}

void ModuleState::SetControlPolarity(Call& c) {
    SetLinePolarity(c, &PortBank::Port::controlNegative);
}

void ModuleState::ControlPolarityQuery(Call& c) {
    LinePolarityQuery(c, &PortBank::Port::controlNegative);
}

void ModuleState::SetControl(Call& c) {
    int port = 0;
    bool state = false;
    if (!SinglePort(c, port) || !c.Count(1, 1) || !c.Bool(0, state)) return;
    PortBank::Port& p = m_ports.At(port);
    // While a handshake runs, the module drives the control line itself.
    if (p.handshake != PortBank::kNone) {
        c.Fail(-221);
        return;
    }
    p.controlState = state;
}

void ModuleState::ControlQuery(Call& c) {
    int port = 0;
    if (!SinglePort(c, port) || !c.Count(0, 0)) return;
    c.reply = m_ports.At(port).controlState ? "1" : "0";
}

void ModuleState::MeasureFlag(Call& c) {
    int port = 0;
    if (!SinglePort(c, port) || !c.Count(0, 0)) return;
    c.reply = m_ports.MeasureFlag(port) ? "1" : "0";
}

void ModuleState::SetHandshake(Call& c) {
    int port = 0, width = 0, mode = 0;
    if (!Group(c, port, width) || !c.Count(1, 1)) return;
    if (!c.Keyword(0, {"NONE", "LEADing", "TRAiling", "PULSe", "PARTial", "STRobe"}, mode)) return;
    for (int i = 0; i < width; ++i) m_ports.At(port + i).handshake = mode;
}

void ModuleState::HandshakeQuery(Call& c) {
    int port = 0, width = 0;
    if (!Group(c, port, width) || !c.Count(0, 0)) return;
    c.reply = kHandshakeKeywords[static_cast<std::size_t>(m_ports.At(port).handshake)];
}

void ModuleState::SetDelay(Call& c) {
    int port = 0, width = 0;
    double seconds = 0;
    if (!Group(c, port, width) || !c.Count(1, 1)) return;
    if (!c.Seconds(0, kMinDelay, kMaxDelay, kMinDelay, seconds)) return;
    constexpr double kTolerance = 1e-9;
    if (!(seconds >= kMinDelay * (1 - kTolerance) && seconds <= kMaxDelay * (1 + kTolerance))) {
        c.Fail(-222);
        return;
    }
    const double snapped = SnapDelayToGrid(seconds);
    for (int i = 0; i < width; ++i) m_ports.At(port + i).delay = snapped;
}

void ModuleState::DelayQuery(Call& c) {
    int port = 0, width = 0;
    if (!Group(c, port, width) || !c.Count(0, 0)) return;
    AppendReal(c.reply, m_ports.At(port).delay);
}

// ---- traces ----

void ModuleState::DefineTrace(Call& c) {
    std::string name;
    long long size = 0, fill = 0;
    if (!c.Count(2, 3) || !c.Name(0, name)) return;
    if (!c.Int(1, 1, TraceMemory::kMaxTraceBytes, size)) return;
    if (c.params.size() == 3 && !c.Int(2, 0, 255, fill)) return;
    c.Fail(m_traces.Define(name, static_cast<std::size_t>(size), static_cast<std::uint8_t>(fill)));
}

void ModuleState::TraceSizeQuery(Call& c) {
    if (!c.Count(1, 1)) return;
    if (TraceMemory::Trace* t = TraceArgument(c, 0)) {
        AppendInt(c.reply, m_reportedTraceSize != 0 ? m_reportedTraceSize
                                                    : static_cast<long long>(t->bytes.size()));
    }
}

void ModuleState::CatalogQuery(Call& c) {
    if (c.Count(0, 0)) c.reply = m_traces.Catalog();
}

void ModuleState::FreeQuery(Call& c) {
    if (!c.Count(0, 0)) return;
    AppendInt(c.reply, static_cast<long long>(m_traces.FreeBytes()));
    c.reply += ',';
    AppendInt(c.reply, static_cast<long long>(m_traces.UsedBytes()));
}

void ModuleState::TraceData(Call& c) {
    if (!c.Count(2, 2)) return;
    TraceMemory::Trace* t = TraceArgument(c, 0);
    if (t == nullptr) return;
    const Parameter& block = c.params[1];
    if (block.kind != Parameter::Kind::Block) {
        c.Fail(-104);
        return;
    }
    // The block must hold exactly the trace: a mismatch means the sender's idea of the trace
    // is wrong, and writing part of it would corrupt the trace silently.
    if (block.text.size() > t->bytes.size()) {
        c.Fail(-223);
        return;
    }
    if (block.text.size() < t->bytes.size()) {
        c.Fail(-161);
        return;
    }
    std::copy(block.text.begin(), block.text.end(), reinterpret_cast<char*>(t->bytes.data()));
}

void ModuleState::TraceDataQuery(Call& c) {
    if (!c.Count(1, 1)) return;
    TraceMemory::Trace* t = TraceArgument(c, 0);
    if (t == nullptr) return;
    const std::string length = std::to_string(t->bytes.size());
    c.reply = '#';
    c.reply += static_cast<char>('0' + length.size());
    c.reply += length;
    c.reply.append(reinterpret_cast<const char*>(t->bytes.data()), t->bytes.size());
}

void ModuleState::DeleteTrace(Call& c) {
    std::string name;
    if (!c.Count(1, 1) || !c.Name(0, name)) return;
    c.Fail(m_traces.Delete(name));
}

void ModuleState::DeleteAllTraces(Call& c) {
    if (c.Count(0, 0)) m_traces.DeleteAll();
}

void ModuleState::TransferTrace(Call& c, bool record) {
    int port = 0, width = 0;
    if (!Group(c, port, width) || !c.Count(1, 1)) return;
    TraceMemory::Trace* t = TraceArgument(c, 0);
    if (t == nullptr) return;
    const auto entryBytes = static_cast<std::size_t>(width);
    const std::size_t entries = t->bytes.size() / entryBytes;
    if (entries == 0) {
        c.Fail(-221);
        return;
    }
    for (std::size_t e = 0; e < entries; ++e) {
        std::uint8_t* entry = t->bytes.data() + e * entryBytes;
        if (record) {
            m_ports.Measure(port, width, entry);
        } else {
            m_ports.Source(port, width, entry);
        }
    }
}

void ModuleState::PlayTrace(Call& c) { TransferTrace(c, false); }

void ModuleState::RecordTrace(Call& c) { TransferTrace(c, true); }

// ---- system ----

void ModuleState::ErrorQuery(Call& c) {
    if (c.Count(0, 0)) c.reply = m_errors.PopFormatted();
}

void ModuleState::ErrorCountQuery(Call& c) {
    if (c.Count(0, 0)) AppendInt(c.reply, static_cast<long long>(m_errors.Count()));
}

void ModuleState::VersionQuery(Call& c) {
    if (c.Count(0, 0)) c.reply = "1999.0";
}

// ---- simulation ----

void ModuleState::SetFault(Call& c) {
    if (!c.Count(1, 3)) return;
    int kind = 0;
    if (!c.Keyword(0, {"NONE", "NOREPly", "DELay", "ERRor", "DROP"}, kind)) return;
    // An optional count: default 1, 0 = until cleared (kept as -1).
    auto count = [&](std::size_t index, int& out) {
        long long n = 1;
        if (c.params.size() > index && !c.Int(index, 0, 1000000, n)) return false;
        out = n == 0 ? -1 : static_cast<int>(n);
        return true;
    };
    switch (kind) {
        case 0:
            if (c.Count(1, 1)) faults = Faults{};
            break;
        case 1: {
            int n = 0;
            if (c.Count(1, 2) && count(1, n)) faults.noReplyCount = n;
            break;
        }
        case 2: {
            long long ms = 0;
            int n = 0;
            if (!c.Count(2, 3) || !c.Int(1, 0, 60000, ms) || !count(2, n)) break;
            faults.replyDelay = std::chrono::milliseconds(ms);
            faults.delayCount = n;
            break;
        }
        case 3: {
            long long code = 0;
            if (!c.Count(2, 2) || !c.Int(1, -32768, 32767, code)) break;
            if (code == 0) {
                c.Fail(-222);
                break;
            }
            faults.queuedError = static_cast<int>(code);
            break;
        }
        case 4:
            if (c.Count(1, 1)) faults.dropConnection = true;
            break;
        default: break;
    }
}

void ModuleState::FaultQuery(Call& c) {
    if (!c.Count(0, 0)) return;
    AppendInt(c.reply, faults.noReplyCount);
    c.reply += ',';
    AppendInt(c.reply, static_cast<long long>(faults.replyDelay.count()));
    c.reply += ',';
    AppendInt(c.reply, faults.delayCount);
    c.reply += ',';
    AppendInt(c.reply, faults.queuedError);
    c.reply += faults.dropConnection ? ",1" : ",0";
}

void ModuleState::SetInput(Call& c) {
    int port = 0;
    if (!SinglePort(c, port) || !c.Count(1, 1)) return;
    PortBank::Port& p = m_ports.At(port);
    if (c.params[0].kind == Parameter::Kind::Character) {
        int k = 0;
        if (c.Keyword(0, {"AUTO"}, k)) p.fixedInput.reset();
        return;
    }
    long long v = 0;
    if (c.Int(0, 0, 255, v)) p.fixedInput = static_cast<std::uint8_t>(v);
}

void ModuleState::SetFlagLine(Call& c) {
    int port = 0;
    bool line = false;
    if (!SinglePort(c, port) || !c.Count(1, 1) || !c.Bool(0, line)) return;
    m_ports.At(port).flagLine = line;
}

void ModuleState::SetSelfTest(Call& c) {
    long long v = 0;
    if (!c.Count(1, 1) || !c.Int(0, -32768, 32767, v)) return;
    m_selfTestResult = static_cast<int>(v);
}

void ModuleState::DeviceClear(Call& c) {
    if (c.Count(0, 0)) m_deviceClearRequested = true;
}

void ModuleState::PowerOn(Call& c) {
    if (c.Count(0, 0)) m_powerOnRequested = true;
}

void ModuleState::SetReportedTraceSize(Call& c) {
    if (!c.Count(1, 1)) return;
    if (c.params[0].kind == Parameter::Kind::Character) {
        int k = 0;
        if (c.Keyword(0, {"AUTO"}, k)) m_reportedTraceSize = 0;
        return;
    }
    long long v = 0;
    if (c.Int(0, 1, 0x7FFFFFFF, v)) m_reportedTraceSize = v;
}

}  // namespace sim
