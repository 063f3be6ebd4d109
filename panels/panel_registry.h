#pragma once

// The application's panels, each listed once: the name scripts use for it, its panel name, its
// dialog template, and how its panel object and its window are made.

#include <memory>
#include <span>
#include <string_view>

class CPanel;
class CPanelDlg;
class CWnd;
struct CRuntimeClass;

struct PanelEntry {
    const char* key;                   // the name scenarios use: "main", "status", "trace"
    unsigned nameId;                   // string id of the panel name (the key of FindPanel)
    int templateId;                    // dialog template of the panel window
    const CRuntimeClass* objectClass;  // class of the panel object
    std::unique_ptr<CPanel> (*makePanel)();
    // The panel window, not yet created; `owner` is of class objectClass.
    std::unique_ptr<CPanelDlg> (*makeWindow)(CPanel& owner);
};

// Every panel, in the order the application creates them.
std::span<const PanelEntry> PanelRegistry();
// The entry of the panel with this key; null for an unknown key.
const PanelEntry* FindPanelEntry(std::string_view key);
// The entry of a panel object (by its class); null for none or an unregistered panel.
const PanelEntry* FindPanelEntry(const CPanel* panel);
// The entry of the panel whose window `wnd` is; null when `wnd` is no panel's window.
const PanelEntry* FindPanelEntryOfWindow(const CWnd* wnd);
