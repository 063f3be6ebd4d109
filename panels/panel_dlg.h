#pragma once

#include <stdexcept>
#include <string>

#include "framework/dialog.h"
#include "framework/font.h"

class CPanel;

// The common base of the three panel windows: a modeless child dialog of the main window,
// built from its template, on the panels' dark grey background. It fits the main window to
// its own size, ignores Enter and Escape unless a panel routes them, and tells its panel
// object when it is destroyed.
class CPanelDlg : public CDialog {
    DECLARE_DYNAMIC(CPanelDlg, CDialog)

public:
    CPanelDlg(CPanel* owner, int templateId);

    CPanel* GetOwnerPanel() const { return m_pOwner; }

    // Shows again what the instrument holds, after a change made under the open panel (a
    // System Reset). A panel that shows nothing kept from the instrument does nothing.
    virtual void RefreshFromInstrument() {}

    // Resizes the main window, without moving it or changing its Z order, to an outer width
    // equal to this panel's client width and an outer height equal to this panel's client
    // height plus the main window's frame (outer height minus client height).
    void FitMainWindowToPanel();

    // Gives the panel's labels and push buttons the condensed face. The templates were laid out
    // for a narrower font than DejaVu Sans; the condensed face fits texts such as "Handshake"
    // and "Read Error Queue" into their rectangles.
    void UseCondensedLabels();

protected:
    // The template's control `id`, of class T. The template's controls exist from the window's
    // creation to its destruction, so a panel binds them once in OnInitDialog; a control the
    // template lacks is a fault of the template and throws.
    template <class T>
    T& Control(int id) const {
        if (T* control = GetDlgItemAs<T>(id)) return *control;
        throw std::logic_error("the panel template has no control " + std::to_string(id) +
                               " of the class the panel expects");
    }

    // Enter: nothing (a panel overrides it to route Enter by the focused control).
    void OnOK() override {}
    // Escape: nothing; a panel never closes itself.
    void OnCancel() override {}
    void OnDestroy() override;
    // The panel's own background is dark grey; its labels keep the dialog colour, which the
    // children take from GetBackgroundColour.
    bool OnEraseBkgnd(CDC& dc) override;

private:
    CPanel* m_pOwner;
    CFont m_labelFont{"DejaVu Sans Condensed", 10};
};
