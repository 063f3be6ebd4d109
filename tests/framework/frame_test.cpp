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

// An open list and an open menu are native popup windows of their own, placed on the desktop
// below their control; the main window's pixels stay the window's.
TEST_F(MenuTest, OpenListAndMenuArePopupWindows) {
    OpenDialog();
    CComboBox* list = Item<CComboBox>(kList);
    const COLORREF under =
        headless->PixelAt(*cmd, list->RectInTopLevel().BottomRight() -
                                    cmd->ClientOriginInTopLevel() + CPoint(-20, 10));
    ASSERT_TRUE(headless->ClickControl(kList));
    ASSERT_TRUE(list->GetDroppedState());
    const HeadlessWindow* popup = headless->Window(app.PopupNativeId(list));
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->role, WindowRole::Popup);
    const CRect box = list->GetWindowRect();
    const int ih = CDC::MeasureFont(*dialog->GetFont()).height;
    EXPECT_EQ(popup->screenRect, CRect(box.left, box.bottom, box.right, box.bottom + 4 * ih + 2));
    EXPECT_EQ(headless->PixelAt(*cmd, list->RectInTopLevel().BottomRight() -
                                          cmd->ClientOriginInTopLevel() + CPoint(-20, 10)),
              under);
    EXPECT_TRUE(headless->SavePng(*cmd, ::testing::TempDir() + "framework_open_list.png", true));
    // A click elsewhere closes the list (its window goes) and is not passed on.
    const NativeWindowId id = app.PopupNativeId(list);
    dialog->events.clear();
    headless->ClickControl(kPush);
    EXPECT_FALSE(list->GetDroppedState());
    EXPECT_EQ(headless->Window(id), nullptr);
    EXPECT_FALSE(dialog->CountOf("command", kPush, BN_CLICKED));
    // Entries are chosen in the popup window.
    ASSERT_TRUE(headless->ChooseListIndex(kList, 2)) << headless->FailureReason();
    EXPECT_EQ(list->GetCurSel(), 2);
    EXPECT_EQ(app.PopupNativeId(list), 0u);

    headless->Click(*cmd, cmd->PopupTitleRect(1).CenterPoint() - cmd->ClientOriginInTopLevel());
    ASSERT_TRUE(cmd->IsMenuOpen());
    const HeadlessWindow* menu = headless->Window(app.PopupNativeId(cmd));
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->screenRect.top, cmd->GetWindowRect().top + CFrameWnd::kMenuBarHeight - 1);
    EXPECT_TRUE(headless->SavePng(*cmd, ::testing::TempDir() + "framework_open_menu.png", true));
    headless->PressKey(VK_ESCAPE);
    EXPECT_FALSE(cmd->IsMenuOpen());
    EXPECT_EQ(app.PopupNativeId(cmd), 0u);
    // The program losing the keyboard closes an open list.
    ASSERT_TRUE(headless->ClickControl(kList));
    InputEvent lost;
    lost.type = InputType::Deactivated;
    app.DispatchInput(*cmd, lost);
    EXPECT_FALSE(list->GetDroppedState());
    EXPECT_EQ(app.PopupNativeId(list), 0u);
}

// Near the bottom of the desktop the list opens upwards; with more entries than the template's
// height allows it shows whole entries and a scroll bar, scrolled with the mouse.
TEST_F(MenuTest, ListOpensUpwardsAndScrollsItsEntries) {
    OpenDialog();
    CComboBox* list = Item<CComboBox>(kList);
    for (int i = 0; i < 16; ++i) list->AddString("Entry " + std::to_string(i));
    cmd->SetWindowPos(nullptr, 311, 768 - 100, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    ASSERT_TRUE(headless->ChooseListIndex(kList, 17)) << headless->FailureReason();
    EXPECT_EQ(list->GetCurSel(), 17);
    ASSERT_TRUE(headless->ClickControl(kList));
    const HeadlessWindow* popup = headless->Window(app.PopupNativeId(list));
    ASSERT_NE(popup, nullptr);
    const int ih = CDC::MeasureFont(*dialog->GetFont()).height;
    // 60 units are 98 pixels, less the 20-pixel box: five whole entries.
    EXPECT_EQ(popup->screenRect.bottom, list->GetWindowRect().top);
    EXPECT_EQ(popup->screenRect.Height(), 5 * ih + 2);
    EXPECT_EQ(list->VisibleCount(), 5);
    EXPECT_FALSE(list->ListScrollDownRect().IsRectEmpty());
    ASSERT_TRUE(headless->ClickInPopup(*list, list->ListScrollUpRect().CenterPoint()));
    EXPECT_EQ(list->TopIndex(), 12);
    headless->PressKey(VK_ESCAPE);
    EXPECT_FALSE(list->GetDroppedState());
    ASSERT_TRUE(headless->ChooseListIndex(kList, 0)) << headless->FailureReason();
    EXPECT_EQ(list->GetCurSel(), 0);
    list->ShowWindow(SW_HIDE);
    EXPECT_FALSE(headless->ChooseListIndex(kList, 1));
    EXPECT_NE(headless->FailureReason().find("not shown"), std::string::npos);
}

class ScaledTest : public FrameworkTest {
  protected:
    double Scale() const override { return 2.0; }
};

// At scale 2 the surface has twice the pixels, edges land on the doubled coordinates and text
// is drawn at the finer resolution, not doubled from a 1x picture.
TEST_F(ScaledTest, SurfacesDrawTwiceAsFineAndInputStaysLogical) {
    OpenDialog();
    EXPECT_EQ(cairo_image_surface_get_width(frame->GetSurface()), 2 * 402);
    EXPECT_EQ(cairo_image_surface_get_height(frame->GetSurface()), 2 * 404);
    auto device = [&](int x, int y) {
        cairo_surface_t* s = frame->GetSurface();
        cairo_surface_flush(s);
        const auto* row = reinterpret_cast<const std::uint32_t*>(
            cairo_image_surface_get_data(s) + y * cairo_image_surface_get_stride(s));
        return row[x] & 0xFFFFFF;
    };
    CWnd* owner = dialog->GetDlgItem(kOwnerDraw);
    const CRect r = owner->RectInTopLevel();
    headless->PixelAt(*owner, CPoint(0, 0));  // paints what is pending
    EXPECT_EQ(device(2 * r.left, 2 * r.top + 4), 0x00FF00u);
    EXPECT_NE(device(2 * r.left - 1, 2 * r.top + 4), 0x00FF00u);
    const CRect label = dialog->GetDlgItem(kCentred)->RectInTopLevel();
    bool finer = false;
    for (int y = 2 * label.top; y < 2 * label.bottom && !finer; y += 2) {
        for (int x = 2 * label.left; x < 2 * label.right && !finer; x += 2) {
            finer = device(x, y) != device(x + 1, y) || device(x, y) != device(x, y + 1);
        }
    }
    EXPECT_TRUE(finer);
    ASSERT_TRUE(headless->ClickControl(kOwnerDraw));
    EXPECT_TRUE(headless->ChooseListIndex(kList, 3)) << headless->FailureReason();
    EXPECT_TRUE(headless->SavePng(*frame, ::testing::TempDir() + "framework_scaled.png"));
}

}  // namespace
}  // namespace fwtest
