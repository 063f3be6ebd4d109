#include "framework/messages.h"
#include "resources/dialog_templates.h"
#include "resources/resource_ids.h"
#include "resources/template_builder.h"

// Template 106: the status panel, a child dialog of 177 x 173 dialog units.
DialogTemplate StatusPanelTemplate() {
    using K = ControlKind;
    DialogTemplate t;
    t.id = IDD_STATUS_PANEL;
    t.rect = {0, 0, 177, 173};
    t.font = {"MS Sans Serif", 8};
    t.style = WS_CHILD | WS_VISIBLE;
    t.controls = {
        Control(IDC_STATUS_TITLE, K::Frame, {8, 4, 160, 12}),
        Control(IDC_ERROR_AREA, K::Frame, {8, 20, 160, 36}),
        Control(IDC_STATUS_AREA, K::Frame, {8, 59, 160, 110}),
        Control(IDC_STATIC, K::CentredText, {12, 32, 28, 7}, "Error"),
        Control(IDC_READ_ERROR_QUEUE, K::PushButton, {44, 23, 63, 12}, "Read Error Queue",
                WS_TABSTOP),
        Control(IDC_STATIC, K::LeftText, {108, 26, 28, 8}, "Number"),
        Control(IDC_ERROR_NUMBER, K::Frame, {136, 24, 28, 12}),
        Control(IDC_STATIC, K::LeftText, {12, 42, 30, 8}, "Message"),
        Control(IDC_ERROR_MESSAGE, K::Frame, {44, 40, 120, 12}),
        // Two lines beside the status byte box: "Status Byte" is wider than the room left of it.
        Control(IDC_STATIC, K::LeftText, {12, 143, 28, 17}, "Status Byte"),
        Control(IDC_OPC, K::PushButton, {108, 144, 34, 14}, "OPC?", WS_TABSTOP),
        Control(IDC_STATUS_BYTE, K::OwnerDrawButton, {41, 144, 50, 14}, "Button1", WS_TABSTOP),
    };
    return t;
}
