#pragma once

#include <cairo.h>

#include <span>
#include <string>

#include "framework/types.h"

// The drawing of the trace view: a tool bar, a read-out line, an index ruler and one lane per
// data line of the trace (bit 0 at the bottom), entries along the horizontal axis. Everything is
// laid out in logical pixels; the drawing is scaled by the UI scale factor (fractions allowed)
// and puts the lanes' lines on whole device pixels.
//
// Zoomed out so far that several entries share a device pixel column, a lane is drawn per
// column: a line at its level where the bit keeps one value over the column, a solid bar where
// it changes inside the column (or from the column before), so no toggle is ever hidden.

// The buttons of the tool bar, left to right.
enum class TraceViewButton { none = -1, exportVcd, exportCsv, importVcd, importCsv, period, count };

// What the view shows and where it is scrolled to.
struct TraceViewState {
    double firstEntry = 0;       // entry at the left edge of the lanes (may be fractional)
    double pixelsPerEntry = 16;  // logical pixels per entry; below 1 when zoomed out
    int cursorEntry = -1;        // the entry under the mouse, -1 for none
    std::string periodText = "1 us";
    std::string status;  // the last export or import, shown when no cursor is set
};

// Where things are, in logical pixels, for a view of that size and number of lanes.
struct TraceViewLayout {
    CRect toolbar;
    CRect buttons[static_cast<int>(TraceViewButton::count)];
    CRect readout;
    CRect ruler;
    CRect labels;  // the lane names, left of the lanes
    CRect lanes;   // the signal area
    int laneHeight = 0;
    int laneCount = 0;

    // The top of lane n's band (lane 0 is the lowest band).
    int LaneTop(int lane) const { return lanes.bottom - (lane + 1) * laneHeight; }
    TraceViewButton ButtonAt(CPoint logical) const;
};

TraceViewLayout LayOutTraceView(CSize logicalSize, int laneCount);

// The texts of the tool bar buttons.
std::string TraceViewButtonText(TraceViewButton button, const TraceViewState& state);

// The read-out text for the cursor: "Entry 5: 0x0A0B  0000 1010 0000 1011"; the value part
// in hexadecimal is CursorHex.
std::string TraceViewCursorHex(std::span<const unsigned char> trace, int width, int entry);
std::string TraceViewReadout(std::span<const unsigned char> trace, int width,
                             const TraceViewState& state);

// Draws the whole view into cr, whose origin is the view's top left in device pixels, for a
// view of `logicalSize` at `scale` device pixels per logical pixel.
void DrawTraceView(cairo_t* cr, CSize logicalSize, double scale,
                   std::span<const unsigned char> trace, int width, const TraceViewState& state);
