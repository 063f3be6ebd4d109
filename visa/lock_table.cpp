/*
 * Keeps each locked resource's record in one map under one mutex. Lock waits on a condition
 * variable that Unlock and ReleaseAll notify after every change, and every waiter re-checks its
 * own condition when woken. A record is erased as soon as it holds no lock, so a resource missing
 * from the map is unlocked, which State and Allows rely on.
 */
#include "visa/lock_table.h"

#include <unistd.h>

#include <chrono>
#include <cstring>

namespace sfpvisa {

ViStatus LockTable::Lock(const std::string& resource, ViSession session, ViAccessMode type,
                         TimeoutMs timeout, const char* requestedKey, std::string& key) {
    // Cleared first, so every refusal leaves the key empty.
    key.clear();
    if (type != VI_EXCLUSIVE_LOCK && type != VI_SHARED_LOCK) {
        return VI_ERROR_INV_LOCK_TYPE;
    }
    // A key asked for with a shared lock must be non-empty and shorter than VI_FIND_BUFLEN; a null
    // key asks for one to be generated.
    if (type == VI_SHARED_LOCK && requestedKey != nullptr &&
        (*requestedKey == '\0' || std::strlen(requestedKey) >= VI_FIND_BUFLEN)) {
        return VI_ERROR_INV_ACCESS_KEY;
    }
    std::unique_lock lock(m_mutex);
    // Runs under the mutex at first and on every wake-up. With shared holders {A: 1, B: 2},
    // session A sees 2 > 1, so others share and A cannot take the exclusive lock; alone it could,
    // so a shared holder may also lock exclusively. A shared lock is granted when nobody shares
    // yet, when the session already shares, or when its key equals the current one.
    const auto grantable = [&] {
        Locks& l = m_locks[resource];
        if (l.exclusiveOwner != VI_NULL && l.exclusiveOwner != session) {
            return false;
        }
        const bool othersShare =
            l.sharedDepth.size() > (l.sharedDepth.count(session) != 0 ? 1u : 0u);
        if (type == VI_EXCLUSIVE_LOCK) {
            return !othersShare;
        }
        return l.sharedDepth.empty() || l.sharedDepth.count(session) != 0 ||
               (requestedKey != nullptr && l.sharedKey == requestedKey);
    };
    if (!grantable()) {
        bool granted = false;
        // A negative time-out waits without limit, and such a wait only returns once the lock is
        // grantable.
        if (timeout < 0) {
            m_changed.wait(lock, grantable);
            granted = true;
        } else {
            granted = m_changed.wait_for(lock, std::chrono::milliseconds(timeout), grantable);
        }
        if (!granted) {
            // The lambda's operator[] may have created an empty record; it is erased so that the
            // map keeps only locked resources.
            if (m_locks[resource].Empty()) {
                m_locks.erase(resource);
            }
            return VI_ERROR_RSRC_LOCKED;
        }
    }
    Locks& l = m_locks[resource];
    if (type == VI_EXCLUSIVE_LOCK) {
        // The depth counts nested locks; a session that already owned the lock gets
        // VI_SUCCESS_NESTED_EXCLUSIVE.
        const bool nested = l.exclusiveOwner == session;
        l.exclusiveOwner = session;
        ++l.exclusiveDepth;
        return nested ? VI_SUCCESS_NESTED_EXCLUSIVE : VI_SUCCESS;
    }
    // The first shared holder sets the key and later holders get the same one; a generated key has
    // the form "sfpvisa-<pid>-<n>", with n counting the keys this table has generated.
    if (l.sharedDepth.empty()) {
        l.sharedKey = requestedKey != nullptr ? std::string(requestedKey)
                                              : "sfpvisa-" + std::to_string(getpid()) + "-" +
                                                    std::to_string(++m_keysIssued);
    }
    key = l.sharedKey;
    // Each session has its own depth, so its second shared lock is nested and needs two unlocks.
    return ++l.sharedDepth[session] > 1 ? VI_SUCCESS_NESTED_SHARED : VI_SUCCESS;
}

ViStatus LockTable::Unlock(const std::string& resource, ViSession session) {
    std::lock_guard lock(m_mutex);
    const auto it = m_locks.find(resource);
    if (it == m_locks.end()) {
        return VI_ERROR_SESN_NLOCKED;
    }
    Locks& l = it->second;
    ViStatus status = VI_SUCCESS;
    // The exclusive lock goes first: a session holding both an exclusive and a shared lock drops
    // the exclusive one on its first Unlock.
    if (l.exclusiveOwner == session) {
        if (--l.exclusiveDepth == 0) {
            l.exclusiveOwner = VI_NULL;
        }
    } else if (const auto shared = l.sharedDepth.find(session); shared != l.sharedDepth.end()) {
        if (--shared->second == 0) {
            l.sharedDepth.erase(shared);
        }
    } else {
        return VI_ERROR_SESN_NLOCKED;
    }
    // The status tells what the session still holds: an exclusive depth of 2 unlocked once gives
    // VI_SUCCESS_NESTED_EXCLUSIVE, and an exclusive lock released while the session still shares
    // gives VI_SUCCESS_NESTED_SHARED.
    if (l.exclusiveOwner == session) {
        status = VI_SUCCESS_NESTED_EXCLUSIVE;
    } else if (l.sharedDepth.count(session) != 0) {
        status = VI_SUCCESS_NESTED_SHARED;
    }
    // Once the last holder leaves, the key is cleared, so the next shared lock sets a new one.
    if (l.sharedDepth.empty()) {
        l.sharedKey.clear();
    }
    if (l.Empty()) {
        m_locks.erase(it);
    }
    // Every waiter on any resource wakes and re-checks whether its lock can now be granted.
    m_changed.notify_all();
    return status;
}

void LockTable::ReleaseAll(const std::string& resource, ViSession session) {
    std::lock_guard lock(m_mutex);
    const auto it = m_locks.find(resource);
    if (it == m_locks.end()) {
        return;
    }
    Locks& l = it->second;
    // The whole depth goes at once, however deeply the session nested its locks.
    if (l.exclusiveOwner == session) {
        l.exclusiveOwner = VI_NULL;
        l.exclusiveDepth = 0;
    }
    l.sharedDepth.erase(session);
    if (l.sharedDepth.empty()) {
        l.sharedKey.clear();
    }
    if (l.Empty()) {
        m_locks.erase(it);
    }
    m_changed.notify_all();
}

// No record means anyone may use the resource; an exclusive lock admits only its owner; a shared
// lock admits only its holders.
bool LockTable::Allows(const std::string& resource, ViSession session) const {
    std::lock_guard lock(m_mutex);
    const auto it = m_locks.find(resource);
    if (it == m_locks.end()) {
        return true;
    }
    const Locks& l = it->second;
    if (l.exclusiveOwner != VI_NULL) {
        return l.exclusiveOwner == session;
    }
    return l.sharedDepth.empty() || l.sharedDepth.count(session) != 0;
}

// A record exists only while something is locked, so one without an exclusive owner is held
// shared.
ViAccessMode LockTable::State(const std::string& resource) const {
    std::lock_guard lock(m_mutex);
    const auto it = m_locks.find(resource);
    if (it == m_locks.end()) {
        return VI_NO_LOCK;
    }
    return it->second.exclusiveOwner != VI_NULL ? VI_EXCLUSIVE_LOCK : VI_SHARED_LOCK;
}

bool LockTable::HoldsExclusive(const std::string& resource, ViSession session) const {
    std::lock_guard lock(m_mutex);
    const auto it = m_locks.find(resource);
    return it != m_locks.end() && it->second.exclusiveOwner == session;
}

}  // namespace sfpvisa
