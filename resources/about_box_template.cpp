/*
 * Builds the About box template as data: its caption, font, modal popup style with a system menu,
 * and eight controls placed in dialog units. The version line is put together from kSfpVersion
 * when the template is built; the other texts are fixed.
 */
#include <string>

#include "framework/messages.h"
#include "resources/dialog_templates.h"
#include "resources/resource_ids.h"
#include "resources/template_builder.h"
#include "resources/version.h"

// Template 100: the About box, a modal frame with a system menu, 232 x 92 dialog units at
// (34, 22) from its owner.
DialogTemplate AboutBoxTemplate() {
    using K = ControlKind;
    DialogTemplate t;
    t.id = IDD_ABOUTBOX;
    t.rect = {34, 22, 232, 92};
    t.caption = "About Corvant T5150 Digital I/O";
    t.font = {"MS Sans Serif", 8};
    t.style = DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU;
    // Rects are x, y, width, height as for the frame, so every control fits the 232 x 92 box: OK
    // ends at 196 + 32 = 228 and the last line at 76 + 8 = 84. The doubled ampersand shows as one
    // because a single one marks an access key.
    t.controls = {
        WithImage(Control(IDC_STATIC, K::Icon, {4, 4, 20, 20}), IDI_SFP),
        Control(IDC_STATIC, K::CentredText, {32, 4, 160, 8}, "T5150 Quad 8-Bit Digital I/O"),
        Control(IDC_STATIC, K::CentredText, {32, 16, 160, 8}, "Copyright (C) Corvant Instruments"),
        Control(IDOK, K::DefaultPushButton, {196, 4, 32, 14}, "OK", WS_TABSTOP | WS_GROUP),
        Control(IDC_STATIC, K::CentredText, {4, 36, 224, 8},
                std::string("VERSION: ") + kSfpVersion),
        Control(IDC_STATIC, K::CentredText, {4, 52, 224, 8},
                "VXI Plug && Play Driver revision required: A.02.00 or greater"),
        Control(IDC_STATIC, K::CentredText, {4, 64, 224, 8},
                "T5150 firmware revision required: A.05.00 or greater"),
        Control(IDC_STATIC, K::CentredText, {4, 76, 224, 8},
                "VISA version required: 1.0 or greater"),
    };
    return t;
}
