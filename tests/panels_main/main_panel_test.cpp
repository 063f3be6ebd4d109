// The main panel driven through the headless presenter: what reaches the module for each
// control, what the controls show afterwards, and how failures are reported.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/edit.h"
#include "resources/resource_ids.h"
#include "tests/panels_main/main_panel_harness.h"

namespace {

using Calls = std::vector<std::string>;

// A fresh panel shows the stored state without any module traffic. Readings, bit and flag show
// asterisks until something is measured. The delay spin covers 2..15000 us, and the bit spin
// covers 0..7 for the one-byte width.
TEST(MainPanelSetUp, ShowsTheStoredStateAndSendsNothing) {
    CMainPanelTestApp app;
    // Take hands back the calls logged so far. Tests also call it just to discard earlier traffic,
    // so each expectation sees only its own step.
    EXPECT_EQ(app.In().Take(), Calls{});
    EXPECT_EQ(app.Ui().ListEntries(IDC_PORT), (std::vector<std::string>{"0", "1", "2", "3"}));
    EXPECT_EQ(app.Text(IDC_MODE), "Read");
    EXPECT_EQ(app.Text(IDC_READINGS), "0x**");
    EXPECT_EQ(app.Text(IDC_BIT_VALUE), "*");
    EXPECT_EQ(app.Text(IDC_FLAG), "*");
    EXPECT_EQ(app.Text(IDC_DELAY), "2 uS");
    EXPECT_EQ(app.Text(IDC_ADDRESS_BOX), "Addr Unknown");
    EXPECT_EQ(app.Ui().ScrollRange(IDC_DELAY_SPIN), (std::pair<int, int>{2, 15000}));
    EXPECT_EQ(app.Ui().ScrollPos(IDC_DELAY_SPIN), 2);
    EXPECT_EQ(app.Ui().ScrollRange(IDC_BIT_SPIN), (std::pair<int, int>{0, 7}));
    EXPECT_EQ(app.WaitCursorCount(), 0);
}

// The resource name is cut before its "::INSTR" suffix, and the slot prefix is added only for a
// known slot. A short name such as "VXI0::INSTR" is shown whole even with a slot.
TEST(MainPanelSetUp, AddressBoxNamesTheSlot) {
    struct Case {
        const char* name;
        int slot;
        const char* shown;
    };
    const Case cases[] = {
        {"GPIB-VXI0::9::24::INSTR", 5, "Slot: 5 - GPIB-VXI0::9::24"},
        {"GPIB-VXI0::9::24::INSTR", -1, "GPIB-VXI0::9::24"},
        {"VXI0::INSTR", 3, "VXI0::INSTR"},
    };
    for (const auto& c : cases) {
        CMainPanelTestApp app(5150, c.name, c.slot);
        EXPECT_EQ(app.Text(IDC_ADDRESS_BOX), c.shown);
    }
}

// Model 0 offers twelve ports, and the width list is rebuilt for each chosen port: port 0 allows
// five widths, port 3 only one byte, and port 8 up to four bytes.
TEST(MainPanelSetUp, ModelZeroOffersEveryPortAndWidth) {
    CMainPanelTestApp app(0);
    EXPECT_EQ(app.Ui().ListEntries(IDC_PORT).size(), 12u);
    EXPECT_EQ(
        app.Ui().ListEntries(IDC_WIDTH),
        (std::vector<std::string>{" 1 Byte", " 2 Bytes", " 4 Bytes", " 8 Bytes", "12 Bytes"}));
    ASSERT_TRUE(app.Ui().ChooseListIndex(IDC_PORT, 3));
    EXPECT_EQ(app.Ui().ListEntries(IDC_WIDTH), (std::vector<std::string>{" 1 Byte"}));
    ASSERT_TRUE(app.Ui().ChooseListIndex(IDC_PORT, 8));
    EXPECT_EQ(app.Ui().ListEntries(IDC_WIDTH),
              (std::vector<std::string>{" 1 Byte", " 2 Bytes", " 4 Bytes"}));
    ASSERT_TRUE(app.Ui().ChooseListIndex(IDC_PORT, 0));
    EXPECT_EQ(app.Ui().ListEntries(IDC_WIDTH).size(), 5u);
    // Write on a module other than 5150 reads the data back when the direction changes.
    app.In().Take();
    ASSERT_TRUE(app.Ui().ClickControl(IDC_MODE));
    EXPECT_EQ(app.In().Take(), Calls{"GetPortDataText 1"});
}

// Choosing a wider group resends every port setting in a fixed order, with the delay in the form
// FormatNumber prints. Narrowing back sends nothing. At four bytes the readings placeholder grows
// to eight asterisks and the bit spin to 0..31.
TEST(MainPanelWidth, WideningResendsThePortSettingsNarrowingSendsNothing) {
    CMainPanelTestApp app;
    ASSERT_TRUE(app.Ui().ChooseListIndex(IDC_WIDTH, 2));
    EXPECT_EQ(app.In().Take(),
              (Calls{"SetDataPolarity 0", "SetHandshake 0", "SetHandshakeDelay 2e-06",
                     "SetFlagPolarity 0", "SetControlPolarity 0", "SetControlLine 0"}));
    EXPECT_EQ(app.Text(IDC_READINGS), "0x********");
    EXPECT_EQ(app.Ui().ScrollRange(IDC_BIT_SPIN), (std::pair<int, int>{0, 31}));
    ASSERT_TRUE(app.Ui().ChooseListIndex(IDC_WIDTH, 1));
    EXPECT_EQ(app.In().Take(), Calls{});

    // With a handshake mode the control line is the module's: it is not sent.
    ASSERT_TRUE(app.Ui().ChooseListIndex(IDC_HANDSHAKE, 1));
    // Discards the SetHandshake call made by the list choice.
    app.In().Take();
    ASSERT_TRUE(app.Ui().ChooseListIndex(IDC_WIDTH, 2));
    // Same order as before, without SetControlLine.
    EXPECT_EQ(app.In().Take(),
              (Calls{"SetDataPolarity 0", "SetHandshake 1", "SetHandshakeDelay 2e-06",
                     "SetFlagPolarity 0", "SetControlPolarity 0"}));
}

// Toggling the mode twice never reaches the module. A double-click on the readings counts as two
// reads, after which the non-live instrument's data shows as 0x01.
TEST(MainPanelData, ModeSendsNothingAndReadingsReadsOncePerClick) {
    CMainPanelTestApp app;
    ASSERT_TRUE(app.Ui().ClickControl(IDC_MODE));
    ASSERT_TRUE(app.Ui().ClickControl(IDC_MODE));
    EXPECT_EQ(app.In().Take(), Calls{});
    ASSERT_TRUE(app.Ui().DoubleClickControl(IDC_READINGS));
    EXPECT_EQ(app.In().Take(), (Calls{"ReadPortData", "ReadPortData"}));
    EXPECT_EQ(app.Text(IDC_READINGS), "0x01");
}

// In read mode the bit button measures. In write mode it flips the current bit of the written
// data, here from 1 to 0, and the edit follows from 0x01 to 0x00. With Ctrl held it reads the bit
// back instead, and with Alt and Shift held it does nothing.
TEST(MainPanelData, BitButtonByDirectionAndModifiers) {
    CMainPanelTestApp app;
    ASSERT_TRUE(app.Ui().ClickControl(IDC_BIT_VALUE));
    EXPECT_EQ(app.In().Take(), Calls{"MeasureBit"});

    ASSERT_TRUE(app.Ui().ClickControl(IDC_MODE));
    app.Ui().FocusControl(IDC_DATA_EDIT);
    app.Ui().TypeText("0x01");
    app.Ui().PressKey(VK_RETURN);
    EXPECT_EQ(app.In().Take(), Calls{"WritePortData 0x01"});

    ASSERT_TRUE(app.Ui().ClickControl(IDC_BIT_VALUE));
    EXPECT_EQ(app.In().Take(), Calls{"SetBit 0"});
    EXPECT_EQ(app.Text(IDC_DATA_EDIT), "0x00");
    app.Ui().HoldCtrl();
    ASSERT_TRUE(app.Ui().ClickControl(IDC_BIT_VALUE));
    EXPECT_EQ(app.In().Take(), Calls{"GetBit 1"});
    app.Ui().ReleaseModifiers();
    app.Ui().HoldAlt();
    app.Ui().HoldShift();
    ASSERT_TRUE(app.Ui().ClickControl(IDC_BIT_VALUE));
    EXPECT_EQ(app.In().Take(), Calls{});
    // Enter with Shift (or Alt) held writes nothing.
    app.Ui().FocusControl(IDC_DATA_EDIT);
    app.Ui().PressKey(VK_RETURN);
    EXPECT_EQ(app.In().Take(), Calls{});
    app.Ui().ReleaseModifiers();
}

// Under handshake None the control line belongs to the panel: a polarity change reads the line
// back and Cont State is visible. Under Lead the line is hidden and not read back, and going back
// to None resends the stored line state.
TEST(MainPanelLines, ReadBacksAndHandshakeList) {
    CMainPanelTestApp app;
    // Cont Pol with handshake None reads the line back; with Lead it does not.
    ASSERT_TRUE(app.Ui().ClickControl(IDC_CONT_POL));
    EXPECT_EQ(app.In().Take(), (Calls{"SetControlPolarity 1", "GetControlLine 1"}));
    ASSERT_TRUE(app.Ui().ChooseListIndex(IDC_HANDSHAKE, 1));
    EXPECT_EQ(app.In().Take(), Calls{"SetHandshake 1"});
    EXPECT_FALSE(app.Ui().IsControlVisible(IDC_CONT_STATE));
    ASSERT_TRUE(app.Ui().ClickControl(IDC_CONT_POL));
    EXPECT_EQ(app.In().Take(), Calls{"SetControlPolarity 0"});
    // Back to None: the stored line state goes to the module again.
    ASSERT_TRUE(app.Ui().ChooseListIndex(IDC_HANDSHAKE, 0));
    EXPECT_EQ(app.In().Take(), (Calls{"SetHandshake 0", "SetControlLine 0"}));
    EXPECT_TRUE(app.Ui().IsControlVisible(IDC_CONT_STATE));

    // Opening the list with Alt (here Ctrl) reads the mode; choosing reads it again.
    app.Ui().HoldCtrl();
    // With Ctrl held the choice is not kept: opening the list and choosing both read the mode from
    // the module.
    app.Ui().ChooseListIndex(IDC_HANDSHAKE, 3);  // false: the list goes back to the mode read
    EXPECT_EQ(app.In().Take(), (Calls{"GetHandshake 1", "GetHandshake 1"}));
    // The list shows the mode that was read, index 0, not the chosen index 3.
    EXPECT_EQ(app.Ui().ListSelection(IDC_HANDSHAKE), 0);
    // With Ctrl still held, the polarity buttons read back instead of setting.
    ASSERT_TRUE(app.Ui().ClickControl(IDC_DATA_POL));
    ASSERT_TRUE(app.Ui().ClickControl(IDC_FLAG_POL));
    EXPECT_EQ(app.In().Take(), (Calls{"GetDataPolarity 1", "GetFlagPolarity 1"}));
    app.Ui().ReleaseModifiers();
    // Once the modifiers are released, the flag button measures and shows the result.
    ASSERT_TRUE(app.Ui().ClickControl(IDC_FLAG));
    EXPECT_EQ(app.In().Take(), Calls{"MeasureFlag"});
    EXPECT_EQ(app.Text(IDC_FLAG), "1");
}

// A double-click on a toggle button arrives as two clicks, so each sends twice and the shown state
// ends where it started.
TEST(MainPanelLines, DoubleClickOnAToggleActsAsTwoClicks) {
    CMainPanelTestApp app;
    ASSERT_TRUE(app.Ui().DoubleClickControl(IDC_CONT_STATE));
    EXPECT_EQ(app.In().Take(), (Calls{"SetControlLine 1", "SetControlLine 0"}));
    EXPECT_EQ(app.Text(IDC_CONT_STATE), "Off");
    ASSERT_TRUE(app.Ui().DoubleClickControl(IDC_FLAG_POL));
    EXPECT_EQ(app.In().Take(), (Calls{"SetFlagPolarity 1", "SetFlagPolarity 0"}));
    // A hidden Cont State (handshake Lead) ignores the second click too.
    ASSERT_TRUE(app.Ui().ChooseListIndex(IDC_HANDSHAKE, 1));
    app.In().Take();
    // The double-click is sent to the panel itself at the hidden control's centre, so it is not
    // delivered through the control; nothing may reach the module.
    app.Panel().SendMessage(
        WM_LBUTTONDBLCLK, 0,
        MAKELPARAM(app.Ui().FindControl(IDC_CONT_STATE)->GetWindowRectInParent().CenterPoint().x,
                   app.Ui().FindControl(IDC_CONT_STATE)->GetWindowRectInParent().CenterPoint().y));
    EXPECT_EQ(app.In().Take(), Calls{});
}

// The typed "26u" quantises to 30 us before it is sent, and the stored delay and the spin follow.
// Each spin-down click moves one grid step, from 30 to 20 to 15 us.
TEST(MainPanelDelay, SendsTheQuantisedValue) {
    CMainPanelTestApp app;
    app.Ui().FocusControl(IDC_DELAY);
    app.Ui().TypeText("26u");
    app.Ui().PressKey(VK_RETURN);
    EXPECT_EQ(app.In().Take(), Calls{"SetHandshakeDelay 3e-05"});
    EXPECT_DOUBLE_EQ(app.In().handshakeDelay[0], 3e-5);
    EXPECT_EQ(app.Ui().ScrollPos(IDC_DELAY_SPIN), 30);
    ASSERT_TRUE(app.Ui().ClickScrollDown(IDC_DELAY_SPIN));
    ASSERT_TRUE(app.Ui().ClickScrollDown(IDC_DELAY_SPIN));
    EXPECT_EQ(app.In().Take(), (Calls{"SetHandshakeDelay 2e-05", "SetHandshakeDelay 1.5e-05"}));
    EXPECT_EQ(app.Text(IDC_DELAY), "15 uS");
    // Alt on arriving in the edit reads the delay from the module.
    app.Ui().FocusControl(IDC_MODE);
    app.Ui().HoldAlt();
    app.Ui().FocusControl(IDC_DELAY);
    app.Ui().ReleaseModifiers();
    EXPECT_EQ(app.In().Take(), Calls{"GetHandshakeDelay 1"});
    // After the read, focus ends on the main frame, not in the delay edit.
    EXPECT_EQ(app.Ui().FocusedControlId(), IDC_MAIN_FRAME);
}

// Each failure is reported once, with its status, here kStatusTimeout. The wait cursor count
// returns to 0 after every failed step below.
TEST(MainPanelFailure, ReportedOnceWithTheLastStatusAndTheRestSkipped) {
    CMainPanelTestApp app;
    app.In().failOn = "SetDataPolarity";
    ASSERT_TRUE(app.Ui().ClickControl(IDC_DATA_POL));
    EXPECT_EQ(app.reported, std::vector<int>{kStatusTimeout});
    EXPECT_EQ(app.Text(IDC_DATA_POL), "Negative");  // the button had already flipped
    EXPECT_EQ(app.WaitCursorCount(), 0);

    app.reported.clear();
    app.In().failOn = "MeasureFlag";
    ASSERT_TRUE(app.Ui().ClickControl(IDC_FLAG));
    EXPECT_EQ(app.reported.size(), 1u);
    // A failed measurement leaves the flag showing "*" as unknown.
    EXPECT_EQ(app.Text(IDC_FLAG), "*");

    // A failed flag polarity still marks the flag stale and moves the focus away.
    app.reported.clear();
    app.In().failOn = "SetFlagPolarity";
    ASSERT_TRUE(app.Ui().ClickControl(IDC_FLAG_POL));
    EXPECT_EQ(app.reported.size(), 1u);
    EXPECT_EQ(app.Ui().FocusedControlId(), IDC_MAIN_FRAME);

    // A failed write keeps the typed text.
    app.reported.clear();
    app.In().failOn = "WritePortData";
    // Switches to write mode so the data edit is shown.
    ASSERT_TRUE(app.Ui().ClickControl(IDC_MODE));
    app.Ui().FocusControl(IDC_DATA_EDIT);
    app.Ui().TypeText("0x12");
    app.Ui().PressKey(VK_RETURN);
    EXPECT_EQ(app.reported.size(), 1u);
    EXPECT_EQ(app.Text(IDC_DATA_EDIT), "0x12");

    // A failed delay keeps the typed text; the stored delay is unchanged.
    app.reported.clear();
    app.In().failOn = "SetHandshakeDelay";
    app.Ui().FocusControl(IDC_DELAY);
    app.Ui().TypeText("1m");
    app.Ui().PressKey(VK_RETURN);
    EXPECT_EQ(app.reported.size(), 1u);
    EXPECT_EQ(app.Text(IDC_DELAY), "1m");
    // The stored delay is still the initial 2e-6.
    EXPECT_DOUBLE_EQ(app.In().handshakeDelay[0], 2e-6);
    EXPECT_EQ(app.WaitCursorCount(), 0);
}

// Enter on the focused mode button toggles the direction: write mode shows the data edit, and read
// mode shows the readings. Escape leaves the panel open.
TEST(MainPanelKeys, EnterOnModeSwitchesTheDirectionAndEscapeIsIgnored) {
    CMainPanelTestApp app;
    app.Ui().FocusControl(IDC_MODE);
    app.Ui().PressKey(VK_RETURN);
    EXPECT_EQ(app.Text(IDC_MODE), "Write");
    EXPECT_EQ(app.In().direction[0], 1);
    EXPECT_TRUE(app.Ui().IsControlVisible(IDC_DATA_EDIT));
    EXPECT_FALSE(app.Ui().IsControlVisible(IDC_READINGS));
    app.Ui().PressKey(VK_RETURN);
    EXPECT_EQ(app.Text(IDC_MODE), "Read");
    EXPECT_EQ(app.In().direction[0], 0);
    app.Ui().PressKey(VK_ESCAPE);
    EXPECT_TRUE(app.Panel().IsWindow());
}

}  // namespace

// Pasted text goes through the same digit filter as typing, for both Ctrl+V and Shift+Insert. With
// a one-byte group, "17" keeps only 1 and text without digits becomes "0". Enter then commits the
// shown number as the current bit.
TEST(MainPanelBitNumber, PasteObeysTheTypingFilter) {
    CMainPanelTestApp app;
    app.Ui().FocusControl(IDC_BIT_NUMBER);
    for (const auto& [pasted, shown] :
         {std::pair{"a7", "7"}, std::pair{"17", "1"}, std::pair{"x", "0"}}) {
        SCOPED_TRACE(pasted);
        app.Ui().SetSelectionText(ClipboardKind::Clipboard, pasted);
        CEdit* edit = DynamicDowncast<CEdit>(app.Ui().FindControl(IDC_BIT_NUMBER));
        ASSERT_NE(edit, nullptr);
        // Selects the whole text so each paste replaces it rather than appending.
        edit->SetSel(0, -1);
        app.Ui().HoldCtrl();
        app.Ui().PressKey('V');
        app.Ui().ReleaseModifiers();
        EXPECT_EQ(app.Text(IDC_BIT_NUMBER), shown);
    }
    app.Ui().SetSelectionText(ClipboardKind::Clipboard, "5");
    app.Ui().HoldShift();
    app.Ui().PressKey(VK_INSERT);
    app.Ui().ReleaseModifiers();
    app.Ui().PressKey(VK_RETURN);
    EXPECT_EQ(app.Text(IDC_BIT_NUMBER), "5");
    EXPECT_EQ(app.In().currentBit, 5);
}
