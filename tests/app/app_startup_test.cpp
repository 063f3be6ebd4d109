// Start-up: the application object, the main window, the panel objects and their checks.
#include <gtest/gtest.h>

#include "app/main_wnd.h"
#include "panels/main/main_panel_dlg.h"
#include "panels/palette_colour.h"
#include "panels/pan1_obj.h"
#include "panels/stat_obj.h"
#include "panels/trace_obj.h"
#include "tests/app/app_fixture.h"

// Start() runs the whole start-up through the fixture. The panel list is checked by index, so the
// order Main, Status, Trace is part of what this test fixes. The current panel must be the first
// entry, shown as a CMainPanelDlg, and the trace buffer must be sized from the instrument's
// traceSize.
TEST(StartUp, CreatesThePanelObjectsInOrderAndShowsTheMainPanel) {
    CAppFixture f;
    CSfpApp& app = f.Start();
    // ASSERT instead of EXPECT stops the test here, so the index accesses below cannot run past a
    // shorter list.
    ASSERT_EQ(app.Panels().size(), 3u);
    EXPECT_TRUE(app.Panels()[0]->IsKindOf<CPan1Obj>());
    EXPECT_EQ(app.Panels()[0]->m_strName, "Main Panel");
    EXPECT_TRUE(app.Panels()[1]->IsKindOf<CStatObj>());
    EXPECT_EQ(app.Panels()[1]->m_strName, "Status Panel");
    EXPECT_TRUE(app.Panels()[2]->IsKindOf<CTraceObj>());
    EXPECT_EQ(app.Panels()[2]->m_strName, "Trace Panel");
    EXPECT_EQ(app.GetCurrentPanel(), app.Panels()[0].get());
    EXPECT_NE(DynamicDowncast<CMainPanelDlg>(f.PanelWindow()), nullptr);
    EXPECT_EQ(app.GetAppName(), "Corvant T5150 SFP");
    EXPECT_EQ(app.traceData.Size(), app.GetInstrument().traceSize);
}

TEST(StartUp, MainWindowIsCentredAndThenFitsThePanelKeepingItsCorner) {
    CAppFixture f;
    CSfpApp& app = f.Start();
    CWnd* main = app.GetMainWnd();
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main->GetWindowText(), "Corvant T5150 Digital I/O");
    const CRect outer = main->GetWindowRect();
    // Expected corner: (1024 - 402) / 2 = 311 and (768 - 404) / 2 = 182. Fitting the panel
    // afterwards must leave these unchanged, which is the "keeping its corner" half of the test
    // name.
    EXPECT_EQ(outer.left, (1024 - 402) / 2);
    EXPECT_EQ(outer.top, (768 - 404) / 2);
    const CRect panel = f.PanelWindow()->GetClientRect();
    const CRect client = main->GetClientRect();
    // Outer width equals the panel width, but only the client height equals the panel height. By
    // these checks, the frame adds height around the panel and no width.
    EXPECT_EQ(outer.Width(), panel.Width());
    EXPECT_EQ(client.Height(), panel.Height());
    EXPECT_TRUE(main->IsWindowVisible());
}

TEST(StartUp, NonLiveAccessorsReportNothingKnownButTheModel) {
    CAppFixture f;
    CSfpApp& app = f.Start();
    // Without a live instrument only the model, 5150, is known. Everything else reports a
    // placeholder: "Addr Unknown", -1 for slot and logical address, and 0 for interface type.
    EXPECT_EQ(app.GetInstrumentResourceName(), "Addr Unknown");
    EXPECT_EQ(app.GetInstrumentSlot(), -1);
    EXPECT_EQ(app.GetInstrumentLogicalAddress(), -1);
    EXPECT_EQ(app.GetInstrumentIntfType(), 0);
    EXPECT_EQ(app.GetInstrumentModel(), 5150);
    EXPECT_EQ(app.GetInstrument().GetModelNumber(), 5150);
}

TEST(StartUp, OpenInstrumentDoesNothingOnceThereIsOne) {
    CAppFixture f;
    CSfpApp& app = f.Start();
    CInstrument* before = &app.GetInstrument();
    // An instrument already exists from start-up, so OpenInstrument returns false and keeps the
    // same object.
    EXPECT_FALSE(app.OpenInstrument());
    EXPECT_EQ(&app.GetInstrument(), before);
    // The count stays at one, so the refused call adds no message of its own.
    EXPECT_EQ(f.Messages().size(), 1u);  // only the start-up's message 27
}

TEST(StartUp, FailingStartUpResetIsReportedAndStartUpGoesOn) {
    CAppFixture f;
    // Create, InstallTestInstrument and Run are separate steps here so the test instrument is in
    // place before start-up's reset runs. Start() leaves no gap for that.
    f.Create();
    CTestInstrument& instrument = f.InstallTestInstrument();
    instrument.failStatus = kStatusTimeout;
    f.Run();
    // The timeout produces the same text that ReportInstrumentError gives kStatusTimeout. Start-up
    // still goes on to show the main panel.
    EXPECT_EQ(f.Messages(), std::vector<std::string>{"Time Out !"});
    EXPECT_NE(DynamicDowncast<CMainPanelDlg>(f.PanelWindow()), nullptr);
}

TEST(PaletteColour, GivesThePaletteAndWhiteOutsideIt) {
    // Only indexes 1 to 8 pick palette entries. 0, 9 and negative indexes fall outside and give
    // white, the same value index 3 gives.
    EXPECT_EQ(PaletteColour(0), 0xFFFFFFu);
    EXPECT_EQ(PaletteColour(9), 0xFFFFFFu);
    EXPECT_EQ(PaletteColour(-3), 0xFFFFFFu);
    EXPECT_EQ(PaletteColour(1), 0x000000u);
    EXPECT_EQ(PaletteColour(2), 0x808080u);
    EXPECT_EQ(PaletteColour(3), 0xFFFFFFu);
    EXPECT_EQ(PaletteColour(4), 0x404040u);
    EXPECT_EQ(PaletteColour(6), 0xC0C0C0u);
    EXPECT_EQ(PaletteColour(7), 0xC0C0C0u);
    EXPECT_EQ(PaletteColour(8), 0x808000u);
}

TEST(FindPanel, MatchesNamesExactly) {
    CAppFixture f;
    CSfpApp& app = f.Start();
    CPanel* status = app.FindPanel("Status Panel");
    ASSERT_NE(status, nullptr);
    EXPECT_TRUE(status->IsKindOf<CStatObj>());
    // Lookup is case-sensitive, and the empty name matches nothing; both calls return null.
    EXPECT_EQ(app.FindPanel("status panel"), nullptr);
    EXPECT_EQ(app.FindPanel(""), nullptr);
}

TEST(ClassCheck, FoundPanelOfTheRightClassPasses) {
    CAppFixture f;
    CSfpApp& app = f.Start();
    EXPECT_NE(CheckPanelClass<CStatObj>(app.FindPanel("Status Panel"), CStatObj::kCheckFailed),
              nullptr);
    // A passing check adds no message beyond the one left by start-up.
    EXPECT_EQ(f.Messages().size(), 1u);
}

TEST(ClassCheck, FailureShowsTheFatalMessageAndEndsTheProgram) {
    CAppFixture f;
    CSfpApp& app = f.Start();
    // A name that is not in the list, as when the list is built wrongly.
    EXPECT_EQ(CheckPanelClass<CStatObj>(app.FindPanel("status panel"), CStatObj::kCheckFailed),
              nullptr);
    // A null panel fails the check. Failure shows the class's fatal text and then tears the
    // program down: no main window, an empty panel list and no instrument.
    EXPECT_EQ(f.Messages().back(), "CStatObj failed conversion, fatal");
    EXPECT_EQ(app.GetMainWnd(), nullptr);
    EXPECT_TRUE(app.Panels().empty());
    EXPECT_FALSE(app.HasInstrument());
}

TEST(ClassCheck, PanelOfAnotherClassFails) {
    CAppFixture f;
    CSfpApp& app = f.Start();
    // A panel that is found but belongs to another class also fails. The message names the class
    // that was asked for (CTraceObj), not the class of the panel found.
    EXPECT_EQ(CheckPanelClass<CTraceObj>(app.FindPanel("Main Panel"), CTraceObj::kCheckFailed),
              nullptr);
    EXPECT_EQ(f.Messages().back(), "CTraceObj failed conversion, fatal");
    EXPECT_EQ(app.GetMainWnd(), nullptr);
}
