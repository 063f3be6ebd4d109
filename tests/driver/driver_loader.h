/*
 * Opens the driver shared library with dlopen and looks up each entry point listed by
 * TQT5150_ENTRY_POINTS into a function-pointer member of the same name, counting successes in
 * bound. A failed load or lookup is recorded as a non-fatal test failure and leaves that pointer
 * null. The destructor closes the handle, and copying is deleted so it is closed only once.
 */
#pragma once

// Loads the driver library by path and binds all 43 entry points by name, as the program does.
#include "driver/tqt5150.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

class DriverLoader {
public:
    explicit DriverLoader(const char* path = TQT5150_LIBRARY_PATH) {
        m_handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
        if (m_handle == nullptr) {
            ADD_FAILURE() << "cannot load " << path << ": " << dlerror();
            return;
        }
// For entry X, resolves the symbol "tqt5150_X", casts it to tqt5150_X_t and stores it in member X.
#define TQT5150_BIND(ret, name, params, member)                                     \
    name = reinterpret_cast<tqt5150_##name##_t>(dlsym(m_handle, "tqt5150_" #name)); \
    if (name == nullptr) {                                                          \
        ADD_FAILURE() << "missing entry point tqt5150_" #name;                      \
    } else {                                                                        \
        ++bound;                                                                    \
    }
        TQT5150_ENTRY_POINTS(TQT5150_BIND)
#undef TQT5150_BIND
    }
    ~DriverLoader() {
        if (m_handle != nullptr) {
            dlclose(m_handle);
        }
    }
    DriverLoader(const DriverLoader&) = delete;
    DriverLoader& operator=(const DriverLoader&) = delete;

// One null-initialised pointer per entry point; tests check bound before calling any.
#define TQT5150_MEMBER(ret, name, params, member) tqt5150_##name##_t name = nullptr;
    TQT5150_ENTRY_POINTS(TQT5150_MEMBER)
#undef TQT5150_MEMBER
    int bound = 0;

private:
    void* m_handle = nullptr;
};
