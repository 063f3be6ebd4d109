#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace sim {

// One parameter of a program message unit, as written (views into the message).
struct Parameter {
    enum class Kind { Numeric, NonDecimal, Character, String, Block };
    Kind kind = Kind::Numeric;
    // Numeric: the number without its suffix; NonDecimal: the digits after #H/#B/#Q;
    // Character: the word; String: the text between the quotes (doubled quotes not yet undone);
    // Block: the payload bytes.
    std::string_view text;
    std::string_view suffix;  // Numeric: a unit suffix such as "US", else empty
    char radix = 0;           // NonDecimal: 'H', 'B' or 'Q'
    char quote = 0;           // String: the quote character
};

// One program message unit: a header and its parameters.
struct ProgramUnit {
    static constexpr std::size_t kMaxNodes = 8;
    bool common = false;    // a "*XXX" header; nodes[0] is the mnemonic without '*'
    bool absolute = false;  // the header began with ':'
    bool query = false;
    std::array<std::string_view, kMaxNodes> nodes{};
    std::size_t nodeCount = 0;
    std::vector<Parameter> params;
};

// Splits one message (without its final line feed) into program message units. Syntax errors
// are reported per unit, after which the lexer continues with the next unit.
class ScpiLexer {
public:
    explicit ScpiLexer(std::string_view message) : m_text(message) {}

    // Reads the next unit into unit. Returns false when no unit is left. When the unit is
    // malformed, error is set to its SCPI error number (and unit must not be executed);
    // otherwise error is 0.
    bool Next(ProgramUnit& unit, int& error);

    // Undoes doubled quotes in a string parameter.
    static std::string UnquoteString(const Parameter& p);

private:
    int ReadHeader(ProgramUnit& unit);
    int ReadParameter(Parameter& p);
    int ReadNumber(Parameter& p);
    int ReadBlock(Parameter& p);
    void SkipBlanks();
    void SkipToUnitEnd();
    bool AtEnd() const { return m_pos >= m_text.size(); }
    char Peek() const { return m_pos < m_text.size() ? m_text[m_pos] : '\0'; }

    std::string_view m_text;
    std::size_t m_pos = 0;
};

}  // namespace sim
