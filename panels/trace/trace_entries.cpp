/*
 * Index arithmetic, row text and entry insert/delete for the entry window, all stateless and given
 * the size and width on each call. MoveTraceIndex and CommitTraceIndex both end in
 * AlignTraceIndex, which caps the index, floors it at 0 and aligns it down. Insert and delete
 * rotate one entry's bytes within a fixed-size span, using 64-bit offsets.
 */
#include "panels/trace/trace_entries.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>

namespace {

constexpr int kMaxWidth = 12;
constexpr long long kIntMax = 0x7FFFFFFF;

bool IsHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return c - 'a' + 10;
}

// Keeps the index inside the limit for widths below 8, not negative, aligned to the width.
int AlignTraceIndex(int index, int width, int size) {
    if (width < 8) index = std::min(index, TraceIndexLimit(width, size));
    index = std::max(index, 0);
    return width * (index / width);
}

void AppendLatin1(std::string& out, unsigned char code) {
    if (code < 0x80) {
        out.push_back(static_cast<char>(code));
    } else {
        // Two-byte UTF-8 for 0x80..0xFF. Example: 0xE9 gives C3 A9.
        out.push_back(static_cast<char>(0xC0 | (code >> 6)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
}

}  // namespace

int RowBytes(int width) {
    return std::clamp(width, 1, 4);
}

int TraceIndexLimit(int width, int size) {
    if (width < 1) return 0;
    // Width times (entries rounded up, minus 3). Example: size 18 at width 4 holds 5 entries, so
    // the limit is 8. Size 10 gives -4, clamped to 0.
    const long long limit =
        static_cast<long long>(width) * ((static_cast<long long>(width) + size - 1) / width - 3);
    return limit < 0 ? 0 : static_cast<int>(limit);
}

int MoveTraceIndex(int index, int delta, int width, int size) {
    if (width < 1) return 0;
    long long i = index;
    // A move past either end leaves the index as it was before aligning. 64-bit arithmetic keeps
    // index + delta from overflowing.
    if (delta > 0) {
        if (i + delta < size) i += delta;
    } else if (i + delta >= 0) {
        i += delta;
    }
    return AlignTraceIndex(static_cast<int>(std::clamp<long long>(i, 0, kIntMax)), width, size);
}

int CommitTraceIndex(std::string_view text, int width, int size) {
    if (width < 1) return 0;
    int c = 0;
    int digits = 0;
    for (char ch : text) {
        if (ch < '0' || ch > '9') continue;
        // Nine digits stay below 10^9, so c fits an int. Skipped characters such as '-' mean c is
        // never negative.
        if (digits == 9) break;
        c = c * 10 + (ch - '0');
        ++digits;
    }
    // Size 0 gives -1 here, which AlignTraceIndex raises to 0. Example: "1,234" at width 4, size
    // 2000 gives 1234, aligned to 1232.
    if (c >= size) c = size - 1;
    return AlignTraceIndex(c, width, size);
}

std::array<unsigned char, 4> ParseRowBytes(std::string_view text, int count) {
    std::array<int, 8> digit{};
    std::size_t n = 0;
    for (char ch : text) {
        if (!IsHexDigit(ch)) continue;
        if (n == digit.size()) break;
        digit[n++] = HexValue(ch);
    }
    std::array<unsigned char, 4> bytes{};
    count = std::clamp(count, 0, 4);
    // Example: "AB C" with count 2 gives AB and C0.
    for (std::size_t j = 0; j < static_cast<std::size_t>(count); ++j) {
        // Missing digits are zeros; a text without digits gives 00 bytes.
        const int high = 2 * j < n ? digit[2 * j] : 0;
        const int low = 2 * j + 1 < n ? digit[2 * j + 1] : 0;
        bytes[j] = static_cast<unsigned char>(high * 16 + low);
    }
    return bytes;
}

TraceRowText FormatTraceRow(std::span<const unsigned char> rowBytes) {
    TraceRowText row;
    for (unsigned char v : rowBytes) {
        char hex[3];
        std::snprintf(hex, sizeof hex, "%2.2X", static_cast<unsigned>(v));
        row.hex += hex;
        if (v == 0) {
            row.chars += "<0>";
        } else {
            AppendLatin1(row.chars, v);
        }
    }
    return row;
}

void InsertTraceEntry(std::span<unsigned char> trace, int index, int width) {
    if (width < 1 || width > kMaxWidth || index < 0) return;
    const long long s = static_cast<long long>(trace.size());
    if (s == 0) return;
    const long long w = width;
    const long long i = index;
    const long long last = w * ((s - 1) / w);  // start of the last, possibly partial, entry
    std::array<unsigned char, kMaxWidth> saved{};
    // The copy must be taken before the shift overwrites the last entry. Bytes a partial last
    // entry lacks come from the entry before it: size 10, width 4 takes bytes 8, 9, 6 and 7.
    for (long long k = 0; k < w; ++k) {
        if (last + k < s) {
            saved[static_cast<std::size_t>(k)] = trace[static_cast<std::size_t>(last + k)];
        } else if (last + k - w >= 0) {
            saved[static_cast<std::size_t>(k)] = trace[static_cast<std::size_t>(last + k - w)];
        }
    }
    // The copy runs backwards so that each source byte is read before it is overwritten.
    for (long long j = s - 1; j >= i + w; --j) {
        trace[static_cast<std::size_t>(j)] = trace[static_cast<std::size_t>(j - w)];
    }
    for (long long k = 0; k < w && i + k < s; ++k) {
        trace[static_cast<std::size_t>(i + k)] = saved[static_cast<std::size_t>(k)];
    }
}

void DeleteTraceEntry(std::span<unsigned char> trace, int index, int width) {
    if (width < 1 || width > kMaxWidth || index < 0) return;
    const long long s = static_cast<long long>(trace.size());
    if (s == 0) return;
    const long long w = width;
    const long long i = index;
    const long long last = w * ((s - 1) / w);
    std::array<unsigned char, kMaxWidth> saved{};
    for (long long k = 0; k < w; ++k) {
        if (i + k < s) saved[static_cast<std::size_t>(k)] = trace[static_cast<std::size_t>(i + k)];
    }
    for (long long j = i; j < s - w; ++j) {
        trace[static_cast<std::size_t>(j)] = trace[static_cast<std::size_t>(j + w)];
    }
    // The removed bytes fill the last entry, and those beyond a partial end go to the same offsets
    // of the entry before. Example: size 10, width 4, index 0: saved bytes 0 and 1 go to 8 and 9,
    // and bytes 2 and 3 go to 6 and 7.
    for (long long k = 0; k < w; ++k) {
        if (last + k < s) {
            trace[static_cast<std::size_t>(last + k)] = saved[static_cast<std::size_t>(k)];
        } else if (last + k - w > 0) {
            trace[static_cast<std::size_t>(last + k - w)] = saved[static_cast<std::size_t>(k)];
        }
    }
}
