#pragma once

#include <memory>

#include "framework/dialog_template.h"
#include "framework/wnd.h"

// A dialog built from a template: modeless (Create, usually as a child of the main window)
// or modal (DoModal, a top-level window with its own nested message loop; the windows under
// it get no input while posted messages still arrive).
//
// Keyboard: Tab / Shift+Tab move the focus among visible, enabled WS_TABSTOP controls in
// template order. Enter presses the focused plain push button; otherwise it sends the
// default push button's id, IDOK when there is none. Escape sends IDCANCEL. IDOK and
// IDCANCEL commands go to OnOK and OnCancel (with the focus where it was, so a panel can
// route Enter by the focused control), other ids to OnCommand.
class CDialog : public CWnd {
    DECLARE_DYNAMIC(CDialog, CWnd)

public:
    CDialog() = default;
    // A dialog on a resource template, opened with Create() or DoModal() later.
    explicit CDialog(int templateId, CWnd* parent = nullptr);
    CDialog(const DialogTemplate& dialogTemplate, CWnd* parent = nullptr);

    // Modeless: builds the window and its controls, then OnInitDialog. With a parent and the
    // WS_CHILD style it is a child at the template's position in the parent's client area;
    // otherwise a top-level window.
    bool Create(int templateId, CWnd* parent = nullptr);
    bool Create(const DialogTemplate& dialogTemplate, CWnd* parent = nullptr);
    bool Create();  // with the template and parent given to the constructor

    // Modal: runs until EndDialog and returns its result (IDCANCEL when the window could not
    // be built). Placed at the template's position relative to the owner, or centred on the
    // owner (on the desktop without one) with DS_CENTER.
    virtual int DoModal();
    void EndDialog(int result);
    bool IsModal() const { return m_modal; }
    bool IsEnded() const { return m_ended; }
    int GetResult() const { return m_result; }

    const DialogTemplate& GetTemplate() const { return m_template; }
    // The control's rectangle in pixels as the template gives it (parent coordinates).
    CRect MapDialogRect(const DialogRect& rect) const { return ::MapDialogRect(rect); }

    // Focus helpers.
    void NextDlgCtrl();
    void PrevDlgCtrl();
    void GotoDlgCtrl(CWnd* control);
    CWnd* GetNextDlgTabItem(CWnd* control, bool previous = false) const;
    int GetDefID() const;

    // Dialog keyboard handling for keys the focused control does not keep; returns true
    // when the key was used.
    bool PreTranslateKey(UINT vk, bool down);

protected:
    // Called once the controls exist. Return true to let the framework give the focus to the
    // first tab stop.
    virtual bool OnInitDialog();
    virtual void OnOK();      // default: EndDialog(IDOK)
    virtual void OnCancel();  // default: EndDialog(IDCANCEL)
    bool OnCommand(UINT id, UINT code, CWnd* control) override;
    void OnClose() override;  // the close box: IDCANCEL
    COLORREF GetBackgroundColour() const override;
    bool WantsDoubleClicks() const override { return false; }
    // Sets the template and owner used by the next Create() or DoModal().
    void SetTemplate(const DialogTemplate& dialogTemplate, CWnd* parent);

private:
    bool Build(CWnd* parent, bool modal);
    void CreateControls();

    int m_templateId = 0;
    DialogTemplate m_template;
    CWnd* m_parentForCreate = nullptr;
    bool m_modal = false;
    bool m_ended = false;
    int m_result = IDCANCEL;
};
