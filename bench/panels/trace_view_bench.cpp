// Drawing the trace view: the whole of 32000 entries of 12 bytes (96 lanes) zoomed out to fit a
// 1000 x 700 view, into an image surface like the window's. The goal is at most 4 ms median at
// 1x, well inside one frame; 2x and a zoomed-in view are shown for reference.
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <vector>

#include "panels/trace/trace_view_render.h"

namespace {

constexpr int kEntries = 32000;
constexpr int kWidth = 12;
const CSize kView(1000, 700);

std::vector<unsigned char> Trace() {
    // A counter in every byte, each byte at its own rate: lanes from toggling every entry to
    // changing a few times over the trace, as a real pattern has.
    std::vector<unsigned char> t(static_cast<std::size_t>(kEntries) * kWidth);
    for (int e = 0; e < kEntries; ++e) {
        for (int b = 0; b < kWidth; ++b)
            t[static_cast<std::size_t>(e) * kWidth + b] = static_cast<unsigned char>(e >> b);
    }
    return t;
}

void Draw(benchmark::State& state, int scale, bool zoomedIn) {
    const std::vector<unsigned char> trace = Trace();
    TraceViewState view;
    const TraceViewLayout layout = LayOutTraceView(kView, 8 * kWidth);
    view.pixelsPerEntry = zoomedIn ? 16 : static_cast<double>(layout.lanes.Width()) / kEntries;
    view.firstEntry = zoomedIn ? 1000 : 0;
    view.cursorEntry = 1234;
    cairo_surface_t* surface =
        cairo_image_surface_create(CAIRO_FORMAT_RGB24, kView.cx * scale, kView.cy * scale);
    cairo_t* cr = cairo_create(surface);
    for (auto _ : state) {
        DrawTraceView(cr, kView, scale, trace, kWidth, view);
        cairo_surface_flush(surface);
    }
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}

void BM_TraceView32000x96Fit1x(benchmark::State& state) {
    Draw(state, 1, false);
}
void BM_TraceView32000x96Fit2x(benchmark::State& state) {
    Draw(state, 2, false);
}
void BM_TraceView96LanesZoomedIn1x(benchmark::State& state) {
    Draw(state, 1, true);
}

BENCHMARK(BM_TraceView32000x96Fit1x)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_TraceView32000x96Fit2x)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_TraceView96LanesZoomedIn1x)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
