#include "framework/x11/click_tracker.h"

#include <cstdlib>

bool CClickTracker::Press(unsigned long window, unsigned button, unsigned long timeMs, int x,
                          int y) {
    // X server time is a 32-bit millisecond counter that wraps about every 49 days; the
    // unsigned difference stays right across the wrap as long as both values are 32-bit.
    const unsigned long elapsed = (timeMs - m_timeMs) & 0xFFFFFFFFUL;
    const bool isDouble = m_pending && window == m_window && button == m_button &&
                          elapsed <= m_intervalMs && std::abs(x - m_x) <= m_distance &&
                          std::abs(y - m_y) <= m_distance;
    if (isDouble) {
        m_pending = false;
        return true;
    }
    m_pending = true;
    m_window = window;
    m_button = button;
    m_timeMs = timeMs;
    m_x = x;
    m_y = y;
    return false;
}
