#pragma once

#include "driver/shared_library.h"
#include "visa/visa.h"

#include <memory>
#include <string>

namespace tqt5150 {

// The VISA library the driver talks through, loaded at run time like the program loads it: the
// file SFP_VISA_LIBRARY names, else the system's libvisa.so.
class VisaBinding {
public:
    // Loads and binds; nothing when the library or one of the entry points is missing.
    static std::unique_ptr<VisaBinding> Load();
    static std::string LibraryPath();

    decltype(&::viOpenDefaultRM) OpenDefaultRM = nullptr;
    decltype(&::viOpen) Open = nullptr;
    decltype(&::viClose) Close = nullptr;
    decltype(&::viWrite) Write = nullptr;
    decltype(&::viRead) Read = nullptr;
    decltype(&::viClear) Clear = nullptr;
    decltype(&::viSetAttribute) SetAttribute = nullptr;

private:
    SharedLibrary m_library;
};

}  // namespace tqt5150
