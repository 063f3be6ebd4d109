/*
 * Text rules for the main panel that touch no window. They build the address box text from a
 * resource name and slot, derive the width list's highest index from the model's traits, and work
 * out which width entries to append. They also filter typed bit numbers digit by digit against a
 * maximum and render line values as one digit or "*". The dialog files call these functions and
 * put the results into their controls.
 */
#include "panels/main/main_panel_text.h"

#include <utility>

#include "instrument/model_traits.h"

std::string AddressBoxText(std::string_view resourceName, int slot) {
    const std::size_t n = resourceName.find("::INST");
    // The "::INST" must lie past the fourth character; for example, in "ASRL::INST0" it is found
    // at index 4, so the whole name is returned.
    if (n == std::string_view::npos || n <= 4) return std::string(resourceName);
    const std::string head(resourceName.substr(0, n));
    if (slot < 0) return head;
    return "Slot: " + std::to_string(slot) + " - " + head;
}

int MaxWidthIndex(int port, int model) {
    return GroupWidthIndex(ModelTraitsOf(model).WidestGroupAt(port));
}

short WidthOfIndex(int index) {
    const bool inList = index >= 0 && index < static_cast<int>(kGroupWidths.size());
    return static_cast<short>(inList ? kGroupWidths[static_cast<std::size_t>(index)] : 1);
}

std::vector<std::string> WidthEntriesToAppend(int count, int maxIndex) {
    std::vector<std::string> entries;
    if (count >= maxIndex + 1) return entries;
    if (count < 1) {
        // The first entry is never removed; should it be missing, it comes back first.
        entries.emplace_back(" 1 Byte");
        count = 1;
    }
    // v starts at the width of the last entry already present. For example, count 2 and maxIndex 4
    // give v = 2, then 4, 8 and 16, which is capped to 12: " 4 Bytes", " 8 Bytes", "12 Bytes".
    int v = 1 << (count - 1);
    for (int i = count; i <= maxIndex; ++i) {
        v *= 2;
        if (v <= 12) {
            entries.push_back(" " + std::to_string(v) + " Bytes");
        } else {
            v = 12;
            entries.push_back(std::to_string(v) + " Bytes");
        }
    }
    return entries;
}

BitDigits ScanBitDigits(std::string_view typed, int max) {
    BitDigits out;
    out.text.clear();
    for (char c : typed) {
        if (out.text.size() >= 2) break;
        if (c < '0' || c > '9') continue;
        const int next = out.value * 10 + (c - '0');
        // A digit that would push the value past max is skipped, but later digits are still tried.
        // With "4a7" and max 31, '4' is taken, 'a' is dropped and 47 > 31 drops '7', giving "4".
        if (next > max) continue;
        out.value = next;
        out.text += c;
    }
    if (out.text.empty()) out.text = "0";
    return out;
}

std::string DigitText(int v) {
    if (v < 0 || v > 9) return "*";
    return std::string(1, static_cast<char>('0' + v));
}
