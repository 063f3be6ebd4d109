/*
 * Gives bounds-checked access to an owned byte array and lets it be taken over or released. m_size
 * stays 0 whenever there are no bytes.
 */
#include "instrument/trace_buffer.h"

#include <utility>

unsigned char CTraceBuffer::Get(long long pos) const {
    if (pos < 0 || pos >= m_size || !m_bytes) return 0;
    return m_bytes[static_cast<std::size_t>(pos)];
}

void CTraceBuffer::Set(long long pos, unsigned char value) {
    if (pos < 0 || pos >= m_size || !m_bytes) return;
    m_bytes[static_cast<std::size_t>(pos)] = value;
}

void CTraceBuffer::Adopt(std::unique_ptr<unsigned char[]> bytes, int size) {
    m_bytes = std::move(bytes);
    // Adopt(nullptr, 8) leaves Size() at 0.
    m_size = (m_bytes && size > 0) ? size : 0;
}

void CTraceBuffer::Release() {
    m_bytes.reset();
    m_size = 0;
}
