#pragma once

// Decides whether a button press completes a double-click. X delivers only single presses, so
// the presenter keeps the last press of each button and calls a second one a double-click when
// it comes soon enough and near enough. A double-click consumes both presses: the third press
// of a quick triple click starts a new pair, as desktop users expect.
class CClickTracker {
public:
    // Defaults of common desktops: half a second, and a few pixels of hand movement.
    static constexpr unsigned long kDefaultIntervalMs = 500;
    static constexpr int kDefaultDistance = 4;

    CClickTracker() = default;
    CClickTracker(unsigned long intervalMs, int distance)
        : m_intervalMs(intervalMs), m_distance(distance) {}

    // A press of `button` at server time `timeMs` and window position (x, y) in `window`
    // (any value that tells top-level windows apart). Returns true when this press is the
    // second press of a double-click.
    bool Press(unsigned long window, unsigned button, unsigned long timeMs, int x, int y);

    // Forget the pending press, for instance when the pointer leaves for another window or the
    // window goes away.
    void Reset() { m_pending = false; }

private:
    unsigned long m_intervalMs = kDefaultIntervalMs;
    int m_distance = kDefaultDistance;

    bool m_pending = false;
    unsigned long m_window = 0;
    unsigned m_button = 0;
    unsigned long m_timeMs = 0;
    int m_x = 0;
    int m_y = 0;
};
