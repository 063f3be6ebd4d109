// The same panel actions on the non-live instrument and on the live one over the simulated
// module: where the two must agree (settings the panels store and redisplay, written data,
// trace name and size handling), the shadow state and the texts the panels show are the same.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "instrument/non_live_instrument.h"
#include "tests/live/live_stack.h"

namespace {

// What the panels read back after an action: the data text of the current group, every
// per-port setting and the trace fields.
struct SPanelView {
    std::string dataText;
    std::vector<int> settings;
    std::string traceName;
    int traceSize = 0;
    std::vector<unsigned char> traceBytes;

    bool operator==(const SPanelView&) const = default;
};

SPanelView View(CInstrument& instrument, CFakeInstrumentHost& host) {
    SPanelView view;
    instrument.GetPortDataText(view.dataText, 0);
    for (int p = 0; p < kPortCount; ++p) {
        view.settings.insert(
            view.settings.end(),
            {instrument.width[p], instrument.direction[p], instrument.data[p],
             instrument.dataPolarity[p], instrument.flagPolarity[p], instrument.controlPolarity[p],
             instrument.controlState[p], instrument.handshake[p],
             static_cast<int>(instrument.handshakeDelay[p] * 1e6)});
    }
    view.traceName = instrument.traceName;
    view.traceSize = instrument.traceSize;
    const auto bytes = host.traceBuffer.Bytes();
    view.traceBytes.assign(bytes.begin(), bytes.end());
    return view;
}

void PrintTo(const SPanelView& v, std::ostream* os) {
    *os << "data " << v.dataText << ", trace \"" << v.traceName << "\" size " << v.traceSize
        << ", settings";
    for (int x : v.settings) *os << ' ' << x;
    *os << ", bytes";
    for (unsigned char b : v.traceBytes) *os << ' ' << static_cast<int>(b);
}

using Action = std::function<void(CInstrument&)>;

// The actions of a user session on the main and trace panels, as the panels call them: they set
// the current port and bit and the width and direction members directly, then call an operation.
std::vector<std::pair<const char*, Action>> Session() {
    const auto group = [](CInstrument& i, int start, int w) {
        for (int k = 0; k < w; ++k) i.width[start + k] = static_cast<short>(w);
    };
    return {
        {"reset", [](CInstrument& i) { i.Reset(); }},
        {"port 4 as a 4-byte group",
         [&](CInstrument& i) {
             group(i, 4, 4);
             i.currentPort = 4;
         }},
        {"write direction", [](CInstrument& i) { i.SetPortDirection(1); }},
        {"write data", [](CInstrument& i) { i.WritePortData("0x12345678"); }},
        {"write decimal", [](CInstrument& i) { i.WritePortData("-2"); }},
        {"data polarity", [](CInstrument& i) { i.SetDataPolarity(1); }},
        {"flag polarity", [](CInstrument& i) { i.SetFlagPolarity(1); }},
        {"control polarity", [](CInstrument& i) { i.SetControlPolarity(1); }},
        {"control line", [](CInstrument& i) { i.SetControlLine(1); }},
        {"handshake from inside the group",
         [](CInstrument& i) {
             i.currentPort = 6;
             i.SetHandshake(kHandshakeTrail);
             i.currentPort = 4;
         }},
        // Not here: the control line under a handshake. The module refuses it, so the live
        // instrument leaves it alone, while the non-live one stores it.
        {"handshake delay", [](CInstrument& i) { i.SetHandshakeDelay(1e-4); }},
        {"set bit 30",
         [](CInstrument& i) {
             i.currentBit = 30;
             i.SetBit(0);
         }},
        {"port 0, two bytes",
         [&](CInstrument& i) {
             group(i, 0, 2);
             i.currentPort = 0;
             i.SetPortDirection(1);
             i.WritePortData("0xBEEF");
         }},
        {"trace name", [](CInstrument& i) { i.SetTraceName("pattern"); }},
        {"trace size",
         [](CInstrument& i) {
             i.traceFill = 0x3C;
             i.SetTraceSize(64);
         }},
        {"internal pattern name", [](CInstrument& i) { i.SetTraceName("&RAMP"); }},
        {"user name after the pattern", [](CInstrument& i) { i.SetTraceName("KEPT"); }},
        {"delete trace", [](CInstrument& i) { i.DeleteTrace(); }},
    };
}

TEST(LiveParityTest, PanelActionsLeaveTheSameStateOnBothInstruments) {
    CLiveStack stack;
    ASSERT_TRUE(stack.ok);
    CLiveInstrument& live = stack.MakeInstrument();
    CFakeInstrumentHost offlineHost;
    CNonLiveInstrument offline(offlineHost);
    for (const auto& [name, action] : Session()) {
        action(offline);
        action(live);
        // A freshly allocated trace buffer holds undefined bytes; start both from zeros.
        if (std::string(name) == "reset") {
            for (auto& b : stack.host.traceBuffer.Bytes()) b = 0;
            for (auto& b : offlineHost.traceBuffer.Bytes()) b = 0;
        }
        EXPECT_EQ(View(live, stack.host), View(offline, offlineHost)) << "after: " << name;
    }
    EXPECT_EQ(stack.host.messages, offlineHost.messages);
}

TEST(LiveParityTest, WhatTheModuleHoldsMatchesWhatThePanelShows) {
    CLiveStack stack;
    ASSERT_TRUE(stack.ok);
    CLiveInstrument& live = stack.MakeInstrument();
    for (const auto& [name, action] : Session()) action(live);
    // Read everything back from the module (refresh 1 with a model that asks) and compare with
    // the stored state the panels drew from.
    stack.host.model = 0;
    const SPanelView stored = View(live, stack.host);
    for (int p : {0, 4, 5, 6, 7}) {
        live.currentPort = static_cast<short>(p);
        live.GetDataPolarity(1);
        live.GetFlagPolarity(1);
        live.GetControlPolarity(1);
        live.GetControlLine(1);
        live.GetHandshake(1);
        live.GetHandshakeDelay(1);
        live.GetPortDirection(1);
    }
    live.currentPort = 0;
    EXPECT_EQ(View(live, stack.host), stored);
}

}  // namespace
