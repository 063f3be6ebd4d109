/*
 * Builds the About dialog from its template and sets nothing else up.
 */
#include "panels/about_dlg.h"

#include "resources/resource_ids.h"

CAboutDlg::CAboutDlg(CWnd* owner) : CDialog(IDD_ABOUTBOX, owner) {}
