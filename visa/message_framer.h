#pragma once

#include <cstddef>
#include <string>

namespace sfpvisa {

// Cuts a byte stream from a device into reply messages: a message ends with a newline that is
// neither inside a quoted string nor inside an IEEE 488.2 definite-length block ("#<n><len>..."),
// so binary trace data holding newline bytes stays in one message. The framer only holds the
// bytes fed and not yet taken; the caller bounds that by feeding no more than it can keep, and
// takes messages out in pieces of the size it wants, so a long message (or a block whose header
// announces more than will ever come) never has to be held whole.
class MessageFramer {
public:
    void Feed(const char* data, std::size_t size);
    // Appends to `piece` at most `max` bytes of the current message; true when they include the
    // newline that ends it (the next Take starts a new message).
    bool Take(std::string& piece, std::size_t max);
    // Bytes fed and not yet taken.
    std::size_t Buffered() const { return m_buffer.size() - m_offset; }
    // Whether a message has been started and not finished by what was taken so far.
    bool InMessage() const { return m_inMessage; }
    // Forgets the buffered bytes and the partial message.
    void Reset();

private:
    enum class State { Normal, Quoted, Hash, LengthDigits, BlockData };

    std::string m_buffer;
    std::size_t m_offset = 0;
    bool m_inMessage = false;
    State m_state = State::Normal;
    char m_quote = '"';
    int m_digitsLeft = 0;
    std::size_t m_blockLeft = 0;
};

}  // namespace sfpvisa
