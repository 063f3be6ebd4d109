#pragma once

#include <string>

// Owns one library loaded at run time with dlopen; unloads it when destroyed.
// Moving transfers the handle; copying is not allowed (the handle has one owner).
class CSharedLibrary {
public:
    CSharedLibrary() = default;
    ~CSharedLibrary();
    CSharedLibrary(CSharedLibrary&& other) noexcept;
    CSharedLibrary& operator=(CSharedLibrary&& other) noexcept;
    CSharedLibrary(const CSharedLibrary&) = delete;
    CSharedLibrary& operator=(const CSharedLibrary&) = delete;

    // Loads the library by name or path (dlopen with RTLD_NOW | RTLD_LOCAL). A library already
    // held is unloaded first. Returns false, with the loader's reason in LastError(), on failure.
    bool Load(const std::string& name);

    // Unloads the library, if one is held.
    void Unload();

    bool IsLoaded() const { return m_handle != nullptr; }

    // Address of the named symbol, or null when it is absent or no library is loaded.
    void* Symbol(const char* name) const;

    // The symbol as a function pointer of type F, or null.
    template <typename F>
    F Function(const char* name) const {
        return reinterpret_cast<F>(Symbol(name));
    }

    // True when every name in the null-terminated list resolves.
    bool HasSymbols(const char* const* names) const;

    const std::string& LastError() const { return m_lastError; }

private:
    void* m_handle = nullptr;
    std::string m_lastError;
};
