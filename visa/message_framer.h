#pragma once

#include <cstddef>
#include <deque>
#include <string>

namespace sfpvisa {

// Cuts a byte stream from a device into reply messages: a message ends with a newline that is
// neither inside a quoted string nor inside an IEEE 488.2 definite-length block ("#<n><len>..."),
// so binary trace data holding newline bytes stays in one message.
class MessageFramer {
public:
    void Feed(const char* data, std::size_t size);
    // Takes the oldest complete message, newline included; false when there is none.
    bool Pop(std::string& message);
    bool HasMessage() const { return !m_complete.empty(); }
    // Forgets complete messages and the partial one.
    void Reset();

private:
    enum class State { Normal, Quoted, Hash, LengthDigits, BlockData };

    std::deque<std::string> m_complete;
    std::string m_current;
    State m_state = State::Normal;
    char m_quote = '"';
    int m_digitsLeft = 0;
    std::size_t m_blockLeft = 0;
};

}  // namespace sfpvisa
