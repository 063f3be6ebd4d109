#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "instrument/instrument.h"
#include "tests/instrument/fake_instrument_host.h"

// The plain base class with a public constructor, to test the defaults and the helpers.
class CBareInstrument : public CInstrument {
public:
    explicit CBareInstrument(CInstrumentHost& host) : CInstrument(host) {}
};

// Makes `port` the current port, the start of a group of `w` bytes holding `bytes` in data.
inline void SetGroup(CInstrument& in, int port, int w, std::initializer_list<int> bytes = {}) {
    in.currentPort = static_cast<short>(port);
    in.width[port] = static_cast<short>(w);
    int i = 0;
    for (int b : bytes) in.data[port + i++] = static_cast<short>(b);
}

inline std::vector<int> DataBytes(const CInstrument& in, int port, int n) {
    std::vector<int> out;
    for (int i = 0; i < n; ++i) out.push_back(in.data[port + i]);
    return out;
}

inline std::vector<int> MonitorBytes(const CInstrument& in, int port, int n) {
    std::vector<int> out;
    for (int i = 0; i < n; ++i) out.push_back(in.monitor[port + i]);
    return out;
}

inline std::string Format(const CInstrument& in, int fromMonitor = 0) {
    std::string text;
    in.FormatData(text, fromMonitor);
    return text;
}

inline std::vector<int> Bytes(std::initializer_list<int> b) {
    return std::vector<int>(b);
}
