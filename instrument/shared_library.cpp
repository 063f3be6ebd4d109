/*
 * Wraps dlopen, dlsym and dlclose around one handle. Load checks a path, opens it and keeps the
 * loader's message on failure. Symbol and HasSymbols look names up. Unload, the destructor and
 * move assignment close any handle held.
 */
#include "instrument/shared_library.h"

#include "visa/regular_file.h"

#include <dlfcn.h>

#include <utility>

CSharedLibrary::~CSharedLibrary() {
    Unload();
}

CSharedLibrary::CSharedLibrary(CSharedLibrary&& other) noexcept
    : m_handle(std::exchange(other.m_handle, nullptr)), m_lastError(std::move(other.m_lastError)) {}

CSharedLibrary& CSharedLibrary::operator=(CSharedLibrary&& other) noexcept {
    if (this != &other) {
        // The held library is closed before the other's handle is taken. The moved-from object
        // keeps none, so its destructor closes nothing.
        Unload();
        m_handle = std::exchange(other.m_handle, nullptr);
        m_lastError = std::move(other.m_lastError);
    }
    return *this;
}

bool CSharedLibrary::Load(const std::string& name) {
    Unload();
    m_lastError.clear();
    if (name.empty()) {
        m_lastError = "no library name";
        return false;
    }
    // A path is checked first: dlopen() would block for ever on a FIFO. A bare name is searched
    // for by the loader.
    std::string reason;
    if (name.find('/') != std::string::npos &&
        !sfpvisa::IsReadableRegularFile(name.c_str(), reason)) {
        m_lastError = name + ": " + reason;
        return false;
    }
    // Clears any older loader message, so that dlerror() after a failed dlopen reports this call.
    dlerror();
    m_handle = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (m_handle == nullptr) {
        const char* loadError = dlerror();
        m_lastError = loadError != nullptr ? loadError : "cannot load " + name;
        return false;
    }
    return true;
}

void CSharedLibrary::Unload() {
    if (m_handle != nullptr) {
        dlclose(m_handle);
        m_handle = nullptr;
    }
}

void* CSharedLibrary::Symbol(const char* name) const {
    if (m_handle == nullptr || name == nullptr) return nullptr;
    // Clears stale loader error state before the lookup.
    dlerror();
    return dlsym(m_handle, name);
}

bool CSharedLibrary::HasSymbols(const char* const* names) const {
    if (m_handle == nullptr) return false;
    // A null list resolves nothing and counts as found.
    for (; names != nullptr && *names != nullptr; ++names) {
        if (Symbol(*names) == nullptr) return false;
    }
    return true;
}
