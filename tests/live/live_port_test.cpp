// The live instrument's port, bit, line and handshake operations through the real driver and
// VISA libraries, checked by the commands the simulated module executed.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <utility>

#include "tests/live/live_stack.h"

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// Each test builds its own CLiveStack, so every test starts on a fresh simulated module;
// MakeInstrument hands the driver session to the instrument, resets it and clears the recorded
// commands, so the first Commands() call of a test sees only what the test itself caused.
class LivePortTest : public ::testing::Test {
protected:
    void SetUp() override {
        // An ASSERT in SetUp stops the test before the body dereferences live, which stays null
        // when loading fails.
        ASSERT_TRUE(stack.ok) << "the VISA and driver libraries and the simulated module must load";
        live = &stack.MakeInstrument();
    }

    // Makes the ports start..start+w-1 one group of width w.
    void Group(int start, int w) {
        // Only the width entries change, one per port; for example Group(4, 4) sets width[4]
        // through width[7] to 4 and leaves ports 0 to 3 and 8 on whatever width they had.
        for (int i = 0; i < w; ++i) live->width[start + i] = static_cast<short>(w);
    }

    CLiveStack stack;
    CLiveInstrument* live = nullptr;
};

// The keyword follows the width of the current group: 2 gives WORD, 4 gives LWOR, 8 gives LW64 and
// 12 gives LW96, and the command names the group's first port; polarity 1 is sent as NEG and 0 as
// POS, and the delay 1.5e-4 is printed as 0.00015.
TEST_F(LivePortTest, GroupCommandsCarryTheWidthKeywordOfTheCurrentGroup) {
    Group(0, 2);
    live->SetDataPolarity(1);
    Group(4, 4);
    live->currentPort = 4;
    live->SetHandshake(kHandshakePulse);
    // Port 0 is selected again before the width-8 and width-12 groups are laid over ports 0
    // onwards, so both commands name DATA0.
    live->currentPort = 0;
    Group(0, 8);
    live->SetHandshakeDelay(1.5e-4);
    Group(0, 12);
    live->SetDataPolarity(0);
    EXPECT_THAT(stack.Commands(),
                ElementsAre("DIG:DATA0:WORD:POL NEG", "DIG:DATA4:LWOR:HAND PULS",
                            "DIG:DATA0:LW64:HAND:DEL 0.00015", "DIG:DATA0:LW96:POL POS"));
    // The last group spans ports 0 to 11, so SetDataPolarity(0) stores 0 on all twelve, including
    // ports 0 and 1 that the first call set to 1.
    for (int p = 0; p < 12; ++p) EXPECT_EQ(live->dataPolarity[p], 0) << p;
    // The handshake and the delay are stored on every port of their groups: ports 4 to 7 for the
    // handshake, and ports 0 to 7 for the delay, checked here at port 7.
    EXPECT_EQ(live->handshake[4], kHandshakePulse);
    EXPECT_EQ(live->handshake[7], kHandshakePulse);
    EXPECT_DOUBLE_EQ(live->handshakeDelay[7], 1.5e-4);
}

// Current port 5 lies inside the group 4..7, so the command names DATA4, and ports 4 to 7 are
// stored while ports 3 and 8 keep 0.
TEST_F(LivePortTest, SetHandshakeStartsFromTheGroupHoldingTheCurrentPort) {
    Group(4, 4);
    live->currentPort = 5;
    live->SetHandshake(kHandshakeLead);
    EXPECT_THAT(stack.Commands(), ElementsAre("DIG:DATA4:LWOR:HAND LEAD"));
    EXPECT_EQ(live->handshake[3], 0);
    for (int p = 4; p < 8; ++p) EXPECT_EQ(live->handshake[p], kHandshakeLead) << p;
    EXPECT_EQ(live->handshake[8], 0);
}

// Flag and control settings have no group keyword: each setter sends one command per port of the
// group, in port order, and the three setters' commands follow in call order.
TEST_F(LivePortTest, FlagAndControlSettersSendOneCommandPerPortOfTheGroup) {
    Group(4, 4);
    live->currentPort = 4;
    live->SetFlagPolarity(1);
    live->SetControlPolarity(1);
    live->SetControlLine(1);
    EXPECT_THAT(stack.Commands(),
                ElementsAre("DIG:FLAG4:POL NEG", "DIG:FLAG5:POL NEG", "DIG:FLAG6:POL NEG",
                            "DIG:FLAG7:POL NEG", "DIG:CONT4:POL NEG", "DIG:CONT5:POL NEG",
                            "DIG:CONT6:POL NEG", "DIG:CONT7:POL NEG", "DIG:CONT4 1", "DIG:CONT5 1",
                            "DIG:CONT6 1", "DIG:CONT7 1"));
    for (int p = 4; p < 8; ++p) {
        EXPECT_EQ(live->flagPolarity[p], 1);
        EXPECT_EQ(live->controlPolarity[p], 1);
        EXPECT_EQ(live->controlState[p], 1);
    }
}

// The default group here is port 0 alone; Commands() at the next step discards the handshake
// command, so the check sees only what SetControlLine sent, which is nothing, and the stored
// control state stays 0.
TEST_F(LivePortTest, ControlLineUnderAHandshakeSendsNothing) {
    live->SetHandshake(kHandshakeStrobe);
    stack.Commands();
    live->SetControlLine(1);
    EXPECT_THAT(stack.Commands(), IsEmpty());
    EXPECT_EQ(live->controlState[0], 0);
}

// The stored values are zeroed before the refreshed reads, so each expected value can only come
// from the module's reply; the queries use the BYTE form and port 0 even though the group is two
// ports wide, and the control polarity, never set, comes back 0.
TEST_F(LivePortTest, QueriesOfPolarityHandshakeAndDelayUseTheByteForm) {
    Group(0, 2);
    live->SetDataPolarity(1);
    live->SetHandshake(kHandshakePart);
    live->SetHandshakeDelay(1e-3);
    live->SetFlagPolarity(1);
    stack.Commands();
    live->dataPolarity.fill(0);
    live->flagPolarity.fill(0);
    live->handshake.fill(0);
    live->handshakeDelay.fill(0);
    EXPECT_EQ(live->GetDataPolarity(1), 1);
    EXPECT_EQ(live->GetHandshake(1), kHandshakePart);
    EXPECT_DOUBLE_EQ(live->GetHandshakeDelay(1), 1e-3);
    EXPECT_EQ(live->GetFlagPolarity(1), 1);
    EXPECT_EQ(live->GetControlPolarity(1), 0);
    EXPECT_THAT(stack.Commands(),
                ElementsAre("DIG:DATA0:BYTE:POL?", "DIG:DATA0:BYTE:HAND?",
                            "DIG:DATA0:BYTE:HAND:DEL?", "DIG:FLAG0:POL?", "DIG:CONT0:POL?"));
    // Without refresh the stored values come back and nothing is sent.
    live->dataPolarity[0] = 0;
    // GetHandshake(0) still returns kHandshakePart after the fill at the start of the test, so the
    // refreshed query at the handshake step wrote the reply back into the stored array.
    EXPECT_EQ(live->GetDataPolarity(0), 0);
    EXPECT_EQ(live->GetHandshake(0), kHandshakePart);
    EXPECT_THAT(stack.Commands(), IsEmpty());
}

// Surrounding quotes are stripped before matching, and the abbreviated replies TRA and STR are
// accepted; an empty reply or a lone quote gives kHandshakeNone, and any polarity reply other than
// NEG gives 0.
TEST_F(LivePortTest, ReplyDecoding) {
    EXPECT_EQ(CLiveInstrument::DecodeHandshake("\"PART\""), kHandshakePart);
    EXPECT_EQ(CLiveInstrument::DecodeHandshake("PULS"), kHandshakePulse);
    EXPECT_EQ(CLiveInstrument::DecodeHandshake("NONE"), kHandshakeNone);
    EXPECT_EQ(CLiveInstrument::DecodeHandshake("TRA"), kHandshakeTrail);
    EXPECT_EQ(CLiveInstrument::DecodeHandshake("STR"), kHandshakeStrobe);
    EXPECT_EQ(CLiveInstrument::DecodeHandshake("LEAD"), kHandshakeLead);
    EXPECT_EQ(CLiveInstrument::DecodeHandshake(""), kHandshakeNone);
    EXPECT_EQ(CLiveInstrument::DecodeHandshake("\""), kHandshakeNone);
    EXPECT_EQ(CLiveInstrument::DecodePolarity("NEG"), 1);
    EXPECT_EQ(CLiveInstrument::DecodePolarity("\"NEG\""), 1);
    EXPECT_EQ(CLiveInstrument::DecodePolarity("POS"), 0);
    EXPECT_EQ(CLiveInstrument::DecodePolarity(""), 0);
}

// The host starts on model 5150 here: for that model the getters answer from the stored direction
// and control state, the monitor texts are placeholders of asterisks, GetBit gives -1, and the
// module receives no command.
TEST_F(LivePortTest, ModelRuleKeepsTheModel5150GettersOnStoredValues) {
    live->direction[0] = 1;
    live->controlState[0] = 1;
    std::string text;
    EXPECT_EQ(live->GetPortDirection(1), 1);
    EXPECT_EQ(live->GetControlLine(1), 1);
    live->MonitorPortData(text, 1);
    EXPECT_EQ(text, "0x**");
    live->MonitorBit(text, 1);
    EXPECT_EQ(text, "*");
    EXPECT_EQ(live->GetBit(1), -1);
    EXPECT_THAT(stack.Commands(), IsEmpty());
}

// With the host model set to 0 the values come from the module; the input 165 is 0xA5, binary
// 10100101, so bit 2 is 1 and the monitor text is 0xA5, and the four queries follow in call order,
// none of them for the GetBit(-1) call.
TEST_F(LivePortTest, ModelRuleAsksTheModuleForOtherModels) {
    stack.host.model = 0;
    stack.Send("SIM:INP0 165");
    EXPECT_EQ(live->GetPortDirection(1), 0);  // the module reports an input port
    EXPECT_EQ(live->GetControlLine(1), 0);
    std::string text;
    live->currentBit = 2;
    live->MonitorBit(text, 1);
    EXPECT_EQ(text, "1");
    live->GetBit(1);
    EXPECT_EQ(live->GetBit(-1), 0);  // refresh -1: stored bit, no query
    EXPECT_THAT(stack.Commands(), ElementsAre("DIG:IO0?", "DIG:CONT0?", "DIG:DATA0:BYTE:BIT2:MON?",
                                              "DIG:DATA0:BYTE:BIT2?"));
    live->MonitorPortData(text, 1);
    EXPECT_EQ(text, "0xA5");
    EXPECT_THAT(stack.Commands(), ElementsAre("DIG:DATA0:BYTE:MON?"));
}

// A group wider than four ports is monitored as 32-bit words, one LWOR query per four ports and
// the highest word first: width 8 queries DATA4 then DATA0, and width 12 queries DATA8, DATA4 and
// DATA0.
TEST_F(LivePortTest, WideMonitorQueriesNameThePortsOfTheWords) {
    stack.host.model = 0;
    std::string text;
    Group(0, 8);
    live->MonitorPortData(text, 1);
    EXPECT_THAT(stack.Commands(), ElementsAre("DIG:DATA4:LWOR:MON?", "DIG:DATA0:LWOR:MON?"));
    Group(0, 12);
    live->MonitorPortData(text, 1);
    EXPECT_THAT(stack.Commands(),
                ElementsAre("DIG:DATA8:LWOR:MON?", "DIG:DATA4:LWOR:MON?", "DIG:DATA0:LWOR:MON?"));
    Group(0, 2);
    live->MonitorPortData(text, 1);
    EXPECT_THAT(stack.Commands(), ElementsAre("DIG:DATA0:WORD:MON?"));
}

// Widths 8 and 12 are shown as 32-bit words separated by spaces, so the 64-bit text of width 8
// comes back split into two words.
TEST_F(LivePortTest, WriteThenReadBackEveryWidth) {
    const struct {
        int port;
        int w;
        const char* text;
        const char* shown;
    } cases[] = {
        {3, 1, "0xC3", "0xC3"},
        {2, 2, "0xBEEF", "0xBEEF"},
        {4, 4, "0x80000001", "0x80000001"},
        {0, 8, "0x0102030405060708", "0x01020304 0x05060708"},
        {0, 12, "0xFFFFFFFF 0x00000000 0x7FFFFFFF", "0xFFFFFFFF 0x00000000 0x7FFFFFFF"},
    };
    for (const auto& c : cases) {
        // ResetState between cases keeps one case's widths and data from leaking into the next.
        live->ResetState();
        Group(c.port, c.w);
        live->currentPort = static_cast<short>(c.port);
        live->WritePortData(c.text);
        EXPECT_EQ(live->detectionSuspended, 1);
        std::string text;
        // A refresh of 0 formats the stored data without asking the module.
        live->GetPortDataText(text, 0);
        EXPECT_EQ(text, c.shown);
        // The module's latch holds the value: switch to a monitor read of the group.
        stack.host.model = 0;
        live->MonitorPortData(text, 1);
        EXPECT_EQ(text, c.shown) << c.w;
        // Each case ends back on model 5150, the model that the next case's write and stored read
        // start from.
        stack.host.model = 5150;
    }
}

// The write is sent with error detection suspended; the queued error then surfaces at the next
// operation, which throws, restores detection and leaves the stored data polarity at 0.
TEST_F(LivePortTest, WriteSwitchesErrorDetectionOffAndTheNextOperationBackOn) {
    live->WritePortData("0x5A");
    const auto write = stack.Commands();
    ASSERT_EQ(write.size(), 1u);
    EXPECT_EQ(write[0].find(";*STB?"), std::string::npos);
    // Queue an error: with detection restored, the next operation sees it.
    stack.Send("DIG:DATA0:BYTE 999");
    EXPECT_THROW(live->SetDataPolarity(1), CUserException);
    EXPECT_EQ(live->GetLastStatus(), kStatusErrorsQueued);
    EXPECT_EQ(live->detectionSuspended, 0);
    EXPECT_EQ(live->dataPolarity[0], 0);
}

// Port p is given p*16+1 as input, so ports 4 to 7 read 0x41, 0x51, 0x61 and 0x71; the text puts
// port 4 first, and each byte is stored in its port's data entry.
TEST_F(LivePortTest, ReadPortDataStoresTheMeasuredGroup) {
    Group(4, 4);
    live->currentPort = 4;
    for (int p = 4; p < 8; ++p)
        stack.Send("SIM:INP" + std::to_string(p) + " " + std::to_string(p * 16 + 1));
    std::string text;
    live->ReadPortData(text);
    EXPECT_EQ(text, "0x41516171");
    EXPECT_EQ(live->data[4], 0x41);
    EXPECT_EQ(live->data[7], 0x71);
    stack.Send("SIM:INP0 255");
    live->currentPort = 0;
    live->ReadPortData(text);
    EXPECT_EQ(text, "0xFF");  // a short reply of 255, not a sign-extended -1
}

// In the two-port word, bit 9 is bit 1 of port 0's byte, so setting it stores 1 << 1 = 2 in
// data[0]; after zero inputs, the bit measure returns 0 and clears data[0] again.
TEST_F(LivePortTest, BitOperationsUseTheGroupKeywordAndBitNumber) {
    Group(0, 2);
    live->currentBit = 9;
    live->data[0] = 0;
    live->data[1] = 0;
    live->SetBit(1);
    EXPECT_EQ(live->data[0], 2);
    EXPECT_THAT(stack.Commands(), ElementsAre("DIG:DATA0:WORD:BIT9 1"));
    stack.Send("SIM:INP0 0");
    stack.Send("SIM:INP1 0");
    EXPECT_EQ(live->MeasureBit(), 0);
    EXPECT_EQ(live->data[0], 0);
    EXPECT_EQ(live->MeasureFlag(), 1);
    // Measurements go out with the MEAS prefix and the same group keyword and bit number.
    EXPECT_THAT(stack.Commands(), ElementsAre("MEAS:DIG:DATA0:WORD:BIT9?", "MEAS:DIG:FLAG0?"));
}

// Every operation refuses a port outside the module before it touches anything: the instrument
// stays idle, error detection stays on and the shadow data stays as it was.
TEST_F(LivePortTest, PortOutsideTheModuleIsRefusedWithoutTraffic) {
    // A trace name is set so that TransferTrace cannot fail on a missing name before the port
    // check.
    std::strcpy(live->traceName, "PLAY");
    std::string text;
    const std::pair<const char*, std::function<void()>> operations[] = {
        {"ReadPortData", [&] { live->ReadPortData(text); }},
        {"SetFlagPolarity", [&] { live->SetFlagPolarity(1); }},
        {"WritePortData", [&] { live->WritePortData("0x5A"); }},
        {"TransferTrace", [&] { live->TransferTrace(); }},
    };
    // 12 is one past the highest port that the widest group of 0 to 11 reaches, and -1 is below
    // the first.
    for (const int port : {12, -1}) {
        for (const auto& [name, operation] : operations) {
            live->currentPort = static_cast<short>(port);
            // The data array is copied before each call, so a refused operation is shown to leave
            // the shadow data untouched.
            const auto shadow = live->data;
            EXPECT_THROW(operation(), CUserException) << name << " on port " << port;
            EXPECT_LT(live->GetLastStatus(), 0) << name;
            EXPECT_EQ(live->IsBusy(), 0) << name;
            EXPECT_EQ(live->detectionSuspended, 0) << name;
            EXPECT_EQ(live->data, shadow) << name;
        }
    }
    // Nothing at all reaches the module for any of the eight refused calls.
    EXPECT_THAT(stack.Commands(), IsEmpty());
    // The next operation still runs, with the status byte query of error detection.
    live->currentPort = 0;
    live->SetFlagPolarity(1);
    // RecordedCommands is read directly, because Commands() strips the ;*STB? suffix that shows
    // error detection is still on.
    EXPECT_THAT(stack.module->RecordedCommands(), ElementsAre("DIG:FLAG0:POL NEG;*STB?"));
}

}  // namespace
