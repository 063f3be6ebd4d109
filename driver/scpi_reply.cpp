/*
 * Parses and builds the text of SCPI replies and messages. SplitReplyUnits cuts a reply into its
 * semicolon-separated units, stepping over quoted strings and definite-length blocks so that a ';'
 * inside them does not split. ParseInteger, ParseReal, ParseIntegerList, ParseDefiniteBlock and
 * ParseErrorReply then read a value out of one unit, with the integer reading underneath the list
 * and error parsers. MakeDefiniteBlock, FormatReal and QuoteTraceName produce text to send.
 * SplitReplyUnits and ParseDefiniteBlock return views into the caller's text, which must outlive
 * them.
 */
#include "driver/scpi_reply.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace tqt5150 {

namespace {

// Leading space and tab go; trailing carriage return and line feed go too.
std::string_view Trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' ||
                             text.back() == '\n')) {
        text.remove_suffix(1);
    }
    return text;
}

}  // namespace

std::vector<std::string_view> SplitReplyUnits(std::string_view reply) {
    // Only one trailing line feed is dropped.
    if (!reply.empty() && reply.back() == '\n') {
        reply.remove_suffix(1);
    }
    std::vector<std::string_view> units;
    std::size_t start = 0;
    std::size_t i = 0;
    while (i < reply.size()) {
        const char c = reply[i];
        // The scan jumps to the matching quote; an unterminated string takes the rest of the
        // reply. A doubled quote inside a string closes and reopens it, which gives the same
        // result.
        if (c == '"' || c == '\'') {
            const std::size_t close = reply.find(c, i + 1);
            i = close == std::string_view::npos ? reply.size() : close + 1;
            continue;
        }
        // A block's payload is skipped whole, so binary bytes such as ';' do not split:
        // "#15a;b;c;1" has 1 length digit and length 5, jumps from 0 to 8, and gives units
        // "#15a;b;c" and "1".
        if (c == '#' && i + 1 < reply.size() && reply[i + 1] >= '1' && reply[i + 1] <= '9') {
            const std::size_t digits = static_cast<std::size_t>(reply[i + 1] - '0');
            std::size_t length = 0;
            bool ok = i + 2 + digits <= reply.size();
            for (std::size_t k = 0; ok && k < digits; ++k) {
                const char d = reply[i + 2 + k];
                ok = d >= '0' && d <= '9';
                length = length * 10 + static_cast<std::size_t>(d - '0');
            }
            // A malformed header falls through, and its '#' counts as an ordinary character.
            if (ok) {
                // A block shorter than announced takes the rest of the reply.
                i = std::min(reply.size(), i + 2 + digits + length);
                continue;
            }
        }
        if (c == ';') {
            units.push_back(reply.substr(start, i - start));
            start = i + 1;
        }
        ++i;
    }
    // The last unit is always added, so "a;" gives "a" and an empty unit.
    units.push_back(reply.substr(start));
    // Only a wholly empty reply yields no units; ";" still gives two empty ones.
    if (units.size() == 1 && units.front().empty()) {
        units.clear();
    }
    return units;
}

std::optional<long long> ParseInteger(std::string_view text) {
    text = Trim(text);
    // from_chars rejects a leading '+', so one is removed first.
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
    }
    long long value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be consumed: "12abc" fails here, and out-of-range digits fall through to
    // the real check below.
    if (!text.empty() && result.ec == std::errc() && result.ptr == text.data() + text.size()) {
        return value;
    }
    // "12.0" or "1E3": a real with an integral value is accepted too.
    const auto real = ParseReal(text);
    // 9.2e18 stays below 2^63 (about 9.22e18), so the cast cannot overflow; "1E3" gives 1000,
    // "2.5" gives nothing.
    if (real && std::isfinite(*real) && std::fabs(*real) < 9.2e18 &&
        std::nearbyint(*real) == *real) {
        return static_cast<long long>(*real);
    }
    return std::nullopt;
}

std::optional<double> ParseReal(std::string_view text) {
    text = Trim(text);
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
    }
    double value = 0;
    // from_chars also accepts "inf" and "nan"; ParseInteger filters them with isfinite, and
    // FormatReal refuses them.
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || result.ec != std::errc() || result.ptr != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

// Every field must parse and the count must match exactly: "1,2" with count 3, or "1,,2", gives
// nothing.
std::optional<std::vector<long long>> ParseIntegerList(std::string_view text, std::size_t count) {
    std::vector<long long> values;
    std::size_t start = 0;
    while (true) {
        const std::size_t comma = text.find(',', start);
        const auto value = ParseInteger(text.substr(
            start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
        if (!value) {
            return std::nullopt;
        }
        values.push_back(*value);
        if (comma == std::string_view::npos) {
            break;
        }
        start = comma + 1;
    }
    if (values.size() != count) {
        return std::nullopt;
    }
    return values;
}

std::optional<std::string_view> ParseDefiniteBlock(std::string_view unit) {
    while (!unit.empty() && unit.front() == ' ') {
        unit.remove_prefix(1);
    }
    if (unit.size() < 2 || unit[0] != '#' || unit[1] < '1' || unit[1] > '9') {
        return std::nullopt;
    }
    const std::size_t digits = static_cast<std::size_t>(unit[1] - '0');
    if (unit.size() < 2 + digits) {
        return std::nullopt;
    }
    std::size_t length = 0;
    for (std::size_t k = 0; k < digits; ++k) {
        const char d = unit[2 + k];
        if (d < '0' || d > '9') {
            return std::nullopt;
        }
        length = length * 10 + static_cast<std::size_t>(d - '0');
    }
    std::string_view payload = unit.substr(2 + digits);
    // One trailing carriage return beyond the announced length is dropped: "#13abc\r" gives "abc".
    if (payload.size() == length + 1 && payload.back() == '\r') {
        payload.remove_suffix(1);
    }
    if (payload.size() != length) {
        return std::nullopt;
    }
    return payload;
}

// The header is '#', the number of length digits, then the length: 32000 bytes give "#532000", an
// empty payload gives "#10".
std::string MakeDefiniteBlock(std::string_view payload) {
    const std::string length = std::to_string(payload.size());
    std::string block = "#" + std::to_string(length.size()) + length;
    block.append(payload);
    return block;
}

bool ParseErrorReply(std::string_view unit, int& code, std::string& text) {
    unit = Trim(unit);
    const std::size_t comma = unit.find(',');
    const auto number = ParseInteger(unit.substr(0, comma));
    // The code must fit an int.
    if (!number || *number < -2147483647LL - 1 || *number > 2147483647LL) {
        return false;
    }
    code = static_cast<int>(*number);
    text.clear();
    if (comma == std::string_view::npos) {
        return true;
    }
    std::string_view rest = Trim(unit.substr(comma + 1));
    if (rest.size() >= 2 && rest.front() == '"' && rest.back() == '"') {
        rest = rest.substr(1, rest.size() - 2);
        // Surrounding quotes are removed and a doubled quote becomes one: the text "Say ""hi""" in
        // quotes gives Say "hi".
        for (std::size_t i = 0; i < rest.size(); ++i) {
            text += rest[i];
            if (rest[i] == '"' && i + 1 < rest.size() && rest[i + 1] == '"') {
                ++i;
            }
        }
    } else {
        text = std::string(rest);
    }
    return true;
}

std::optional<std::string> FormatReal(double value) {
    if (!std::isfinite(value)) {
        return std::nullopt;
    }
    char buffer[64];
    // to_chars writes the shortest text that reads back to the same double, e.g. 1e-05, which
    // becomes "1E-05" after the loop below.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    if (result.ec != std::errc()) {
        return std::nullopt;
    }
    std::string text(buffer, result.ptr);
    for (char& c : text) {
        if (c == 'e') {
            c = 'E';
        }
    }
    return text;
}

bool IsSendableTraceName(const char* name) {
    if (name == nullptr || *name == '\0') {
        return false;
    }
    for (const char* p = name; *p != '\0'; ++p) {
        const auto c = static_cast<unsigned char>(*p);
        // Only printable ASCII passes, without the double quote, since QuoteTraceName adds no
        // escaping; the name may be 1 to 255 characters.
        if (c < 0x20 || c > 0x7E || c == '"') {
            return false;
        }
    }
    return std::strlen(name) <= 255;
}

// No escaping is added, so the name must already have passed IsSendableTraceName for the quotes to
// enclose it.
std::string QuoteTraceName(const char* name) {
    return std::string("\"") + name + "\"";
}

}  // namespace tqt5150
