#pragma once

#include <functional>
#include <memory>

#include "framework/dialog.h"
#include "framework/headless/headless_presenter.h"
#include "framework/win_app.h"

// A plain top-level dialog to put widgets on, in an application of its own with the
// headless presenter. Clicks on the control kWidgetId are counted; a double click passed up
// to the dialog inside that control's rectangle counts as a further click, as the panels do.
class CWidgetHost : public CDialog {
public:
    static constexpr int kWidgetId = 500;

    CWidgetHost() : CDialog(MakeTemplate(), nullptr) {
        OnCommandId(kWidgetId, [this] {
            ++clicks;
            if (onClick) onClick();
        });
    }

    static DialogTemplate MakeTemplate() {
        DialogTemplate t;
        t.rect = {0, 0, 200, 100};
        t.caption = "Widgets";
        t.style = WS_POPUP | WS_CAPTION;
        return t;
    }

    int clicks = 0;
    std::function<void()> onClick;

protected:
    void OnLButtonDblClk(UINT /*flags*/, CPoint point) override {
        CWnd* widget = GetDlgItem(kWidgetId);
        if (widget != nullptr && widget->GetWindowRectInParent().PtInRect(point)) {
            ++clicks;
            if (onClick) onClick();
        }
    }
};

struct SWidgetFixture {
    SWidgetFixture() {
        auto owned = std::make_unique<CHeadlessPresenter>();
        presenter = owned.get();
        app.SetPresenter(std::move(owned));
        host.Create();
        app.m_pMainWnd = &host;
    }
    ~SWidgetFixture() {
        if (host.IsWindow()) host.DestroyWindow();
        app.m_pMainWnd = nullptr;
    }

    CWinApp app;
    CHeadlessPresenter* presenter = nullptr;
    CWidgetHost host;
};
