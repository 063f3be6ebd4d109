#include "visa/resource_expression.h"

#include <optional>
#include <regex>

namespace sfpvisa {

struct ResourceExpression::Compiled {
    std::regex pattern;
};

namespace {

bool IsEcmaSpecial(char c)
{
    switch (c) {
    case '.': case '^': case '$': case '{': case '}': case '\\': case '[': case ']':
    case '(': case ')': case '*': case '+': case '?': case '|': case '/':
        return true;
    default:
        return false;
    }
}

void AppendLiteral(std::string& out, char c)
{
    if (IsEcmaSpecial(c)) {
        out += '\\';
    }
    out += c;
}

// Rewrites the resource expression as an ECMAScript pattern, or nothing when it is malformed.
// Attribute filters ("{...}") are not offered and count as malformed.
std::optional<std::string> Translate(std::string_view expr)
{
    std::string out;
    out.reserve(expr.size() * 2 + 8);
    bool canRepeat = false;  // '*' and '+' need something before them
    int depth = 0;
    for (std::size_t i = 0; i < expr.size(); ++i) {
        const char c = expr[i];
        switch (c) {
        case '?':
            out += '.';
            canRepeat = true;
            break;
        case '*':
        case '+':
            if (!canRepeat) {
                return std::nullopt;
            }
            out += c;
            canRepeat = false;
            break;
        case '\\':
            if (i + 1 >= expr.size()) {
                return std::nullopt;
            }
            AppendLiteral(out, expr[++i]);
            canRepeat = true;
            break;
        case '[': {
            std::size_t j = i + 1;
            out += '[';
            if (j < expr.size() && expr[j] == '^') {
                out += '^';
                ++j;
            }
            const std::size_t first = j;
            for (; j < expr.size() && (expr[j] != ']' || j == first); ++j) {
                const char m = expr[j];
                if (m == '\\' && j + 1 < expr.size()) {
                    out += '\\';
                    out += expr[++j];
                } else if (m == '-' && j != first && j + 1 < expr.size() && expr[j + 1] != ']') {
                    out += '-';
                } else if (m == '[' || m == ']' || m == '\\' || m == '^' || m == '-') {
                    out += '\\';
                    out += m;
                } else {
                    out += m;
                }
            }
            if (j >= expr.size() || j == first) {
                return std::nullopt;
            }
            out += ']';
            i = j;
            canRepeat = true;
            break;
        }
        case '(':
            ++depth;
            out += '(';
            canRepeat = false;
            break;
        case ')':
            if (depth == 0) {
                return std::nullopt;
            }
            --depth;
            out += ')';
            canRepeat = true;
            break;
        case '|':
            out += '|';
            canRepeat = false;
            break;
        case '{':
        case '}':
            return std::nullopt;
        default:
            AppendLiteral(out, c);
            canRepeat = true;
            break;
        }
    }
    if (depth != 0) {
        return std::nullopt;
    }
    return out;
}

}  // namespace

ResourceExpression::ResourceExpression(std::string_view expression)
{
    const auto translated = Translate(expression);
    if (!translated || expression.empty()) {
        return;
    }
    try {
        auto compiled = std::make_unique<Compiled>();
        compiled->pattern = std::regex(*translated, std::regex::ECMAScript | std::regex::icase);
        m_compiled = std::move(compiled);
    } catch (const std::regex_error&) {
        m_compiled.reset();
    }
}

ResourceExpression::~ResourceExpression() = default;
ResourceExpression::ResourceExpression(ResourceExpression&&) noexcept = default;
ResourceExpression& ResourceExpression::operator=(ResourceExpression&&) noexcept = default;

bool ResourceExpression::Matches(std::string_view resourceName) const
{
    if (!m_compiled) {
        return false;
    }
    return std::regex_match(resourceName.begin(), resourceName.end(), m_compiled->pattern);
}

}  // namespace sfpvisa
