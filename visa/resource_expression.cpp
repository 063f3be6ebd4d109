/*
 * Compiles a viFindRsrc-style search expression into a nondeterministic automaton and runs names
 * through it. The Compiler parses by recursive descent (Alternatives, then Sequence, then Atom or
 * Class), and each level hands back a Fragment whose open exits are patched once the next piece
 * exists. Matches keeps the set of Set and Match states reachable after each character, and
 * AddState follows Epsilon and Split links. ResourceExpression owns the Compiled form through a
 * unique_ptr that stays null when compilation fails, so an invalid expression matches nothing.
 */
#include "visa/resource_expression.h"

#include <bitset>
#include <cctype>
#include <utility>
#include <vector>

namespace sfpvisa {

// The expression compiled into a Thompson automaton, run over the name with a set of states:
// time proportional to name length times expression length, whatever the expression.
struct ResourceExpression::Compiled {
    // Set reads one character from its bitset and goes on to out. Split goes on to both out and
    // out1 without reading. Epsilon passes straight to out. Match accepts the name.
    enum class Kind { Set, Split, Epsilon, Match };
    struct State {
        Kind kind = Kind::Epsilon;
        std::bitset<256> set;  // Kind::Set: the characters it accepts
        // -1 while still unconnected; AddState skips negative targets.
        int out = -1;
        int out1 = -1;  // Kind::Split: the second way on
    };
    std::vector<State> states;
    int start = -1;
};

namespace {

using Compiled = ResourceExpression::Compiled;
using Kind = Compiled::Kind;

// A piece of automaton under construction: its entry state and the exits still to be connected.
struct Fragment {
    // Index into Compiled::states.
    int start = -1;
    std::vector<std::pair<int, int>> exits;  // (state, 0 = out / 1 = out1)
};

class Compiler {
public:
    // States are appended to `compiled`, and Compile is meant to run once per Compiled.
    Compiler(std::string_view expression, Compiled& compiled) : m_text(expression), m_c(compiled) {}

    // Fails when parsing stopped before the end: for "a)", Alternatives returns at ')', so m_pos
    // is 1 while the size is 2.
    bool Compile() {
        Fragment whole = Alternatives();
        if (!m_ok || m_pos != m_text.size()) {
            return false;
        }
        // The Match state is added last, and every exit left open by the whole expression is
        // joined to it.
        const int match = Add(Kind::Match);
        Connect(whole, match);
        m_c.start = whole.start;
        return true;
    }

private:
    // Returns the new state's index. Callers keep indices rather than references because push_back
    // may reallocate the vector.
    int Add(Kind kind) {
        Compiled::State state;
        state.kind = kind;
        m_c.states.push_back(state);
        return static_cast<int>(m_c.states.size()) - 1;
    }

    void Connect(const Fragment& fragment, int target) {
        for (const auto& [state, which] : fragment.exits) {
            (which == 0 ? m_c.states[static_cast<std::size_t>(state)].out
                        : m_c.states[static_cast<std::size_t>(state)].out1) = target;
        }
    }

    // One Set state whose own out is the fragment's only exit.
    Fragment Single(const std::bitset<256>& set) {
        const int state = Add(Kind::Set);
        m_c.states[static_cast<std::size_t>(state)].set = set;
        return Fragment{state, {{state, 0}}};
    }

    // Adds both cases with std::toupper and std::tolower, so 'g' gives {g, G} while a digit adds
    // only itself.
    static void AddCaseless(std::bitset<256>& set, unsigned char c) {
        set.set(c);
        set.set(static_cast<unsigned char>(std::toupper(c)));
        set.set(static_cast<unsigned char>(std::tolower(c)));
    }

    // Left-associative: "a|b|c" first builds Split(a, b), then Split(that, c); the exits of all
    // branches are gathered so each one leads on to what follows.
    Fragment Alternatives() {
        Fragment result = Sequence();
        while (m_ok && m_pos < m_text.size() && m_text[m_pos] == '|') {
            ++m_pos;
            Fragment other = Sequence();
            const int split = Add(Kind::Split);
            m_c.states[static_cast<std::size_t>(split)].out = result.start;
            m_c.states[static_cast<std::size_t>(split)].out1 = other.start;
            result.start = split;
            result.exits.insert(result.exits.end(), other.exits.begin(), other.exits.end());
        }
        return result;
    }

    // Starting with an Epsilon state keeps an empty sequence a valid fragment with one exit, so
    // "a|" and "()" are accepted.
    Fragment Sequence() {
        const int empty = Add(Kind::Epsilon);
        Fragment result{empty, {{empty, 0}}};
        while (m_ok && m_pos < m_text.size() && m_text[m_pos] != '|' && m_text[m_pos] != ')') {
            Fragment atom = Atom();
            if (!m_ok) {
                break;
            }
            // The repetition applies only to the atom just read. For "a*", the split's out loops
            // back to a, a's exit returns to the split, and the fragment starts at the split. For
            // "a+", it starts at a, so at least one a is needed.
            if (m_pos < m_text.size() && (m_text[m_pos] == '*' || m_text[m_pos] == '+')) {
                const bool zeroAllowed = m_text[m_pos] == '*';
                ++m_pos;
                const int split = Add(Kind::Split);
                m_c.states[static_cast<std::size_t>(split)].out = atom.start;
                Connect(atom, split);
                atom = Fragment{zeroAllowed ? split : atom.start, {{split, 1}}};
            }
            // The exits left so far now lead into this atom, and the atom's exits become the open
            // ones.
            Connect(result, atom.start);
            result.exits = std::move(atom.exits);
        }
        return result;
    }

    // Callers guarantee m_pos is inside the text and not at '|' or ')'.
    Fragment Atom() {
        const char c = m_text[m_pos++];
        std::bitset<256> set;
        switch (c) {
            case '?':
                // '?' accepts every byte value.
                set.set();
                return Single(set);
            case '*':
            case '+':
            case '{':
            case '}':
            case ']':
                // A '*' or '+' arriving here has nothing before it, as in a leading "*" or the
                // second star of "a**".
                m_ok = false;  // nothing to repeat, or an attribute filter (not offered)
                return {};
            case '\\':
                if (m_pos >= m_text.size()) {
                    m_ok = false;
                    return {};
                }
                AddCaseless(set, static_cast<unsigned char>(m_text[m_pos++]));
                return Single(set);
            case '(': {
                // "(a" fails for the missing ')', while "()" yields the empty sequence.
                Fragment inner = Alternatives();
                if (!m_ok || m_pos >= m_text.size() || m_text[m_pos] != ')') {
                    m_ok = false;
                    return {};
                }
                ++m_pos;
                return inner;
            }
            case '[':
                return Class();
            default:
                AddCaseless(set, static_cast<unsigned char>(c));
                return Single(set);
        }
    }

    // After '[': a list of characters and ranges up to ']', negated by a leading '^'.
    Fragment Class() {
        std::bitset<256> set;
        bool negated = false;
        if (m_pos < m_text.size() && m_text[m_pos] == '^') {
            negated = true;
            ++m_pos;
        }
        bool any = false;
        // The `!any` test lets ']' be the first member: "[]a]" accepts ']' and 'a', and "[^]]"
        // excludes only ']'.
        while (m_pos < m_text.size() && (m_text[m_pos] != ']' || !any)) {
            unsigned char first = static_cast<unsigned char>(m_text[m_pos++]);
            if (first == '\\' && m_pos < m_text.size()) {
                first = static_cast<unsigned char>(m_text[m_pos++]);
            }
            unsigned char last = first;
            // A '-' followed by ']' stays literal: in "[a-]", 'a' is read alone and '-' on the
            // next pass.
            if (m_pos + 1 < m_text.size() && m_text[m_pos] == '-' && m_text[m_pos + 1] != ']') {
                last = static_cast<unsigned char>(m_text[m_pos + 1]);
                m_pos += 2;
                // Reversed ranges such as "[z-a]" make the expression invalid.
                if (last < first) {
                    m_ok = false;
                    return {};
                }
            }
            // An unsigned counter, so a range ending at byte 255 still ends instead of wrapping.
            for (unsigned c = first; c <= last; ++c) {
                AddCaseless(set, static_cast<unsigned char>(c));
            }
            any = true;
        }
        if (m_pos >= m_text.size()) {
            m_ok = false;  // no closing ']'
            return {};
        }
        ++m_pos;
        // Flipping after case folding: "[^a]" rejects both 'a' and 'A'.
        if (negated) {
            set.flip();
        }
        return Single(set);
    }

    std::string_view m_text;
    Compiled& m_c;
    std::size_t m_pos = 0;
    bool m_ok = true;
};

// Adds a state and everything reachable from it without reading a character. Iterative: a chain
// of empty and split states is as long as the expression.
void AddState(const Compiled& c, int first, std::vector<int>& list, std::vector<char>& marked,
              std::vector<int>& pending) {
    // `pending` is a scratch stack owned by the caller, reused across calls.
    pending.clear();
    pending.push_back(first);
    while (!pending.empty()) {
        const int state = pending.back();
        pending.pop_back();
        // `marked` keeps a state from being added twice within one step, which also stops cycles
        // made by '*' loops.
        if (state < 0 || marked[static_cast<std::size_t>(state)] != 0) {
            continue;
        }
        marked[static_cast<std::size_t>(state)] = 1;
        const Compiled::State& s = c.states[static_cast<std::size_t>(state)];
        if (s.kind == Kind::Epsilon) {
            pending.push_back(s.out);
        } else if (s.kind == Kind::Split) {
            // out is pushed last so it is explored first.
            pending.push_back(s.out1);
            pending.push_back(s.out);
        } else {
            // Only Set and Match states enter the list, since those are the only ones that read or
            // accept.
            list.push_back(state);
        }
    }
}

}  // namespace

ResourceExpression::ResourceExpression(std::string_view expression) {
    // An empty expression, or one longer than kLongest, leaves the object invalid.
    if (expression.empty() || expression.size() > kLongest) {
        return;
    }
    auto compiled = std::make_unique<Compiled>();
    // The compiled form is kept only on success, so Valid() is false after any parse error.
    if (Compiler(expression, *compiled).Compile()) {
        m_compiled = std::move(compiled);
    }
}

// Defaulted here, where Compiled is complete, as unique_ptr needs for destruction.
ResourceExpression::~ResourceExpression() = default;
ResourceExpression::ResourceExpression(ResourceExpression&&) noexcept = default;
ResourceExpression& ResourceExpression::operator=(ResourceExpression&&) noexcept = default;

bool ResourceExpression::Matches(std::string_view resourceName) const {
    if (!m_compiled) {
        return false;
    }
    const Compiled& c = *m_compiled;
    std::vector<int> current;
    std::vector<int> next;
    std::vector<char> marked(c.states.size(), 0);
    std::vector<int> pending;
    // The closure of the start state is taken before any character is read.
    AddState(c, c.start, current, marked, pending);
    for (const char ch : resourceName) {
        next.clear();
        // Marks are cleared for each character, since each step builds a fresh set.
        std::fill(marked.begin(), marked.end(), 0);
        for (const int state : current) {
            const Compiled::State& s = c.states[static_cast<std::size_t>(state)];
            if (s.kind == Kind::Set && s.set.test(static_cast<unsigned char>(ch))) {
                AddState(c, s.out, next, marked, pending);
            }
        }
        current.swap(next);
        // Stops early once no state can read further.
        if (current.empty()) {
            return false;
        }
    }
    // A match needs the whole name consumed and a Match state reached: "GPIB?*" matches
    // "gpib0::9::INSTR", with the letters compared caselessly and "?*" taking the rest.
    for (const int state : current) {
        if (c.states[static_cast<std::size_t>(state)].kind == Kind::Match) {
            return true;
        }
    }
    return false;
}

}  // namespace sfpvisa
