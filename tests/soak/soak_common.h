#pragma once

// What both fault soaks share: the faults they inject, the statuses that name them, and the
// seed and length taken from the environment.
#include <cstdlib>

namespace soak {

constexpr int kStatusConnectionLost = static_cast<int>(0xBFFF00A6u);   // VI_ERROR_CONN_LOST
constexpr int kStatusInvalidResponse = static_cast<int>(0xBFFC0012u);  // VI_ERROR_INV_RESPONSE
// The driver's "parameter N out of range" statuses (0xBFFC0001 ..): it refuses, without sending
// anything, a value or trace name the module could not take.
constexpr unsigned kStatusParameterFirst = 0xBFFC0001u;
constexpr unsigned kStatusParameterLast = 0xBFFC000Cu;

inline bool DriverRefused(int status) {
    const auto s = static_cast<unsigned>(status);
    return s >= kStatusParameterFirst && s <= kStatusParameterLast;
}

inline unsigned long EnvNumber(const char* name, unsigned long fallback) {
    const char* text = std::getenv(name);
    return text != nullptr && *text != '\0' ? std::strtoul(text, nullptr, 10) : fallback;
}

enum class EFault { none, timeOut, queuedError, drop, slowReply };

inline const char* FaultName(EFault f) {
    switch (f) {
        case EFault::none:
            return "none";
        case EFault::timeOut:
            return "time-out";
        case EFault::queuedError:
            return "queued error";
        case EFault::drop:
            return "dropped connection";
        case EFault::slowReply:
            return "slow reply";
    }
    return "?";
}

}  // namespace soak
