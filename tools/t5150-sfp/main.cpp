// The soft front panel on the desktop: the application object over the X11 presenter.
#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <cstdio>
#include <memory>
#include <string>
#include <utility>

#include "app/sfp_app.h"
#include "framework/x11/x11_presenter.h"

namespace {

int RunPanel(std::unique_ptr<CX11Presenter> presenter, int argc, char** argv)
{
    CSfpApp app;
    app.SetPresenter(std::move(presenter));
    return app.Run(argc, argv);
}

}  // namespace

int main(int argc, char** argv)
{
    std::string error;
    std::unique_ptr<CX11Presenter> presenter = CX11Presenter::Open("", error);
    if (!presenter) {
        std::fprintf(stderr, "t5150-sfp: %s; the panel needs an X11 desktop.\n", error.c_str());
        return 1;
    }
    const int exitCode = RunPanel(std::move(presenter), argc, argv);
    // Cairo and fontconfig keep font caches for the life of the process. With every window
    // and surface gone, release them, so that a leak checker reports only real leaks.
    cairo_debug_reset_static_data();
    FcFini();
    return exitCode;
}
