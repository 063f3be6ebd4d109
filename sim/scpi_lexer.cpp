/*
 * Splits one SCPI-style message into program units. Next skips empty units, reads a header (a "*"
 * mnemonic or colon-separated nodes with an optional '?'), then reads comma-separated parameters
 * up to ';' or the end. Each Read function advances m_pos and returns 0 or an error number. On
 * error, Next skips to the unit's end so the following call resumes with the next unit. Headers
 * and parameters are views into the message, so the message must outlive them.
 */
#include "sim/scpi_lexer.h"

#include <cctype>

namespace sim {

namespace {

// The letter part of a header node may have 12 characters; digits, letters or '_' may then add up
// to 4 more.
constexpr std::size_t kMaxMnemonic = 12;
constexpr std::size_t kMaxCharacterData = 12;
constexpr std::size_t kMaxNumberText = 255;

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r';
}
bool IsLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}
bool IsPrintable(char c) {
    const auto u = static_cast<unsigned char>(c);
    return u >= 0x20 && u < 0x7F;
}

// The error for a character that cannot appear where it stands.
int UnexpectedCharacter(char c) {
    // -102 for printable characters; -101 for control characters and bytes of 0x7F or above.
    return IsPrintable(c) ? -102 : -101;
}

}  // namespace

void ScpiLexer::SkipBlanks() {
    while (m_pos < m_text.size() && IsBlank(m_text[m_pos])) ++m_pos;
}

// Moves past the next ';' that is outside strings and blocks, or to the end.
void ScpiLexer::SkipToUnitEnd() {
    while (m_pos < m_text.size()) {
        const char c = m_text[m_pos];
        if (c == ';') {
            ++m_pos;
            return;
        }
        // A quoted string is skipped whole, so a ';' inside it does not end the unit; an unclosed
        // quote consumes the rest of the message.
        if (c == '"' || c == '\'') {
            const std::size_t close = m_text.find(c, m_pos + 1);
            m_pos = close == std::string_view::npos ? m_text.size() : close + 1;
            continue;
        }
        // A definite block "#<n><n digits><payload>" is skipped as a whole, so ';' bytes in the
        // payload are passed over. For "#15hello", n is 1, the length is 5 and "hello" is skipped.
        // A malformed block header is passed over one character at a time.
        if (c == '#' && m_pos + 1 < m_text.size() && m_text[m_pos + 1] >= '1' &&
            m_text[m_pos + 1] <= '9') {
            const std::size_t digits = static_cast<std::size_t>(m_text[m_pos + 1] - '0');
            std::size_t p = m_pos + 2;
            std::size_t length = 0;
            bool ok = p + digits <= m_text.size();
            for (std::size_t i = 0; ok && i < digits; ++i) {
                ok = IsDigit(m_text[p + i]);
                if (ok) length = length * 10 + static_cast<std::size_t>(m_text[p + i] - '0');
            }
            if (ok) {
                p += digits;
                // A declared length beyond the text ends the skip at the end of the message.
                m_pos = length > m_text.size() - p ? m_text.size() : p + length;
                continue;
            }
        }
        ++m_pos;
    }
}

bool ScpiLexer::Next(ProgramUnit& unit, int& error) {
    // Only nodeCount marks the valid nodes; the nodes array keeps entries from earlier units.
    error = 0;
    unit.common = false;
    unit.absolute = false;
    unit.query = false;
    unit.nodeCount = 0;
    unit.params.clear();
    for (;;) {
        SkipBlanks();
        // Returns false only when nothing but blanks and ';' remains.
        if (AtEnd()) return false;
        if (Peek() != ';') break;
        ++m_pos;  // an empty unit
    }
    // A bad header still yields a unit, with error set, so the caller can report it.
    error = ReadHeader(unit);
    if (error != 0) {
        SkipToUnitEnd();
        return true;
    }
    SkipBlanks();
    if (AtEnd()) return true;
    if (Peek() == ';') {
        ++m_pos;
        return true;
    }
    for (;;) {
        Parameter p;
        error = ReadParameter(p);
        if (error != 0) {
            SkipToUnitEnd();
            return true;
        }
        unit.params.push_back(p);
        SkipBlanks();
        if (AtEnd()) return true;
        const char c = Peek();
        if (c == ';') {
            ++m_pos;
            return true;
        }
        if (c != ',') {
            // Two parameters not separated by a comma give -103.
            error = -103;
            SkipToUnitEnd();
            return true;
        }
        ++m_pos;
        SkipBlanks();
        // A trailing comma or ",," gives -102.
        if (AtEnd() || Peek() == ';' || Peek() == ',') {
            error = -102;
            SkipToUnitEnd();
            return true;
        }
    }
}

int ScpiLexer::ReadHeader(ProgramUnit& unit) {
    if (Peek() == '*') {
        ++m_pos;
        const std::size_t start = m_pos;
        while (!AtEnd() && IsLetter(Peek())) ++m_pos;
        // "*" followed by nothing gives -102; "*" followed by a non-letter reports that character.
        if (m_pos == start) return AtEnd() ? -102 : UnexpectedCharacter(Peek());
        if (m_pos - start > kMaxMnemonic) return -112;
        unit.common = true;
        unit.nodes[0] = m_text.substr(start, m_pos - start);
        unit.nodeCount = 1;
    } else {
        if (Peek() == ':') {
            unit.absolute = true;
            ++m_pos;
        }
        for (;;) {
            if (AtEnd()) return -102;
            if (!IsLetter(Peek())) return UnexpectedCharacter(Peek());
            const std::size_t start = m_pos;
            while (!AtEnd() && IsLetter(Peek())) ++m_pos;
            // For "DATA0", the letter run is 4 and the whole node is 5, within both limits.
            if (m_pos - start > kMaxMnemonic) return -112;
            while (!AtEnd() && (IsLetter(Peek()) || IsDigit(Peek()) || Peek() == '_')) ++m_pos;
            if (m_pos - start > kMaxMnemonic + 4) return -112;
            // A ninth node gives -113.
            if (unit.nodeCount == ProgramUnit::kMaxNodes) return -113;
            unit.nodes[unit.nodeCount++] = m_text.substr(start, m_pos - start);
            if (AtEnd() || Peek() != ':') break;
            ++m_pos;
        }
    }
    if (!AtEnd() && Peek() == '?') {
        unit.query = true;
        ++m_pos;
    }
    // The header must end at a blank, ';' or the end. A ',' or '"' directly after it gives -111.
    if (AtEnd() || IsBlank(Peek()) || Peek() == ';') return 0;
    return Peek() == ',' || Peek() == '"' ? -111 : UnexpectedCharacter(Peek());
}

int ScpiLexer::ReadParameter(Parameter& p) {
    const char c = Peek();
    if (c == '"' || c == '\'') {
        const std::size_t start = ++m_pos;
        for (;;) {
            const std::size_t close = m_text.find(c, m_pos);
            if (close == std::string_view::npos) {
                m_pos = m_text.size();
                return -150;
            }
            // A doubled quote does not close the string; the search continues after the pair.
            if (close + 1 < m_text.size() && m_text[close + 1] == c) {
                m_pos = close + 2;  // a doubled quote stands for one quote
                continue;
            }
            p.kind = Parameter::Kind::String;
            p.quote = c;
            // The text keeps its doubled quotes; UnquoteString removes them.
            p.text = m_text.substr(start, close - start);
            m_pos = close + 1;
            return 0;
        }
    }
    if (c == '#') {
        const char r = m_pos + 1 < m_text.size() ? m_text[m_pos + 1] : '\0';
        // A digit after '#' starts a block. Otherwise H, B or Q in either case selects the radix.
        // '#' at the end reads as '\0' and gives -102.
        if (r >= '0' && r <= '9') return ReadBlock(p);
        const char radix = static_cast<char>(std::toupper(static_cast<unsigned char>(r)));
        if (radix != 'H' && radix != 'B' && radix != 'Q') return -102;
        m_pos += 2;
        const std::size_t start = m_pos;
        while (!AtEnd() && (IsLetter(Peek()) || IsDigit(Peek()))) ++m_pos;
        if (m_pos == start) return -121;
        // More than 64 characters give -124.
        if (m_pos - start > 64) return -124;
        p.kind = Parameter::Kind::NonDecimal;
        p.radix = radix;
        p.text = m_text.substr(start, m_pos - start);
        return 0;
    }
    if (IsDigit(c) || c == '+' || c == '-' || c == '.') return ReadNumber(p);
    if (IsLetter(c)) {
        const std::size_t start = m_pos;
        while (!AtEnd() && (IsLetter(Peek()) || IsDigit(Peek()) || Peek() == '_')) ++m_pos;
        // Character data longer than 12 characters gives -144.
        if (m_pos - start > kMaxCharacterData) return -144;
        p.kind = Parameter::Kind::Character;
        p.text = m_text.substr(start, m_pos - start);
        return 0;
    }
    return UnexpectedCharacter(c);
}

int ScpiLexer::ReadNumber(Parameter& p) {
    const std::size_t start = m_pos;
    if (Peek() == '+' || Peek() == '-') ++m_pos;
    std::size_t digits = 0;
    while (!AtEnd() && IsDigit(Peek())) {
        ++m_pos;
        ++digits;
    }
    if (!AtEnd() && Peek() == '.') {
        ++m_pos;
        while (!AtEnd() && IsDigit(Peek())) {
            ++m_pos;
            ++digits;
        }
    }
    // A lone sign or "." with no digits gives -120.
    if (digits == 0) return -120;
    // The exponent is taken only when digits follow. In "1E", the 'E' stays and becomes the unit
    // suffix.
    if (!AtEnd() && (Peek() == 'e' || Peek() == 'E')) {
        std::size_t q = m_pos + 1;
        if (q < m_text.size() && (m_text[q] == '+' || m_text[q] == '-')) ++q;
        if (q < m_text.size() && IsDigit(m_text[q])) {
            m_pos = q;
            while (!AtEnd() && IsDigit(Peek())) ++m_pos;
        }
    }
    if (m_pos - start > kMaxNumberText) return -124;
    p.kind = Parameter::Kind::Numeric;
    p.text = m_text.substr(start, m_pos - start);
    // A unit suffix may follow, directly or after blanks.
    const std::size_t afterNumber = m_pos;
    SkipBlanks();
    if (!AtEnd() && IsLetter(Peek())) {
        const std::size_t s = m_pos;
        while (!AtEnd() && (IsLetter(Peek()) || IsDigit(Peek()))) ++m_pos;
        if (m_pos - s > kMaxMnemonic) return -131;
        p.suffix = m_text.substr(s, m_pos - s);
    } else {
        m_pos = afterNumber;
        // Anything else directly after the number, such as "12#", gives -121.
        if (!AtEnd() && !IsBlank(Peek()) && Peek() != ',' && Peek() != ';') return -121;
    }
    return 0;
}

int ScpiLexer::ReadBlock(Parameter& p) {
    const char d = m_text[m_pos + 1];
    // "#0" is rejected with -161.
    if (d == '0') return -161;  // indefinite-length blocks are not accepted
    const std::size_t digits = static_cast<std::size_t>(d - '0');
    std::size_t q = m_pos + 2;
    if (q + digits > m_text.size()) return -161;
    std::size_t length = 0;
    for (std::size_t i = 0; i < digits; ++i) {
        const char c = m_text[q + i];
        if (!IsDigit(c)) return -161;
        length = length * 10 + static_cast<std::size_t>(c - '0');
    }
    q += digits;
    // Comparing against the remaining size avoids overflow from a huge declared length.
    if (length > m_text.size() - q) return -161;
    p.kind = Parameter::Kind::Block;
    p.text = m_text.substr(q, length);
    m_pos = q + length;
    return 0;
}

std::string ScpiLexer::UnquoteString(const Parameter& p) {
    std::string out;
    out.reserve(p.text.size());
    for (std::size_t i = 0; i < p.text.size(); ++i) {
        out += p.text[i];
        // The first quote of each pair is kept and the second skipped, so it''s becomes it's.
        if (p.text[i] == p.quote && i + 1 < p.text.size() && p.text[i + 1] == p.quote) ++i;
    }
    return out;
}

}  // namespace sim
