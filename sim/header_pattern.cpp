/*
 * Parses a header written in SCPI notation into a list of nodes once, then matches the
 * colon-separated nodes of incoming headers against that list. Matching backtracks over optional
 * nodes and collects numeric suffixes and the width keyword into a HeaderMatch. The constructor
 * moves a trailing '?' and a leading '*' into flags before splitting. Matches clears the result
 * and starts MatchFrom at the first node; MatchFrom calls MatchNode for each node.
 */
#include "sim/header_pattern.h"

#include <cctype>

namespace sim {

namespace {

// The cast to unsigned char matters because passing a negative char to std::toupper is undefined.
char Upper(char c) {
    return static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (Upper(a[i]) != Upper(b[i])) return false;
    }
    return true;
}

// Accepts exactly the full form or exactly the short form. With DIGITAL and a short length of 3,
// "dig" and "Digital" match, but "DIGI" does not.
bool MatchesForms(std::string_view word, std::string_view longForm, std::size_t shortLength) {
    if (word.size() == longForm.size()) return EqualsNoCase(word, longForm);
    return word.size() == shortLength && EqualsNoCase(word, longForm.substr(0, shortLength));
}

}  // namespace

HeaderPattern::HeaderPattern(std::string_view notation) {
    if (!notation.empty() && notation.back() == '?') {
        m_query = true;
        notation.remove_suffix(1);
    }
    if (!notation.empty() && notation.front() == '*') {
        m_common = true;
        notation.remove_prefix(1);
    }
    while (!notation.empty()) {
        // With no colon left, substr takes the whole rest and the loop ends after this node.
        const std::size_t colon = notation.find(':');
        std::string_view text = notation.substr(0, colon);
        notation =
            colon == std::string_view::npos ? std::string_view{} : notation.substr(colon + 1);
        Node node;
        // For "[SOURce]", the node is marked optional and the brackets are stripped before the
        // mnemonic is read.
        if (text.size() >= 2 && text.front() == '[' && text.back() == ']') {
            node.optional = true;
            text = text.substr(1, text.size() - 2);
        }
        if (text == "<W>") {
            node.width = true;
        } else {
            // The '#' is removed before the short form is counted, so "DATA#" gives the mnemonic
            // "DATA".
            if (!text.empty() && text.back() == '#') {
                node.suffix = true;
                text.remove_suffix(1);
            }
            // The short form is the run of leading characters that are not lower case: "DIGital"
            // gives 3, and "DATA" gives 4, the same as its full length.
            while (node.shortLength < text.size() &&
                   !std::islower(static_cast<unsigned char>(text[node.shortLength]))) {
                ++node.shortLength;
            }
            for (char c : text) node.longForm += Upper(c);
        }
        m_nodes.push_back(std::move(node));
    }
}

// Both "LWOR" and "LWORD" count as 4; any other word gives 0, which MatchNode treats as no match.
int HeaderPattern::WidthOfKeyword(std::string_view word) {
    if (EqualsNoCase(word, "BYTE")) return 1;
    if (EqualsNoCase(word, "WORD")) return 2;
    if (EqualsNoCase(word, "LWOR") || EqualsNoCase(word, "LWORD")) return 4;
    if (EqualsNoCase(word, "LW64")) return 8;
    if (EqualsNoCase(word, "LW96")) return 12;
    return 0;
}

// Derives the short length from the mnemonic on each call, with the same rule the constructor
// applies to pattern nodes.
bool HeaderPattern::MatchesMnemonic(std::string_view word, std::string_view mnemonic) {
    std::size_t shortLength = 0;
    while (shortLength < mnemonic.size() &&
           !std::islower(static_cast<unsigned char>(mnemonic[shortLength]))) {
        ++shortLength;
    }
    if (word.size() == mnemonic.size()) return EqualsNoCase(word, mnemonic);
    return word.size() == shortLength && EqualsNoCase(word, mnemonic.substr(0, shortLength));
}

bool HeaderPattern::MatchNode(const Node& node, std::string_view token, HeaderMatch& match) {
    if (node.width) {
        const int w = WidthOfKeyword(token);
        if (w == 0) return false;
        match.width = w;
        return true;
    }
    if (!node.suffix) return MatchesForms(token, node.longForm, node.shortLength);
    // The trailing digits are split off as the suffix. "DATA2" leaves "DATA" to match the mnemonic
    // and yields 2; "DATA" alone yields the default 1; "DATA0" yields 0.
    std::size_t alpha = token.size();
    while (alpha > 0 && std::isdigit(static_cast<unsigned char>(token[alpha - 1]))) --alpha;
    if (!MatchesForms(token.substr(0, alpha), node.longForm, node.shortLength)) return false;
    long value = 1;  // an omitted suffix means 1
    if (alpha < token.size()) {
        value = 0;
        for (std::size_t i = alpha; i < token.size(); ++i) {
            // Anything beyond 9999 is out of range for every suffix; keep it from overflowing.
            if (value < 100000) value = value * 10 + (token[i] - '0');
        }
    }
    // Beyond four suffixes the values are not stored, but the node still matches.
    if (match.suffixCount < HeaderMatch::kMaxSuffixes) match.suffixes[match.suffixCount++] = value;
    return true;
}

bool HeaderPattern::MatchFrom(std::size_t patternIndex, const std::string_view* nodes,
                              std::size_t count, HeaderMatch& match) const {
    // A match succeeds only when the pattern and the tokens run out together.
    if (patternIndex == m_nodes.size()) return count == 0;
    const Node& node = m_nodes[patternIndex];
    if (count > 0) {
        // Works on a copy, so that the suffixes of a branch that fails later do not leak into
        // match; the copy is committed only on full success.
        HeaderMatch attempt = match;
        if (MatchNode(node, nodes[0], attempt) &&
            MatchFrom(patternIndex + 1, nodes + 1, count - 1, attempt)) {
            match = attempt;
            return true;
        }
    }
    // If consuming the token fails, an optional node is skipped and the same tokens are tried
    // against the next node. For "[SOURce]:DIGital" and the tokens DIG, DATA1, "DIG" fails against
    // SOURCE, so SOURCE is skipped and DIG matches DIGITAL.
    return node.optional && MatchFrom(patternIndex + 1, nodes, count, match);
}

bool HeaderPattern::Matches(const std::string_view* nodes, std::size_t count,
                            HeaderMatch& match) const {
    // Resetting keeps suffixes and the width from an earlier call out of this result.
    match = HeaderMatch{};
    return MatchFrom(0, nodes, count, match);
}

}  // namespace sim
