// The live instrument's trace operations: the catalogue, defining and resizing a trace, and
// moving its bytes to and from the module.
#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "instrument/live_instrument.h"
#include "instrument/live_instrument_calls.h"

// ---- Trace memory --------------------------------------------------------------------------

int CLiveInstrument::GetTraceCatalog(std::string& catalog) {
    catalog.clear();
    std::array<char, kCatalogSize + 1> reply{};
    GuardedCall(Entry().traceCatQ, reply.data());
    reply[kCatalogSize - 1] = '\0';
    catalog = BufferText(reply);
    if (!catalog.empty() && catalog[0] == '\n') catalog.clear();
    return static_cast<int>(catalog.size());
}

int CLiveInstrument::QueryTraceSize() {
    ViInt32 size = 0;
    GuardedCall(Entry().traceDefQ, traceName, &size);
    return size;
}

void CLiveInstrument::DefineTrace() {
    GuardedCall(Entry().traceDef, traceName, static_cast<ViInt32>(traceSize), traceFill);
}

void CLiveInstrument::DeleteTraceKeepName() {
    char name[sizeof traceName];
    std::memcpy(name, traceName, sizeof name);
    DeleteTrace();
    std::memcpy(traceName, name, sizeof name);
}

bool CLiveInstrument::AdoptModuleSize(int moduleSize) {
    // A size outside what a trace can hold is never allocated as such; the host keeps the
    // nearest size it can hold and the caution tells the user that the two differ.
    const int oldSize = traceSize;
    traceSize = ClampTraceSize(moduleSize);
    if (traceSize != oldSize) AllocateTraceBuffer();
    if (traceSize != moduleSize) {
        Host().MessageBox(kMsgCautionSizeMismatch);
        return false;
    }
    return true;
}

void CLiveInstrument::SetTraceName(const std::string& name) {
    RestoreErrorDetection();
    const bool oldInternal = TraceNameInternal();
    StoreTraceName(name);

    enum class Outcome { None, New, Existing, Mismatch };
    Outcome outcome = Outcome::None;
    if (TraceNameSendable()) {
        std::string catalog;
        const int catalogLength = GetTraceCatalog(catalog);
        if (!CatalogListsName(catalog, traceName)) {
            outcome = Outcome::New;
            if (static_cast<int>(std::strlen(traceName)) + catalogLength > kCatalogSpace) {
                ClearTraceName();
                Host().MessageBox(kMsgOutOfCatalogSpace);
            } else {
                traceSize = std::max(traceSize, 1);
                traceIndex = 0;
                DefineTrace();
            }
        } else {
            outcome = Outcome::Existing;
        }
    }
    if (TraceNameSendable()) {
        const int moduleSize = QueryTraceSize();
        traceIndex = 0;
        if (!AdoptModuleSize(moduleSize)) outcome = Outcome::Mismatch;
    }
    busy = 0;
    if (outcome == Outcome::New && !oldInternal) {
        FillTrace();
    } else if (outcome == Outcome::Existing) {
        FetchTrace();
    }
}

void CLiveInstrument::SetTraceSize(int size) {
    try {
        ResizeTrace(size);
    } catch (const CUserException&) {
        // The module's copy may already be deleted, so the host's bytes are the only ones left:
        // the size goes on describing them, and a file saved now holds exactly what is shown.
        if (TraceData().Size() > 0) traceSize = TraceData().Size();
        traceIndex = std::max(0, std::min(traceIndex, traceSize - 1));
        throw;
    }
}

void CLiveInstrument::ResizeTrace(int size) {
    traceSize = ClampTraceSize(size);
    RestoreErrorDetection();
    if (TraceNameSendable()) {
        std::string catalog;
        GetTraceCatalog(catalog);
        if (CatalogListsName(catalog, traceName)) DeleteTraceKeepName();
        traceSize = std::max(traceSize, 1);
        DefineTrace();
        traceSize = ClampTraceSize(QueryTraceSize());
    }
    busy = 0;
    traceIndex = 0;
    const int sizeBefore = traceSize;
    AllocateTraceBuffer();
    if (traceSize != sizeBefore && TraceNameSendable()) {
        const int sent = traceSize;
        DeleteTraceKeepName();
        DefineTrace();
        const int moduleSize = QueryTraceSize();
        if (moduleSize != sent) {
            Host().MessageBox(kMsgCautionCannotAgree);
            Host().MessageBox(kMsgErrorsMayOccur);
            traceSize = std::max(1, std::min(sent, moduleSize));
        }
    }
    FillTrace();
}

int CLiveInstrument::GetTraceSize(int refresh) {
    if (TraceNameSendable() && refresh != 0) AdoptModuleSize(QueryTraceSize());
    const int w = CurrentGroupLength();
    traceIndex = std::max(0, std::min(traceIndex, traceSize - w));
    return traceSize;
}

bool CLiveInstrument::TraceNameMovable(const char* internalMessage) {
    if (TraceNameInternal()) {
        Host().MessageBox(internalMessage);
        return false;
    }
    if (TraceNameEmpty()) {
        Host().MessageBox(kMsgSetTraceNameFirst);
        return false;
    }
    return true;
}

void CLiveInstrument::SendTrace() {
    if (!TraceNameMovable(kMsgCannotSendInternal)) return;
    CTraceBuffer& buffer = TraceData();
    const int size = traceSize;
    // The bytes sent always come from memory that exists: a buffer shorter than the trace is
    // padded with zeros.
    std::vector<unsigned char> padded;
    const unsigned char* bytes = buffer.Data();
    if (buffer.Size() < size) {
        padded.assign(static_cast<std::size_t>(size), 0);
        if (buffer.Size() > 0) std::copy_n(buffer.Data(), buffer.Size(), padded.begin());
        bytes = padded.data();
    }
    GuardedCall(Entry().traceData, traceName, static_cast<ViInt32>(size), bytes);
}

void CLiveInstrument::FetchTrace() {
    if (!TraceNameMovable(kMsgCannotGetInternal)) return;
    CTraceBuffer& buffer = TraceData();
    const int size = traceSize;
    // The driver writes `size` bytes; a shorter buffer receives what fits.
    std::vector<unsigned char> incoming;
    unsigned char* target = buffer.Data();
    if (buffer.Size() < size) {
        incoming.assign(static_cast<std::size_t>(size), 0);
        target = incoming.data();
    }
    GuardedCall(Entry().traceDataQ, traceName, static_cast<ViInt32>(size), target);
    if (!incoming.empty() && buffer.Size() > 0)
        std::copy_n(incoming.begin(), buffer.Size(), buffer.Data());
}

void CLiveInstrument::TransferTrace() {
    // An internal pattern name is the host's own: the module would refuse it, and with error
    // detection off the refusal would surface only at some later, unrelated operation.
    if (TraceNameInternal()) {
        Host().MessageBox(kMsgCannotSendInternal);
        return;
    }
    // The port is checked before anything changes, so a bad one leaves the instrument idle.
    const int p = Port();
    // Claim the instrument before switching the error query off, so that a refused re-entry
    // leaves the driver's error detection as it was.
    BeginIo();
    RestoreErrorDetection();
    const SDriverEntryPoints& e = Entry();
    Call(e.errorQueryDetect, session, static_cast<ViBoolean>(0));
    const int index = CDriverLibrary::WidthIndex(width[p]);
    const tqt5150_traceTransfer_t& fn = direction[p] != 0 ? e.sourTrace[index] : e.measTrace[index];
    const ViStatus status =
        Call(fn, session, static_cast<ViInt16>(p), static_cast<const char*>(traceName));
    busy = 0;
    lastStatus = status;
    if (status < 0) {
        Call(e.errorQueryDetect, session, static_cast<ViBoolean>(1));
        throw CUserException();
    }
    detectionSuspended = 1;
}

void CLiveInstrument::DeleteAllTraces() {
    GuardedCall(Entry().traceDelAll);
    ClearTraceName();
}

void CLiveInstrument::DeleteTrace() {
    if (TraceNameSendable()) {
        GuardedCall(Entry().traceDel, static_cast<const char*>(traceName));
    }
    ClearTraceName();
}
