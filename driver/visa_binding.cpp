/*
 * Finds the VISA shared library through LibraryPath and fills the binding's function pointers by
 * symbol name. Load returns nothing unless the library opens and all seven symbols resolve.
 */
#include "driver/visa_binding.h"

#include <cstdlib>

namespace tqt5150 {

namespace {

// Stores the looked-up symbol whatever it is, so a failed lookup leaves the pointer null, and
// reports whether it resolved.
template <typename F>
bool Bind(const SharedLibrary& library, const char* name, F& function) {
    function = reinterpret_cast<F>(library.Symbol(name));
    return function != nullptr;
}

}  // namespace

std::string VisaBinding::LibraryPath() {
    const char* path = std::getenv("SFP_VISA_LIBRARY");
    // An unset or empty variable falls back to the system name.
    return path != nullptr && *path != '\0' ? path : "libvisa.so";
}

std::unique_ptr<VisaBinding> VisaBinding::Load() {
    auto binding = std::make_unique<VisaBinding>();
    binding->m_library = SharedLibrary(LibraryPath());
    const SharedLibrary& lib = binding->m_library;
    // The chain stops at the first symbol that fails to bind, and the partly bound object is
    // discarded.
    if (!lib.Loaded() || !Bind(lib, "viOpenDefaultRM", binding->OpenDefaultRM) ||
        !Bind(lib, "viOpen", binding->Open) || !Bind(lib, "viClose", binding->Close) ||
        !Bind(lib, "viWrite", binding->Write) || !Bind(lib, "viRead", binding->Read) ||
        !Bind(lib, "viClear", binding->Clear) ||
        !Bind(lib, "viSetAttribute", binding->SetAttribute)) {
        return nullptr;
    }
    return binding;
}

}  // namespace tqt5150
