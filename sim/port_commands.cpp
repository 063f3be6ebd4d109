// Port data, bits, direction, polarity, the control and flag lines, and handshakes.
#include <array>
#include <cstdint>

#include "sim/delay_grid.h"
#include "sim/module_call.h"

namespace sim {

namespace {

// Sized for the widest group (12 bytes) so the byte buffers below never overrun.
constexpr std::size_t kMaxGroup = 12;

// Number of 32-bit (or narrower) fields in a group's value.
int FieldCount(int width) {
    // Widths 1, 2 and 4 carry one field; width 8 carries 2 fields and width 12 carries 3.
    return width <= 4 ? 1 : width / 4;
}

// The group's value as reply fields: BYTE unsigned, WORD and 32-bit fields two's complement.
void AppendData(std::string& out, const std::uint8_t* bytes, int width) {
    if (width == 1) {
        AppendInt(out, bytes[0]);
        return;
    }
    if (width == 2) {
        // Bytes 0xFF, 0xFE are reported as -2, not 65534.
        AppendInt(out, static_cast<std::int16_t>((bytes[0] << 8) | bytes[1]));
        return;
    }
    for (int f = 0; f < width / 4; ++f) {
        if (f > 0) out += ',';
        const std::uint8_t* b = bytes + 4 * f;
        // The first byte of each field is the most significant, matching the group order in which
        // port p comes first.
        const std::uint32_t v = (std::uint32_t{b[0]} << 24) | (std::uint32_t{b[1]} << 16) |
                                (std::uint32_t{b[2]} << 8) | std::uint32_t{b[3]};
        AppendInt(out, static_cast<std::int32_t>(v));
    }
}

bool BitOf(const std::uint8_t* bytes, int width, long bit) {
    // Bit 0 is the lowest bit of the last byte. For WORD bit 13, index = 2-1-1 = 0 and the shift
    // is 5.
    const long index = width - 1 - bit / 8;
    return (bytes[index] >> (bit % 8)) & 1;
}

const char* PolarityKeyword(bool negative) {
    return negative ? "NEG" : "POS";
}

constexpr std::array<const char*, 6> kHandshakeKeywords = {"NONE", "LEAD", "TRA",
                                                           "PULS", "PART", "STR"};

}  // namespace

// ---- port data, direction and bits ----

void ModuleState::SourceData(Call& c) {
    int port = 0, width = 0;
    if (!Group(c, port, width)) return;
    const int fields = FieldCount(width);
    // Exactly one parameter per field; fewer or more are rejected.
    if (!c.Count(static_cast<std::size_t>(fields), static_cast<std::size_t>(fields))) return;
    std::uint8_t bytes[kMaxGroup] = {};
    if (width <= 2) {
        long long v = 0;
        // Both signed and unsigned spellings are accepted. For example, BYTE -1 passes through the
        // casts and stores 0xFF, the same as 255.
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
            // Each 32-bit field likewise accepts -2147483648 to 4294967295; -1 stores 0xFFFFFFFF.
            if (!c.Int(static_cast<std::size_t>(f), -2147483648LL, 4294967295LL, v)) return;
            const auto u = static_cast<std::uint32_t>(v);
            for (int b = 0; b < 4; ++b)
                bytes[4 * f + b] = static_cast<std::uint8_t>(u >> (24 - 8 * b));
        }
    }
    m_ports.Source(port, width, bytes);
}

void ModuleState::ReadGroup(Reading reading, int port, int width, std::uint8_t* bytes) {
    switch (reading) {
        case Reading::Latch:
            m_ports.ReadLatch(port, width, bytes);
            break;
        case Reading::Measure:
            m_ports.Measure(port, width, bytes);
            break;
        case Reading::Monitor:
            m_ports.Monitor(port, width, bytes);
            break;
    }
}

void ModuleState::DataQuery(Call& c, Reading reading) {
    int port = 0, width = 0;
    if (!Group(c, port, width) || !c.Count(0, 0)) return;
    // Left uninitialised because each reading fills exactly width bytes.
    std::uint8_t bytes[kMaxGroup];
    ReadGroup(reading, port, width, bytes);
    AppendData(c.reply, bytes, width);
}

void ModuleState::LatchQuery(Call& c) {
    DataQuery(c, Reading::Latch);
}

void ModuleState::MeasureData(Call& c) {
    DataQuery(c, Reading::Measure);
}

void ModuleState::MonitorData(Call& c) {
    DataQuery(c, Reading::Monitor);
}

void ModuleState::SetIo(Call& c) {
    int port = 0;
    bool input = false;
    if (!SinglePort(c, port) || !c.Count(1, 1) || !c.Bool(0, input)) return;
    PortBank::Port& p = m_ports.At(port);
    // Only a real change of direction clears the sample count; repeating the current direction
    // keeps it.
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
    // The second header suffix must address a bit inside the group; for BYTE only 0 to 7 pass, and
    // anything else fails with -114.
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
    // The latch is read, the one bit changed and the whole group sourced again. This makes every
    // port of the group an output and clears its sample count.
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
    // A Measure reading samples the whole group, bumping every port's count, even though only one
    // bit is reported.
    ReadGroup(reading, port, width, bytes);
    c.reply = BitOf(bytes, width, bit) ? "1" : "0";
}

void ModuleState::BitQuery(Call& c) {
    BitReply(c, Reading::Latch);
}

void ModuleState::MonitorBit(Call& c) {
    BitReply(c, Reading::Monitor);
}

void ModuleState::MeasureBit(Call& c) {
    BitReply(c, Reading::Measure);
}

// ---- polarity, control line, flag, handshake ----

bool ModuleState::PolarityArgument(Call& c, bool& negative) {
    int k = 0;
    if (!c.Count(1, 1) || !c.Keyword(0, {"POSitive", "NEGative"}, k)) return false;
    // Index 1 of the keyword list is NEGative.
    negative = k == 1;
    return true;
}

void ModuleState::SetDataPolarity(Call& c) {
    int port = 0, width = 0;
    bool negative = false;
    if (!Group(c, port, width) || !PolarityArgument(c, negative)) return;
    // The setting applies to every port of the group, so querying the first port reflects it.
    for (int i = 0; i < width; ++i) m_ports.At(port + i).dataNegative = negative;
}

void ModuleState::DataPolarityQuery(Call& c) {
    int port = 0, width = 0;
    if (!Group(c, port, width) || !c.Count(0, 0)) return;
    // Reports only the first port of the group.
    c.reply = PolarityKeyword(m_ports.At(port).dataNegative);
}

void ModuleState::SetLinePolarity(Call& c, LinePolarity negativeOf) {
    int port = 0;
    bool negative = false;
    if (!SinglePort(c, port) || !PolarityArgument(c, negative)) return;
    // The member pointer selects flagNegative or controlNegative, so one routine serves both
    // lines.
    m_ports.At(port).*negativeOf = negative;
}

void ModuleState::LinePolarityQuery(Call& c, LinePolarity negativeOf) {
    int port = 0;
    if (!SinglePort(c, port) || !c.Count(0, 0)) return;
    c.reply = PolarityKeyword(m_ports.At(port).*negativeOf);
}

void ModuleState::SetFlagPolarity(Call& c) {
    SetLinePolarity(c, &PortBank::Port::flagNegative);
}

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
        // With any handshake mode other than NONE the call fails with -221 and the stored state
        // stays unchanged.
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
    // The keyword index is stored as the mode; the list order matches both the Handshake enum and
    // kHandshakeKeywords, so the query maps it back.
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
    // The 1e-9 relative margin lets values rounded just past a limit through. The negated form
    // also rejects NaN, because every comparison with NaN is false.
    if (!(seconds >= kMinDelay * (1 - kTolerance) && seconds <= kMaxDelay * (1 + kTolerance))) {
        c.Fail(-222);
        return;
    }
    // One snapped value is given to every port of the group.
    const double snapped = SnapDelayToGrid(seconds);
    for (int i = 0; i < width; ++i) m_ports.At(port + i).delay = snapped;
}

void ModuleState::DelayQuery(Call& c) {
    int port = 0, width = 0;
    if (!Group(c, port, width) || !c.Count(0, 0)) return;
    AppendReal(c.reply, m_ports.At(port).delay);
}

}  // namespace sim
