/*
 * Binds the driver library's entry points by name from a loaded shared library, or takes a
 * ready-made set, and reports whether every one is bound. Bind and IsComplete are both expanded
 * from TQT5150_ENTRY_POINTS, so a row added there is bound and checked with no change here.
 */
#include "instrument/driver_library.h"

#include <utility>

#include "instrument/model_traits.h"

CDriverLibrary::CDriverLibrary(CSharedLibrary library) : m_library(std::move(library)) {
    Bind();
}

// No library is held here, so Library() returns an empty one and nothing is bound by name.
CDriverLibrary::CDriverLibrary(const SDriverEntryPoints& entries) : m_entries(entries) {}

CDriverLibrary::~CDriverLibrary() = default;

int CDriverLibrary::WidthIndex(int width) {
    return GroupWidthIndex(width);
}

void CDriverLibrary::Bind() {
    const CSharedLibrary& lib = m_library;
    SDriverEntryPoints& e = m_entries;
    // Assigning tqt5150_<name>_t to the member also checks that the member has the entry
    // point's type.
#define SFP_BIND_ENTRY_POINT(ret, name, params, member) \
    e.member = lib.Function<tqt5150_##name##_t>("tqt5150_" #name);
    TQT5150_ENTRY_POINTS(SFP_BIND_ENTRY_POINT)
#undef SFP_BIND_ENTRY_POINT
}

bool CDriverLibrary::IsComplete() const {
    const SDriverEntryPoints& e = m_entries;
#define SFP_ENTRY_POINT_BOUND(ret, name, params, member) &&e.member != nullptr
    // The leading true lets the expansion read "true && e.init != nullptr && …" whatever the row
    // count.
    return true TQT5150_ENTRY_POINTS(SFP_ENTRY_POINT_BOUND);
#undef SFP_ENTRY_POINT_BOUND
}
