#pragma once

#include <string>
#include <string_view>
#include <vector>

// Text rules of the main panel that need no window: the address box, the width list, the
// filtering of typed bit numbers and the bit and flag displays.

// The address box: the resource name up to its "::INST", after "Slot: n - " when the slot is
// known; the whole name when it has no "::INST" past its fourth character.
std::string AddressBoxText(std::string_view resourceName, int slot);

// Highest index of the width list (0..4 for 1, 2, 4, 8, 12 bytes) that a port may take under
// the model's rules (SModelTraits::WidestGroupAt).
int MaxWidthIndex(int port, int model);

// 1, 2, 4, 8 or 12 bytes for the width list index 0..4; anything else gives 1.
short WidthOfIndex(int index);

// The entries to append to a width list that holds `count` entries so that it ends at
// `maxIndex`: " 2 Bytes", " 4 Bytes", " 8 Bytes", "12 Bytes" as needed.
std::vector<std::string> WidthEntriesToAppend(int count, int maxIndex);

// Bit numbers as typed: up to two decimal digits whose value stays at most `max`; every other
// character, and a digit that would go above `max`, is dropped.
struct BitDigits {
    std::string text;  // the accepted digits, "0" when none
    int value = 0;     // their value, 0 when none
};
BitDigits ScanBitDigits(std::string_view typed, int max);

// A line or bit value as one character: its digit, or "*" when it is not known. A value that
// is no single digit (a garbled reply) counts as not known rather than showing a stray
// character.
std::string DigitText(int v);
