// The soft front panel on the desktop: the application object over the X11 presenter.
#include <cstdio>
#include <memory>
#include <string>
#include <utility>

#include "app/sfp_app.h"
#include "framework/x11/x11_presenter.h"

int main(int argc, char** argv)
{
    std::string error;
    std::unique_ptr<CX11Presenter> presenter = CX11Presenter::Open("", error);
    if (!presenter) {
        std::fprintf(stderr, "t5150-sfp: %s; the panel needs an X11 desktop.\n", error.c_str());
        return 1;
    }
    CSfpApp app;
    app.SetPresenter(std::move(presenter));
    return app.Run(argc, argv);
}
