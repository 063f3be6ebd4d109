#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tqt5150 {

// A reply line cut into the response units its queries produced: split at ';' outside quoted
// strings and outside definite-length blocks. The trailing line feed is dropped first.
std::vector<std::string_view> SplitReplyUnits(std::string_view reply);

// Numbers in replies: plain decimal in the C locale, whatever the process locale says.
std::optional<long long> ParseInteger(std::string_view text);
std::optional<double> ParseReal(std::string_view text);
// Comma-separated integers, exactly `count` of them.
std::optional<std::vector<long long>> ParseIntegerList(std::string_view text, std::size_t count);

// An IEEE 488.2 definite-length block "#<d><len><bytes>" that fills the whole unit; its payload.
std::optional<std::string_view> ParseDefiniteBlock(std::string_view unit);
std::string MakeDefiniteBlock(std::string_view payload);

// A "SYST:ERR?" reply: <code>,"<text>" (a doubled quote inside stands for one).
bool ParseErrorReply(std::string_view unit, int& code, std::string& text);

// A real number as the module reads it: shortest exact decimal, C locale, upper-case exponent;
// nothing for NaN and infinities.
std::optional<std::string> FormatReal(double value);

// A trace name the command syntax can carry inside double quotes: not empty, printable ASCII,
// no double quote. Everything else (length, first character) is the module's to judge. An empty
// name is refused here because a trace transfer runs with error detection off: the module's
// refusal would reach the user only at some later operation, the refusal here at once.
bool IsSendableTraceName(const char* name);
std::string QuoteTraceName(const char* name);

}  // namespace tqt5150
