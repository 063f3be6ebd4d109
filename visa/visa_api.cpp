// The C entry points: each checks its handle and hands the call to the session registry or to the
// instrument session behind the handle.
#include "visa/session_registry.h"
#include "visa/sim_access.h"
#include "visa/visa.h"

#ifdef SFPVISA_HAVE_SIM
#include "visa/sim_transport.h"
#endif

#include <cstdio>
#include <cstring>
#include <exception>
#include <new>

using sfpvisa::SessionRegistry;

namespace {

// No C++ exception may cross the C boundary; an allocation failure becomes VI_ERROR_ALLOC.
template <typename F>
ViStatus Guarded(F&& call) {
    // Runs one entry point's body and returns its status. bad_alloc is caught before the
    // catch-all; in the other order, allocation failures would be reported as system errors.
    try {
        return call();
    } catch (const std::bad_alloc&) {
        return VI_ERROR_ALLOC;
    } catch (...) {
        // Any other exception, of any type, becomes a generic system error, so nothing unwinds
        // into C callers.
        return VI_ERROR_SYSTEM_ERROR;
    }
}

// One status code and the text viStatusDesc copies out for it.
struct StatusText {
    ViStatus status;
    const char* text;
};

// Searched from the top by viStatusDesc, which copies the first entry whose status matches. Two
// entries use bare numbers because visa.h defines no macro for them; their names appear only in
// their texts. A status with no entry here is reported as unknown.
constexpr StatusText kStatusTexts[] = {
    {VI_SUCCESS, "VI_SUCCESS: Operation completed successfully."},
    {VI_SUCCESS_TERM_CHAR, "VI_SUCCESS_TERM_CHAR: The specified termination character was read."},
    {VI_SUCCESS_MAX_CNT,
     "VI_SUCCESS_MAX_CNT: The number of bytes read is equal to the input count."},
    {VI_SUCCESS_EVENT_DIS,
     "VI_SUCCESS_EVENT_DIS: Specified event is already disabled for at least one of the specified "
     "mechanisms."},
    {VI_SUCCESS_QUEUE_EMPTY,
     "VI_SUCCESS_QUEUE_EMPTY: Operation completed successfully, but queue was already empty."},
    {VI_SUCCESS_NESTED_SHARED,
     "VI_SUCCESS_NESTED_SHARED: Operation completed successfully, and this session has nested "
     "shared locks."},
    {VI_SUCCESS_NESTED_EXCLUSIVE,
     "VI_SUCCESS_NESTED_EXCLUSIVE: Operation completed successfully, and this session has nested "
     "exclusive locks."},
    {VI_WARN_NSUP_BUF, "VI_WARN_NSUP_BUF: The specified buffer is not supported."},
    {VI_ERROR_RSRC_LOCKED,
     "VI_ERROR_RSRC_LOCKED: Specified type of lock cannot be obtained or specified operation "
     "cannot be performed, because the resource is locked."},
    {VI_ERROR_INV_LOCK_TYPE,
     "VI_ERROR_INV_LOCK_TYPE: The specified type of lock is not supported by this resource."},
    {VI_ERROR_INV_ACCESS_KEY,
     "VI_ERROR_INV_ACCESS_KEY: The access key to the resource associated with this session is "
     "invalid."},
    {VI_ERROR_INV_EVENT,
     "VI_ERROR_INV_EVENT: Specified event type is not supported by the resource."},
    {VI_ERROR_INV_MECH, "VI_ERROR_INV_MECH: Invalid mechanism specified."},
    {VI_ERROR_ABORT, "VI_ERROR_ABORT: User abort occurred during transfer."},
    {VI_ERROR_INV_MASK, "VI_ERROR_INV_MASK: Invalid buffer mask specified."},
    {VI_ERROR_INV_PROT, "VI_ERROR_INV_PROT: The protocol specified is invalid."},
    {VI_ERROR_SESN_NLOCKED,
     "VI_ERROR_SESN_NLOCKED: The current session did not have any lock on the resource."},
    {0x3FFF0077, "VI_WARN_CONFIG_NLOADED: The bus configuration could not be loaded completely."},
    {0x3FFF007D, "VI_SUCCESS_DEV_NPRESENT: Session opened, but the device is not responding."},
    {VI_ERROR_SYSTEM_ERROR, "VI_ERROR_SYSTEM_ERROR: Unknown system error."},
    {VI_ERROR_INV_OBJECT, "VI_ERROR_INV_OBJECT: The given session or object reference is invalid."},
    {VI_ERROR_INV_EXPR, "VI_ERROR_INV_EXPR: Invalid expression specified for search."},
    {VI_ERROR_RSRC_NFOUND,
     "VI_ERROR_RSRC_NFOUND: Insufficient location information or resource not present."},
    {VI_ERROR_INV_RSRC_NAME, "VI_ERROR_INV_RSRC_NAME: Invalid resource reference specified."},
    {VI_ERROR_INV_ACC_MODE, "VI_ERROR_INV_ACC_MODE: Invalid access mode."},
    {VI_ERROR_TMO, "VI_ERROR_TMO: Timeout expired before operation completed."},
    {VI_ERROR_NSUP_ATTR, "VI_ERROR_NSUP_ATTR: The specified attribute is not supported."},
    {VI_ERROR_NSUP_ATTR_STATE,
     "VI_ERROR_NSUP_ATTR_STATE: The specified attribute state is not supported."},
    {VI_ERROR_ATTR_READONLY, "VI_ERROR_ATTR_READONLY: The specified attribute is read-only."},
    {VI_ERROR_ALLOC, "VI_ERROR_ALLOC: Insufficient system resources."},
    {VI_ERROR_IO, "VI_ERROR_IO: Could not perform operation because of I/O error."},
    {VI_ERROR_NSUP_OPER, "VI_ERROR_NSUP_OPER: The operation is not supported by this session."},
    {VI_ERROR_USER_BUF, "VI_ERROR_USER_BUF: A specified user buffer is not valid."},
    {VI_ERROR_INV_PARAMETER, "VI_ERROR_INV_PARAMETER: The value of a parameter is invalid."},
    {VI_ERROR_CONN_LOST, "VI_ERROR_CONN_LOST: The connection for the given session has been lost."},
};

// The event types an INSTR or SOCKET session knows (service request, I/O completion, trigger,
// clear, exception) and the wildcard for all enabled ones.
bool KnownEvent(ViEventType type) {
    // Only the five event types an instrument session can name, plus the wildcard, are accepted;
    // any other value makes the event calls fail with VI_ERROR_INV_EVENT.
    switch (type) {
        case VI_ALL_ENABLED_EVENTS:
        case 0x3FFF200BU:  // VI_EVENT_SERVICE_REQ
        case 0x3FFF2009U:  // VI_EVENT_IO_COMPLETION
        case 0xBFFF200AU:  // VI_EVENT_TRIG
        case 0x3FFF200DU:  // VI_EVENT_CLEAR
        case 0xBFFF200EU:  // VI_EVENT_EXCEPTION
            return true;
        default:
            return false;
    }
}

// Example: 3 (queue and handler) passes, 0 fails, 8 fails because it sets a bit outside the three
// known ones, and 0xFFFF passes as the all-mechanisms wildcard.
bool KnownMechanism(ViUInt16 mechanism) {
    return mechanism == VI_ALL_MECH ||
           (mechanism != 0 && (mechanism & ~(VI_QUEUE | VI_HNDLR | VI_SUSPEND_HNDLR)) == 0);
}

}  // namespace

extern "C" {

ViStatus viOpenDefaultRM(ViPSession vi) {
    // Each entry point builds its lambda over references to its own arguments, so Guarded runs it
    // at once and nothing outlives the call.
    return Guarded([&] { return SessionRegistry::Instance().OpenDefaultRM(vi); });
}

ViStatus viFindRsrc(ViSession sesn, ViConstString expr, ViPFindList vi, ViPUInt32 retCnt,
                    ViChar desc[]) {
    return Guarded(
        [&] { return SessionRegistry::Instance().FindRsrc(sesn, expr, vi, retCnt, desc); });
}

ViStatus viFindNext(ViFindList vi, ViChar desc[]) {
    // A handle that is not a live find list is turned away by the registry, not here.
    return Guarded([&] { return SessionRegistry::Instance().FindNext(vi, desc); });
}

ViStatus viOpen(ViSession sesn, ViConstRsrc name, ViAccessMode mode, ViUInt32 timeout,
                ViPSession vi) {
    return Guarded([&] { return SessionRegistry::Instance().Open(sesn, name, mode, timeout, vi); });
}

ViStatus viClose(ViObject vi) {
    return Guarded([&] { return SessionRegistry::Instance().Close(vi); });
}

ViStatus viGetAttribute(ViObject vi, ViAttr attrName, void* attrValue) {
    return Guarded(
        [&] { return SessionRegistry::Instance().GetAttribute(vi, attrName, attrValue); });
}

ViStatus viSetAttribute(ViObject vi, ViAttr attrName, ViAttrState attrValue) {
    return Guarded(
        [&] { return SessionRegistry::Instance().SetAttribute(vi, attrName, attrValue); });
}

ViStatus viWrite(ViSession vi, ViConstBuf buf, ViUInt32 cnt, ViPUInt32 retCnt) {
    return Guarded([&] {
        // The shared pointer keeps the session alive for the whole write, even if another thread
        // closes the handle meanwhile. Handles of resource managers or find lists yield nothing
        // here.
        const auto session = SessionRegistry::Instance().Instrument(vi);
        if (!session) {
            // On a bad handle the count is still zeroed, so a caller that ignores the status never
            // reads a stale byte count.
            if (retCnt != nullptr) {
                *retCnt = 0;
            }
            return VI_ERROR_INV_OBJECT;
        }
        // Counting, termination and END handling belong to the session; this layer only finds it.
        return session->Write(buf, cnt, retCnt);
    });
}

ViStatus viRead(ViSession vi, ViPBuf buf, ViUInt32 cnt, ViPUInt32 retCnt) {
    return Guarded([&] {
        const auto session = SessionRegistry::Instance().Instrument(vi);
        if (!session) {
            // Same as viWrite: report zero bytes read for a handle that is not an instrument
            // session.
            if (retCnt != nullptr) {
                *retCnt = 0;
            }
            return VI_ERROR_INV_OBJECT;
        }
        return session->Read(buf, cnt, retCnt);
    });
}

ViStatus viClear(ViSession vi) {
    return Guarded([&] {
        const auto session = SessionRegistry::Instance().Instrument(vi);
        // A device clear goes to the session, which hands it on to its transport.
        return session ? session->Clear() : VI_ERROR_INV_OBJECT;
    });
}

ViStatus viFlush(ViSession vi, ViUInt16 mask) {
    return Guarded([&] {
        const auto session = SessionRegistry::Instance().Instrument(vi);
        // The mask may combine several buffer bits; checking it is left to the session.
        return session ? session->Flush(mask) : VI_ERROR_INV_OBJECT;
    });
}

ViStatus viParseRsrc(ViSession rmSesn, ViConstRsrc rsrcName, ViPUInt16 intfType,
                     ViPUInt16 intfNum) {
    return Guarded([&] {
        // The three string outputs are passed as null, so the registry fills only the interface
        // type and number.
        return SessionRegistry::Instance().ParseRsrc(rmSesn, rsrcName, intfType, intfNum, nullptr,
                                                     nullptr, nullptr);
    });
}

ViStatus viParseRsrcEx(ViSession rmSesn, ViConstRsrc rsrcName, ViPUInt16 intfType,
                       ViPUInt16 intfNum, ViChar rsrcClass[], ViChar expandedUnaliasedName[],
                       ViChar aliasIfExists[]) {
    return Guarded([&] {
        return SessionRegistry::Instance().ParseRsrc(rmSesn, rsrcName, intfType, intfNum, rsrcClass,
                                                     expandedUnaliasedName, aliasIfExists);
    });
}

ViStatus viReadSTB(ViSession vi, ViPUInt16 status) {
    return Guarded([&] {
        const auto session = SessionRegistry::Instance().Instrument(vi);
        // The status pointer reaches the session unchecked; a null one is the session's to handle.
        return session ? session->ReadStatusByte(status) : VI_ERROR_INV_OBJECT;
    });
}

ViStatus viAssertTrigger(ViSession vi, ViUInt16 protocol) {
    return Guarded([&] {
        const auto session = SessionRegistry::Instance().Instrument(vi);
        // The protocol value is checked by the session, not here.
        return session ? session->AssertTrigger(protocol) : VI_ERROR_INV_OBJECT;
    });
}

ViStatus viSetBuf(ViSession vi, ViUInt16 mask, ViUInt32 size) {
    return Guarded([&] {
        const auto session = SessionRegistry::Instance().Instrument(vi);
        // Buffer sizes and masks are the session's to accept or refuse.
        return session ? session->SetBuffer(mask, size) : VI_ERROR_INV_OBJECT;
    });
}

ViStatus viLock(ViSession vi, ViAccessMode lockType, ViUInt32 timeout, ViConstKeyId requestedKey,
                ViChar accessKey[]) {
    return Guarded([&] {
        const auto session = SessionRegistry::Instance().Instrument(vi);
        // The key handling and the wait for the lock belong to the session.
        return session ? session->Lock(lockType, timeout, requestedKey, accessKey)
                       : VI_ERROR_INV_OBJECT;
    });
}

ViStatus viUnlock(ViSession vi) {
    return Guarded([&] {
        const auto session = SessionRegistry::Instance().Instrument(vi);
        return session ? session->Unlock() : VI_ERROR_INV_OBJECT;
    });
}

// This library raises no events, so none can be enabled or queued: disabling finds every event
// already off, discarding finds every queue empty. The arguments are checked all the same.
ViStatus viDisableEvent(ViSession vi, ViEventType eventType, ViUInt16 mechanism) {
    // Checks run in this order: handle, then event type, then mechanism. A bad handle therefore
    // reports VI_ERROR_INV_OBJECT even when the other arguments are bad too.
    return Guarded([&] {
        if (!SessionRegistry::Instance().Instrument(vi)) {
            return VI_ERROR_INV_OBJECT;
        }
        if (!KnownEvent(eventType)) {
            return VI_ERROR_INV_EVENT;
        }
        if (!KnownMechanism(mechanism)) {
            return VI_ERROR_INV_MECH;
        }
        // Naming one event gets the already-disabled code; the wildcard names no event in
        // particular and gets plain success.
        return eventType == VI_ALL_ENABLED_EVENTS ? VI_SUCCESS : VI_SUCCESS_EVENT_DIS;
    });
}

ViStatus viDiscardEvents(ViSession vi, ViEventType eventType, ViUInt16 mechanism) {
    return Guarded([&] {
        if (!SessionRegistry::Instance().Instrument(vi)) {
            return VI_ERROR_INV_OBJECT;
        }
        if (!KnownEvent(eventType)) {
            return VI_ERROR_INV_EVENT;
        }
        if (!KnownMechanism(mechanism)) {
            return VI_ERROR_INV_MECH;
        }
        // With no event ever queued, every valid request finds the queue already empty.
        return VI_SUCCESS_QUEUE_EMPTY;
    });
}

// The object argument is ignored, so any handle, even a closed one, gets a description. The call
// runs without Guarded, since snprintf and the table search throw nothing.
ViStatus viStatusDesc(ViObject, ViStatus status, ViChar desc[]) {
    if (desc == nullptr) {
        return VI_ERROR_USER_BUF;
    }
    for (const StatusText& entry : kStatusTexts) {
        if (entry.status == status) {
            // snprintf truncates to VI_FIND_BUFLEN - 1 characters and always terminates, so the
            // caller's buffer must hold VI_FIND_BUFLEN bytes.
            std::snprintf(desc, VI_FIND_BUFLEN, "%s", entry.text);
            return VI_SUCCESS;
        }
    }
    // Example: a status of -1 gives "Unknown status 0xFFFFFFFF.", printed through an unsigned cast
    // so the negative error value shows as eight hex digits.
    std::snprintf(desc, VI_FIND_BUFLEN, "Unknown status 0x%08X.", static_cast<unsigned>(status));
    return VI_WARN_UNKNOWN_STATUS;
}

// Returns a pointer, not a status, so it has its own try block instead of Guarded and reports
// every failure as null.
void* sfpvisa_SimModule(ViSession vi) {
#ifdef SFPVISA_HAVE_SIM
    try {
        const auto session = SessionRegistry::Instance().Instrument(vi);
        if (!session) {
            return nullptr;
        }
        // The cast yields null for any transport that is not a SimTransport, such as TCP or silent
        // ones. The module stays owned by the transport.
        auto* transport = dynamic_cast<sfpvisa::SimTransport*>(&session->Connection());
        return transport != nullptr ? &transport->Module() : nullptr;
    } catch (...) {
        return nullptr;
    }
#else
    (void)vi;
    // Without the simulated module built in, every session answers null.
    return nullptr;
#endif
}

}  // extern "C"
