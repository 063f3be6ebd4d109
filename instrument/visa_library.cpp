/*
 * Looks up the VISA functions by name once, at construction. Each call goes through its pointer,
 * and a missing entry point becomes VI_ERROR_NSUP_OPER instead of a null call. Out-parameters
 * taken by reference are handed to the library as pointers.
 */
#include "instrument/visa_library.h"

CVisaLibrary::CVisaLibrary(const CSharedLibrary& library)
    : m_openDefaultRM(library.Function<OpenDefaultRMFn>("viOpenDefaultRM")),
      m_findRsrc(library.Function<FindRsrcFn>("viFindRsrc")),
      m_findNext(library.Function<FindNextFn>("viFindNext")),
      m_open(library.Function<OpenFn>("viOpen")),
      m_getAttribute(library.Function<GetAttributeFn>("viGetAttribute")),
      m_write(library.Function<WriteFn>("viWrite")),
      m_read(library.Function<ReadFn>("viRead")),
      m_close(library.Function<CloseFn>("viClose")),
      m_flush(library.Function<FlushFn>("viFlush")) {}

bool CVisaLibrary::IsComplete() const {
    return m_openDefaultRM != nullptr && m_findRsrc != nullptr && m_findNext != nullptr &&
           m_open != nullptr && m_getAttribute != nullptr && m_write != nullptr &&
           m_read != nullptr && m_close != nullptr && m_flush != nullptr;
}

ViStatus CVisaLibrary::OpenDefaultRM(ViSession& rm) const {
    return m_openDefaultRM ? m_openDefaultRM(&rm) : VI_ERROR_NSUP_OPER;
}

ViStatus CVisaLibrary::FindRsrc(ViSession rm, const char* expression, ViFindList& list,
                                ViUInt32& count, ViChar* descriptor) const {
    // count receives the number of matches and descriptor the first one; FindNext gives the rest
    // from list.
    return m_findRsrc ? m_findRsrc(rm, expression, &list, &count, descriptor) : VI_ERROR_NSUP_OPER;
}

ViStatus CVisaLibrary::FindNext(ViFindList list, ViChar* descriptor) const {
    return m_findNext ? m_findNext(list, descriptor) : VI_ERROR_NSUP_OPER;
}

ViStatus CVisaLibrary::Open(ViSession rm, const char* descriptor, ViSession& session) const {
    // Sessions are opened with VI_NO_LOCK and an open timeout of 0.
    return m_open ? m_open(rm, descriptor, VI_NO_LOCK, 0, &session) : VI_ERROR_NSUP_OPER;
}

ViStatus CVisaLibrary::GetAttribute16(ViObject object, ViAttr attribute, ViUInt16& value) const {
    if (m_getAttribute == nullptr) return VI_ERROR_NSUP_OPER;
    // Room for any attribute size a library might write, read back as the 16-bit value.
    union {
        ViUInt16 u16;
        ViAttrState wide;
    } slot{};
    const ViStatus status = m_getAttribute(object, attribute, &slot);
    if (status >= 0) value = slot.u16;
    return status;
}

ViStatus CVisaLibrary::Write(ViSession session, const void* bytes, ViUInt32 count,
                             ViUInt32& written) const {
    // count is in bytes, and written receives how many the library took.
    return m_write ? m_write(session, static_cast<ViConstBuf>(bytes), count, &written)
                   : VI_ERROR_NSUP_OPER;
}

ViStatus CVisaLibrary::Read(ViSession session, void* bytes, ViUInt32 count, ViUInt32& read) const {
    // read receives the number of bytes placed in `bytes`, which may be fewer than count.
    return m_read ? m_read(session, static_cast<ViPBuf>(bytes), count, &read) : VI_ERROR_NSUP_OPER;
}

ViStatus CVisaLibrary::Close(ViObject object) const {
    // Takes a ViObject, so sessions and find lists are closed alike.
    return m_close ? m_close(object) : VI_ERROR_NSUP_OPER;
}
