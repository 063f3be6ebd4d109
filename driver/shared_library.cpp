#include "driver/shared_library.h"

#include "visa/regular_file.h"

#include <dlfcn.h>
#include <utility>

namespace tqt5150 {

SharedLibrary::SharedLibrary(const std::string& path) {
    // A path is checked first: dlopen() would block for ever on a FIFO. A bare name is searched
    // for by the loader.
    std::string reason;
    if (path.find('/') != std::string::npos &&
        !sfpvisa::IsReadableRegularFile(path.c_str(), reason)) {
        return;
    }
    m_handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
}

SharedLibrary::~SharedLibrary() {
    if (m_handle != nullptr) {
        dlclose(m_handle);
    }
}

SharedLibrary::SharedLibrary(SharedLibrary&& other) noexcept
    : m_handle(std::exchange(other.m_handle, nullptr)) {}

SharedLibrary& SharedLibrary::operator=(SharedLibrary&& other) noexcept {
    if (this != &other) {
        if (m_handle != nullptr) {
            dlclose(m_handle);
        }
        m_handle = std::exchange(other.m_handle, nullptr);
    }
    return *this;
}

void* SharedLibrary::Symbol(const char* name) const {
    return m_handle != nullptr ? dlsym(m_handle, name) : nullptr;
}

}  // namespace tqt5150
