#include "instrument/trace_buffer.h"

#include <utility>

unsigned char CTraceBuffer::Get(long long pos) const {
    if (pos < 0 || pos >= size_ || !bytes_) return 0;
    return bytes_[static_cast<std::size_t>(pos)];
}

void CTraceBuffer::Set(long long pos, unsigned char value) {
    if (pos < 0 || pos >= size_ || !bytes_) return;
    bytes_[static_cast<std::size_t>(pos)] = value;
}

void CTraceBuffer::Adopt(std::unique_ptr<unsigned char[]> bytes, int size) {
    bytes_ = std::move(bytes);
    size_ = (bytes_ && size > 0) ? size : 0;
}

void CTraceBuffer::Release() {
    bytes_.reset();
    size_ = 0;
}
