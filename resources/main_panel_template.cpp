/*
 * Builds the main panel template as data: a visible child dialog whose controls sit on three frame
 * bands, with owner-drawn buttons for mode, polarity, state, flag and readings, and three
 * drop-down lists prefilled with twelve port numbers, five entry widths and six handshake modes.
 */
#include "framework/messages.h"
#include "resources/dialog_templates.h"
#include "resources/resource_ids.h"
#include "resources/template_builder.h"

// Template 103: the main panel, a child dialog of 177 x 173 dialog units, in template order.
DialogTemplate MainPanelTemplate() {
    using K = ControlKind;
    // Shared style sets: tab for plain stops, list for drop-downs that also get a vertical scroll
    // bar, and edit for bordered edits that scroll sideways (ES_AUTOHSCROLL) instead of refusing
    // text longer than the box.
    const DWORD tab = WS_TABSTOP;
    const DWORD list = WS_VSCROLL | WS_TABSTOP;
    const DWORD edit = WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL;

    DialogTemplate t;
    t.id = IDD_MAIN_PANEL;
    // The same 177 x 173 dialog units as the status panel, placed at the parent's origin.
    t.rect = {0, 0, 177, 173};
    t.font = {"MS Sans Serif", 8};
    // There is no caption or frame style, so the panel draws inside its parent and is shown as
    // soon as it is created.
    t.style = WS_CHILD | WS_VISIBLE;
    // The hidden IDC_DATA_EDIT and the owner-drawn IDC_READINGS share the rect {24, 82, 146, 14},
    // so only the Readings button shows there while the edit stays hidden. Width entries begin
    // with a space so that " 1 Byte" lines up with "12 Bytes".
    t.controls = {
        Control(IDC_MAIN_TITLE_BAND, K::Frame, {4, 0, 168, 28}),
        Control(IDC_MAIN_FRAME, K::Frame, {4, 30, 169, 138}),
        Control(IDC_INSTRUMENT_BAND, K::Frame, {12, 32, 152, 18}),
        Control(IDC_LOGO, K::Frame, {12, 5, 62, 17}, "", tab),
        Control(IDC_MODEL_PICTURE, K::Frame, {117, 2, 50, 24}),
        Control(IDC_ADDRESS_BOX, K::Frame, {14, 35, 96, 12}),
        Control(IDC_ACTIVE_LAMP, K::OwnerDrawButton, {140, 35, 16, 12}),
        Control(IDC_STATIC, K::LeftText, {115, 37, 24, 8}, "Active"),
        Control(IDC_MODE, K::OwnerDrawButton, {106, 52, 64, 12}, "Mode", tab),
        WithEntries(Control(IDC_PORT, K::DropDownList, {24, 52, 59, 113}, "", list),
                    {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11"}),
        Control(IDC_STATIC, K::LeftText, {6, 54, 16, 8}, "Port"),
        Control(IDC_STATIC, K::LeftText, {86, 54, 20, 8}, "Mode"),
        Control(IDC_STATIC, K::LeftText, {6, 69, 16, 8}, "Size"),
        Control(IDC_STATIC, K::LeftText, {6, 86, 16, 8}, "Data"),
        WithEntries(Control(IDC_WIDTH, K::DropDownList, {24, 66, 59, 53}, "", list),
                    {" 1 Byte", " 2 Bytes", " 4 Bytes", " 8 Bytes", "12 Bytes"}),
        Control(IDC_BIT_NUMBER, K::Edit, {107, 66, 14, 12}, "", edit),
        Control(IDC_STATIC, K::LeftText, {142, 68, 16, 8}, "data"),
        Control(IDC_BIT_SPIN, K::VerticalScrollBar, {120, 66, 10, 12}),
        Control(IDC_BIT_VALUE, K::OwnerDrawButton, {162, 66, 8, 12}, "-", tab),
        Hidden(Control(IDC_DATA_EDIT, K::Edit, {24, 82, 146, 14}, "", WS_BORDER | WS_TABSTOP)),
        Control(IDC_DATA_POL, K::OwnerDrawButton, {128, 124, 42, 12}, "Data Pol", tab),
        Control(IDC_CONT_POL, K::OwnerDrawButton, {82, 124, 42, 12}, "Cont Pol", tab),
        Control(IDC_FLAG_POL, K::OwnerDrawButton, {36, 124, 42, 12}, "Flag Pol", tab),
        Control(IDC_CONT_STATE, K::OwnerDrawButton, {82, 138, 42, 12}, "Cont State", tab),
        Control(IDC_FLAG, K::OwnerDrawButton, {36, 138, 42, 12}, "Flag", tab),
        WithEntries(Control(IDC_HANDSHAKE, K::DropDownList, {47, 153, 40, 70}, "", list),
                    {"None", "Lead", "Trail", "Pulse", "Part", "Strobe"}),
        Control(IDC_DELAY, K::Edit, {128, 152, 31, 14}, "", edit),
        Control(IDC_DELAY_SPIN, K::VerticalScrollBar, {159, 152, 10, 14}),
        Control(IDC_STATIC, K::LeftText, {6, 127, 25, 8}, "Polarity"),
        Control(IDC_STATIC, K::LeftText, {86, 69, 11, 8}, "Bit"),
        Control(IDC_READINGS, K::OwnerDrawButton, {24, 82, 146, 14}, "Readings", tab),
        Control(IDC_STATIC, K::CentredText, {128, 115, 42, 8}, "Data"),
        Control(IDC_STATIC, K::CentredText, {36, 115, 42, 8}, "Flag"),
        Control(IDC_STATIC, K::CentredText, {82, 115, 42, 8}, "Control"),
        Control(IDC_STATIC, K::LeftText, {6, 140, 20, 8}, "State"),
        Control(IDC_STATIC, K::LeftText, {6, 155, 38, 8}, "Handshake"),
        Control(IDC_STATIC, K::LeftText, {102, 155, 22, 8}, "Delay"),
    };
    return t;
}
