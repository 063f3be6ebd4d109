/*
 * Registers all five dialog templates, the main menu, the string table and the pictures in one
 * resource table.
 */
#include "resources/dialog_templates.h"

void LoadSfpResources(CResourceTable& table) {
    table.AddDialog(AboutBoxTemplate());
    table.AddDialog(MainPanelTemplate());
    table.AddDialog(StatusPanelTemplate());
    table.AddDialog(SelectInstrumentTemplate());
    table.AddDialog(TracePanelTemplate());
    table.AddMenu(MainMenuTemplate());
    AddSfpStrings(table.Strings());
    AddSfpPictures(table);
}
