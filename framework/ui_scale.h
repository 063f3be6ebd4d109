#pragma once

#include <optional>
#include <string>

#include "framework/types.h"

// One scale factor for the whole user interface. The framework lays out and hit-tests in
// logical pixels (dialog units convert to them as at 96 dpi); each top-level window's surface
// has scale x its logical size in device pixels, and cairo draws text, lines and bitmaps at
// that resolution. Presenters convert between the two at the native boundary.

constexpr double kMinUiScale = 1.0;
constexpr double kMaxUiScale = 4.0;

// Where the factor comes from, first found wins: SFP_SCALE (a number from 1 to 4, fractions
// allowed), GDK_SCALE (the same range), the X resource Xft.dpi (dpi / 96, at least 1 and at
// most 4), else 1. An SFP_SCALE that is set but not such a number is ignored and explained in
// `warning`; GDK_SCALE and Xft.dpi belong to the desktop and are taken only when they make sense.
struct UiScaleSources {
    std::optional<std::string> sfpScale;
    std::optional<std::string> gdkScale;
    std::optional<std::string> xftDpi;
};
double ResolveUiScale(const UiScaleSources& sources, std::string* warning);
// The same with SFP_SCALE and GDK_SCALE read from the environment.
UiScaleSources UiScaleSourcesFromEnvironment(std::optional<std::string> xftDpi);

// A logical length or coordinate in device pixels (rounded to the nearest).
int ToDevice(int logical, double scale);
// The device pixels that cover a logical rectangle (outwards to whole pixels).
CRect ToDeviceCover(const CRect& logical, double scale);
// The logical pixel a device pixel lies in.
int ToLogical(int device, double scale);
