/*
 * Formats and parses numbers under the "C" locale whatever the process locale is: each call
 * installs it for the current thread through a scope object, which puts the thread's previous
 * locale back on return.
 */
#include "framework/text_format.h"

#include <locale.h>

#include <cerrno>
#include <charconv>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// The "C" locale, made once and kept for the life of the process (it never changes).
locale_t CLocale() {
    static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return c;
}

// Makes the "C" locale current for this thread for its lifetime.
class CLocaleScope {
public:
    CLocaleScope() : m_old(uselocale(CLocale())) {}
    ~CLocaleScope() { uselocale(m_old); }
    CLocaleScope(const CLocaleScope&) = delete;
    CLocaleScope& operator=(const CLocaleScope&) = delete;

private:
    locale_t m_old;
};

}  // namespace

std::string FormatText(const char* format, ...) {
    CLocaleScope scope;
    va_list args;
    va_start(args, format);
    va_list copy;
    // The first vsnprintf consumes args, so a copy is kept for a second pass when the text does
    // not fit the stack buffer.
    va_copy(copy, args);
    char small[256];
    int n = std::vsnprintf(small, sizeof small, format, args);
    va_end(args);
    std::string out;
    if (n < 0) {
        va_end(copy);
        return out;
    }
    // n excludes the terminating NUL: a 300-character result gives n = 300, fails this test and is
    // formatted again into 301 bytes.
    if (static_cast<size_t>(n) < sizeof small) {
        out.assign(small, static_cast<size_t>(n));
    } else {
        std::vector<char> big(static_cast<size_t>(n) + 1);
        std::vsnprintf(big.data(), big.size(), format, copy);
        out.assign(big.data(), static_cast<size_t>(n));
    }
    va_end(copy);
    return out;
}

std::optional<double> ParseDouble(std::string_view text) {
    if (text.empty()) return std::nullopt;
    // strtod needs a NUL-terminated string, which a string_view does not promise.
    std::string s(text);
    CLocaleScope scope;
    char* end = nullptr;
    errno = 0;
    double v = std::strtod(s.c_str(), &end);
    // The whole text must be consumed and out-of-range values are rejected; strtod itself skips
    // leading blanks.
    if (end != s.c_str() + s.size() || errno == ERANGE) return std::nullopt;
    return v;
}

std::optional<long> ParseLong(std::string_view text, int base) {
    if (text.empty()) return std::nullopt;
    long v = 0;
    const char* first = text.data();
    const char* last = text.data() + text.size();
    // from_chars rejects a leading '+', so one is skipped here; a lone "+" then fails as empty
    // input.
    if (*first == '+') ++first;
    auto [ptr, ec] = std::from_chars(first, last, v, base);
    if (ec != std::errc() || ptr != last) return std::nullopt;
    return v;
}
