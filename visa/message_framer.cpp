/*
 * Splits the bytes a device sends into reply messages, each ending at a newline. A small state
 * machine follows the text across calls: inside a quoted string a '#' starts nothing, and a
 * definite-length block such as "#15hello" is copied untouched, so a newline among its data bytes
 * ends nothing. Feed appends received bytes and Take hands them out from m_offset in pieces of at
 * most `max` bytes, so one message may take several calls to Take.
 */
#include "visa/message_framer.h"

#include <algorithm>

namespace sfpvisa {

void MessageFramer::Feed(const char* data, std::size_t size) {
    // The consumed front is erased once it is at least half of the buffer, so the buffer neither
    // grows without limit nor is shifted on every Feed.
    if (m_offset > 0 && m_offset >= m_buffer.size() / 2) {
        m_buffer.erase(0, m_offset);
        m_offset = 0;
    }
    m_buffer.append(data, size);
}

bool MessageFramer::Take(std::string& piece, std::size_t max) {
    std::size_t taken = 0;
    // Appends to `piece` without clearing it, and stops at `max` bytes or when the buffered bytes
    // run out; false means the message has not ended yet and a later Feed and Take must continue
    // it.
    while (taken < max && m_offset < m_buffer.size()) {
        m_inMessage = true;
        if (m_state == State::BlockData) {
            // Block data is copied in one step, bounded by the bytes left in the block, the bytes
            // buffered and the room left in the piece.
            const std::size_t take =
                std::min({m_blockLeft, m_buffer.size() - m_offset, max - taken});
            piece.append(m_buffer, m_offset, take);
            m_offset += take;
            taken += take;
            m_blockLeft -= take;
            if (m_blockLeft == 0) {
                m_state = State::Normal;
            }
            continue;
        }
        const char c = m_buffer[m_offset++];
        piece += c;
        ++taken;
        bool ends = false;
        switch (m_state) {
            case State::Normal:
                if (c == '\n') {
                    ends = true;
                } else if (c == '"' || c == '\'') {
                    // The opening quote is kept, so only the same character closes the string; the
                    // other kind of quote inside it is plain text.
                    m_quote = c;
                    m_state = State::Quoted;
                } else if (c == '#') {
                    m_state = State::Hash;
                }
                break;
            case State::Quoted:
                if (c == m_quote) {
                    m_state = State::Normal;
                } else if (c == '\n') {
                    // A newline ends the message even inside an unbalanced quote.
                    ends = true;
                    m_state = State::Normal;
                }
                break;
            case State::Hash:
                if (c >= '1' && c <= '9') {
                    // "#15hello\n": '1' announces one length digit, '5' makes a block of five
                    // bytes, "hello" is copied as data, and the '\n' then ends the message.
                    m_digitsLeft = c - '0';
                    m_blockLeft = 0;
                    m_state = State::LengthDigits;
                } else {
                    // "#0" (indefinite length) and a lone '#' end at the newline like plain text.
                    m_state = State::Normal;
                    ends = c == '\n';
                }
                break;
            case State::LengthDigits:
                // A non-digit among the length digits gives up the block and falls back to plain
                // text.
                if (c < '0' || c > '9') {
                    m_state = State::Normal;
                    ends = c == '\n';
                    break;
                }
                if (m_blockLeft < (std::size_t{1} << 40)) {
                    m_blockLeft = m_blockLeft * 10 + static_cast<std::size_t>(c - '0');
                }
                if (--m_digitsLeft == 0) {
                    // A zero length such as "#10" announces no data bytes, so plain text resumes
                    // at once.
                    m_state = m_blockLeft > 0 ? State::BlockData : State::Normal;
                }
                break;
            case State::BlockData:
                break;
        }
        if (ends) {
            // m_inMessage stays true from the first byte taken until the byte that ends the
            // message.
            m_inMessage = false;
            return true;
        }
    }
    return false;
}

// Drops the buffered bytes and the whole parse state, so the next byte fed starts a new message.
void MessageFramer::Reset() {
    m_buffer.clear();
    m_offset = 0;
    m_inMessage = false;
    m_state = State::Normal;
    m_digitsLeft = 0;
    m_blockLeft = 0;
}

}  // namespace sfpvisa
