/*
 * Exercises CClickTracker with made-up windows and times and no X server. Press takes a window,
 * button, server time and position, and returns true when it completes a double click with the
 * press before it. The tests pin down the time and distance limits, and that a pair needs the same
 * button and window. They also check that a completed pair or Reset leaves nothing pending, and
 * that server time is compared across its 32-bit wrap.
 */
#include "framework/x11/click_tracker.h"

#include <gtest/gtest.h>

namespace {

constexpr unsigned long kWin = 7;

TEST(ClickTracker, SecondQuickNearPressIsDouble) {
    CClickTracker tracker;
    EXPECT_FALSE(tracker.Press(kWin, 1, 1000, 50, 50));
    EXPECT_TRUE(tracker.Press(kWin, 1, 1300, 52, 47));
}

TEST(ClickTracker, LimitsOfTimeAndDistance) {
    CClickTracker tracker(500, 4);
    EXPECT_FALSE(tracker.Press(kWin, 1, 0, 10, 10));
    // dx and dy are 4 and -4. The straight-line distance would be about 5.66, above 4, so the
    // limit applies to each axis on its own, and equality on both limits still counts.
    EXPECT_TRUE(tracker.Press(kWin, 1, 500, 14, 6));  // both limits reached, not passed

    EXPECT_FALSE(tracker.Press(kWin, 1, 2000, 10, 10));
    // 2501 - 2000 = 501 ms, one over the limit. This press becomes the first of a new pair, which
    // the next one, 99 ms later, completes.
    EXPECT_FALSE(tracker.Press(kWin, 1, 2501, 10, 10));  // too late: starts a new pair
    EXPECT_TRUE(tracker.Press(kWin, 1, 2600, 10, 10));

    EXPECT_FALSE(tracker.Press(kWin, 1, 5000, 10, 10));
    // 5 pixels on x, one over the limit.
    EXPECT_FALSE(tracker.Press(kWin, 1, 5100, 15, 10));  // too far: starts a new pair
    EXPECT_TRUE(tracker.Press(kWin, 1, 5200, 15, 10));
}

TEST(ClickTracker, OtherButtonOrWindowBreaksThePair) {
    CClickTracker tracker;
    EXPECT_FALSE(tracker.Press(kWin, 1, 100, 10, 10));
    // A different button does not pair with the pending press but replaces it.
    EXPECT_FALSE(tracker.Press(kWin, 3, 200, 10, 10));
    EXPECT_TRUE(tracker.Press(kWin, 3, 300, 10, 10));

    EXPECT_FALSE(tracker.Press(kWin, 1, 1000, 10, 10));
    EXPECT_FALSE(tracker.Press(kWin + 1, 1, 1100, 10, 10));
}

TEST(ClickTracker, TripleClickIsDoubleThenSingle) {
    CClickTracker tracker;
    EXPECT_FALSE(tracker.Press(kWin, 1, 100, 10, 10));
    EXPECT_TRUE(tracker.Press(kWin, 1, 200, 10, 10));
    // The completed pair left nothing pending, so the third press only starts a new pair.
    EXPECT_FALSE(tracker.Press(kWin, 1, 300, 10, 10));
    EXPECT_TRUE(tracker.Press(kWin, 1, 400, 10, 10));
}

TEST(ClickTracker, ResetForgetsThePendingPress) {
    CClickTracker tracker;
    EXPECT_FALSE(tracker.Press(kWin, 1, 100, 10, 10));
    tracker.Reset();
    EXPECT_FALSE(tracker.Press(kWin, 1, 200, 10, 10));
}

TEST(ClickTracker, ServerTimeWrapsAround) {
    CClickTracker tracker;
    EXPECT_FALSE(tracker.Press(kWin, 1, 0xFFFFFF00UL, 10, 10));
    // The difference is taken modulo 2^32: 0x100 (256) ms up to the wrap plus 0x50 (80) after it
    // gives 336 ms, a quick press rather than one four billion milliseconds old.
    EXPECT_TRUE(tracker.Press(kWin, 1, 0x00000050UL, 10, 10));
}

}  // namespace
