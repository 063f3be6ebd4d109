// What the leak checker of sanitizer builds needs to report only real leaks of this program.
#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>

namespace {

// Cairo and fontconfig keep caches for the life of the process; release them once all tests
// are done.
class CDrawingCacheRelease : public ::testing::Environment {
public:
    void TearDown() override {
        cairo_debug_reset_static_data();
        FcFini();
    }
};

// GoogleTest takes ownership of the environment.
[[maybe_unused]] ::testing::Environment* const g_cacheRelease =
    ::testing::AddGlobalTestEnvironment(new CDrawingCacheRelease);

}  // namespace

// Cairo's xlib backend keeps a small record of its last shared-memory upload until its next
// drawing call; a test that closes the display right after presenting leaves it behind. Only
// that is suppressed, which needs whole stacks (cairo has no frame pointers for the fast
// unwinder). The end-to-end test runs the program itself with no suppression.
extern "C" const char* __asan_default_options() {
    return "fast_unwind_on_malloc=0";
}

extern "C" const char* __lsan_default_suppressions() {
    return "leak:CXWindow::Present\n";
}
