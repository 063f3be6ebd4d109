// The trace panel's entry window: the port, the Index field and its bar, the three data rows,
// insert and delete.
#include <vector>

#include "framework/combo_box.h"
#include "framework/edit.h"
#include "framework/scroll_bar.h"
#include "instrument/instrument.h"
#include "panels/display_button.h"
#include "panels/trace/trace_panel_dlg.h"
#include "panels/trace/trace_panel_parts.h"
#include "panels/ui_operation.h"
#include "resources/resource_ids.h"

using namespace trace_panel;

namespace {

// Shown in a row's index display when that row would start at or beyond the end of the trace.
constexpr const char* kNoIndex = "- - - -";

}  // namespace

void CTracePanelDlg::OnPortChanged() {
    const CComboBox& port = PortList();
    // No selection (-1) leaves the port and the display unchanged.
    if (port.GetCurSel() < 0) return;
    // The same steps as ShowPort follow the new port: row edit limits for its width, the
    // Measure/Apply label, and the index re-clamped by MoveIndex(0).
    Instrument().SelectPort(port.GetCurSel());
    SetRowTextLimits();
    short direction = 0;
    RunUiOperation(UiWait::duringCall, [&] { direction = Instrument().GetPortDirection(0); });
    SetDlgItemText(IDC_MEAS_APPLY, direction != 0 ? "Apply" : "Measure");
    MoveIndex(0);
}

void CTracePanelDlg::MoveIndex(int delta) {
    Instrument().SetTraceIndex(
        MoveTraceIndex(Instrument().traceIndex, delta, EntryWidth(), TraceSize()));
    ShowIndex();
    ShowRows();
}

void CTracePanelDlg::InsertEntry() {
    // Works on TraceBytes, which never reaches past the allocated buffer; FocusTitle then ends the
    // Index field's editing.
    InsertTraceEntry(TraceBytes(), Instrument().traceIndex, EntryWidth());
    ShowRows();
    FocusTitle();
}

void CTracePanelDlg::DeleteEntry() {
    DeleteTraceEntry(TraceBytes(), Instrument().traceIndex, EntryWidth());
    ShowRows();
    FocusTitle();
}

void CTracePanelDlg::SetRowTextLimits() {
    const int w = EntryWidth();
    // Two hex digits per byte up to 4-byte entries, and 8 for any wider entry, e.g. width 3 gives
    // 6 and width 12 gives 8.
    const int limit = w <= 4 ? 2 * w : 8;
    for (int id : kRowHexIds) {
        Control<CEdit>(id).SetLimitText(limit);
    }
}

void CTracePanelDlg::ShowIndex() {
    const CInstrument& inst = Instrument();
    const int size = TraceSize();
    const int index = inst.traceIndex;
    const int b = RowBytes(EntryWidth());
    SetDlgItemText(IDC_TRACE_INDEX, Format("%ld", index));
    int pos = index;
    // The position equals the index while one position per byte fits; otherwise it is scaled, e.g.
    // size 100000 and index 50000 give 50000 * 32767 / 99999 = 16383.
    if (index >= size || size > kIndexBarMax + 1) {
        // Scaled onto the bar; a 1-byte trace has nothing to scale.
        pos =
            size > 1 ? static_cast<int>(static_cast<double>(index) * kIndexBarMax / (size - 1)) : 0;
    }
    IndexBar().SetScrollPos(pos);
    for (int k = 0; k < 2; ++k) {
        // Computed in long so that index plus two row widths cannot overflow int.
        const long start = static_cast<long>(index) + static_cast<long>(k + 1) * b;
        m_rowIndex[k]->SetText(start < size ? Format("%ld", start) : kNoIndex);
    }
}

TraceRowText CTracePanelDlg::FormatRow(int row) const {
    const CInstrument& inst = Instrument();
    const int b = RowBytes(EntryWidth());
    std::vector<unsigned char> bytes;
    for (int j = 0; j < b; ++j) {
        const short v = inst.GetTraceByte(row * b + j);
        // Negative values are raised by 256, so -1 shows as 0xFF.
        bytes.push_back(static_cast<unsigned char>(v < 0 ? v + 256 : v));
    }
    return FormatTraceRow(bytes);
}

void CTracePanelDlg::ShowRow(int row) {
    if (row < 0 || row > 2) return;
    const TraceRowText text = FormatRow(row);
    SetDlgItemText(kRowHexIds[row], text.hex);
    m_rowChars[row]->SetText(text.chars);
}

void CTracePanelDlg::ShowRows() {
    for (int r = 0; r < 3; ++r) ShowRow(r);
}

void CTracePanelDlg::CommitIndex() {
    Instrument().SetTraceIndex(
        CommitTraceIndex(GetDlgItemText(IDC_TRACE_INDEX), EntryWidth(), TraceSize()));
    ShowIndex();
    ShowRows();
}

void CTracePanelDlg::CommitRow(int row) {
    if (row < 0 || row > 2) return;
    const int b = RowBytes(EntryWidth());
    // ParseRowBytes returns b bytes here, one for each offset of the row written below.
    const auto bytes = ParseRowBytes(GetDlgItemText(kRowHexIds[row]), b);
    for (int j = 0; j < b; ++j)
        Instrument().SetTraceByte(bytes[static_cast<std::size_t>(j)], row * b + j);
    // Redrawn from the instrument, so the field shows what was actually stored.
    ShowRow(row);
}

void CTracePanelDlg::OnIndexScroll(UINT code) {
    CScrollBar& bar = IndexBar();
    const int size = TraceSize();
    // The same bar maximum as ShowTraceSize.
    const int max = size <= kIndexBarMax + 1 ? size - 1 : kIndexBarMax;
    const int w = EntryWidth();
    const int position = bar.GetScrollPos();
    if (IsUpCode(code)) {
        // The bar moves one position while the index moves a whole entry; MoveIndex then rewrites
        // the bar from the clamped index through ShowIndex.
        if (position < max) bar.SetScrollPos(position + 1);
        MoveIndex(+w);
    } else if (IsDownCode(code)) {
        if (position > 0) bar.SetScrollPos(position - 1);
        MoveIndex(-w);
    }
}
