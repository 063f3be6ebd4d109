#include "sim/delay_grid.h"

namespace sim {

namespace {

// Rounds to a whole number of steps; the argument is always positive here.
double RoundToStep(double seconds, double stepsPerSecond) {
    return static_cast<double>(static_cast<long long>(seconds * stepsPerSecond + 0.5)) /
           stepsPerSecond;
}

}  // namespace

double SnapDelayToGrid(double x) {
    if (!(x >= 2e-6)) return 2e-6;  // also catches NaN
    if (x < 1.5e-5) return RoundToStep(x, 1e6);
    if (x < 1.75e-5) return 1.5e-5;
    if (x < 2e-5) return 2e-5;
    if (x < 1.5e-4) return RoundToStep(x, 1e5);
    if (x < 1.75e-4) return 1.5e-4;
    if (x < 2e-4) return 2e-4;
    if (x < 1.5e-3) return RoundToStep(x, 1e4);
    if (x < 1.75e-3) return 1.5e-3;
    if (x < 2e-3) return 2e-3;
    if (x < 0.015) return RoundToStep(x, 1e3);
    return 0.015;
}

}  // namespace sim
