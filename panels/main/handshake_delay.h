#pragma once

// The grid of handshake delays the module accepts: 2 us to 15 ms, one significant step per
// decade band (2..15 us by 1 us, 20..150 us by 10 us, 200 us..1.5 ms by 100 us, 2..15 ms by 1 ms).

inline constexpr double kMinHandshakeDelay = 2e-6;
inline constexpr double kMaxHandshakeDelay = 0.015;
inline constexpr unsigned kMinDelaySpin = 2;      // microseconds
inline constexpr unsigned kMaxDelaySpin = 15000;  // microseconds

// Forces a delay in seconds onto the nearest allowed value. Anything below the minimum (and a
// NaN) gives 2 us, anything from 15 ms up gives 15 ms.
double QuantizeDelay(double seconds);

// The delay spin position for a delay in seconds: whole microseconds, rounded, kept within the
// spin's range so that an odd value read from the module cannot overflow the conversion.
unsigned DelaySpinPosition(double seconds);

// Where one spin click lands. `position` is the spin position in microseconds after the spin
// already moved it by one; the extra step of the band makes the click reach the neighbouring
// allowed value once the result is quantised. `direction` -1 steps down, anything else up.
unsigned DelayStepTarget(unsigned position, int direction);
