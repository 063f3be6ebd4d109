// Releases cairo's font caches when the test program ends, so that the leak checker of the
// sanitizer build only reports what the tests themselves leave behind.
#include <cairo.h>
#include <gtest/gtest.h>
#ifdef SFP_HAVE_FONTCONFIG
#include <fontconfig/fontconfig.h>
#endif

namespace {

class CairoCleanup : public ::testing::Environment {
public:
    void TearDown() override {
        cairo_debug_reset_static_data();
#ifdef SFP_HAVE_FONTCONFIG
        FcFini();
#endif
    }
};

const ::testing::Environment* const kCleanup =
    ::testing::AddGlobalTestEnvironment(new CairoCleanup);

}  // namespace
