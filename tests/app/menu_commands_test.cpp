// The menu commands of the main window on the non-live instrument.
#include <gtest/gtest.h>

#include "app/main_wnd.h"
#include "panels/main/main_panel_dlg.h"
#include "panels/panel_dlg.h"
#include "panels/stat_obj.h"
#include "panels/status/status_panel_dlg.h"
#include "panels/trace/trace_panel_dlg.h"
#include "panels/trace/trace_view_wnd.h"
#include "resources/resource_ids.h"
#include "tests/app/app_fixture.h"

namespace {

// Counts the main window's children that are CPanelDlg. Used to show that rebuilding or switching
// a panel replaces the old window instead of adding another.
int PanelWindowsIn(CWnd* main) {
    int count = 0;
    for (CWnd* child : main->GetChildren()) {
        if (DynamicDowncast<CPanelDlg>(child) != nullptr) ++count;
    }
    return count;
}

}  // namespace

// Runs each menu command in turn on one program. Exit comes last, so every command before it must
// leave the program running.
TEST(MenuCommands, EveryCommandRunsWithoutAnErrorMessage) {
    CAppFixture f;
    CSfpApp& app = f.Start();
    CHeadlessPresenter& p = *f.presenter;
    p.TakeMessageBoxes();  // message 27 of the start-up

    ASSERT_TRUE(p.ChooseMenuCommand(ID_RESET));
    ASSERT_TRUE(p.ChooseMenuCommand(ID_SELF_TEST));
    // Reset shows no box; Self Test shows exactly one, its pass text.
    EXPECT_EQ(p.MessageBoxTexts(), std::vector<std::string>{"Self Test Passed."});
    p.TakeMessageBoxes();
    ASSERT_TRUE(p.ChooseMenuCommand(ID_TRACE_PANEL));
    // Each panel command replaces the panel window with that panel's own dialog class.
    EXPECT_NE(DynamicDowncast<CTracePanelDlg>(f.PanelWindow()), nullptr);
    ASSERT_TRUE(p.ChooseMenuCommand(ID_STATUS_PANEL));
    EXPECT_NE(DynamicDowncast<CStatusPanelDlg>(f.PanelWindow()), nullptr);
    ASSERT_TRUE(p.ChooseMenuCommand(ID_MAIN_PANEL));
    EXPECT_NE(DynamicDowncast<CMainPanelDlg>(f.PanelWindow()), nullptr);
    ASSERT_TRUE(p.ChooseMenuCommand(ID_HELP_CONTENTS));
    ASSERT_EQ(p.HelpRequests().size(), 1u);
    EXPECT_NE(p.HelpRequests()[0].find("index.html"), std::string::npos);
    // The About box is modal, so its answer is queued before the command. UnansweredDialogs being
    // empty shows that the dialog took the answer.
    p.QueueModalAnswer(ModalAnswer::Ok());
    ASSERT_TRUE(p.ChooseMenuCommand(ID_APP_ABOUT_CMD));
    ASSERT_FALSE(p.ModalDialogTitles().empty());
    EXPECT_EQ(p.ModalDialogTitles().back(), "About Corvant T5150 Digital I/O");
    EXPECT_TRUE(p.UnansweredDialogs().empty());

    // After all the commands: no boxes, no beeps, and a wait-cursor count back at zero. So every
    // wait cursor raised was also taken down.
    EXPECT_TRUE(p.MessageBoxTexts().empty());
    EXPECT_EQ(p.Beeps(), 0);
    EXPECT_EQ(app.WaitCursorCount(), 0);

    ASSERT_TRUE(p.ChooseMenuCommand(ID_APP_EXIT_CMD));
    // Exit destroys the main window without showing any box on the way.
    EXPECT_EQ(app.GetMainWnd(), nullptr);
    EXPECT_TRUE(p.MessageBoxTexts().empty());
}

TEST(MenuCommands, HelpIndexCommandAndF1OpenTheHelpToo) {
    CAppFixture f;
    CSfpApp& app = f.Start();
    // ID_HELP_INDEX is sent directly as WM_COMMAND to the main window instead of through the menu.
    app.GetMainWnd()->SendMessage(WM_COMMAND, MAKEWPARAM(ID_HELP_INDEX, 0), 0);
    EXPECT_EQ(f.presenter->HelpRequests().size(), 1u);
    // F1 wherever the focus is in the panel, the same as Help Contents; not with Ctrl.
    ASSERT_TRUE(f.presenter->FocusControl(IDC_DELAY));
    f.presenter->PressKey(VK_F1);
    ASSERT_EQ(f.presenter->HelpRequests().size(), 2u);
    EXPECT_NE(f.presenter->HelpRequests()[1].find("index.html"), std::string::npos);
    f.presenter->HoldCtrl();
    f.presenter->PressKey(VK_F1);
    f.presenter->ReleaseModifiers();
    // The count stays at 2: Ctrl+F1 adds no help request.
    EXPECT_EQ(f.presenter->HelpRequests().size(), 2u);
}

TEST(MenuCommands, SelfTestFailureIsReportedWithoutAResultBox) {
    CAppFixture f;
    f.Create();
    CTestInstrument& instrument = f.InstallTestInstrument();
    f.Run();
    f.presenter->TakeMessageBoxes();
    // The failure is set only after start-up, so only the self test fails.
    instrument.failStatus = kStatusSystemError;
    ASSERT_TRUE(f.presenter->ChooseMenuCommand(ID_SELF_TEST));
    // Only the error text appears; no self-test result box follows it.
    EXPECT_EQ(f.Messages(), std::vector<std::string>{"System Error/Time Out!"});
    EXPECT_EQ(f.app->WaitCursorCount(), 0);
}

TEST(MenuCommands, ChoosingTheShownPanelAgainRebuildsIt) {
    CAppFixture f;
    CSfpApp& app = f.Start();
    CHeadlessPresenter& p = *f.presenter;
    ASSERT_TRUE(p.ChooseMenuCommand(ID_STATUS_PANEL));
    // Reading the error queue puts "0" in the error-number field, so a rebuilt panel can be
    // recognised by that field being empty again.
    ASSERT_TRUE(p.ClickControl(IDC_READ_ERROR_QUEUE));
    auto* status = DynamicDowncast<CStatusPanelDlg>(f.PanelWindow());
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->ErrorNumber()->GetText(), "0");

    // OpenStatusPanel chooses the panel that is already shown. Its fields return to "" and "*",
    // and there is still one panel window.
    status = f.OpenStatusPanel();
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->ErrorNumber()->GetText(), "");
    EXPECT_EQ(status->StatusByteButton()->GetText(), "*");
    EXPECT_EQ(PanelWindowsIn(app.GetMainWnd()), 1);

    // Choosing Trace twice also keeps a single panel window. The Status panel object's m_pWnd is
    // null once another panel is shown.
    ASSERT_TRUE(p.ChooseMenuCommand(ID_TRACE_PANEL));
    ASSERT_TRUE(p.ChooseMenuCommand(ID_TRACE_PANEL));
    EXPECT_EQ(PanelWindowsIn(app.GetMainWnd()), 1);
    EXPECT_EQ(app.FindPanel("Status Panel")->m_pWnd, nullptr);
}

TEST(MenuCommands, ResetWhileTheStatusPanelIsShownLeavesItsDisplays) {
    CAppFixture f;
    f.Create();
    CTestInstrument& instrument = f.InstallTestInstrument();
    f.Run();
    CHeadlessPresenter& p = *f.presenter;
    auto* status = f.OpenStatusPanel();
    ASSERT_NE(status, nullptr);
    // The click reads the status byte and puts "0" on the button, so the check after the reset can
    // tell a repaint from a rebuild.
    ASSERT_TRUE(p.ClickControl(IDC_STATUS_BYTE));
    EXPECT_EQ(status->StatusByteButton()->GetText(), "0");

    const int resetsBefore = instrument.resets;
    // Reset reaches the instrument once and keeps the same status window with its text. The main
    // panel still has no window, so reset does not switch panels.
    ASSERT_TRUE(p.ChooseMenuCommand(ID_RESET));
    EXPECT_EQ(instrument.resets, resetsBefore + 1);
    EXPECT_EQ(f.PanelWindow(), status);  // repainted, not rebuilt
    EXPECT_EQ(status->StatusByteButton()->GetText(), "0");
    EXPECT_EQ(f.app->FindPanel("Main Panel")->m_pWnd, nullptr);
    EXPECT_TRUE(f.Messages().empty());
}

TEST(MenuCommands, ResetFailureIsReportedOnce) {
    CAppFixture f;
    f.Create();
    CTestInstrument& instrument = f.InstallTestInstrument();
    f.Run();
    f.presenter->TakeMessageBoxes();
    // Busy makes the reset fail. One box shows, and the wait cursor is still taken down after the
    // failure.
    instrument.failStatus = kStatusBusy;
    ASSERT_TRUE(f.presenter->ChooseMenuCommand(ID_RESET));
    EXPECT_EQ(f.Messages(),
              std::vector<std::string>{"The SFP is already busy doing Instrument IO."});
    EXPECT_EQ(f.app->WaitCursorCount(), 0);
}

// On the non-live instrument the fields start empty and the status byte shows "*" until it is
// read. The reads then give 0 and "None", and OPC shows no box.
TEST(StatusPanel, NonLiveInstrumentShowsItsDefaults) {
    CAppFixture f;
    f.Start();
    CHeadlessPresenter& p = *f.presenter;
    p.TakeMessageBoxes();
    auto* status = f.OpenStatusPanel();
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->Title()->GetText(), "Status Panel");
    EXPECT_EQ(status->ErrorNumber()->GetText(), "");
    EXPECT_EQ(status->ErrorMessage()->GetText(), "");
    EXPECT_EQ(status->StatusByteButton()->GetText(), "*");

    ASSERT_TRUE(p.ClickControl(IDC_READ_ERROR_QUEUE));
    EXPECT_EQ(status->ErrorNumber()->GetText(), "0");
    EXPECT_EQ(status->ErrorMessage()->GetText(), "None");
    ASSERT_TRUE(p.ClickControl(IDC_STATUS_BYTE));
    EXPECT_EQ(status->StatusByteButton()->GetText(), "0");
    ASSERT_TRUE(p.ClickControl(IDC_OPC));
    EXPECT_TRUE(p.MessageBoxTexts().empty());
    EXPECT_EQ(f.app->WaitCursorCount(), 0);
}

TEST(StatusPanel, QueuedErrorsAreReadOneAtATime) {
    CAppFixture f;
    f.Create();
    CTestInstrument& instrument = f.InstallTestInstrument();
    f.Run();
    // The queue is filled after Run so start-up does not drain it. Each click reads one entry, and
    // the third reads the ending 0.
    instrument.errorQueue = {{-113, "Undefined header"}, {-222, "Data out of range"}};
    CHeadlessPresenter& p = *f.presenter;
    auto* status = f.OpenStatusPanel();
    ASSERT_NE(status, nullptr);
    ASSERT_TRUE(p.ClickControl(IDC_READ_ERROR_QUEUE));
    EXPECT_EQ(status->ErrorNumber()->GetText(), "-113");
    EXPECT_EQ(status->ErrorMessage()->GetText(), "Undefined header");
    ASSERT_TRUE(p.ClickControl(IDC_READ_ERROR_QUEUE));
    EXPECT_EQ(status->ErrorNumber()->GetText(), "-222");
    ASSERT_TRUE(p.ClickControl(IDC_READ_ERROR_QUEUE));
    EXPECT_EQ(status->ErrorNumber()->GetText(), "0");
}

TEST(StatusPanel, StatusByteIsShownSignedAndFailuresKeepTheOldText) {
    CAppFixture f;
    f.Create();
    CTestInstrument& instrument = f.InstallTestInstrument();
    f.Run();
    CHeadlessPresenter& p = *f.presenter;
    auto* status = f.OpenStatusPanel();
    ASSERT_NE(status, nullptr);
    // A negative status byte is shown with its sign.
    instrument.statusByte = -76;
    ASSERT_TRUE(p.ClickControl(IDC_STATUS_BYTE));
    EXPECT_EQ(status->StatusByteButton()->GetText(), "-76");

    // With failStatus set, the status-byte read fails and the button keeps "-76". OPC fails too,
    // and each failure shows one "Time Out !" box, two in all.
    instrument.failStatus = kStatusTimeout;
    ASSERT_TRUE(p.ClickControl(IDC_STATUS_BYTE));
    EXPECT_EQ(status->StatusByteButton()->GetText(), "-76");
    ASSERT_TRUE(p.ClickControl(IDC_OPC));
    EXPECT_EQ(f.Messages(), (std::vector<std::string>{"Time Out !", "Time Out !"}));
    EXPECT_EQ(f.app->WaitCursorCount(), 0);
}

// Trace View opens one window of its own beside the fixed-size main window; choosing it again
// brings that window forward; Exit takes it away before the trace it shows is released.
TEST(MenuCommands, TraceViewOpensOnceBesideTheMainWindowAndGoesWithIt) {
    CAppFixture f;
    CSfpApp& app = f.Create();
    // The presenter is replaced with a 1600 by 900 desktop before Run, leaving room beside the
    // main window. f.presenter is repointed because ownership moves to the app.
    auto wide = std::make_unique<CHeadlessPresenter>(CSize(1600, 900));
    f.presenter = wide.get();
    app.SetPresenter(std::move(wide));
    f.Run();
    CHeadlessPresenter& p = *f.presenter;
    p.TakeMessageBoxes();
    auto* main = DynamicDowncast<CMainWnd>(app.GetMainWnd());
    ASSERT_NE(main, nullptr);
    // Counted beforehand so the view can be checked as exactly one more top-level window.
    const std::size_t windowsBefore = app.TopLevelWindows().size();
    const CRect mainRect = main->GetWindowRect();

    ASSERT_TRUE(p.ChooseMenu("Panels", "Trace View"));
    CTraceViewWnd* view = main->GetTraceView();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->GetWindowText(), "Trace View");
    EXPECT_EQ(app.TopLevelWindows().size(), windowsBefore + 1);
    // The view starts at or right of the main window's right edge, the main window does not move,
    // and only the view is sizable.
    EXPECT_GE(view->GetWindowRect().left, mainRect.right);
    EXPECT_EQ(main->GetWindowRect(), mainRect);
    EXPECT_EQ(p.Window(view->GetNativeId())->role, WindowRole::Sizable);

    // Choosing the command again returns the same view, opens no new window and raises the view
    // once.
    ASSERT_TRUE(p.ChooseMenuCommand(ID_TRACE_VIEW));
    EXPECT_EQ(main->GetTraceView(), view);
    EXPECT_EQ(app.TopLevelWindows().size(), windowsBefore + 1);
    EXPECT_EQ(p.Window(view->GetNativeId())->raises, 1);

    // The user resizes it; the panel is still the main panel.
    p.ResizeWindow(*view, CSize(900, 500));
    // The client area takes the size the user gave it.
    EXPECT_EQ(view->GetClientRect().Size(), CSize(900, 500));
    EXPECT_NE(DynamicDowncast<CMainPanelDlg>(f.PanelWindow()), nullptr);

    // Exit closes the view together with the main window, leaving no top-level window at all.
    ASSERT_TRUE(p.ChooseMenuCommand(ID_APP_EXIT_CMD));
    EXPECT_EQ(app.GetMainWnd(), nullptr);
    EXPECT_EQ(app.TopLevelWindows().size(), 0u);
    EXPECT_TRUE(p.MessageBoxTexts().empty());
}
