#pragma once

#include <memory>
#include <span>
#include <string>

#include "panels/panel_dlg.h"
#include "panels/trace/trace_entries.h"

class CComboBox;
class CDisplayButton;
class CFrameStatic;
class CInstrument;
class CToggleButton;
class CTraceObj;
class CTraceBuffer;

// The trace panel window: a modeless child dialog of the main window on template 112. It
// names, sizes, fills, edits, saves, loads and transfers the current trace. It keeps no trace
// state of its own: every field is shown from the instrument (traceName, traceSize, traceFill,
// traceIndex, traceFileType) and the application's trace buffer, so closing and reopening the
// panel shows the same trace.
//
// Typed values take effect on Enter only; a field that loses the focus, or a click on the
// panel background, rewrites the field from the instrument.
//
// Set-up, painting and the fields are in trace_panel_dlg.cpp, the entry window in
// trace_panel_entry_window.cpp, patterns, files, instrument buttons and the catalogue in
// trace_panel_transfer.cpp.
class CTracePanelDlg : public CPanelDlg {
    DECLARE_DYNAMIC(CTracePanelDlg, CPanelDlg)

public:
    explicit CTracePanelDlg(CTraceObj* owner);
    ~CTracePanelDlg() override;

    // Every field, the Type button and the port as the panel's start-up shows them (also after
    // a System Reset, which changes the trace state under an open panel).
    void RefreshFromInstrument() override;

    // Show operations: each rewrites one field from the instrument, without module I/O.
    void ShowTraceName();
    void ShowTraceSize();
    void ShowTraceFill();
    void ShowPort();
    void ShowIndex();
    void ShowRow(int row);
    // The hex and character texts of a row of the entry window.
    TraceRowText FormatRow(int row) const;

    // Commits of the typed fields (Enter).
    void CommitTraceName();
    void CommitTraceSize();
    void CommitTraceFill();
    void CommitIndex();
    void CommitRow(int row);

    // Entry window.
    void MoveIndex(int delta);
    void InsertEntry();
    void DeleteEntry();
    void OnPortChanged();

    // Patterns of the internal trace names.
    void FillWalkOne();
    void FillRamp();
    void FillTriangle();

    // Trace files.
    void WriteTraceFile();
    void ReadTraceFile();
    bool ReadHexFile(const std::string& fileName);

    // The catalogue list (Alt held while the Trace Name field gains the focus).
    void SelectTraceName();

    // The instrument buttons.
    void OnSendTrace();
    void OnGetTrace();
    void OnDeleteTrace();
    void OnDeleteAllTraces();
    void OnMeasureApply();

protected:
    bool OnInitDialog() override;
    void OnOK() override;
    void OnPaint(CDC& dc) override;
    bool OnEraseBkgnd(CDC& dc) override;
    void OnLButtonDown(UINT flags, CPoint point) override;
    void OnLButtonDblClk(UINT flags, CPoint point) override;
    void OnVScroll(UINT code, UINT pos, CScrollBar* bar) override;
    // The dialog colour of the application: the labels stand on the light grey plate, not on
    // the dark ground around it.
    COLORREF GetBackgroundColour() const override { return CDialog::GetBackgroundColour(); }

private:
    CInstrument& Instrument() const;
    // The template's controls the panel works with; they exist as long as the window does.
    CComboBox& PortList() const;
    CScrollBar& FillBar() const;
    CScrollBar& IndexBar() const;
    void AttachWidgets();
    void WireNotifications();
    // Width of the current port's entries (1 when the stored width is not usable).
    int EntryWidth() const;
    // The trace size as the instrument holds it (no module query).
    int TraceSize() const;
    // The bytes of the trace, never beyond the buffer actually allocated.
    std::span<unsigned char> TraceBytes() const;
    void ShowRows();
    void FocusTitle();
    void SetRowTextLimits();
    // Runs the pattern of an internal trace name; false for a name that names none.
    bool DispatchPattern(const std::string& name);
    void RevertField(int id);
    void OnFillScroll(UINT code);
    void OnIndexScroll(UINT code);
    void OnTypeButton();

    std::unique_ptr<CFrameStatic> m_title;
    std::unique_ptr<CDisplayButton> m_rowChars[3];
    std::unique_ptr<CDisplayButton> m_rowIndex[2];
    std::unique_ptr<CToggleButton> m_fileType;
    // Set while a focus-gained action (catalogue, size refresh, insert/delete) runs.
    bool m_inFocusAction = false;
};
