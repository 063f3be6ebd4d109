#include "visa/message_framer.h"

#include <algorithm>

namespace sfpvisa {

void MessageFramer::Feed(const char* data, std::size_t size)
{
    std::size_t i = 0;
    while (i < size) {
        if (m_state == State::BlockData) {
            const std::size_t take = std::min(m_blockLeft, size - i);
            m_current.append(data + i, take);
            i += take;
            m_blockLeft -= take;
            if (m_blockLeft == 0) {
                m_state = State::Normal;
            }
            continue;
        }
        const char c = data[i++];
        m_current += c;
        switch (m_state) {
        case State::Normal:
            if (c == '\n') {
                m_complete.push_back(std::move(m_current));
                m_current.clear();
            } else if (c == '"' || c == '\'') {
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
                m_complete.push_back(std::move(m_current));
                m_current.clear();
                m_state = State::Normal;
            }
            break;
        case State::Hash:
            if (c >= '1' && c <= '9') {
                m_digitsLeft = c - '0';
                m_blockLeft = 0;
                m_state = State::LengthDigits;
            } else {
                // "#0" (indefinite length) and a lone '#' end at the newline like plain text.
                m_state = State::Normal;
                if (c == '\n') {
                    m_complete.push_back(std::move(m_current));
                    m_current.clear();
                }
            }
            break;
        case State::LengthDigits:
            if (c < '0' || c > '9') {
                m_state = State::Normal;
                if (c == '\n') {
                    m_complete.push_back(std::move(m_current));
                    m_current.clear();
                }
                break;
            }
            if (m_blockLeft < (std::size_t{1} << 40)) {
                m_blockLeft = m_blockLeft * 10 + static_cast<std::size_t>(c - '0');
            }
            if (--m_digitsLeft == 0) {
                m_state = m_blockLeft > 0 ? State::BlockData : State::Normal;
            }
            break;
        case State::BlockData:
            break;
        }
    }
}

bool MessageFramer::Pop(std::string& message)
{
    if (m_complete.empty()) {
        return false;
    }
    message = std::move(m_complete.front());
    m_complete.pop_front();
    return true;
}

void MessageFramer::Reset()
{
    m_complete.clear();
    m_current.clear();
    m_state = State::Normal;
    m_digitsLeft = 0;
    m_blockLeft = 0;
}

}  // namespace sfpvisa
