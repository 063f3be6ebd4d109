/*
 * Converts between numbers and edit-control texts that carry an engineering prefix and a unit.
 * EngineeringText scales the magnitude by thousands until it lies in [1, 1000) and picks the
 * matching prefix; PlainText writes the number unscaled. Both format through FormatNumber, whose
 * std::to_chars output never follows the locale. ParseText reads a signed decimal number with
 * std::from_chars, settles out-of-range results to infinity or zero through Overflows, then
 * applies an optional prefix letter. The members only move these texts in and out of the parent's
 * edit control by control id; Parse and DisplayPlain update the stored value, Display does not.
 */
#include "panels/main/unit_field.h"

#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>
#include <utility>

#include "framework/wnd.h"

namespace {

struct Prefix {
    int exponent;
    const char* text;
};

// Each prefix text begins with a space, so the number and the prefix plus unit come out separated,
// as in "2 uS"; exponent 0 gives only that space.
constexpr std::array<Prefix, 9> kPrefixes{{
    {12, " T"},
    {9, " G"},
    {6, " M"},
    {3, " k"},
    {0, " "},
    {-3, " m"},
    {-6, " u"},
    {-9, " n"},
    {-12, " p"},
}};

// Returns null for a scaled exponent outside -12..12, which makes EngineeringText fall back to the
// unscaled number.
const char* PrefixFor(int exponent) {
    for (const Prefix& p : kPrefixes) {
        if (p.exponent == exponent) return p.text;
    }
    return nullptr;
}

// The factor of a prefix letter as typed; 0 when the character is no prefix. Case matters:
// "m" is milli and "M" is mega.
double FactorOf(char c) {
    switch (c) {
        case 'T':
            return 1e12;
        case 'G':
            return 1e9;
        case 'M':
            return 1e6;
        case 'k':
            return 1e3;
        case 'm':
            return 1e-3;
        case 'u':
            return 1e-6;
        case 'n':
            return 1e-9;
        case 'p':
            return 1e-12;
        default:
            return 0.0;
    }
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}
bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// Decides whether a decimal number that does not fit a double is too large (true) or too
// small (false), from where its first significant digit stands and its exponent.
bool Overflows(std::string_view number) {
    std::size_t i = 0;
    long intDigits = 0;
    long leadingFractionZeros = 0;
    bool significant = false;
    while (i < number.size() && IsDigit(number[i])) {
        if (number[i] != '0') significant = true;
        if (significant) ++intDigits;
        ++i;
    }
    if (i < number.size() && number[i] == '.') {
        ++i;
        // Fraction zeros are counted only while no significant integer digit has been seen; they
        // move the first significant digit further below the point.
        while (!significant && i < number.size() && number[i] == '0') {
            ++leadingFractionZeros;
            ++i;
        }
        while (i < number.size() && IsDigit(number[i])) ++i;
    }
    long exponent = 0;
    if (i < number.size() && (number[i] == 'e' || number[i] == 'E')) {
        ++i;
        bool negative = false;
        if (i < number.size() && (number[i] == '+' || number[i] == '-'))
            negative = number[i++] == '-';
        while (i < number.size() && IsDigit(number[i])) {
            // Accumulation stops growing once the exponent reaches nine digits, so a huge exponent
            // cannot overflow long; such a value is far past any decade a double can hold either
            // way.
            if (exponent < 100000000) exponent = exponent * 10 + (number[i] - '0');
            ++i;
        }
        if (negative) exponent = -exponent;
    }
    // decade is the power of ten of the first significant digit. "123e400" gives 3 - 1 + 400 =
    // 402, so it overflows; "0.00012e-400" gives -400 - 3 - 1 = -404, so it underflows.
    const long decade =
        intDigits > 0 ? intDigits - 1 + exponent : exponent - leadingFractionZeros - 1;
    return decade > 0;
}

}  // namespace

CUnitField::CUnitField(CWnd* parentWindow, int id, std::string unitText)
    : unit(std::move(unitText)), controlId(id), parent(parentWindow) {}

std::string CUnitField::FormatNumber(double x) {
    // std::to_chars with a precision formats exactly like printf's "%g" in the "C" locale.
    std::array<char, 64> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), x,
                                      std::chars_format::general, 6);
    // A failed conversion shows "0".
    if (result.ec != std::errc()) return "0";
    return std::string(buffer.data(), result.ptr);
}

std::string CUnitField::PlainText(double x, std::string_view unitText, bool withUnit) {
    std::string out = FormatNumber(x);
    if (withUnit) {
        out += ' ';
        out += unitText;
    }
    return out;
}

std::string CUnitField::EngineeringText(double x, std::string_view unitText, bool withUnit) {
    const double sign = x >= 0 ? 1.0 : -1.0;
    double m = std::fabs(x);
    // Magnitudes below 1e-12, zero included, yield "0.00" with the unit text appended directly,
    // whether or not withUnit is set.
    if (m < 1e-12) return "0.00" + std::string(unitText);

    std::string suffix;
    if (std::isfinite(m)) {
        int n = 0;
        // For example, 0.0015 becomes 1.5 with n = -3, which selects " m".
        while (m < 1) {
            m = m * 1000;
            n -= 3;
        }
        while (m >= 1000) {
            m = m * 0.001;
            n += 3;
        }
        if (const char* prefix = PrefixFor(n)) {
            suffix = std::string(prefix) + std::string(unitText);
        } else {
            suffix = std::string(unitText);
            // An exponent with no prefix, such as 1e15 reaching n = 15, reverts to the unscaled
            // magnitude; the unit then follows the formatted number with no space ("1e+15S" for
            // unit "S").
            m = std::fabs(x);
        }
    } else {
        // Scaling an infinity or NaN would never end; show it as it is.
        suffix = std::string(unitText);
    }
    // The sign is reapplied after scaling the magnitude; -0.0 compares as >= 0, so it keeps sign
    // 1.
    std::string out = FormatNumber(sign * m);
    if (withUnit) out += suffix;
    return out;
}

bool CUnitField::ParseText(std::string_view source, double& result) {
    std::size_t i = 0;
    while (i < source.size() && IsSpace(source[i])) ++i;
    bool negative = false;
    // The sign is consumed here because std::from_chars does not accept a leading '+'.
    if (i < source.size() && (source[i] == '+' || source[i] == '-')) negative = source[i++] == '-';

    // Only plain decimal numbers count: no hexadecimal, no "inf" or "nan".
    const bool startsNumber =
        i < source.size() && (IsDigit(source[i]) || (source[i] == '.' && i + 1 < source.size() &&
                                                     IsDigit(source[i + 1])));
    if (!startsNumber) return false;

    const char* first = source.data() + i;
    const char* last = source.data() + source.size();
    double number = 0.0;
    const auto parsed = std::from_chars(first, last, number, std::chars_format::general);
    // On an out-of-range result parsed.ptr still points past the matched number, so Overflows sees
    // its full text and chooses infinity or 0.
    if (parsed.ec == std::errc::result_out_of_range) {
        number = Overflows(std::string_view(first, static_cast<std::size_t>(parsed.ptr - first)))
                     ? std::numeric_limits<double>::infinity()
                     : 0.0;
    } else if (parsed.ec != std::errc()) {
        return false;
    }
    if (negative) number = -number;

    std::size_t rest = static_cast<std::size_t>(parsed.ptr - source.data());
    while (rest < source.size() && (source[rest] == ' ' || source[rest] == '\t')) ++rest;
    if (rest < source.size()) {
        const double factor = FactorOf(source[rest]);
        if (factor != 0.0) number *= factor;
    }
    result = number;
    return true;
}

void CUnitField::SetEditText(const std::string& newText) {
    // Without a parent nothing is written, and Parse reads an empty text, which holds no number
    // and returns 0.
    if (parent != nullptr) parent->SetDlgItemText(controlId, newText);
}

void CUnitField::DisplayPlain(double x) {
    plainValue = x;
    value = x;
    SetEditText(PlainText(x, unit, showUnit != 0));
}

void CUnitField::Display(double x) {
    SetEditText(EngineeringText(x, unit, showUnit != 0));
}

double CUnitField::Parse() {
    // The raw text is kept even when it turns out to hold no number.
    text = parent != nullptr ? parent->GetDlgItemText(controlId) : std::string();
    double number = 0.0;
    if (!ParseText(text, number)) return 0.0;
    value = number;
    return value;
}
