// The soft front panel on the desktop: the application object over the X11 presenter.
#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <cstdio>
#include <memory>
#include <string>
#include <utility>

#include "app/sfp_app.h"
#include "framework/x11/x11_presenter.h"
#include "resources/version.h"

namespace {

constexpr const char* kUsage =
    "usage: t5150-sfp [-a DESCRIPTOR] [-n] [-r]\n"
    "       t5150-sfp --help | --version\n"
    "The soft front panel of the Corvant T5150 Quad 8-Bit Digital I/O module. Without a module\n"
    "(or without a VISA or driver library) it opens the non-live panel.\n"
    "  -a DESCRIPTOR  open this VISA resource without searching (also /a)\n"
    "  -n             offer every resource found, without identification (also /n)\n"
    "  -r             reset the module when its driver session opens (also /r)\n"
    "  --help         print this text and exit\n"
    "  --version      print the version and exit\n"
    "The options are found anywhere in the command line, in upper or lower case; the program\n"
    "takes no file names.\n"
    "Environment: SFP_VISA_LIBRARY (the VISA library, default libvisa.so), SFP_DRIVER_LIBRARY,\n"
    "SFP_BUS_CONFIG (the simulated bus of our VISA library), SFP_IO_TRACE and SFP_VISA_TRACE\n"
    "(logs of the driver calls and of the VISA messages).\n";

// --help and --version are whole arguments, answered before any window opens.
int AnswerInformationRequest(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i] != nullptr ? argv[i] : "";
        if (arg == "--help") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (arg == "--version") {
            std::printf("t5150-sfp %s\n", kSfpVersion);
            return 0;
        }
    }
    return -1;
}

int RunPanel(std::unique_ptr<CX11Presenter> presenter, int argc, char** argv) {
    CSfpApp app;
    app.SetPresenter(std::move(presenter));
    return app.Run(argc, argv);
}

}  // namespace

int main(int argc, char** argv) {
    if (const int answered = AnswerInformationRequest(argc, argv); answered >= 0) return answered;
    std::string error;
    std::unique_ptr<CX11Presenter> presenter = CX11Presenter::Open("", error);
    if (!presenter) {
        std::fprintf(stderr, "t5150-sfp: %s; the panel needs an X11 desktop.\n", error.c_str());
        return 1;
    }
    presenter->SetWindowClass(CSfpApp::kWindowClass);
    const int exitCode = RunPanel(std::move(presenter), argc, argv);
    // Cairo and fontconfig keep font caches for the life of the process. With every window
    // and surface gone, release them, so that a leak checker reports only real leaks.
    cairo_debug_reset_static_data();
    FcFini();
    return exitCode;
}
