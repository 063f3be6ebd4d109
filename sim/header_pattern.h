#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace sim {

// What a matched header carried: its numeric suffixes in order and its width keyword.
struct HeaderMatch {
    static constexpr std::size_t kMaxSuffixes = 4;
    std::array<long, kMaxSuffixes> suffixes{};
    std::size_t suffixCount = 0;
    int width = 0;  // bytes of the <W> node (1, 2, 4, 8, 12), 0 when the header has none
};

// A command header in SCPI notation: nodes separated by ':', upper-case letters giving the short
// form ("DIGital"), "#" after a mnemonic for a numeric suffix ("DATA#"), "<W>" for the width
// keyword (BYTE, WORD, LWORd, LW64, LW96), "[...]" around an optional node, "*" for a common
// command and a final "?" for a query. Example: "[SOURce]:DIGital:DATA#:<W>:BIT#?".
class HeaderPattern {
public:
    explicit HeaderPattern(std::string_view notation);

    bool IsQuery() const { return m_query; }
    bool IsCommon() const { return m_common; }

    // Whether the header nodes match; the suffixes and the width go to match.
    bool Matches(const std::string_view* nodes, std::size_t count, HeaderMatch& match) const;

    // The width in bytes of a width keyword, or 0.
    static int WidthOfKeyword(std::string_view word);

    // Whether word is the short or the long form of a mnemonic written with its short form in
    // upper case ("POSitive" accepts POS and POSITIVE, any case).
    static bool MatchesMnemonic(std::string_view word, std::string_view mnemonic);

private:
    struct Node {
        std::string longForm;  // upper case
        std::size_t shortLength = 0;
        bool suffix = false;
        bool width = false;
        bool optional = false;
    };
    bool MatchFrom(std::size_t patternIndex, const std::string_view* nodes, std::size_t count,
                   HeaderMatch& match) const;
    static bool MatchNode(const Node& node, std::string_view token, HeaderMatch& match);

    std::vector<Node> m_nodes;
    bool m_query = false;
    bool m_common = false;
};

}  // namespace sim
