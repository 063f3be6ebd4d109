#pragma once

#include <condition_variable>
#include <map>
#include <mutex>
#include <string>

#include "visa/transport.h"
#include "visa/visa.h"

namespace sfpvisa {

// The VISA locks of this process, per resource (its standard name): one exclusive lock, which a
// session may nest, or one shared lock held under an access key by every session that presented
// the key. A session blocked by a lock waits up to its time-out for it. Sessions that hold no lock
// a locked resource accepts are refused its I/O (VI_ERROR_RSRC_LOCKED).
class LockTable {
public:
    // viLock: VI_SUCCESS, VI_SUCCESS_NESTED_EXCLUSIVE or VI_SUCCESS_NESTED_SHARED when granted;
    // VI_ERROR_RSRC_LOCKED when the time-out passes first. `key` receives the shared lock's key
    // (generated when `requestedKey` is null).
    ViStatus Lock(const std::string& resource, ViSession session, ViAccessMode type,
                  TimeoutMs timeout, const char* requestedKey, std::string& key);
    // viUnlock: releases the innermost lock (an exclusive one before a shared one);
    // VI_ERROR_SESN_NLOCKED when the session holds none.
    ViStatus Unlock(const std::string& resource, ViSession session);
    // Releases everything the session holds (it is closing).
    void ReleaseAll(const std::string& resource, ViSession session);
    // Whether the session may use the resource now.
    bool Allows(const std::string& resource, ViSession session) const;
    // VI_ATTR_RSRC_LOCK_STATE: VI_NO_LOCK, VI_EXCLUSIVE_LOCK or VI_SHARED_LOCK.
    ViAccessMode State(const std::string& resource) const;
    // Whether the session holds the exclusive lock (nested or not).
    bool HoldsExclusive(const std::string& resource, ViSession session) const;

private:
    struct Locks {
        ViSession exclusiveOwner = VI_NULL;
        unsigned exclusiveDepth = 0;
        std::string sharedKey;
        std::map<ViSession, unsigned> sharedDepth;  // holders of the shared lock
        bool Empty() const { return exclusiveOwner == VI_NULL && sharedDepth.empty(); }
    };

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::map<std::string, Locks> m_locks;
    unsigned m_keysIssued = 0;
};

}  // namespace sfpvisa
