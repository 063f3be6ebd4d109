#pragma once

#include "instrument/shared_library.h"
#include "visa/visa.h"

// The VISA entry points the instrument search uses, bound by name from a loaded VISA library
// (which stays loaded; this table only borrows it). A member is null when the library does not
// export that name.
class CVisaLibrary {
public:
    using OpenDefaultRMFn = ViStatus (*)(ViPSession);
    using FindRsrcFn = ViStatus (*)(ViSession, ViConstString, ViPFindList, ViPUInt32, ViChar*);
    using FindNextFn = ViStatus (*)(ViFindList, ViChar*);
    using OpenFn = ViStatus (*)(ViSession, ViConstRsrc, ViAccessMode, ViUInt32, ViPSession);
    using GetAttributeFn = ViStatus (*)(ViObject, ViAttr, void*);
    using WriteFn = ViStatus (*)(ViSession, ViConstBuf, ViUInt32, ViPUInt32);
    using ReadFn = ViStatus (*)(ViSession, ViPBuf, ViUInt32, ViPUInt32);
    using CloseFn = ViStatus (*)(ViObject);
    using FlushFn = ViStatus (*)(ViSession, ViUInt16);

    // Binds viOpenDefaultRM, viFindRsrc, viFindNext, viOpen, viGetAttribute, viWrite, viRead,
    // viClose and viFlush, in that order.
    explicit CVisaLibrary(const CSharedLibrary& library);

    bool IsComplete() const;

    // The calls, each answering VI_ERROR_NSUP_OPER when its entry point is missing.
    ViStatus OpenDefaultRM(ViSession& rm) const;
    ViStatus FindRsrc(ViSession rm, const char* expression, ViFindList& list, ViUInt32& count,
                      ViChar* descriptor) const;
    ViStatus FindNext(ViFindList list, ViChar* descriptor) const;
    ViStatus Open(ViSession rm, const char* descriptor, ViSession& session) const;
    // A 16-bit attribute; `value` is written only on a non-negative status.
    ViStatus GetAttribute16(ViObject object, ViAttr attribute, ViUInt16& value) const;
    ViStatus Write(ViSession session, const void* bytes, ViUInt32 count, ViUInt32& written) const;
    ViStatus Read(ViSession session, void* bytes, ViUInt32 count, ViUInt32& read) const;
    ViStatus Close(ViObject object) const;

private:
    OpenDefaultRMFn m_openDefaultRM = nullptr;
    FindRsrcFn m_findRsrc = nullptr;
    FindNextFn m_findNext = nullptr;
    OpenFn m_open = nullptr;
    GetAttributeFn m_getAttribute = nullptr;
    WriteFn m_write = nullptr;
    ReadFn m_read = nullptr;
    CloseFn m_close = nullptr;
    FlushFn m_flush = nullptr;  // bound with the others; nothing calls it
};
