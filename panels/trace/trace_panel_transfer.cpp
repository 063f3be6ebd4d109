// The trace panel's transfers: the internal patterns, Read File and Write File, the instrument
// buttons and the catalogue list.
#include <algorithm>
#include <string>
#include <vector>

#include "framework/wait_cursor.h"
#include "instrument/instrument.h"
#include "panels/panel_host.h"
#include "panels/trace/fill_patterns.h"
#include "panels/trace/select_trace_name_dlg.h"
#include "panels/trace/trace_file.h"
#include "panels/trace/trace_panel_dlg.h"
#include "panels/ui_operation.h"
#include "resources/resource_ids.h"

namespace {

constexpr const char* kMsgUnknownOption = "& Option not recognized.";
constexpr const char* kTitleSelectTrace = "Select Trace Name";

// Swaps the first "%s" for the file name without printf, so a '%' in the name is taken literally;
// every format passed here must contain "%s".
std::string FileMessage(const char* format, const std::string& fileName) {
    std::string text(format);
    text.replace(text.find("%s"), 2, fileName);
    return text;
}

}  // namespace

// ---- Patterns ---------------------------------------------------------------------------

void CTracePanelDlg::FillWalkOne() {
    // The patterns fill TraceBytes with entries of the current port's width, then the rows are
    // redrawn.
    GenerateWalkOne(TraceBytes(), EntryWidth());
    ShowRows();
}

void CTracePanelDlg::FillRamp() {
    GenerateRamp(TraceBytes(), EntryWidth());
    ShowRows();
}

void CTracePanelDlg::FillTriangle() {
    GenerateTriangle(TraceBytes(), EntryWidth());
    ShowRows();
}

bool CTracePanelDlg::DispatchPattern(const std::string& name) {
    std::string upper = name;
    // Upper-cases ASCII letters only, so "&ramp" matches "&RAMP"; the unsigned char parameter
    // keeps bytes above 127 from turning negative.
    std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) {
        return static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
    });
    if (upper == "&WALKONE") {
        FillWalkOne();
    } else if (upper == "&RAMP") {
        FillRamp();
    } else if (upper == "&TRIANGLE") {
        FillTriangle();
    } else {
        return false;
    }
    return true;
}

// ---- Trace files ------------------------------------------------------------------------

void CTracePanelDlg::WriteTraceFile() {
    const std::string name = Instrument().traceName;
    const std::string fileName = TraceFileName(name, Instrument().traceFileType);
    // The refusal is checked before any contents are built or any file is touched.
    if (const std::string refusal = TraceWriteRefusal(name, fileName); !refusal.empty()) {
        MessageBox(refusal);
        return;
    }
    TraceWriteResult result;
    {
        // The wait cursor lives only in this block, so it is gone before a message box appears.
        CWaitCursor wait;
        const std::span<const unsigned char> bytes = TraceBytes();
        // Any nonzero type writes ASCII-Hex lines; type 0 writes the raw bytes.
        const std::string contents = Instrument().traceFileType != kTraceFileBinary
                                         ? FormatHexTraceText(bytes, EntryWidth())
                                         : std::string(bytes.begin(), bytes.end());
        result = WriteTraceFileContents(fileName, contents);
    }
    if (result == TraceWriteResult::cannotOpen) {
        MessageBox(FileMessage("Cannot open File %s for writing.", fileName));
    } else if (result == TraceWriteResult::writeFailed) {
        MessageBox(FileMessage("Cannot write File %s.", fileName));
    }
}

bool CTracePanelDlg::ReadHexFile(const std::string& fileName) {
    return ReadHexTraceFile(fileName, TraceBytes());
}

void CTracePanelDlg::ReadTraceFile() {
    const std::string name = Instrument().traceName;
    if (name.empty()) {
        MessageBox(kMsgSetNameFirst);
        return;
    }
    // Names starting with '&' select a pattern, not a file, and are never turned into a file name.
    if (name[0] == '&') {
        bool recognised = false;
        {
            CWaitCursor wait;
            recognised = DispatchPattern(name);
        }
        if (!recognised) MessageBox(kMsgUnknownOption);
        return;
    }
    const std::string fileName = TraceFileName(name, Instrument().traceFileType);
    bool opened = false;
    // A name that would leave the current directory is never opened; opened stays false and the
    // "Cannot open" message follows.
    if (TraceNameStaysLocal(name)) {
        CWaitCursor wait;
        opened = Instrument().traceFileType != kTraceFileBinary
                     ? ReadHexFile(fileName)
                     : ReadBinaryTraceFile(fileName, TraceBytes());
    }
    if (!opened) {
        MessageBox(FileMessage("Cannot open File %s for reading.", fileName));
        return;
    }
    // The rows are redrawn only after a successful read.
    ShowRows();
}

// ---- Instrument buttons and the catalogue -----------------------------------------------

void CTracePanelDlg::OnSendTrace() {
    RunUiOperation(UiWait::duringCall, [this] { Instrument().SendTrace(); });
}

void CTracePanelDlg::OnGetTrace() {
    // The rows are redrawn only when the fetch succeeded.
    if (RunUiOperation(UiWait::duringCall, [this] { Instrument().FetchTrace(); })) ShowRows();
}

void CTracePanelDlg::OnDeleteTrace() {
    RunUiOperation(UiWait::duringCall, [this] { Instrument().DeleteTrace(); });
    ShowTraceName();
}

void CTracePanelDlg::OnDeleteAllTraces() {
    if (RunUiOperation(UiWait::duringCall, [this] { Instrument().DeleteAllTraces(); })) {
        ShowTraceName();
    }
}

void CTracePanelDlg::OnMeasureApply() {
    RunUiOperation(UiWait::duringCall, [this] { Instrument().TransferTrace(); });
    // Starting at 1 means a failed query leaves the rows alone; only direction 0, the Measure
    // case, redraws them.
    short direction = 1;
    RunUiOperation(UiWait::duringCall, [&] { direction = Instrument().GetPortDirection(0); });
    if (direction == 0) ShowRows();
}

void CTracePanelDlg::SelectTraceName() {
    std::string catalog;
    int length = 0;
    if (!RunUiOperation(UiWait::duringCall,
                        [&] { length = Instrument().GetTraceCatalog(catalog); })) {
        // A failed catalogue query counts as an empty catalogue.
        length = 0;
    }
    std::vector<std::string> names;
    if (length != 0) {
        // Every call takes at least the opening quote off the text, so this ends; the bound
        // only guards against a catalogue that would not shrink.
        for (int guard = 0; !catalog.empty() && guard < kCatalogSize; ++guard) {
            std::string name;
            CInstrument::NextCatalogEntry(catalog, name);
            names.push_back(name);
        }
    }
    // The pattern names are always appended after the catalogue, so the list is never empty.
    names.insert(names.end(), {"&RAMP", "&TRIANGLE", "&WALKONE"});

    CSelectTraceNameDlg dialog(GetPanelHost().GetMainWindow(), names, kTitleSelectTrace);
    // Cancel leaves the name field and the instrument unchanged.
    if (dialog.DoModal() == IDCANCEL) return;
    SetDlgItemText(IDC_TRACE_NAME, dialog.m_strSelected.substr(0, kTraceNameMax));
    // The chosen name is committed exactly as Enter in the field would commit it.
    CommitTraceName();
}
