#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace sfpvisa {

// A resource search expression as viFindRsrc takes it: '?' any one character, '*' and '+' zero or
// more / one or more of what precedes, [list] and [^list] with ranges, '|' alternatives, '( )'
// grouping, '\' quoting the next character. Matching ignores case and covers the whole name.
class ResourceExpression {
public:
    // The longest expression taken: longer ones are not valid. It also bounds the nesting the
    // compiler's recursion goes through.
    static constexpr std::size_t kLongest = 256;

    // Compiles the expression; Valid() tells whether it was well formed.
    explicit ResourceExpression(std::string_view expression);
    ~ResourceExpression();
    ResourceExpression(ResourceExpression&&) noexcept;
    ResourceExpression& operator=(ResourceExpression&&) noexcept;

    bool Valid() const { return m_compiled != nullptr; }
    bool Matches(std::string_view resourceName) const;

    struct Compiled;  // the compiled form, private to the implementation

private:
    std::unique_ptr<Compiled> m_compiled;
};

}  // namespace sfpvisa
