#pragma once
// Writing an attribute's value into the caller's buffer, as viGetAttribute hands it over.

#include <algorithm>
#include <cstring>
#include <string_view>

#include "visa/visa.h"

namespace sfpvisa {

template <typename T>
ViStatus PutAttribute(void* out, T value) {
    std::memcpy(out, &value, sizeof value);
    return VI_SUCCESS;
}

// A string attribute, cut to fit a VISA descriptor buffer and terminated.
inline ViStatus PutStringAttribute(void* out, std::string_view text) {
    const std::size_t n = std::min<std::size_t>(text.size(), VI_FIND_BUFLEN - 1);
    std::memcpy(out, text.data(), n);
    static_cast<char*>(out)[n] = '\0';
    return VI_SUCCESS;
}

}  // namespace sfpvisa
