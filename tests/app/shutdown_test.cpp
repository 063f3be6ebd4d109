// Shutdown order: the windows go first, then the panel objects, then the instrument.
#include <gtest/gtest.h>

#include "resources/resource_ids.h"
#include "tests/app/app_fixture.h"

// Exit is chosen from the menu while a panel is open, and the window, panels, resource name,
// instrument and trace data must all be gone afterwards.
TEST(Shutdown, ExitDestroysWindowsBeforePanelObjectsAndInstrument) {
    CAppFixture f;
    f.Create();
    CTestInstrument& instrument = f.InstallTestInstrument();
    f.Run();
    CHeadlessPresenter& p = *f.presenter;
    // Opening the trace panel gives the exit path a panel object to destroy; the message boxes it
    // raised are taken so the final check sees only those from exit.
    ASSERT_TRUE(p.ChooseMenuCommand(ID_TRACE_PANEL));
    p.TakeMessageBoxes();

    CSfpApp& app = *f.app;
    CWnd* main = app.GetMainWnd();
    bool ran = false;
    bool mainWindowGone = false;
    bool panelsGone = false;
    bool resourceNameCleared = false;
    // Runs when the instrument is destroyed and records the state at that moment, so the flags
    // prove the window, panels and resource name were already gone before the instrument went.
    instrument.onDestroy = [&] {
        ran = true;
        mainWindowGone = !main->IsWindow();
        panelsGone = app.Panels().empty();
        resourceNameCleared = app.m_strResourceName.empty();
    };
    app.m_strResourceName = "VXI0::24::INSTR";

    ASSERT_TRUE(p.ChooseMenuCommand(ID_APP_EXIT_CMD));
    EXPECT_TRUE(ran);
    EXPECT_TRUE(mainWindowGone);
    EXPECT_TRUE(panelsGone);
    EXPECT_TRUE(resourceNameCleared);
    EXPECT_FALSE(app.HasInstrument());
    EXPECT_EQ(app.traceData.Size(), 0);
    EXPECT_EQ(app.GetMainWnd(), nullptr);
    EXPECT_EQ(app.GetCurrentPanel(), nullptr);
    EXPECT_TRUE(p.MessageBoxTexts().empty());
}

// Sending WM_CLOSE to the main window must end in the same state as the exit command.
TEST(Shutdown, CloseBoxTakesTheSamePath) {
    CAppFixture f;
    CSfpApp& app = f.Start();
    app.GetMainWnd()->SendMessage(WM_CLOSE);
    EXPECT_EQ(app.GetMainWnd(), nullptr);
    EXPECT_FALSE(app.HasInstrument());
    EXPECT_TRUE(app.Panels().empty());
}

TEST(Shutdown, DestroyingTheApplicationWhileRunningShutsDownInOrder) {
    CAppFixture f;
    f.Create();
    CTestInstrument& instrument = f.InstallTestInstrument();
    f.Run();
    CWnd* main = f.app->GetMainWnd();
    bool mainWindowGone = false;
    instrument.onDestroy = [&] { mainWindowGone = !main->IsWindow(); };
    // Destroying the application object directly, with no exit command, must still close the main
    // window before the instrument.
    f.app.reset();
    EXPECT_TRUE(mainWindowGone);
}
