/*
 * Holds the one table of panels and answers lookups on it by script key, by panel object class or
 * by panel window. Row builds each entry from a panel object class and its window class. The
 * entry's factories make the object and wrap a window around an existing object. The table is a
 * function-local static built on first use. The panel object constructors below read it too,
 * taking their names from the string table.
 */
#include "panels/panel_registry.h"

#include <array>

#include "framework/win_app.h"
#include "panels/main/main_panel_dlg.h"
#include "panels/pan1_obj.h"
#include "panels/stat_obj.h"
#include "panels/status/status_panel_dlg.h"
#include "panels/trace/trace_panel_dlg.h"
#include "panels/trace_obj.h"
#include "resources/resource_ids.h"

namespace {

template <class Object, class Window>
PanelEntry Row(const char* key, unsigned nameId, int templateId) {
    return {key,
            nameId,
            templateId,
            RUNTIME_CLASS(Object),
            []() -> std::unique_ptr<CPanel> { return std::make_unique<Object>(); },
            [](CPanel& owner) -> std::unique_ptr<CPanelDlg> {
                // The cast holds only when owner is an object of this row's class, so callers of
                // makeWindow must pass such an object.
                return std::make_unique<Window>(static_cast<Object*>(&owner));
            }};
}

const std::array<PanelEntry, 3>& Rows() {
    static const std::array<PanelEntry, 3> rows{
        Row<CPan1Obj, CMainPanelDlg>("main", IDS_MAIN_PANEL, IDD_MAIN_PANEL),
        Row<CStatObj, CStatusPanelDlg>("status", IDS_STATUS_PANEL, IDD_STATUS_PANEL),
        Row<CTraceObj, CTracePanelDlg>("trace", IDS_TRACE_PANEL, IDD_TRACE_PANEL),
    };
    return rows;
}

// The registered panel name of a panel object class.
std::string NameOf(const CRuntimeClass* objectClass) {
    for (const PanelEntry& entry : Rows()) {
        // Matches the class exactly; an unregistered class gets an empty name.
        if (entry.objectClass == objectClass) return AfxLoadString(entry.nameId);
    }
    return {};
}

}  // namespace

CPan1Obj::CPan1Obj() : CPanel(NameOf(RUNTIME_CLASS(CPan1Obj))) {}
CStatObj::CStatObj() : CPanel(NameOf(RUNTIME_CLASS(CStatObj))) {}
CTraceObj::CTraceObj() : CPanel(NameOf(RUNTIME_CLASS(CTraceObj))) {}

std::span<const PanelEntry> PanelRegistry() {
    return Rows();
}

const PanelEntry* FindPanelEntry(std::string_view key) {
    for (const PanelEntry& entry : Rows()) {
        if (key == entry.key) return &entry;
    }
    return nullptr;
}

const PanelEntry* FindPanelEntry(const CPanel* panel) {
    if (panel == nullptr) return nullptr;
    for (const PanelEntry& entry : Rows()) {
        // IsKindOf also matches derived classes, so the first row in table order whose class is a
        // base of the panel's class wins.
        if (panel->IsKindOf(entry.objectClass)) return &entry;
    }
    return nullptr;
}

const PanelEntry* FindPanelEntryOfWindow(const CWnd* wnd) {
    const auto* window = DynamicDowncast<CPanelDlg>(wnd);
    return window != nullptr ? FindPanelEntry(window->GetOwnerPanel()) : nullptr;
}
