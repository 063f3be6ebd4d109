#pragma once

#include <cstddef>
#include <memory>
#include <span>

// The host copy of the current trace (`traceData`): a byte buffer owned by the
// application object and replaced only by CInstrument::AllocateTraceBuffer. The size is the
// number of bytes actually allocated; every access through Get/Set is bounded by it, so a
// missing buffer (size 0) is never touched.
class CTraceBuffer {
public:
    CTraceBuffer() = default;
    CTraceBuffer(const CTraceBuffer&) = delete;
    CTraceBuffer& operator=(const CTraceBuffer&) = delete;
    CTraceBuffer(CTraceBuffer&&) noexcept = default;
    CTraceBuffer& operator=(CTraceBuffer&&) noexcept = default;

    // Number of bytes held (0 when there is no buffer).
    int Size() const { return m_size; }
    bool Empty() const { return m_size == 0; }

    // The bytes; null when there is no buffer. Writers stay below Size().
    unsigned char* Data() { return m_bytes.get(); }
    const unsigned char* Data() const { return m_bytes.get(); }
    std::span<unsigned char> Bytes() { return {m_bytes.get(), static_cast<std::size_t>(m_size)}; }
    std::span<const unsigned char> Bytes() const {
        return {m_bytes.get(), static_cast<std::size_t>(m_size)};
    }

    // Bounded byte access: a read outside 0..Size()-1 gives 0, a write there is dropped.
    unsigned char Get(long long pos) const;
    void Set(long long pos, unsigned char value);

    // Takes `bytes` (exactly `size` bytes) as the new buffer and releases the old one.
    void Adopt(std::unique_ptr<unsigned char[]> bytes, int size);
    // Releases the buffer (the application's final clean-up).
    void Release();

private:
    std::unique_ptr<unsigned char[]> m_bytes;
    int m_size = 0;
};
