#pragma once

#include <optional>
#include <string>
#include <string_view>

// printf-style formatting and number parsing that never follow the process locale: the
// decimal point is always '.', there is no digit grouping.
std::string FormatText(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::optional<double> ParseDouble(std::string_view text);             // whole text, C syntax
std::optional<long> ParseLong(std::string_view text, int base = 10);  // whole text
