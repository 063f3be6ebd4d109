#pragma once

namespace sim {

// The handshake delays the module can make, in seconds.
inline constexpr double kMinDelay = 2e-6;
inline constexpr double kMaxDelay = 0.015;

// Puts a delay within kMinDelay..kMaxDelay onto the module's grid: 2..15 us in steps of 1 us,
// 20..150 us in steps of 10 us, 200 us..1.5 ms in steps of 100 us, 2..15 ms in steps of 1 ms;
// a value between two bands goes to the nearer one. Values outside the range are clamped.
double SnapDelayToGrid(double seconds);

}  // namespace sim
