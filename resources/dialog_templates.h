#pragma once

#include "framework/dialog_template.h"
#include "framework/menu_template.h"
#include "framework/resource_table.h"

// The program's dialog templates and menu, as data.
DialogTemplate AboutBoxTemplate();          // 100
DialogTemplate MainPanelTemplate();         // 103
DialogTemplate StatusPanelTemplate();       // 106
DialogTemplate SelectInstrumentTemplate();  // 107
DialogTemplate TracePanelTemplate();        // 112
MenuTemplate MainMenuTemplate();            // 102

// Fills the string table (every numbered text of the program).
void AddSfpStrings(CStringTable& strings);

// Registers the pictures (bitmaps 104 and 105, icon 2); false when one cannot be decoded.
bool AddSfpPictures(CResourceTable& table);

// Everything above, into the application's resource table.
void LoadSfpResources(CResourceTable& table);
