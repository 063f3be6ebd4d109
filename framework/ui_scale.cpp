/*
 * Picks the user interface scale from the sources in order, parsing each as a number and keeping
 * it only within 1 to 4, and converts coordinates between logical and device pixels.
 */
#include "framework/ui_scale.h"

#include <cmath>
#include <cstdlib>

namespace {

// The whole text as a finite number, or nothing.
std::optional<double> ParseNumber(const std::string& text) {
    if (text.empty()) return std::nullopt;
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    while (end != nullptr && (*end == ' ' || *end == '\t')) ++end;
    if (end == text.c_str() || end == nullptr || *end != '\0' || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

std::optional<double> InRange(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    const std::optional<double> value = ParseNumber(*text);
    // Both ends are allowed: 1 and 4 pass, 0.5 and 4.5 do not.
    if (!value || *value < kMinUiScale || *value > kMaxUiScale) return std::nullopt;
    return value;
}

std::optional<std::string> Environment(const char* name) {
    const char* value = std::getenv(name);
    // An empty variable counts as unset.
    if (value == nullptr || *value == '\0') return std::nullopt;
    return std::string(value);
}

}  // namespace

double ResolveUiScale(const UiScaleSources& sources, std::string* warning) {
    if (sources.sfpScale) {
        if (std::optional<double> s = InRange(sources.sfpScale)) return *s;
        if (warning != nullptr) {
            *warning = "SFP_SCALE=\"" + *sources.sfpScale +
                       "\" is not a number from 1 to 4; the scale is taken from the desktop";
        }
    }
    if (std::optional<double> s = InRange(sources.gdkScale)) return *s;
    if (sources.xftDpi) {
        // Xft.dpi is divided by 96 and clamped rather than rejected: 144 dpi gives 1.5, 48 gives
        // 1, 480 gives 4.
        if (std::optional<double> dpi = ParseNumber(*sources.xftDpi); dpi && *dpi > 0) {
            const double s = *dpi / 96.0;
            return s < kMinUiScale ? kMinUiScale : s > kMaxUiScale ? kMaxUiScale : s;
        }
    }
    return 1.0;
}

UiScaleSources UiScaleSourcesFromEnvironment(std::optional<std::string> xftDpi) {
    return {Environment("SFP_SCALE"), Environment("GDK_SCALE"), std::move(xftDpi)};
}

int ToDevice(int logical, double scale) {
    // Rounds half away from zero: 3 at scale 1.5 is 4.5, which gives 5.
    return static_cast<int>(std::lround(logical * scale));
}

CRect ToDeviceCover(const CRect& r, double scale) {
    // Left and top round down, right and bottom up, so (1, 1, 3, 3) at scale 1.5 becomes (1, 1, 5,
    // 5).
    return {static_cast<int>(std::floor(r.left * scale)),
            static_cast<int>(std::floor(r.top * scale)),
            static_cast<int>(std::ceil(r.right * scale)),
            static_cast<int>(std::ceil(r.bottom * scale))};
}

int ToLogical(int device, double scale) {
    // Device 4 at scale 1.5 is 2.67 and so lies in logical pixel 2.
    return static_cast<int>(std::floor(device / scale));
}
