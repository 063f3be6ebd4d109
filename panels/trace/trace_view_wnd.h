#pragma once

#include <span>
#include <string>
#include <vector>

#include "framework/wnd.h"
#include "panels/trace/exchange/trace_exchange.h"
#include "panels/trace/trace_view_render.h"

// The trace view: a resizable window of its own beside the main window that draws the host
// trace as bit lanes (one per data line of the current port's width, bit 0 at the bottom) with
// an index ruler. The wheel and +/- zoom around the pointer, a drag or the arrow keys scroll,
// Home/End jump to the ends; the cursor follows the mouse and the read-out shows the entry's
// index and value. Its tool bar exports the trace as VCD or CSV and imports one into it.
//
// It keeps no trace of its own: whenever the message loop is idle it compares the trace with
// what it drew last and redraws when the bytes, the size or the width changed, so it follows
// every panel operation without being told.
class CTraceViewWnd : public CWnd {
    DECLARE_DYNAMIC(CTraceViewWnd, CWnd)

public:
    // Logical size at creation.
    static constexpr int kInitialWidth = 640;
    static constexpr int kInitialHeight = 420;
    static constexpr double kMaxPixelsPerEntry = 64;

    CTraceViewWnd();
    ~CTraceViewWnd() override;

    // Creates the window beside `beside` (the main window). Its geometry is in logical pixels;
    // the framework's UI scale factor gives the device resolution it is drawn at.
    bool Create(CWnd* beside);

    CSize LogicalSize() const;
    TraceViewLayout Layout() const;
    const TraceViewState& State() const { return m_state; }
    // Entries of the trace as last drawn.
    int EntryCount() const;

    // Zoom by `factor` keeping the entry at logical x where it is; scroll by entries; jump.
    void ZoomAround(double factor, double logicalX);
    void ScrollBy(double entries);
    void ScrollHome();
    void ScrollEnd();
    // Shows the whole trace.
    void ZoomToFit();
    // Zooms in until entries are at least a pixel wide and scrolls `entry` into view when it is
    // not, and gives the client point in the middle of its columns on the
    // lowest lane; (-1, -1) for an entry outside the trace.
    CPoint PointOfEntry(int entry);
    // The value under the cursor in hexadecimal as the read-out shows it; empty without cursor.
    std::string CursorHex() const;
    std::string ReadoutText() const;

    trace_exchange::SamplePeriod Period() const { return m_period; }
    void SetPeriod(trace_exchange::SamplePeriod period);

    // The tool bar's file operations on TRACENAME.vcd / TRACENAME.csv in the current folder.
    void ExportTrace(trace_exchange::Format format);
    void ImportTrace(trace_exchange::Format format);

protected:
    void OnPaint(CDC& dc) override;
    bool OnEraseBkgnd(CDC& dc) override;
    void OnLButtonDown(UINT flags, CPoint point) override;
    void OnLButtonUp(UINT flags, CPoint point) override;
    void OnRButtonDown(UINT flags, CPoint point) override;
    void OnMouseMove(UINT flags, CPoint point) override;
    void OnMouseWheel(UINT flags, int delta, CPoint point) override;
    void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) override;
    void OnChar(UINT nChar, UINT nRepCnt, UINT nFlags) override;
    void OnSize(int cx, int cy) override;
    void OnCancelMode() override;
    void OnIdle() override;

private:
    // The current port's entry width and the trace bytes, read from the instrument.
    static int TraceWidth();
    static std::span<unsigned char> TraceBytes();
    // Keeps the zoom and the scroll position inside what the trace and the window allow.
    void Clamp();
    double MinPixelsPerEntry() const;
    double VisibleEntryCount() const;
    // The entry at a logical x inside the lanes, or -1.
    int EntryAt(int logicalX) const;
    void StepPeriod(int delta);
    void OnButton(TraceViewButton button);
    // After a zoom or scroll the cursor is the entry now under the pointer.
    void FollowPointer();
    // True (and the snapshot taken) when the trace differs from the one drawn last.
    bool TakeSnapshot();

    TraceViewState m_state;
    trace_exchange::SamplePeriod m_period;
    std::vector<unsigned char> m_shown;  // the trace bytes drawn last
    int m_shownWidth = 0;
    bool m_dragging = false;
    int m_dragX = 0;
    double m_dragFirst = 0;
    TraceViewButton m_pressed = TraceViewButton::none;
    bool m_pointerOverLanes = false;
    CPoint m_pointer;  // logical, where the mouse was last seen
};
