// Releases cairo's and fontconfig's caches when the test program ends, so that the leak check
// of the sanitizer build reports only what the panel itself leaves behind.
#include <cairo.h>
#include <gtest/gtest.h>
#ifdef SFP_HAVE_FONTCONFIG
#include <fontconfig/fontconfig.h>
#endif

namespace {

class FontCacheCleanup : public ::testing::Environment {
public:
    void TearDown() override {
        cairo_debug_reset_static_data();
#ifdef SFP_HAVE_FONTCONFIG
        FcFini();
#endif
    }
};

const ::testing::Environment* const kCleanup =
    ::testing::AddGlobalTestEnvironment(new FontCacheCleanup);

}  // namespace
