/*
 * Answers every instrument call from the shadow state of CInstrument and never reaches a module.
 * Setters store into per-port arrays over the current group, getters and monitors format what is
 * stored, and a data read bumps one byte. The trace setters restart the trace position and may
 * refill it.
 */
#include "instrument/non_live_instrument.h"

CNonLiveInstrument::CNonLiveInstrument(CInstrumentHost& host) : CInstrument(host) {
    sessionValid = 0;
}

CNonLiveInstrument::~CNonLiveInstrument() = default;

void CNonLiveInstrument::Reset() {
    ResetState();
}

void CNonLiveInstrument::SelfTest(std::string& result) {
    result = kMsgSelfTestPassed;
}

void CNonLiveInstrument::ReadPortData(std::string& text) {
    const int p = currentPort;
    if (p >= 0 && p < kPortCount && CurrentGroupLength() > 0) {
        // Only the current port's byte changes, and only when a group starts there. A negative
        // value counts as -1 and so becomes 0; 41 becomes 42 and 255 wraps to 0.
        int v = data[p];
        if (v < 0) v = -1;
        data[p] = static_cast<short>((v + 1) % 256);
    }
    FormatData(text, 0);
}

void CNonLiveInstrument::GetPortDataText(std::string& text, int) {
    FormatData(text, 0);
}

void CNonLiveInstrument::WritePortData(const std::string& text) {
    ParseData(text);
}

int CNonLiveInstrument::MeasureBit() {
    return GetStoredBit(0, 0);
}

int CNonLiveInstrument::GetBit(int refresh) {
    // Only refresh -1 is passed on as 1; every other value, positive ones included, is passed as
    // 0.
    return GetStoredBit(0, refresh == -1 ? 1 : 0);
}

void CNonLiveInstrument::SetBit(int value) {
    SetStoredBit(value, 2);
}

void CNonLiveInstrument::MonitorPortData(std::string& text, int) {
    FormatData(text, 1);
}

void CNonLiveInstrument::MonitorBit(std::string& text, int) {
    const int bit = GetStoredBit(1, 0);
    // A negative stored bit is shown as an asterisk.
    text = bit < 0 ? "*" : (bit ? "1" : "0");
}

namespace {

// Stores value into member[port] for the n ports from start (already cut at port 11).
template <typename Array, typename Value>
void StoreGroup(Array& member, int start, int n, Value value) {
    for (int i = 0; i < n; ++i) member[start + i] = value;
}

}  // namespace

void CNonLiveInstrument::SetDataPolarity(short polarity) {
    StoreGroup(dataPolarity, currentPort, CurrentGroupLength(), polarity);
}

void CNonLiveInstrument::SetFlagPolarity(short polarity) {
    StoreGroup(flagPolarity, currentPort, CurrentGroupLength(), polarity);
}

void CNonLiveInstrument::SetControlPolarity(short polarity) {
    StoreGroup(controlPolarity, currentPort, CurrentGroupLength(), polarity);
}

void CNonLiveInstrument::SetControlLine(short state) {
    StoreGroup(controlState, currentPort, CurrentGroupLength(), state);
}

void CNonLiveInstrument::SetHandshake(short mode) {
    // Unlike the other setters, the mode goes over the whole group found by FindGroupStart, not
    // from the current port.
    const int start = FindGroupStart();
    StoreGroup(handshake, start, GroupLength(start), mode);
}

void CNonLiveInstrument::SetHandshakeDelay(double seconds) {
    StoreGroup(handshakeDelay, currentPort, CurrentGroupLength(), seconds);
}

void CNonLiveInstrument::SetTraceName(const std::string& name) {
    // This is read before the new name is stored because it decides whether the trace is refilled.
    const bool wasUserName = TraceNameSendable();
    StoreTraceName(name);
    if (traceSize < 1) traceSize = 1;
    traceIndex = 0;
    if (wasUserName) FillTrace();
}

void CNonLiveInstrument::SetTraceSize(int size) {
    // The buffer is allocated before FillTrace runs, so the fill works on the clamped size.
    traceSize = ClampTraceSize(size);
    traceIndex = 0;
    AllocateTraceBuffer();
    FillTrace();
}
