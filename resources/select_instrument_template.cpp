/*
 * Builds the Select Instrument box: a centred modal popup with a prompt, a drop-down list to
 * choose a device from, and OK and Cancel buttons.
 */
#include "framework/messages.h"
#include "resources/dialog_templates.h"
#include "resources/resource_ids.h"
#include "resources/template_builder.h"

// Template 107: the Select Instrument box, a modal frame with a caption, 186 x 92 dialog
// units, centred when it opens.
DialogTemplate SelectInstrumentTemplate() {
    using K = ControlKind;
    DialogTemplate t;
    t.id = IDD_SELECT_INSTRUMENT;
    t.rect = {0, 0, 186, 92};
    t.caption = "Select Instrument";
    t.font = {"MS Sans Serif", 8};
    // Unlike the About box it has no WS_SYSMENU, so the caption carries no close box; OK and
    // Cancel are the only buttons that end it.
    t.style = DS_MODALFRAME | DS_CENTER | WS_POPUP | WS_CAPTION;
    t.controls = {
        Control(IDC_STATIC, K::LeftText, {11, 6, 155, 18},
                "More than one Corvant T5150 has been found.  From the combo box below choose a "
                "device."),
        Control(IDC_SELECT_LIST, K::DropDownList, {23, 29, 140, 60}, "", WS_VSCROLL | WS_TABSTOP),
        Control(IDOK, K::DefaultPushButton, {28, 68, 50, 14}, "OK", WS_TABSTOP),
        Control(IDCANCEL, K::PushButton, {100, 68, 50, 14}, "Cancel", WS_TABSTOP),
    };
    return t;
}
