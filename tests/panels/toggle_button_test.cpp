// The two-state button: one flip per press, seen by the click handler; double clicks act as
// two clicks; the state set from code does not notify.
#include "panels/toggle_button.h"

#include <gtest/gtest.h>

#include <vector>

#include "framework/system_colours.h"
#include "tests/panels/widget_host.h"

namespace {

// Owner-drawn, so the button paints its own two-state look. WS_TABSTOP lets it take the keyboard
// focus, which the second click and the space-key test use.
constexpr DWORD kOwnerDraw = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_OWNERDRAW;

struct SToggleFixture : SWidgetFixture {
    SToggleFixture() : toggle("Positive", "Negative") {
        toggle.Create("Data Pol", kOwnerDraw, CRect(10, 10, 73, 29), &host, CWidgetHost::kWidgetId);
        // Records the state and text at the moment the host sees the click, so a test can show the
        // flip happened before the handler ran.
        host.onClick = [this] {
            statesSeen.push_back(toggle.state);
            textsSeen.push_back(toggle.CurrentText());
        };
    }
    CToggleButton toggle;
    std::vector<int> statesSeen;
    std::vector<std::string> textsSeen;
};

}  // namespace

TEST(ToggleButton, ClickFlipsOnceBeforeTheHandlerRuns) {
    SToggleFixture f;
    EXPECT_EQ(f.toggle.CurrentText(), "Positive");
    ASSERT_TRUE(f.presenter->ClickControl(CWidgetHost::kWidgetId));
    // Exactly one entry, and it is 1: one click made one flip, and the handler already saw the new
    // state.
    EXPECT_EQ(f.statesSeen, std::vector<int>{1});
    EXPECT_EQ(f.textsSeen, std::vector<std::string>{"Negative"});
    EXPECT_EQ(f.toggle.state, 1);

    // Again, now that the button has the focus.
    ASSERT_TRUE(f.presenter->ClickControl(CWidgetHost::kWidgetId));
    EXPECT_EQ(f.statesSeen, (std::vector<int>{1, 0}));
    EXPECT_EQ(f.toggle.CurrentText(), "Positive");
}

TEST(ToggleButton, SetStateShowsThePressedLookWithoutNotifying) {
    SToggleFixture f;
    CHeadlessPresenter& p = *f.presenter;
    // Column 2 at mid-height shows the highlight while released and the shadow once SetState(1)
    // gives the pressed look.
    EXPECT_EQ(p.PixelAt(f.toggle, {2, 9}), GetSysColor(COLOR_BTNHIGHLIGHT));
    f.toggle.SetState(1);
    EXPECT_EQ(f.toggle.CurrentText(), "Negative");
    EXPECT_EQ(p.PixelAt(f.toggle, {2, 9}), GetSysColor(COLOR_BTNSHADOW));
    EXPECT_EQ(p.PixelAt(f.toggle, {0, 9}), 0x000000u);  // the black border
    // Setting the state from code changed the look and the text but produced no click at the host.
    EXPECT_EQ(f.host.clicks, 0);
}

TEST(ToggleButton, KeyboardToggleFlipsWithoutAClick) {
    SToggleFixture f;
    f.toggle.ToggleFromKeyboard();
    EXPECT_EQ(f.toggle.state, 1);
    // The flip happens directly: pending stays 0 and no click reaches the host.
    EXPECT_EQ(f.toggle.pending, 0);
    EXPECT_EQ(f.host.clicks, 0);
}

TEST(ToggleButton, DoubleClickActsAsTwoClicksAndEndsWhereItStarted) {
    SToggleFixture f;
    ASSERT_TRUE(f.presenter->DoubleClickControl(CWidgetHost::kWidgetId));
    // Runs whatever the double click left pending before checking. The two clicks go 0 to 1 and
    // back, so the button ends at 0.
    f.app.PumpPending();
    EXPECT_EQ(f.statesSeen, (std::vector<int>{1, 0}));
    EXPECT_EQ(f.toggle.state, 0);
}

TEST(ToggleButton, SpaceKeyFlipsOncePerPress) {
    SToggleFixture f;
    ASSERT_TRUE(f.presenter->FocusControl(CWidgetHost::kWidgetId));
    // Each press of space is one click, so the recorded states grow by one per press: {1}, then
    // {1, 0}.
    f.presenter->PressKey(VK_SPACE);
    EXPECT_EQ(f.statesSeen, std::vector<int>{1});
    f.presenter->PressKey(VK_SPACE);
    EXPECT_EQ(f.statesSeen, (std::vector<int>{1, 0}));
}

TEST(ToggleButton, PressThatLeavesAndComesBackFlipsOnce) {
    SToggleFixture f;
    CHeadlessPresenter& p = *f.presenter;
    p.MouseDown(f.toggle, {20, 9});
    // The button spans x 10 to 73 in the host, 63 pixels wide, so x 200 is outside it. The press
    // leaves the button and comes back before the release inside.
    p.MouseMove(f.toggle, {200, 9});
    p.MouseMove(f.toggle, {20, 9});
    p.MouseUp(f.toggle, {20, 9});
    EXPECT_EQ(f.statesSeen, std::vector<int>{1});
    EXPECT_EQ(f.toggle.state, 1);
}

TEST(ToggleButton, PressReleasedOutsideGivesNoClickAndKeepsTheState) {
    SToggleFixture f;
    CHeadlessPresenter& p = *f.presenter;
    p.MouseDown(f.toggle, {20, 9});
    p.MouseMove(f.toggle, {200, 9});
    // Released at x 200, outside the button: no click reaches the host, and state and text stay at
    // their start.
    p.MouseUp(f.toggle, {200, 9});
    EXPECT_EQ(f.host.clicks, 0);
    EXPECT_EQ(f.toggle.state, 0);
    EXPECT_EQ(f.toggle.CurrentText(), "Positive");
}

TEST(ToggleButton, EmptyFirstTextShowsTheWindowText) {
    SWidgetFixture f;
    CToggleButton toggle("", "On");
    ASSERT_TRUE(toggle.Create("Cont State", kOwnerDraw, CRect(10, 10, 73, 29), &f.host,
                              CWidgetHost::kWidgetId));
    // With an empty first text, state 0 shows the caption given to Create. State 1 still shows the
    // second text.
    EXPECT_EQ(toggle.CurrentText(), "Cont State");
    toggle.SetState(1);
    EXPECT_EQ(toggle.CurrentText(), "On");
}
