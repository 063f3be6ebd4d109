// The UI operation runner: what it reports, and where the wait cursor is while the operation
// runs and while a failure is reported.
#include "panels/ui_operation.h"

#include <gtest/gtest.h>

#include <memory>
#include <new>
#include <vector>

#include "framework/headless/headless_presenter.h"
#include "framework/win_app.h"
#include "instrument/non_live_instrument.h"
#include "panels/panel_host.h"
#include "tests/instrument/fake_instrument_host.h"

namespace {

// An instrument whose last status the test sets just before throwing, so the runner's report can
// be checked for that value.
class CStatusInstrument : public CNonLiveInstrument {
public:
    using CNonLiveInstrument::CNonLiveInstrument;
    int GetLastStatus() override { return status; }
    int status = 0;
};

// One entry per ReportInstrumentError call. It keeps the status and the cursor shape at that
// instant.
struct SReport {
    int status;
    CursorShape cursor;  // while the report was shown
};

class CRunnerApp : public CWinApp, public CPanelHost, public CFakeInstrumentHost {
public:
    CRunnerApp() {
        // Keeps a raw pointer before ownership moves into the application, so the test can still
        // read the cursor.
        auto owned = std::make_unique<CHeadlessPresenter>();
        presenter = owned.get();
        SetPresenter(std::move(owned));
        instrument = std::make_unique<CStatusInstrument>(*this);
    }

    CInstrument& GetInstrument() override { return *instrument; }
    CWnd* GetMainWindow() override { return nullptr; }
    CPanel* GetCurrentPanel() const override { return nullptr; }
    void SetCurrentPanel(CPanel* /*panel*/) override {}
    COLORREF GetPanelColour() const override { return 0; }
    void ReportInstrumentError(int status) override {
        // Reading the cursor at report time is what tells duringCall apart from throughReport in
        // the table below.
        reports.push_back({status, presenter->Cursor()});
    }
    void DrainErrorQueue() override {}

    CHeadlessPresenter* presenter = nullptr;
    std::unique_ptr<CStatusInstrument> instrument;
    std::vector<SReport> reports;
};

}  // namespace

TEST(UiOperation, ShowsTheWaitCursorAndReportsAFailureWithTheLastStatus) {
    struct Case {
        UiWait wait;
        bool fails;
        CursorShape whileRunning;
        CursorShape whileReporting;  // for a failure
    };
    // none never shows the wait cursor. duringCall shows it only while the operation runs.
    // throughReport keeps it until the failure has been reported. whileReporting is left default
    // where nothing fails, because it is then unchecked.
    const Case cases[] = {
        {UiWait::none, false, CursorShape::Arrow, {}},
        {UiWait::none, true, CursorShape::Arrow, CursorShape::Arrow},
        {UiWait::duringCall, false, CursorShape::Wait, {}},
        {UiWait::duringCall, true, CursorShape::Wait, CursorShape::Arrow},
        {UiWait::throughReport, false, CursorShape::Wait, {}},
        {UiWait::throughReport, true, CursorShape::Wait, CursorShape::Wait},
    };
    for (const Case& c : cases) {
        // Gives each case its own number: the UiWait value doubled, plus one when the case fails.
        SCOPED_TRACE(static_cast<int>(c.wait) * 2 + (c.fails ? 1 : 0));
        // A fresh application per case, so the report list and the wait-cursor count start empty
        // every time.
        CRunnerApp app;
        bool reachedEnd = false;
        CursorShape running = CursorShape::Arrow;
        const bool completed = RunUiOperation(c.wait, [&] {
            running = app.presenter->Cursor();
            if (c.fails) {
                // The status is set before the throw so the runner can read it through
                // GetLastStatus when it reports.
                app.instrument->status = kStatusTimeout;
                throw CUserException();
            }
            reachedEnd = true;
        });
        EXPECT_EQ(completed, !c.fails);
        // A failing operation stops at the throw, so reachedEnd stays false and the runner returns
        // false.
        EXPECT_EQ(reachedEnd, !c.fails);
        EXPECT_EQ(running, c.whileRunning);
        if (c.fails) {
            ASSERT_EQ(app.reports.size(), 1u);
            EXPECT_EQ(app.reports[0].status, kStatusTimeout);
            EXPECT_EQ(app.reports[0].cursor, c.whileReporting);
        } else {
            EXPECT_TRUE(app.reports.empty());
        }
        // Whatever the case, the wait-cursor count is back to zero and the arrow shows afterwards.
        EXPECT_EQ(app.WaitCursorCount(), 0);
        EXPECT_EQ(app.presenter->Cursor(), CursorShape::Arrow);
    }
}

// An exception other than CUserException leaves RunUiOperation unchanged and is not reported, yet
// the wait cursor still ends.
TEST(UiOperation, AnyOtherExceptionEndsTheWaitCursorUnreported) {
    CRunnerApp app;
    EXPECT_THROW(RunUiOperation(UiWait::throughReport, [] { throw std::bad_alloc(); }),
                 std::bad_alloc);
    EXPECT_TRUE(app.reports.empty());
    EXPECT_EQ(app.WaitCursorCount(), 0);
    EXPECT_EQ(app.presenter->Cursor(), CursorShape::Arrow);
}
