/*
 * Maps SCPI error numbers to their texts and to event status bits, and keeps the module's bounded
 * first-in, first-out queue of errors. Push appends each non-zero code. PopFormatted takes the
 * oldest code and renders it as a reply with ErrorText. ErrorText first looks the exact number up
 * in kErrors, then falls back to the text of the number's class.
 */
#include "sim/error_queue.h"

#include <utility>

namespace sim {

namespace {

struct ErrorEntry {
    int code;
    const char* text;
};

// Looked up linearly by exact code. Numbers missing from the table get their class text from
// ErrorText's range checks.
constexpr ErrorEntry kErrors[] = {
    {0, "No error"},
    {-100, "Command error"},
    {-101, "Invalid character"},
    {-102, "Syntax error"},
    {-103, "Invalid separator"},
    {-104, "Data type error"},
    {-108, "Parameter not allowed"},
    {-109, "Missing parameter"},
    {-110, "Command header error"},
    {-111, "Header separator error"},
    {-112, "Program mnemonic too long"},
    {-113, "Undefined header"},
    {-114, "Header suffix out of range"},
    {-120, "Numeric data error"},
    {-121, "Invalid character in number"},
    {-123, "Exponent too large"},
    {-124, "Too many digits"},
    {-131, "Invalid suffix"},
    {-138, "Suffix not allowed"},
    {-141, "Invalid character data"},
    {-144, "Character data too long"},
    {-148, "Character data not allowed"},
    {-150, "String data error"},
    {-151, "Invalid string data"},
    {-158, "String data not allowed"},
    {-160, "Block data error"},
    {-161, "Invalid block data"},
    {-168, "Block data not allowed"},
    {-200, "Execution error"},
    {-221, "Settings conflict"},
    {-222, "Data out of range"},
    {-223, "Too much data"},
    {-224, "Illegal parameter value"},
    {-225, "Out of memory"},
    {-300, "Device-specific error"},
    {-330, "Self-test failed"},
    {-350, "Queue overflow"},
    {-363, "Input buffer overrun"},
    {-400, "Query error"},
    {-410, "Query INTERRUPTED"},
    {-420, "Query UNTERMINATED"},
};

}  // namespace

// For example, -115 is not in the table and lies in -199..-100, so it yields "Command error".
// Numbers outside the three ranges, such as -310 or any positive number, yield "Device-specific
// error".
std::string ErrorText(int code) {
    for (const auto& e : kErrors) {
        if (e.code == code) return e.text;
    }
    if (code <= -100 && code > -200) return "Command error";
    if (code <= -200 && code > -300) return "Execution error";
    if (code <= -400 && code > -500) return "Query error";
    return "Device-specific error";
}

// Uses the same class ranges as ErrorText: for example, -222 gives 0x10 and -350 gives 0x08.
unsigned EventBitOfError(int code) {
    if (code == 0) return 0;
    if (code <= -100 && code > -200) return 0x20;
    if (code <= -200 && code > -300) return 0x10;
    if (code <= -400 && code > -500) return 0x04;
    return 0x08;
}

void ErrorQueue::Push(int code) {
    // 0 means "no error" and is never queued.
    if (code == 0) return;
    // At capacity, the 21st push overwrites the 20th entry with -350. The size stays 20 and the 19
    // oldest errors are kept.
    if (m_codes.size() >= kCapacity) {
        m_codes.back() = -350;
        return;
    }
    m_codes.push_back(code);
}

std::string ErrorQueue::PopFormatted() {
    // An empty queue yields "0,\"No error\"".
    int code = 0;
    if (!m_codes.empty()) {
        code = m_codes.front();
        m_codes.pop_front();
    }
    std::string reply = std::to_string(code);
    reply += ",\"";
    reply += ErrorText(code);
    reply += '"';
    return reply;
}

}  // namespace sim
