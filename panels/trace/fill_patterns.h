#pragma once

#include <span>

// The three test patterns of the internal trace names "&WALKONE", "&RAMP" and "&TRIANGLE".
// Each entry of `width` bytes (1, 2, 4, 8 or 12) holds one value of the pattern, most
// significant byte first. Generation always starts at byte 0 and writes whole entries only:
// the bytes of a partial last entry keep their contents. A width outside 1..12 writes nothing.

// Entry n: 0 when n mod (8w+1) is 0, else the value with only bit (n mod (8w+1)) - 1 set.
void GenerateWalkOne(std::span<unsigned char> trace, int width);
// Entry n: n mod 2^(8w).
void GenerateRamp(std::span<unsigned char> trace, int width);
// Entry n: up from 0 to 2^(8w)-1, then down to 0, each end value twice in a row.
void GenerateTriangle(std::span<unsigned char> trace, int width);
