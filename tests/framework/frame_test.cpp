/*
 * Drives a frame window with a menu, and the test dialog, through the headless presenter and
 * checks what the program sees. The tests cover window and client sizes, menu commands chosen by
 * mouse and keyboard, close and quit, help and beep records, runtime class checks, drop-down lists
 * and menus as separate native popup windows, and drawing at scale 2. MenuTest swaps the fixture's
 * plain frame for a CommandFrame that logs command ids, so the menu tests compare those logs
 * against the ids in TestMenu. Input goes in through the presenter's Click, PressKey and Choose
 * calls or through DispatchInput. Results are read back from the frame, the controls and the
 * presenter's window records.
 */
#include <gtest/gtest.h>

#include "framework/system_colours.h"
#include "tests/framework/framework_fixture.h"

namespace fwtest {
namespace {

// Frame that logs the ids of commands arriving without a notification code or sender control,
// which is the form menu choices take in these tests.
class CommandFrame : public CFrameWnd {
public:
    std::vector<UINT> commands;

protected:
    bool OnCommand(UINT id, UINT code, CWnd* control) override {
        // Control notifications are left out of the log, so the vectors below hold only menu
        // command ids.
        if (code == 0 && control == nullptr) commands.push_back(id);
        // Forwarding keeps the base routing, so handlers registered with OnCommandId still run.
        return CFrameWnd::OnCommand(id, code, control);
    }
};

class MenuTest : public FrameworkTest {
protected:
    void SetUp() override {
        FrameworkTest::SetUp();
        // The fixture's own frame is destroyed first, so only one main window exists while these
        // tests run.
        m_frame->DestroyWindow();
        auto f = std::make_unique<CommandFrame>();
        f->Create("Corvant T5150 Digital I/O", CRect(311, 182, 713, 586), kMenuId);
        // Adopt takes ownership from the unique_ptr and hands back a raw pointer; the framework,
        // not the test, frees the frame.
        m_cmd = CWnd::Adopt(std::move(f));
        // m_frame and m_pMainWnd must both point at the new frame: TearDown destroys m_frame, and
        // the close test relies on the main window asking for quit.
        m_frame = m_cmd;
        m_app.m_pMainWnd = m_cmd;
        m_app.PumpPending();
    }
    CommandFrame* m_cmd = nullptr;
};

TEST_F(MenuTest, OuterSizeIsClientPlusMenuBar) {
    EXPECT_EQ(m_cmd->GetWindowRect(), CRect(311, 182, 713, 586));
    // The outer rect is 402 x 404 (713-311, 586-182), and the menu bar's height is taken from the
    // client height only.
    EXPECT_EQ(m_cmd->GetClientRect(), CRect(0, 0, 402, 404 - CFrameWnd::kMenuBarHeight));
    // A panel fits the frame to itself without moving it.
    m_cmd->SetWindowPos(nullptr, 0, 0, 265, 281 + CFrameWnd::kMenuBarHeight,
                        SWP_NOMOVE | SWP_NOZORDER);
    // SWP_NOMOVE keeps the top-left at (311, 182); the expected height 301 is 281 plus the menu
    // bar, which pins kMenuBarHeight at 20.
    EXPECT_EQ(m_cmd->GetWindowRect(), CRect(311, 182, 311 + 265, 182 + 301));
    EXPECT_EQ(m_cmd->GetClientRect().Size(), CSize(265, 281));
    const HeadlessWindow* native = m_headless->Window(m_cmd->GetNativeId());
    ASSERT_NE(native, nullptr);
    // The native window record mirrors the frame's screen rect and title, so moves and resizes
    // must reach the presenter.
    EXPECT_EQ(native->screenRect, m_cmd->GetWindowRect());
    EXPECT_EQ(native->title, "Corvant T5150 Digital I/O");
}

TEST_F(MenuTest, MouseChoosesAMenuCommand) {
    // 32779 is the Trace Panel id in TestMenu; as the calls below show, labels match with or
    // without their '&', and "Status" matches the template's "&Status ".
    ASSERT_TRUE(m_headless->ChooseMenu("&Panels", "&Trace Panel"));
    EXPECT_EQ(m_cmd->commands, std::vector<UINT>{32779});
    EXPECT_FALSE(m_cmd->IsMenuOpen());
    ASSERT_TRUE(m_headless->ChooseMenu("Help", "About..."));
    EXPECT_EQ(m_cmd->commands.back(), 32776u);
    ASSERT_TRUE(m_headless->ChooseMenu("Panels", "Status"));
    EXPECT_EQ(m_cmd->commands.back(), 32778u);
    // A click on a separator or outside the popup chooses nothing and closes it.
    m_headless->Click(*m_cmd,
                      m_cmd->PopupTitleRect(2).CenterPoint() - m_cmd->ClientOriginInTopLevel());
    EXPECT_TRUE(m_cmd->IsMenuOpen());
    // Item 1 of Help is the separator, so this click leaves the menu open and logs nothing.
    m_headless->Click(*m_cmd,
                      m_cmd->PopupItemRect(2, 1).CenterPoint() - m_cmd->ClientOriginInTopLevel());
    EXPECT_TRUE(m_cmd->IsMenuOpen());
    // (390, 300) lies outside the popup, so the click only closes the menu; the log still holds
    // the three earlier choices.
    m_headless->Click(*m_cmd, {390, 300});
    EXPECT_FALSE(m_cmd->IsMenuOpen());
    EXPECT_EQ(m_cmd->commands.size(), 3u);
}

TEST_F(MenuTest, AltMnemonicOpensThePopupAndTheItemMnemonicChooses) {
    m_headless->HoldAlt();
    m_headless->PressKey('S');
    m_headless->ReleaseModifiers();
    // Alt+S opens popup 0, "&System", whose item mnemonic T chooses Self &Test, id 32771.
    EXPECT_EQ(m_cmd->OpenPopupIndex(), 0);
    m_headless->PressKey('T');
    EXPECT_EQ(m_cmd->commands, std::vector<UINT>{32771});
    // Arrows and Enter work too; Escape closes without a command.
    m_headless->HoldAlt();
    m_headless->PressKey('P');
    m_headless->ReleaseModifiers();
    // After Alt+P the highlight starts on &Main Panel; one Down moves it to &Trace Panel, so Enter
    // gives 32779.
    m_headless->PressKey(VK_DOWN);
    m_headless->PressKey(VK_RETURN);
    EXPECT_EQ(m_cmd->commands.back(), 32779u);
    m_headless->PressKey(VK_F10);
    EXPECT_TRUE(m_cmd->IsMenuOpen());
    m_headless->PressKey(VK_ESCAPE);
    EXPECT_FALSE(m_cmd->IsMenuOpen());
    // F10 and Escape added nothing, so the count is still the two commands chosen with mnemonics.
    EXPECT_EQ(m_cmd->commands.size(), 2u);
    // Ctrl is not Alt for the menu.
    m_headless->HoldCtrl();
    m_headless->PressKey('S');
    m_headless->ReleaseModifiers();
    EXPECT_FALSE(m_cmd->IsMenuOpen());
}

TEST_F(MenuTest, CommandHandlersAndCloseBox) {
    int about = 0;
    // A handler registered for About (32776) runs when that command is chosen.
    m_cmd->OnCommandId(32776, [&] { ++about; });
    m_headless->ChooseMenuCommand(32776);
    EXPECT_EQ(about, 1);
    InputEvent close;
    close.type = InputType::Close;
    // The close box on the main window destroys the frame and asks the application to quit.
    m_app.DispatchInput(*m_cmd, close);
    EXPECT_FALSE(m_app.IsLive(m_cmd));
    EXPECT_TRUE(m_app.QuitRequested());
}

TEST_F(MenuTest, RunEndsWhenNoInputCanArrive) {
    // The fixture's application is the running one; its loop ends at once without input.
    EXPECT_EQ(m_app.Run(), 0);
}

TEST_F(MenuTest, HelpRequestsAndBeepsAreRecorded) {
    m_app.WinHelp("tqt5150.hlp");
    AfxMessageBeep();
    // WinHelp and AfxMessageBeep are only recorded by the presenter, which the test reads back.
    EXPECT_EQ(m_headless->HelpRequests(), std::vector<std::string>{"tqt5150.hlp"});
    EXPECT_EQ(m_headless->Beeps(), 1);
}

TEST(RuntimeClass, KindOfChecksFollowTheClassTree) {
    CFrameWnd frame;
    CDialog dialog;
    // IsKindOf accepts a RUNTIME_CLASS, a template argument or a class name, and each follows base
    // classes up to CWnd.
    EXPECT_TRUE(frame.IsKindOf(RUNTIME_CLASS(CWnd)));
    EXPECT_TRUE(frame.IsKindOf<CFrameWnd>());
    EXPECT_FALSE(frame.IsKindOf<CDialog>());
    EXPECT_TRUE(dialog.IsKindOf("CWnd"));
    EXPECT_FALSE(dialog.IsKindOf("CFrameWnd"));
    EXPECT_STREQ(dialog.GetRuntimeClass()->m_lpszClassName, "CDialog");
    CObject* p = &dialog;
    EXPECT_EQ(DynamicDowncast<CDialog>(p), &dialog);
    EXPECT_EQ(DynamicDowncast<CFrameWnd>(p), nullptr);
    // DynamicDowncast gives null both for a type mismatch and for a null input.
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
    // A frame pixel just below the list box (20 left and 10 below its bottom-right corner, in
    // client coordinates) is sampled before the list drops.
    const COLORREF under =
        m_headless->PixelAt(*m_cmd, list->RectInTopLevel().BottomRight() -
                                        m_cmd->ClientOriginInTopLevel() + CPoint(-20, 10));
    ASSERT_TRUE(m_headless->ClickControl(kList));
    ASSERT_TRUE(list->GetDroppedState());
    const HeadlessWindow* popup = m_headless->Window(m_app.PopupNativeId(list));
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->role, WindowRole::Popup);
    const CRect box = list->GetWindowRect();
    const int ih = CDC::MeasureFont(*m_dialog->GetFont()).height;
    // The popup sits directly under the box with the box's width, and is four entries tall (the
    // template's four entries) plus 2 pixels.
    EXPECT_EQ(popup->screenRect, CRect(box.left, box.bottom, box.right, box.bottom + 4 * ih + 2));
    // The pixel is unchanged because the open list is drawn into its own native window, not into
    // the frame's surface.
    EXPECT_EQ(m_headless->PixelAt(*m_cmd, list->RectInTopLevel().BottomRight() -
                                              m_cmd->ClientOriginInTopLevel() + CPoint(-20, 10)),
              under);
    EXPECT_TRUE(
        m_headless->SavePng(*m_cmd, ::testing::TempDir() + "framework_open_list.png", true));
    // A click elsewhere closes the list (its window goes) and is not passed on.
    const NativeWindowId id = m_app.PopupNativeId(list);
    m_dialog->events.clear();
    m_headless->ClickControl(kPush);
    EXPECT_FALSE(list->GetDroppedState());
    EXPECT_EQ(m_headless->Window(id), nullptr);
    // The click that closed the list is swallowed, so the push button sends no BN_CLICKED.
    EXPECT_FALSE(m_dialog->CountOf("command", kPush, BN_CLICKED));
    // Entries are chosen in the popup window.
    ASSERT_TRUE(m_headless->ChooseListIndex(kList, 2)) << m_headless->FailureReason();
    EXPECT_EQ(list->GetCurSel(), 2);
    // Choosing an entry also closes the list, and its popup window goes with it.
    EXPECT_EQ(m_app.PopupNativeId(list), 0u);

    m_headless->Click(*m_cmd,
                      m_cmd->PopupTitleRect(1).CenterPoint() - m_cmd->ClientOriginInTopLevel());
    ASSERT_TRUE(m_cmd->IsMenuOpen());
    const HeadlessWindow* menu = m_headless->Window(m_app.PopupNativeId(m_cmd));
    ASSERT_NE(menu, nullptr);
    // The menu window starts one pixel above the bottom of the menu bar, measured from the frame's
    // outer top edge.
    EXPECT_EQ(menu->screenRect.top, m_cmd->GetWindowRect().top + CFrameWnd::kMenuBarHeight - 1);
    EXPECT_TRUE(
        m_headless->SavePng(*m_cmd, ::testing::TempDir() + "framework_open_menu.png", true));
    m_headless->PressKey(VK_ESCAPE);
    EXPECT_FALSE(m_cmd->IsMenuOpen());
    EXPECT_EQ(m_app.PopupNativeId(m_cmd), 0u);
    // The program losing the keyboard closes an open list.
    ASSERT_TRUE(m_headless->ClickControl(kList));
    InputEvent lost;
    lost.type = InputType::Deactivated;
    // A Deactivated event stands for the program losing the keyboard.
    m_app.DispatchInput(*m_cmd, lost);
    EXPECT_FALSE(list->GetDroppedState());
    EXPECT_EQ(m_app.PopupNativeId(list), 0u);
}

// Near the bottom of the desktop the list opens upwards; with more entries than the template's
// height allows it shows whole entries and a scroll bar, scrolled with the mouse.
TEST_F(MenuTest, ListOpensUpwardsAndScrollsItsEntries) {
    OpenDialog();
    CComboBox* list = Item<CComboBox>(kList);
    // The 16 added entries follow the template's four, giving indexes 0 to 19, so index 17 exists.
    for (int i = 0; i < 16; ++i) list->AddString("Entry " + std::to_string(i));
    // The frame's top moves to y 668 on the 768-pixel-high desktop, so the list has no room to
    // drop below its box.
    m_cmd->SetWindowPos(nullptr, 311, 768 - 100, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    ASSERT_TRUE(m_headless->ChooseListIndex(kList, 17)) << m_headless->FailureReason();
    EXPECT_EQ(list->GetCurSel(), 17);
    ASSERT_TRUE(m_headless->ClickControl(kList));
    const HeadlessWindow* popup = m_headless->Window(m_app.PopupNativeId(list));
    ASSERT_NE(popup, nullptr);
    const int ih = CDC::MeasureFont(*m_dialog->GetFont()).height;
    // 60 units are 98 pixels, less the 20-pixel box: five whole entries.
    EXPECT_EQ(popup->screenRect.bottom, list->GetWindowRect().top);
    EXPECT_EQ(popup->screenRect.Height(), 5 * ih + 2);
    EXPECT_EQ(list->VisibleCount(), 5);
    EXPECT_FALSE(list->ListScrollDownRect().IsRectEmpty());
    ASSERT_TRUE(m_headless->ClickInPopup(*list, list->ListScrollUpRect().CenterPoint()));
    // One click on the up arrow lowers the top index, here to 12.
    EXPECT_EQ(list->TopIndex(), 12);
    m_headless->PressKey(VK_ESCAPE);
    EXPECT_FALSE(list->GetDroppedState());
    ASSERT_TRUE(m_headless->ChooseListIndex(kList, 0)) << m_headless->FailureReason();
    EXPECT_EQ(list->GetCurSel(), 0);
    list->ShowWindow(SW_HIDE);
    // Choosing in a hidden list fails, and FailureReason says why.
    EXPECT_FALSE(m_headless->ChooseListIndex(kList, 1));
    EXPECT_NE(m_headless->FailureReason().find("not shown"), std::string::npos);
}

class ScaledTest : public FrameworkTest {
protected:
    // Read by the base SetUp when it builds the presenter, so every surface in these tests is made
    // at scale 2.
    double Scale() const override { return 2.0; }
};

// At scale 2 the surface has twice the pixels, edges land on the doubled coordinates and text
// is drawn at the finer resolution, not doubled from a 1x picture.
TEST_F(ScaledTest, SurfacesDrawTwiceAsFineAndInputStaysLogical) {
    OpenDialog();
    // The surface covers the whole 402 x 404 window, menu bar included, at twice the pixels: 804 x
    // 808.
    EXPECT_EQ(cairo_image_surface_get_width(m_frame->GetSurface()), 2 * 402);
    EXPECT_EQ(cairo_image_surface_get_height(m_frame->GetSurface()), 2 * 404);
    auto device = [&](int x, int y) {
        cairo_surface_t* s = m_frame->GetSurface();
        // The surface is flushed so pending drawing is written out before its memory is read
        // directly.
        cairo_surface_flush(s);
        const auto* row = reinterpret_cast<const std::uint32_t*>(
            cairo_image_surface_get_data(s) + y * cairo_image_surface_get_stride(s));
        // The mask drops the top byte (alpha) of each 32-bit pixel, leaving the RGB value.
        return row[x] & 0xFFFFFF;
    };
    CWnd* owner = m_dialog->GetDlgItem(kOwnerDraw);
    const CRect r = owner->RectInTopLevel();
    m_headless->PixelAt(*owner, CPoint(0, 0));  // paints what is pending
    // TestDialog fills an unselected owner-draw button green, so the first green column falls
    // exactly on the doubled left edge, four device rows down.
    EXPECT_EQ(device(2 * r.left, 2 * r.top + 4), 0x00FF00u);
    EXPECT_NE(device(2 * r.left - 1, 2 * r.top + 4), 0x00FF00u);
    const CRect label = m_dialog->GetDlgItem(kCentred)->RectInTopLevel();
    bool finer = false;
    // The label is scanned in 2x2 device blocks; any block whose pixels differ means the text was
    // rendered at device resolution rather than each logical pixel copied four times.
    for (int y = 2 * label.top; y < 2 * label.bottom && !finer; y += 2) {
        for (int x = 2 * label.left; x < 2 * label.right && !finer; x += 2) {
            finer = device(x, y) != device(x + 1, y) || device(x, y) != device(x, y + 1);
        }
    }
    EXPECT_TRUE(finer);
    // Clicks and list choices still use logical coordinates at scale 2.
    ASSERT_TRUE(m_headless->ClickControl(kOwnerDraw));
    EXPECT_TRUE(m_headless->ChooseListIndex(kList, 3)) << m_headless->FailureReason();
    EXPECT_TRUE(m_headless->SavePng(*m_frame, ::testing::TempDir() + "framework_scaled.png"));
}

}  // namespace
}  // namespace fwtest
