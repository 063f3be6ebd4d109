#pragma once

#include <memory>
#include <string>

#include "panels/sfp_object.h"

class CWnd;
class CPanelDlg;

// A panel object: long-lived, created once at start-up and kept in the application's panel
// list. It creates its panel window when the panel is opened and destroys it when the panel
// is closed. The window deletes itself once destroyed; it tells its panel object, which then
// forgets it, so m_pWnd never points at a destroyed window.
class CPanel : public CSFPObject {
    DECLARE_DYNAMIC(CPanel, CSFPObject)

public:
    explicit CPanel(std::string name) : CSFPObject(std::move(name)) {}
    // Releases only the name; the window, if any, is not touched.
    ~CPanel() override = default;

    // Hook with no behaviour, kept for the panels' fixed operation order.
    virtual void Spare() {}
    // Creates and shows the panel window, as the panel's registry row makes it, and makes this
    // panel the current one. A panel with no registry row has no window to open.
    virtual CWnd* OpenPanel();
    // Destroys the panel window, if there is one. The current panel is not changed: the next
    // OpenPanel replaces it.
    virtual void ClosePanel() final;
    // Hook with no behaviour.
    virtual void Refresh() {}

    // Called by the panel window while it is being destroyed.
    void WindowDestroyed(const CWnd* wnd);

    CWnd* m_pWnd = nullptr;  // the panel window, null while the panel is not shown; not owned
    int m_nArea = 0;         // display area, always 0

protected:
    // The common part of OpenPanel: builds the window from the template as a modeless child
    // of the main window, hands it to the framework, records it and makes this panel current.
    // When the window cannot be built m_pWnd stays null (the panel is still current).
    CWnd* OpenPanelWindow(std::unique_ptr<CPanelDlg> dialog, int templateId);
};

// Class checks of a panel found by name: the panel when it is of class T (or derived), else
// the fatal message in a message box, the main window is destroyed (the program ends through
// its normal shutdown) and the result is null.
CPanel* CheckPanelClass(CPanel* panel, const struct CRuntimeClass* required, const char* message);

template <class T>
T* CheckPanelClass(CPanel* panel, const char* message) {
    return static_cast<T*>(CheckPanelClass(panel, RUNTIME_CLASS(T), message));
}
