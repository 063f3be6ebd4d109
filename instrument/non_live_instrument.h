#pragma once

#include <string>

#include "instrument/instrument.h"

// CNonLiveInstrument: the instrument used when no module can be reached. Every
// operation works on the shadow state of CInstrument only; nothing fails (GetLastStatus is
// always 0), and a read advances the first data byte of the group so that reading can be tried.
class CNonLiveInstrument : public CInstrument {
public:
    explicit CNonLiveInstrument(CInstrumentHost& host);
    ~CNonLiveInstrument() override;

    void Reset() override;                                          // 1
    void SelfTest(std::string& result) override;                    // 2
    void ReadPortData(std::string& text) override;                  // 22
    void GetPortDataText(std::string& text, int ignored) override;  // 23
    void WritePortData(const std::string& text) override;           // 24
    int MeasureBit() override;                                      // 25
    int GetBit(int refresh) override;                               // 26
    void SetBit(int value) override;                                // 27
    void MonitorPortData(std::string& text, int refresh) override;  // 28
    void MonitorBit(std::string& text, int refresh) override;       // 29
    void SetDataPolarity(short polarity) override;                  // 30
    void SetFlagPolarity(short polarity) override;                  // 32
    void SetControlPolarity(short polarity) override;               // 34
    void SetControlLine(short state) override;                      // 36
    void SetHandshake(short mode) override;                         // 39
    void SetHandshakeDelay(double seconds) override;                // 41
    void SetTraceName(const std::string& name) override;            // 43
    void SetTraceSize(int size) override;                           // 44
};
