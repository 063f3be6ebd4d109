#pragma once

#include <memory>
#include <new>
#include <string>

#include "instrument/trace_buffer.h"

// What the instrument needs from the application object, and nothing more: the trace buffer
// `traceData` that the application owns, a way to allocate its bytes, a message box
// with an OK button, and what the instrument search stored about the module.
// The application (CSfpApp) implements it; tests implement it with a fake
// (tests/instrument/fake_instrument_host.h). The instrument receives it at construction.
class CInstrumentHost {
public:
    virtual ~CInstrumentHost() = default;

    // The application's trace buffer `traceData`.
    virtual CTraceBuffer& GetTraceBuffer() = 0;

    // Allocates `count` bytes for the trace buffer (zeros), or returns null when the memory
    // cannot be had. Never throws. Tests override it to make allocations fail.
    virtual std::unique_ptr<unsigned char[]> AllocateTraceBytes(int count) {
        if (count <= 0) return nullptr;
        return std::unique_ptr<unsigned char[]>(new (std::nothrow) unsigned char[count]());
    }

    // Shows `text` in a message box with an OK button and returns when it is dismissed.
    virtual void MessageBox(const std::string& text) = 0;

    // The application's model identifier m_nModel (kModuleModel, or kUnconfirmedModel after
    // CheckModel; see model_traits.h); every instrument answers GetModelNumber (slot 18) with it.
    virtual short GetInstrumentModel() const = 0;

    // What discovery stored about the opened module (CSfpApp::GetInstrumentSlot and friends,
    // they answer "not known" while the instrument has no open session). The live
    // instrument answers slots 15, 16, 17 and 19 with these. The defaults say "not known".
    virtual int GetInstrumentSlot() const { return -1; }
    virtual int GetInstrumentLogicalAddress() const { return -1; }
    virtual std::string GetInstrumentResourceName() const { return "Addr Unknown"; }
    virtual short GetInstrumentIntfType() const { return 0; }
};
