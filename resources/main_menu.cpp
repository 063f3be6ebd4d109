#include "resources/dialog_templates.h"
#include "resources/resource_ids.h"

// Menu 102, the main window's menu bar. No item is ever disabled, ticked or changed.
MenuTemplate MainMenuTemplate() {
    MenuTemplate m;
    m.id = IDR_MAINFRAME;
    m.popups = {
        {"&System",
         {{"&Reset", ID_RESET}, {"Self &Test", ID_SELF_TEST}, {"E&xit", ID_APP_EXIT_CMD}}},
        {"&Panels",
         {{"&Main Panel", ID_MAIN_PANEL},
          {"&Trace Panel", ID_TRACE_PANEL},
          {"&Status ", ID_STATUS_PANEL},
          MenuItem::Separator(),
          {"Trace &View", ID_TRACE_VIEW}}},
        {"&Help",
         {{"&Help Contents", ID_HELP_CONTENTS},
          MenuItem::Separator(),
          {"&About...", ID_APP_ABOUT_CMD}}},
    };
    return m;
}
