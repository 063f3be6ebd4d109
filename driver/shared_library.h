#pragma once

#include <string>

namespace tqt5150 {

// A shared library loaded with dlopen and released with dlclose when the object goes.
class SharedLibrary {
public:
    SharedLibrary() = default;
    explicit SharedLibrary(const std::string& path);
    ~SharedLibrary();
    SharedLibrary(SharedLibrary&& other) noexcept;
    SharedLibrary& operator=(SharedLibrary&& other) noexcept;
    SharedLibrary(const SharedLibrary&) = delete;
    SharedLibrary& operator=(const SharedLibrary&) = delete;

    bool Loaded() const { return m_handle != nullptr; }
    // The address of an exported symbol, or nullptr.
    void* Symbol(const char* name) const;

private:
    void* m_handle = nullptr;
};

}  // namespace tqt5150
