#pragma once

#include <string>

#include "framework/dialog.h"

// The simple message box: the text, an OK button, the application title as caption. It is
// a modal dialog with its own nested loop; messages keep flowing while it is open.
class CMessageBox : public CDialog {
    DECLARE_DYNAMIC(CMessageBox, CDialog)

public:
    CMessageBox(std::string text, std::string caption, UINT type, CWnd* owner);
    const std::string& Text() const { return m_text; }
    const std::string& Caption() const { return m_caption; }
    UINT Type() const { return m_type; }
    int DoModal() override;

    static constexpr int kOkId = IDOK;
    static constexpr int kTextId = 0xFFFF;

private:
    std::string m_text;
    std::string m_caption;
    UINT m_type;
    CWnd* m_owner;
};

// Shows a message box owned by the main window; returns IDOK.
int AfxMessageBox(const std::string& text, UINT type = MB_OK, UINT helpId = 0);
int AfxMessageBox(UINT stringId, UINT type = MB_OK, UINT helpId = 0);
