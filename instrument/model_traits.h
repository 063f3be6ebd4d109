#pragma once

#include <array>
#include <cstddef>

// The models of the module family and what each offers: the one place for model rules.

// Number of byte-wide ports of the module (0..11).
inline constexpr int kPortCount = 12;

// The group widths in bytes, in the order the Width list and the driver's width codes give them.
inline constexpr std::array<int, 5> kGroupWidths{1, 2, 4, 8, 12};

// Position of a group of `bytes` in kGroupWidths; 0 (one byte) for any other number.
constexpr int GroupWidthIndex(int bytes) {
    for (std::size_t i = 0; i < kGroupWidths.size(); ++i) {
        if (kGroupWidths[i] == bytes) return static_cast<int>(i);
    }
    return 0;
}

// What one model offers the panels and the instrument.
struct SModelTraits {
    short number;         // the model identifier GetModelNumber answers
    int ports;            // ports the panels offer: 0 .. ports - 1
    int widestGroup;      // bytes of the widest group (1, 2, 4, 8 or 12), which only port 0 takes
    bool answersQueries;  // getters with refresh ask the module; otherwise the shadow state answers

    // Widest group that may start at `port`: widestGroup at port 0, at most 4 bytes at ports 4
    // and 8, at most 2 at the other even ports, 1 at odd ports; 0 for no port.
    constexpr int WidestGroupAt(int port) const {
        if (port < 0 || port >= kPortCount) return 0;
        if (port == 0) return widestGroup;
        if (port % 4 == 0) return widestGroup < 4 ? widestGroup : 4;
        if (port % 2 == 0) return widestGroup < 2 ? widestGroup : 2;
        return 1;
    }
    // Whether a group of `bytes` (1, 2, 4, 8 or 12) may start at `port`.
    constexpr bool OffersWidth(int port, int bytes) const {
        return kGroupWidths[GroupWidthIndex(bytes)] == bytes && bytes <= WidestGroupAt(port);
    }
};

// The table. The first row is the module itself; the last row stands for every other model
// number, in particular 0, which the model check leaves for a device it could not confirm.
inline constexpr std::array<SModelTraits, 2> kModelTraits{{
    {5150, 4, 4, false},
    {0, kPortCount, 12, true},
}};

// The model the application starts with and a confirmed module reports.
inline constexpr short kModuleModel = kModelTraits.front().number;
// The model a device gets when the model check cannot confirm it.
inline constexpr short kUnconfirmedModel = kModelTraits.back().number;

// The row of `model`; the last row for any number the table does not list.
constexpr const SModelTraits& ModelTraitsOf(int model) {
    for (const SModelTraits& row : kModelTraits) {
        if (row.number == model) return row;
    }
    return kModelTraits.back();
}
