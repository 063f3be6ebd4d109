/*
 * Describes the trace panel as a DialogTemplate value: a child dialog with a fixed font and its
 * controls listed in one initialiser, each control placed by a rectangle in dialog units. The
 * three style constants bundle the window styles shared by the push buttons, the port list and the
 * edit fields, so that each control line names only one of them.
 */
#include "framework/messages.h"
#include "resources/dialog_templates.h"
#include "resources/resource_ids.h"
#include "resources/template_builder.h"

// Template 112: the trace panel, a child dialog of 177 x 173 dialog units.
DialogTemplate TracePanelTemplate() {
    using K = ControlKind;
    // Push and owner-draw buttons only need to be reachable with the Tab key.
    const DWORD tab = WS_TABSTOP;
    // The port drop-down gets a vertical scroll bar because its twelve entries, " 0" to "11", can
    // outgrow the opened list.
    const DWORD list = WS_VSCROLL | WS_TABSTOP;
    // ES_AUTOHSCROLL lets typed text scroll past the visible width of the field instead of
    // stopping at its edge.
    const DWORD edit = WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL;

    DialogTemplate t;
    t.id = IDD_TRACE_PANEL;
    // The rectangle is origin, width and height, so the panel spans 177 x 173 units; every control
    // below ends inside it, for example Write at 121 + 43 = 164.
    t.rect = {0, 0, 177, 173};
    t.font = {"MS Sans Serif", 8};
    // WS_CHILD makes the panel live inside a parent window rather than as a window of its own.
    t.style = WS_CHILD | WS_VISIBLE;
    // Each spin bar starts where its edit field ends (fill: 55 + 30 = 85; index: 12 + 37 = 49).
    // The three data rows sit 15 units apart at y 76, 91 and 106, in columns at x 12, 63 and 112
    // that line up with the Index, Hex and Chr labels at y 66. The plate frame is created but
    // hidden.
    t.controls = {
        Control(IDC_TRACE_TITLE, K::Frame, {8, 4, 160, 12}),
        Hidden(Control(IDC_TRACE_PLATE, K::Frame, {8, 20, 160, 149})),
        WithEntries(Control(IDC_TRACE_PORT, K::DropDownList, {55, 23, 40, 135}, "", list),
                    {" 0", " 1", " 2", " 3", " 4", " 5", " 6", " 7", " 8", " 9", "10", "11"}),
        Control(IDC_MEAS_APPLY, K::PushButton, {100, 23, 64, 12}, "Meas/Apply", tab),
        Control(IDC_TRACE_FILL, K::Edit, {55, 37, 30, 12}, "", edit),
        Control(IDC_TRACE_FILL_SPIN, K::VerticalScrollBar, {85, 37, 10, 12}),
        Control(IDC_TRACE_SIZE, K::Edit, {117, 37, 47, 13}, "", edit),
        Control(IDC_TRACE_NAME, K::Edit, {55, 51, 109, 13}, "", edit),
        Control(IDC_TRACE_INDEX, K::Edit, {12, 76, 37, 13}, "", edit),
        Control(IDC_TRACE_INDEX_SPIN, K::VerticalScrollBar, {49, 76, 10, 13}),
        Control(IDC_ROW1_HEX, K::Edit, {63, 76, 45, 13}, "", edit),
        Control(IDC_ROW2_HEX, K::Edit, {63, 91, 45, 13}, "", edit),
        Control(IDC_ROW3_HEX, K::Edit, {63, 106, 45, 13}, "", edit),
        Control(IDC_ROW1_CHR, K::OwnerDrawButton, {112, 76, 52, 13}, "Data C", tab),
        Control(IDC_ROW2_CHR, K::OwnerDrawButton, {112, 91, 52, 13}, "Data C2", tab),
        Control(IDC_ROW3_CHR, K::OwnerDrawButton, {112, 106, 52, 13}, "Data C3", tab),
        Control(IDC_ROW2_INDEX, K::OwnerDrawButton, {12, 91, 37, 13}, "Index 2", tab),
        Control(IDC_ROW3_INDEX, K::OwnerDrawButton, {12, 106, 37, 13}, "Index 3", tab),
        Control(IDC_SEND_TRACE, K::PushButton, {12, 122, 75, 14}, "Send Trace", tab),
        Control(IDC_GET_TRACE, K::PushButton, {89, 122, 75, 14}, "Get Trace", tab),
        Control(IDC_DELETE_TRACE, K::PushButton, {12, 138, 75, 14}, "Delete Trace", tab),
        Control(IDC_DELETE_ALL_TRACES, K::PushButton, {89, 138, 75, 14}, "Delete All Traces", tab),
        Control(IDC_FILE_TYPE, K::OwnerDrawButton, {30, 154, 40, 13}, "Type", tab),
        Control(IDC_READ_FILE, K::PushButton, {77, 154, 43, 13}, "Read", tab),
        Control(IDC_WRITE_FILE, K::PushButton, {121, 154, 43, 13}, "Write", tab),
        Control(IDC_STATIC, K::LeftText, {12, 25, 40, 8}, "Port"),
        Control(IDC_STATIC, K::LeftText, {12, 39, 40, 8}, "Trace Fill"),
        Control(IDC_STATIC, K::LeftText, {100, 39, 16, 8}, "Size"),
        // Two units further left than the other labels, so that the whole text fits before
        // the name field in the sans serif face the panels are drawn with.
        Control(IDC_STATIC, K::LeftText, {10, 53, 45, 8}, "Trace Name"),
        Control(IDC_STATIC, K::CentredText, {12, 66, 37, 8}, "Index"),
        Control(IDC_STATIC, K::CentredText, {63, 66, 45, 8}, "Hex"),
        Control(IDC_STATIC, K::CentredText, {112, 66, 52, 8}, "Chr"),
        Control(IDC_STATIC, K::LeftText, {12, 158, 17, 8}, "File:"),
    };
    return t;
}
