#pragma once

#include "framework/dialog.h"

// The About box (template 100): the program's identity and the versions it requires. OK,
// Enter, Escape or the close box closes it; it reads and writes nothing.
class CAboutDlg : public CDialog {
    DECLARE_DYNAMIC(CAboutDlg, CDialog)

public:
    explicit CAboutDlg(CWnd* owner);
};
