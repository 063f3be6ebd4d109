// The parameter checks of a unit being executed, and the reply number formats.
#include "sim/module_call.h"

#include <charconv>
#include <cmath>

#include "sim/trace_memory.h"

namespace sim {

// Refuses too few parameters with -109 and too many with -108. For example, Count(1, 1) on a unit
// with no parameters fails with -109, and the same call with two parameters fails with -108.
bool ModuleState::Call::Count(std::size_t min, std::size_t max) {
    if (params.size() < min) return Fail(-109);
    if (params.size() > max) return Fail(-108);
    return true;
}

// Decimal and non-decimal numbers pass. Character, string and block parameters each get their own
// error. The return after the switch handles a kind value that none of the cases name.
bool ModuleState::Call::RequireNumeric(const Parameter& p) {
    switch (p.kind) {
        case Parameter::Kind::Numeric:
        case Parameter::Kind::NonDecimal:
            return true;
        case Parameter::Kind::Character:
            return Fail(-148);
        case Parameter::Kind::String:
            return Fail(-158);
        case Parameter::Kind::Block:
            return Fail(-168);
    }
    return Fail(-104);
}

// std::from_chars takes no leading '+', so one is stripped first. The whole text must be consumed,
// so text such as "1.5X" fails with -121. A value beyond the range of double fails with -123.
bool ModuleState::Call::Number(const Parameter& p, double& out) {
    std::string_view text = p.text;
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    if (ec == std::errc::result_out_of_range) return Fail(-123);
    if (ec != std::errc{} || end != text.data() + text.size()) return Fail(-121);
    return true;
}

bool ModuleState::Call::Int(std::size_t index, long long lo, long long hi, long long& out) {
    const Parameter& p = params[index];
    if (!RequireNumeric(p)) return false;
    // Non-decimal digits are read by hand in the radix the lexer recorded: 'H' gives base 16, 'Q'
    // gives base 8, and any other radix gives base 2. Hex letters are accepted in either case.
    if (p.kind == Parameter::Kind::NonDecimal) {
        const unsigned base = p.radix == 'H' ? 16 : p.radix == 'Q' ? 8 : 2;
        unsigned long long value = 0;
        for (char ch : p.text) {
            unsigned digit = 99;
            if (ch >= '0' && ch <= '9') digit = static_cast<unsigned>(ch - '0');
            if (ch >= 'A' && ch <= 'F') digit = static_cast<unsigned>(ch - 'A' + 10);
            if (ch >= 'a' && ch <= 'f') digit = static_cast<unsigned>(ch - 'a' + 10);
            if (digit >= base) return Fail(-121);
            // The accumulation stops once the value passes 2^40, which keeps the multiplication
            // far below unsigned 64-bit overflow. Such a value is out of range for every caller
            // anyway.
            if (value > (1ULL << 40)) return Fail(-222);
            value = value * base + digit;
        }
        if (static_cast<long long>(value) < lo || static_cast<long long>(value) > hi) {
            return Fail(-222);
        }
        out = static_cast<long long>(value);
        return true;
    }
    // A decimal integer takes no unit suffix.
    if (!p.suffix.empty()) return Fail(-138);
    double value = 0;
    if (!Number(p, value)) return false;
    // The real value is compared before rounding, with a half-unit margin, so values that round
    // into range are accepted. A NaN fails, because both comparisons are false. With lo = 0 and hi
    // = 255, 255.4 passes and becomes 255, while 255.5 is refused.
    if (!(value >= static_cast<double>(lo) - 0.5 && value < static_cast<double>(hi) + 0.5)) {
        return Fail(-222);
    }
    out = std::llround(value);
    // This check is needed as well: -0.5 passes the test above, but std::llround rounds halves
    // away from zero to -1, which lies below lo = 0.
    if (out < lo || out > hi) return Fail(-222);
    return true;
}

// ON and OFF are the only character forms accepted. Non-decimal numbers go through Int with a wide
// range. Decimal numbers are rounded, so 0.4 gives false and 0.5 gives true.
bool ModuleState::Call::Bool(std::size_t index, bool& out) {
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

// Mnemonics are tried in the order given. out is the position of the first one that matches.
bool ModuleState::Call::Keyword(std::size_t index,
                                std::initializer_list<std::string_view> mnemonics, int& out) {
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

// MINimum, MAXimum and DEFault map to positions 0, 1 and 2, which select min, max and def. Here
// min and max serve only those keywords. The number is parsed before its suffix is looked at, so a
// malformed number reports -121 before a bad suffix could report -131. For example, "2.5MS" gives
// 0.0025.
bool ModuleState::Call::Seconds(std::size_t index, double min, double max, double def,
                                double& out) {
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

// A string parameter is unquoted and a character parameter is taken as written; both are then
// normalised. A name that normalises to nothing fails with -151.
bool ModuleState::Call::Name(std::size_t index, std::string& out) {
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

// 24 bytes hold any long long, which needs at most 20 characters with its sign, so the error code
// is ignored.
void AppendInt(std::string& out, long long v) {
    char buf[24];
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    (void)ec;
    out.append(buf, end);
}

// The number is written in scientific form with six digits after the point, and its exponent
// letter is raised to upper case. For example, 0.0025 is first written as "2.500000e-03" and then
// becomes "2.500000E-03".
void AppendReal(std::string& out, double v) {
    char buf[40];
    const auto [end, ec] =
        std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, 6);
    (void)ec;
    for (char* p = buf; p != end; ++p) {
        if (*p == 'e') *p = 'E';
    }
    out.append(buf, end);
}

}  // namespace sim
