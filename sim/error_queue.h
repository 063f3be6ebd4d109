#pragma once

#include <cstddef>
#include <deque>
#include <string>

namespace sim {

// The standard text of a SCPI error number; numbers without a text of their own get the text of
// their class ("Command error", "Execution error", ...). 0 is "No error".
std::string ErrorText(int code);

// The bit of the event status register that an error number sets (command, execution,
// device-dependent or query error), or 0 for 0.
unsigned EventBitOfError(int code);

// The module's error queue, oldest first. When full, the newest entry becomes "Queue overflow".
class ErrorQueue {
public:
    static constexpr std::size_t kCapacity = 20;

    void Push(int code);
    // Removes and returns the oldest entry formatted as a reply: <code>,"<text>".
    std::string PopFormatted();
    std::size_t Count() const { return m_codes.size(); }
    bool Empty() const { return m_codes.empty(); }
    void Clear() { m_codes.clear(); }
    // Removes the entries after the first `count`.
    void KeepFirst(std::size_t count) {
        if (m_codes.size() > count) m_codes.resize(count);
    }

private:
    std::deque<int> m_codes;
};

}  // namespace sim
