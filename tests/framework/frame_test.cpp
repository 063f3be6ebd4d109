#include <gtest/gtest.h>

#include "framework/system_colours.h"
#include "tests/framework/framework_fixture.h"

namespace fwtest {
namespace {

class CommandFrame : public CFrameWnd {
  public:
    std::vector<UINT> commands;

  protected:
    bool OnCommand(UINT id, UINT code, CWnd* control) override {
        if (code == 0 && control == nullptr) commands.push_back(id);
        return CFrameWnd::OnCommand(id, code, control);
    }
};

class MenuTest : public FrameworkTest {
  protected:
    void SetUp() override {
        FrameworkTest::SetUp();
        frame->DestroyWindow();
        auto f = std::make_unique<CommandFrame>();
        f->Create("Corvant T5150 Digital I/O", CRect(311, 182, 713, 586), kMenuId);
        cmd = CWnd::Adopt(std::move(f));
        frame = cmd;
        app.m_pMainWnd = cmd;
        app.PumpPending();
    }
    CommandFrame* cmd = nullptr;
};

TEST_F(MenuTest, OuterSizeIsClientPlusMenuBar) {
    EXPECT_EQ(cmd->GetWindowRect(), CRect(311, 182, 713, 586));
    EXPECT_EQ(cmd->GetClientRect(), CRect(0, 0, 402, 404 - CFrameWnd::kMenuBarHeight));
    // A panel fits the frame to itself without moving it.
    cmd->SetWindowPos(nullptr, 0, 0, 265, 281 + CFrameWnd::kMenuBarHeight,
                      SWP_NOMOVE | SWP_NOZORDER);
    EXPECT_EQ(cmd->GetWindowRect(), CRect(311, 182, 311 + 265, 182 + 301));
    EXPECT_EQ(cmd->GetClientRect().Size(), CSize(265, 281));
    const HeadlessWindow* native = headless->Window(cmd->GetNativeId());
    ASSERT_NE(native, nullptr);
    EXPECT_EQ(native->screenRect, cmd->GetWindowRect());
    EXPECT_EQ(native->title, "Corvant T5150 Digital I/O");
}

TEST_F(MenuTest, MouseChoosesAMenuCommand) {
    ASSERT_TRUE(headless->ChooseMenu("&Panels", "&Trace Panel"));
    EXPECT_EQ(cmd->commands, std::vector<UINT>{32779});
    EXPECT_FALSE(cmd->IsMenuOpen());
    ASSERT_TRUE(headless->ChooseMenu("Help", "About..."));
    EXPECT_EQ(cmd->commands.back(), 32776u);
    ASSERT_TRUE(headless->ChooseMenu("Panels", "Status"));
    EXPECT_EQ(cmd->commands.back(), 32778u);
    // A click on a separator or outside the popup chooses nothing and closes it.
    headless->Click(*cmd, cmd->PopupTitleRect(2).CenterPoint() - cmd->ClientOriginInTopLevel());
    EXPECT_TRUE(cmd->IsMenuOpen());
    headless->Click(*cmd, cmd->PopupItemRect(2, 1).CenterPoint() - cmd->ClientOriginInTopLevel());
    EXPECT_TRUE(cmd->IsMenuOpen());
    headless->Click(*cmd, {390, 300});
    EXPECT_FALSE(cmd->IsMenuOpen());
    EXPECT_EQ(cmd->commands.size(), 3u);
}

TEST_F(MenuTest, AltMnemonicOpensThePopupAndTheItemMnemonicChooses) {
    headless->HoldAlt();
    headless->PressKey('S');
    headless->ReleaseModifiers();
    EXPECT_EQ(cmd->OpenPopupIndex(), 0);
    headless->PressKey('T');
    EXPECT_EQ(cmd->commands, std::vector<UINT>{32771});
    // Arrows and Enter work too; Escape closes without a command.
    headless->HoldAlt();
    headless->PressKey('P');
    headless->ReleaseModifiers();
    headless->PressKey(VK_DOWN);
    headless->PressKey(VK_RETURN);
    EXPECT_EQ(cmd->commands.back(), 32779u);
    headless->PressKey(VK_F10);
    EXPECT_TRUE(cmd->IsMenuOpen());
    headless->PressKey(VK_ESCAPE);
    EXPECT_FALSE(cmd->IsMenuOpen());
    EXPECT_EQ(cmd->commands.size(), 2u);
    // Ctrl is not Alt for the menu.
    headless->HoldCtrl();
    headless->PressKey('S');
    headless->ReleaseModifiers();
    EXPECT_FALSE(cmd->IsMenuOpen());
}

TEST_F(MenuTest, CommandHandlersAndCloseBox) {
    int about = 0;
    cmd->OnCommandId(32776, [&] { ++about; });
    headless->ChooseMenuCommand(32776);
    EXPECT_EQ(about, 1);
    InputEvent close;
    close.type = InputType::Close;
    app.DispatchInput(*cmd, close);
    EXPECT_FALSE(app.IsLive(cmd));
    EXPECT_TRUE(app.QuitRequested());
}

TEST_F(MenuTest, RunEndsWhenNoInputCanArrive) {
    // The fixture's application is the running one; its loop ends at once without input.
    EXPECT_EQ(app.Run(), 0);
}

TEST_F(MenuTest, HelpRequestsAndBeepsAreRecorded) {
    app.WinHelp("tqt5150.hlp");
    AfxMessageBeep();
    EXPECT_EQ(headless->HelpRequests(), std::vector<std::string>{"tqt5150.hlp"});
    EXPECT_EQ(headless->Beeps(), 1);
}

TEST(RuntimeClass, KindOfChecksFollowTheClassTree) {
    CFrameWnd frame;
    CDialog dialog;
    EXPECT_TRUE(frame.IsKindOf(RUNTIME_CLASS(CWnd)));
    EXPECT_TRUE(frame.IsKindOf<CFrameWnd>());
    EXPECT_FALSE(frame.IsKindOf<CDialog>());
    EXPECT_TRUE(dialog.IsKindOf("CWnd"));
    EXPECT_FALSE(dialog.IsKindOf("CFrameWnd"));
    EXPECT_STREQ(dialog.GetRuntimeClass()->m_lpszClassName, "CDialog");
    CObject* p = &dialog;
    EXPECT_EQ(DynamicDowncast<CDialog>(p), &dialog);
    EXPECT_EQ(DynamicDowncast<CFrameWnd>(p), nullptr);
    EXPECT_EQ(DynamicDowncast<CDialog>(static_cast<CObject*>(nullptr)), nullptr);
}

}  // namespace
}  // namespace fwtest

namespace fwtest {
namespace {

TEST_F(MenuTest, OpenMenuAndOpenListAreDrawnOverTheWindow) {
    OpenDialog();
    ASSERT_TRUE(headless->ClickControl(kList));
    CComboBox* list = Item<CComboBox>(kList);
    ASSERT_TRUE(list->GetDroppedState());
    const CRect dropped = list->DroppedRectInTopLevel();
    EXPECT_EQ(dropped.top, list->RectInTopLevel().bottom);
    EXPECT_EQ(list->EntryAt(CPoint(dropped.left + 5, dropped.top + 3)), 0);
    EXPECT_TRUE(headless->SavePng(*cmd, ::testing::TempDir() + "framework_open_list.png"));
    // A click elsewhere closes the list and is not passed on.
    dialog->events.clear();
    headless->ClickControl(kPush);
    EXPECT_FALSE(list->GetDroppedState());
    EXPECT_FALSE(dialog->CountOf("command", kPush, BN_CLICKED));
    headless->Click(*cmd, cmd->PopupTitleRect(1).CenterPoint() - cmd->ClientOriginInTopLevel());
    ASSERT_TRUE(cmd->IsMenuOpen());
    const CRect item = cmd->PopupItemRect(1, 0);
    headless->MouseMove(*cmd, item.CenterPoint() - cmd->ClientOriginInTopLevel());
    EXPECT_TRUE(headless->SavePng(*cmd, ::testing::TempDir() + "framework_open_menu.png"));
    // The popup lies over the dialog: its pixels are the menu's, not the dialog's.
    EXPECT_EQ(
        headless->PixelAt(*cmd, item.CenterPoint() - cmd->ClientOriginInTopLevel() + CPoint(30, 0)),
        GetSysColor(COLOR_HIGHLIGHT));
    headless->PressKey(VK_ESCAPE);
    EXPECT_FALSE(cmd->IsMenuOpen());
}

}  // namespace
}  // namespace fwtest
