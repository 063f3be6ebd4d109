#pragma once

#include "framework/dc.h"

class CWnd;

// Draws on a window now, outside a paint pass: the origin is the window's client top left
// and drawing is clipped to the part of the window that its ancestors show. The drawn
// pixels are handed to the presenter when the CClientDC goes away. A window that does not
// exist (or is hidden) gets a context that draws nowhere.
class CClientDC : public CDC {
public:
    explicit CClientDC(CWnd* wnd);
    ~CClientDC();
    CClientDC(const CClientDC&) = delete;
    CClientDC& operator=(const CClientDC&) = delete;

private:
    CWnd* m_wnd;
    bool m_live;
};
