#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>

// Entry editing on the host trace, shared by the trace panel's entry window. A trace of `size`
// bytes is seen as entries of `width` bytes (1, 2, 4, 8 or 12); a row of the entry window shows
// min(width, 4) bytes. None of these functions writes at or beyond the end of the trace.

// Bytes shown per row of the entry window.
int RowBytes(int width);

// Highest index for widths below 8: the start of the third entry from the end (a partial last
// entry counts), so that all three rows start inside the trace; 0 when the trace is shorter.
int TraceIndexLimit(int width, int size);

// The index after moving `index` by `delta` bytes; a move that would leave the trace does not
// happen. The result is aligned down to the width and kept within the limit for widths below 8.
int MoveTraceIndex(int index, int delta, int width, int size);

// The index the user's text in the Index field stands for: its first 9 decimal digits (the
// other characters are ignored), kept inside the trace and the limit, aligned to the width.
int CommitTraceIndex(std::string_view text, int width, int size);

// The bytes a row's hexadecimal text stands for: digits taken from the left (at most 8, other
// characters skipped), two per byte, a short text padded with zeros on the right; `count` of them.
std::array<unsigned char, 4> ParseRowBytes(std::string_view text, int count);

// Text of one row: hexadecimal "%2.2X" per byte, and the character of each byte ("<0>" for 0).
struct TraceRowText {
    std::string hex;
    std::string chars;
};
// The character text is UTF-8: a byte stands for the Latin-1 character of the same code.
TraceRowText FormatTraceRow(std::span<const unsigned char> rowBytes);

// Inserts a copy of the last (possibly partial) entry at `index`; the entries from `index` on
// move one entry towards the end. The size does not change.
void InsertTraceEntry(std::span<unsigned char> trace, int index, int width);
// Removes the entry at `index`; the entries after it move one entry towards the start and the
// removed entry comes to the end. The size does not change.
void DeleteTraceEntry(std::span<unsigned char> trace, int index, int width);
