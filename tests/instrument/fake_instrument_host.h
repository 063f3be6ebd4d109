#pragma once

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "instrument/instrument_host.h"
#include "instrument/trace_buffer.h"

// A CInstrumentHost for tests: owns the trace buffer, records the message boxes, and can make
// the next trace allocations fail. Usable by any area's tests (include
// "tests/instrument/fake_instrument_host.h").
class CFakeInstrumentHost : public CInstrumentHost {
public:
    CTraceBuffer& GetTraceBuffer() override { return traceBuffer; }

    std::unique_ptr<unsigned char[]> AllocateTraceBytes(int count) override {
        allocationRequests.push_back(count);
        if (failAllocations > 0) {
            --failAllocations;
            return nullptr;
        }
        auto bytes = CInstrumentHost::AllocateTraceBytes(count);
        // Stands for memory that holds whatever it held before.
        if (bytes && leftoverByte >= 0)
            std::fill_n(bytes.get(), count, static_cast<unsigned char>(leftoverByte));
        return bytes;
    }

    void MessageBox(const std::string& text) override { messages.push_back(text); }
    short GetInstrumentModel() const override { return model; }

    int GetInstrumentSlot() const override { return slot; }
    int GetInstrumentLogicalAddress() const override { return logicalAddress; }
    std::string GetInstrumentResourceName() const override { return resourceName; }
    short GetInstrumentIntfType() const override { return intfType; }

    CTraceBuffer traceBuffer;
    int failAllocations = 0;              // the next N allocations return null
    int leftoverByte = -1;                // 0..255: what new allocations hold before use
    std::vector<int> allocationRequests;  // every size asked for, in order
    std::vector<std::string> messages;    // every message box text, in order
    short model = 5150;
    int slot = -1;
    int logicalAddress = -1;
    std::string resourceName = "Addr Unknown";
    short intfType = 0;
};
