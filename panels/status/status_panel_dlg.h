#pragma once

#include <memory>

#include "panels/display_button.h"
#include "panels/frame_static.h"
#include "panels/panel_dlg.h"

class CStatObj;

// The status panel window (template 106): reads the module's error queue one entry at a
// time, its status byte and its operation-complete answer. Nothing is read when it opens.
class CStatusPanelDlg : public CPanelDlg {
    DECLARE_DYNAMIC(CStatusPanelDlg, CPanelDlg)

public:
    explicit CStatusPanelDlg(CStatObj* owner);
    ~CStatusPanelDlg() override;

    void OnReadErrorQueue();
    void OnQueryOpc();
    void OnReadStatusByte();

    CFrameStatic* Title() const { return m_title.get(); }
    CFrameStatic* ErrorNumber() const { return m_errorNumber.get(); }
    CFrameStatic* ErrorMessage() const { return m_errorMessage.get(); }
    CDisplayButton* StatusByteButton() const { return m_statusByteButton.get(); }

protected:
    bool OnInitDialog() override;

private:
    std::unique_ptr<CFrameStatic> m_title;
    std::unique_ptr<CFrameStatic> m_errorArea;
    std::unique_ptr<CFrameStatic> m_statusArea;
    std::unique_ptr<CFrameStatic> m_errorNumber;
    std::unique_ptr<CFrameStatic> m_errorMessage;
    std::unique_ptr<CDisplayButton> m_statusByteButton;
};
