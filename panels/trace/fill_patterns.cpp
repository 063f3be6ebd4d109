/*
 * Fills a trace with one of three test patterns, entry by entry from byte 0. Each generator keeps
 * a Digits array, one int per entry byte with digit 0 least significant, writes it through
 * WriteEntry and then steps it. A digit may pass 255 or drop below 0 before a carry or borrow
 * folds it back. WholeEntryBytes bounds every loop, and UsableWidth keeps widths inside the digit
 * array.
 */
#include "panels/trace/fill_patterns.h"

#include <array>
#include <cstddef>

// The patterns are produced with a counter of one int digit per entry byte (digit 0 the least
// significant), stepped per entry. Carries and borrows are propagated one digit per step, which
// is what makes the triangle hold each end value for two entries.

namespace {

constexpr int kMaxWidth = 12;
using Digits = std::array<int, kMaxWidth>;

bool UsableWidth(int width) {
    return width >= 1 && width <= kMaxWidth;
}

// Number of bytes covered by whole entries.
std::size_t WholeEntryBytes(std::span<unsigned char> trace, int width) {
    const auto w = static_cast<std::size_t>(width);
    return trace.size() / w * w;
}

// Digit width-1 goes to byte pos and digit 0 to the entry's last byte. The mask writes a digit of
// 256 as 0.
void WriteEntry(std::span<unsigned char> trace, std::size_t pos, const Digits& digit, int width) {
    for (int i = 0; i < width; ++i) {
        trace[pos + static_cast<std::size_t>(i)] =
            static_cast<unsigned char>(digit[static_cast<std::size_t>(width - 1 - i)] & 0xFF);
    }
}

}  // namespace

void GenerateWalkOne(std::span<unsigned char> trace, int width) {
    if (!UsableWidth(width)) return;
    const std::size_t total = WholeEntryBytes(trace, width);
    const auto w = static_cast<std::size_t>(width);
    // Counted in bytes: 8w+1 entries, one all-zero entry and one per bit. Example: w=2 gives 34
    // bytes, 17 entries.
    const std::size_t period = w * (8 * w + 1);
    Digits digit{};
    for (std::size_t pos = 0; pos < total; pos += w) {
        // A digit that doubled past 255 on the previous step passes a 1 to the digit above; any
        // other digit doubles. The set bit therefore climbs one place per entry. Example w=2:
        // entry 8 is 0x0080, entry 9 carries to 0x0100.
        for (std::size_t k = 1; k < w; ++k) {
            if (digit[k - 1] > 255) {
                digit[k - 1] -= 256;
                digit[k] += 1;
            } else {
                digit[k] *= 2;
            }
        }
        WriteEntry(trace, pos, digit, width);
        if (digit[w - 1] > 255) digit[w - 1] -= 256;
        if (pos % period == 0) {
            digit[0] = 1;
        } else {
            digit[0] *= 2;
        }
    }
}

void GenerateRamp(std::span<unsigned char> trace, int width) {
    if (!UsableWidth(width)) return;
    const std::size_t total = WholeEntryBytes(trace, width);
    const auto w = static_cast<std::size_t>(width);
    Digits digit{};
    for (std::size_t pos = 0; pos < total; pos += w) {
        WriteEntry(trace, pos, digit, width);
        // Carries run upward within this one step. The top digit wraps, so after 2^(8w) entries
        // the ramp starts again at 0.
        digit[0] += 1;
        for (std::size_t k = 0; k + 1 < w; ++k) {
            if (digit[k] > 255) {
                digit[k] -= 256;
                digit[k + 1] += 1;
            }
        }
        if (digit[w - 1] > 255) digit[w - 1] -= 256;
    }
}

void GenerateTriangle(std::span<unsigned char> trace, int width) {
    if (!UsableWidth(width)) return;
    const std::size_t total = WholeEntryBytes(trace, width);
    const auto w = static_cast<std::size_t>(width);
    Digits digit{};
    int step = 1;
    for (std::size_t pos = 0; pos < total; pos += w) {
        WriteEntry(trace, pos, digit, width);
        digit[0] += step;
        for (std::size_t k = 0; k + 1 < w; ++k) {
            if (digit[k] > 255) {
                digit[k] -= 256;
                digit[k + 1] += 1;
            }
            if (digit[k] < 0) {
                digit[k] += 256;
                digit[k + 1] -= 1;
            }
        }
        // Overflow of the top digit means the maximum was just written, so all digits go back to
        // 255 and the step turns down; the maximum is written twice. A borrow below 0 likewise
        // writes 0 twice, but the first entry's 0 appears once. Example w=1: 0..255, 255, 254..0,
        // 0, 1.
        if (digit[w - 1] > 255) {
            digit.fill(0);
            for (std::size_t k = 0; k < w; ++k) digit[k] = 255;
            step = -1;
        } else if (digit[w - 1] < 0) {
            digit.fill(0);
            step = 1;
        }
    }
}
