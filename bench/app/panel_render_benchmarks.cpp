// Rendering cost of the real panels: the whole non-live program runs headless, one panel is
// opened through its menu command, and the main window (menu bar and panel) is repainted from
// scratch, at UI scale 1 and 2. The goals are at most 1 ms (1x) and 4 ms (2x) median.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

#include "app/sfp_app.h"
#include "framework/headless/headless_presenter.h"
#include "framework/wnd.h"
#include "resources/resource_ids.h"

namespace {

void RepaintPanel(benchmark::State& state, unsigned panelCommand) {
    const double scale = static_cast<double>(state.range(0));
    // No VISA library: the non-live panel opens after its message box (answered OK).
    setenv("SFP_VISA_LIBRARY", "/nonexistent/libvisa.so", 1);
    CSfpApp app;
    auto owned = std::make_unique<CHeadlessPresenter>(CSize(1024, 768), scale);
    CHeadlessPresenter* presenter = owned.get();
    app.SetPresenter(std::move(owned));
    app.InitInstance();
    app.PumpPending();
    CWnd* main = app.GetMainWnd();
    if (main == nullptr || !presenter->ChooseMenuCommand(panelCommand)) {
        state.SkipWithError("the panel did not open");
        return;
    }
    app.PumpPending();
    for (auto _ : state) {
        main->Invalidate();
        main->UpdateWindow();
    }
    if (CWnd* w = app.GetMainWnd()) w->DestroyWindow();
    app.PumpPending();
}

void BM_RepaintMainPanel(benchmark::State& state) {
    RepaintPanel(state, ID_MAIN_PANEL);
}
void BM_RepaintTracePanel(benchmark::State& state) {
    RepaintPanel(state, ID_TRACE_PANEL);
}
void BM_RepaintStatusPanel(benchmark::State& state) {
    RepaintPanel(state, ID_STATUS_PANEL);
}

BENCHMARK(BM_RepaintMainPanel)
    ->ArgName("scale")
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_RepaintTracePanel)
    ->ArgName("scale")
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_RepaintStatusPanel)
    ->ArgName("scale")
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
