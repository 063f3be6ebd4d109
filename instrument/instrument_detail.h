#pragma once
// What the instrument's shadow-state code and its trace helpers share: port test and plain-ASCII
// character tests and conversions. Never <cctype>, so that nothing here follows the process locale.

#include <string>

#include "instrument/model_traits.h"

namespace instrument_detail {

inline bool IsPort(int port) {
    return port >= 0 && port < kPortCount;
}

inline bool IsDecimalDigit(char c) {
    return c >= '0' && c <= '9';
}

// Value of a hexadecimal digit, or -1.
inline int HexDigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

inline char ToUpperAscii(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

inline constexpr char kHexDigits[] = "0123456789ABCDEF";

// Whether data text is hexadecimal: it holds a letter A..F (either case) or a "0x".
inline bool LooksHexadecimal(const std::string& text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if ((c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f') ||
            (c == '0' && i + 1 < text.size() && text[i + 1] == 'x')) {
            return true;
        }
    }
    return false;
}

}  // namespace instrument_detail
