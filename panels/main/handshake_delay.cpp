#include "panels/main/handshake_delay.h"

#include <cmath>

namespace {

// int(x * perSecond + 0.5) * step, the rounding inside one band. The product is formed in
// extended precision so that the result follows the exact value of x: 25u is
// 2.4999999999999998e-5 and must round down to 2e-5, which a double product (exactly 2.5)
// would not. The step is multiplied back in so that the values sent are always the same
// doubles, e.g. 3 * 1e-6.
double RoundToStep(double seconds, long double perSecond, double step) {
    const long double units = std::trunc(static_cast<long double>(seconds) * perSecond + 0.5L);
    return static_cast<double>(units) * step;
}

}  // namespace

double QuantizeDelay(double x) {
    if (!(x >= 2e-6)) return 2e-6;  // also catches NaN
    if (x < 1.5e-5) return RoundToStep(x, 1e6L, 1e-6);
    if (x < 1.75e-5) return 1.5e-5;
    if (x < 2e-5) return 2e-5;
    if (x < 1.5e-4) return RoundToStep(x, 1e5L, 1e-5);
    if (x < 1.75e-4) return 1.5e-4;
    if (x < 2e-4) return 2e-4;
    if (x < 1.5e-3) return RoundToStep(x, 1e4L, 1e-4);
    if (x < 1.75e-3) return 1.5e-3;
    if (x < 2e-3) return 2e-3;
    if (x < 0.015) return RoundToStep(x, 1e3L, 1e-3);
    return 0.015;
}

unsigned DelaySpinPosition(double seconds) {
    const double us = std::trunc(seconds * 1e6 + 0.5);
    if (!(us >= 0.0)) return 0;
    if (us >= 4294967295.0) return 4294967295u;
    return static_cast<unsigned>(us);
}

unsigned DelayStepTarget(unsigned a, int direction) {
    unsigned c = 0;
    if (a < 16)
        c = 0;
    else if (a < 20)
        c = 4;
    else if (a < 150)
        c = 9;
    else if (a < 200)
        c = 49;
    else if (a < 1500)
        c = 99;
    else if (a < 2000)
        c = 499;
    else
        c = 999;

    if (direction == -1) return a > c ? a - c : 0;
    const unsigned up = a + c;
    return up > kMaxDelaySpin ? kMaxDelaySpin : up;
}
