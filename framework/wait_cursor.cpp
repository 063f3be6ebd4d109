/*
 * Each call forwards to the running application's wait-cursor count, and does nothing when there
 * is none.
 */
#include "framework/wait_cursor.h"

#include "framework/win_app.h"

CWaitCursor::CWaitCursor() {
    if (CWinApp* app = AfxGetApp()) app->BeginWaitCursor();
}

CWaitCursor::~CWaitCursor() {
    if (CWinApp* app = AfxGetApp()) app->EndWaitCursor();
}

void CWaitCursor::Restore() {
    if (CWinApp* app = AfxGetApp()) app->RestoreWaitCursor();
}
