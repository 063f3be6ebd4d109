#include <gtest/gtest.h>

#include "framework/client_dc.h"
#include "tests/framework/framework_fixture.h"

namespace fwtest {
namespace {

TEST_F(FrameworkTest, EditSelectionByShiftArrowsAndTypingOverIt) {
    OpenDialog();
    CEdit* edit = Item<CEdit>(kEdit);
    edit->SetWindowText("0x12");
    headless->FocusControl(kEdit);
    headless->PressKey(VK_END);
    headless->HoldShift();
    headless->PressKey(VK_LEFT);
    headless->PressKey(VK_LEFT);
    headless->ReleaseModifiers();
    int s = 0, e = 0;
    edit->GetSel(s, e);
    EXPECT_EQ(s, 2);
    EXPECT_EQ(e, 4);
    headless->TypeText("F");
    EXPECT_EQ(edit->GetWindowText(), "0xF");
    // At the limit, typing over a selection still replaces it.
    edit->SetLimitText(3);
    edit->SetSel(0, -1);
    headless->TypeText("7");
    EXPECT_EQ(edit->GetWindowText(), "7");
    EXPECT_EQ(headless->Beeps(), 0);
}

TEST_F(FrameworkTest, EditLimitCountsCharactersNotBytes) {
    OpenDialog();
    CEdit* edit = Item<CEdit>(kEdit);
    edit->SetLimitText(2);
    headless->FocusControl(kEdit);
    headless->TypeText("\xC2\xB5\xC2\xB5\xC2\xB5");  // three micro signs
    EXPECT_EQ(edit->GetWindowText(), "\xC2\xB5\xC2\xB5");
    headless->PressKey(VK_BACK);
    EXPECT_EQ(edit->GetWindowText(), "\xC2\xB5");
    // Control characters are not text.
    headless->TypeChar(U'\x01');
    EXPECT_EQ(edit->GetWindowText(), "\xC2\xB5");
}

TEST_F(FrameworkTest, ClickInAnEditPutsTheCaretAtThePoint) {
    OpenDialog();
    CEdit* edit = Item<CEdit>(kEdit);
    edit->SetWindowText("WWWW");
    headless->FocusControl(kEdit2);
    headless->Click(*edit, {3, 5});
    EXPECT_EQ(headless->FocusedControlId(), kEdit);
    EXPECT_EQ(edit->GetCaret(), 0);
    headless->Click(*edit, {edit->GetClientRect().right - 3, 5});
    EXPECT_EQ(edit->GetCaret(), 4);
    int s = 0, e = 0;
    edit->GetSel(s, e);
    EXPECT_EQ(s, e);
}

TEST_F(FrameworkTest, ListAnswersToTheFirstLetterAfterBlanks) {
    OpenDialog();
    CComboBox* list = Item<CComboBox>(kList);
    list->ResetContent();
    for (const char* entry : {" 1 Byte", " 2 Bytes", " 4 Bytes", "12 Bytes"})
        list->AddString(entry);
    list->SetCurSel(0);
    headless->FocusControl(kList);
    headless->TypeText("1");
    EXPECT_EQ(list->GetCurSel(), 3);  // the next entry starting with '1' after the current one
    headless->TypeText("4");
    EXPECT_EQ(list->GetCurSel(), 2);
    EXPECT_EQ(list->InsertString(0, "none"), 0);
    EXPECT_EQ(list->GetCurSel(), 3);
}

TEST_F(FrameworkTest, InvalidatePaintsWhenIdleAndUpdateWindowPaintsNow) {
    OpenDialog();
    struct Counting : CStatic {
        int paints = 0;
        void OnPaint(CDC&) override { ++paints; }
    } widget;
    ASSERT_TRUE(widget.SubclassDlgItem(kLabel, dialog.get()));
    app.PumpPending();
    const int before = widget.paints;
    widget.Invalidate();
    EXPECT_EQ(widget.paints, before);
    widget.UpdateWindow();
    EXPECT_EQ(widget.paints, before + 1);
    widget.UpdateWindow();  // nothing left to paint
    EXPECT_EQ(widget.paints, before + 1);
    widget.ShowWindow(SW_HIDE);
    dialog->RedrawWindow();
    EXPECT_EQ(widget.paints, before + 1);  // hidden windows are not painted
    EXPECT_FALSE(widget.IsWindowVisible());
    widget.DestroyWindow();
}

TEST_F(FrameworkTest, ClientDcDrawsAtOnceInsideTheWindowOnly) {
    OpenDialog();
    CStatic* label = Item<CStatic>(kLabel);
    app.PumpPending();
    {
        CClientDC dc(label);
        dc.FillSolidRect(CRect(-50, -50, 500, 500), RGB(255, 0, 255));
    }
    EXPECT_EQ(headless->PixelAt(*label, {0, 0}), RGB(255, 0, 255));
    const CRect r = label->GetWindowRectInParent();
    EXPECT_EQ(headless->PixelAt(*dialog, {r.left - 1, r.top + 2}), RGB(192, 192, 192));
    EXPECT_EQ(headless->PixelAt(*dialog, {r.right, r.top + 2}), RGB(192, 192, 192));
}

// A caption with room for two lines wraps at the blank; a one-line field keeps its line and cuts
// it at the edge, so the start of a long value stays readable.
TEST_F(FrameworkTest, TextStaticsWrapOnlyWhenTheyHaveRoomForMoreLines) {
    OpenDialog();
    const auto inkRows = [this](CStatic& s, int fromRow, int toRow) {
        int ink = 0;
        for (int y = fromRow; y < toRow; ++y)
            for (int x = 0; x < s.GetClientRect().Width(); ++x)
                if (GetGValue(headless->PixelAt(s, {x, y})) < 128) ++ink;
        return ink;
    };
    CStatic twoLines;
    ASSERT_TRUE(twoLines.Create("Status Byte", SS_LEFT | WS_VISIBLE, CRect(4, 4, 44, 34), dialog.get(), 901));
    CStatic oneLine;
    ASSERT_TRUE(oneLine.Create("Status Byte", SS_LEFT | WS_VISIBLE, CRect(4, 40, 44, 54), dialog.get(), 902));
    app.PumpPending();
    EXPECT_GT(inkRows(twoLines, 0, 13), 0);
    EXPECT_GT(inkRows(twoLines, 14, 30), 0) << "the second word goes to the second line";
    EXPECT_GT(inkRows(oneLine, 0, 14), inkRows(twoLines, 0, 13)) << "the one-line field shows more of its line";
    twoLines.DestroyWindow();
    oneLine.DestroyWindow();
}

TEST_F(FrameworkTest, MissingTemplatesAndMenusFailCleanly) {
    CDialog missing;
    EXPECT_FALSE(missing.Create(4242, frame));
    EXPECT_FALSE(missing.IsWindow());
    CDialog modal(4242, frame);
    EXPECT_EQ(modal.DoModal(), IDCANCEL);
    CFrameWnd noMenu;
    EXPECT_FALSE(noMenu.Create("x", CRect(0, 0, 10, 10), 4243));
    CWnd orphan;
    EXPECT_FALSE(orphan.CreateChild(nullptr, 1, CRect(0, 0, 5, 5), "", WS_CHILD));
    EXPECT_FALSE(orphan.PostMessage(WM_USER));
}

// A control whose click handler destroys its own dialog: the button's code that runs after
// the notification must not touch the freed dialog, and nothing leaks.
TEST_F(FrameworkTest, HandlerThatDestroysItsDialogIsSafe) {
    auto d = std::make_unique<TestDialog>();
    ASSERT_TRUE(d->Create(kDialogId, frame));
    TestDialog* raw = CWnd::Adopt(std::move(d));
    raw->OnNotify(kPush, BN_CLICKED, [raw] { raw->DestroyWindow(); });
    ASSERT_TRUE(headless->ClickControl(kPush));
    EXPECT_FALSE(app.IsLive(raw));
    EXPECT_EQ(headless->FindControl(kPush), nullptr);
    app.PumpPending();
}

TEST_F(FrameworkTest, ChildWindowsMoveAndResizeInTheirParent) {
    OpenDialog();
    CButton* push = Item<CButton>(kPush);
    push->SetWindowPos(nullptr, 10, 200, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    EXPECT_EQ(push->GetWindowRectInParent().TopLeft(), CPoint(10, 200));
    EXPECT_EQ(push->GetWindowRectInParent().Size(), CSize(75, 23));
    CRect screen = push->GetWindowRect();
    EXPECT_EQ(screen.TopLeft(),
              frame->GetWindowRect().TopLeft() + CPoint(10, 200 + CFrameWnd::kMenuBarHeight));
    CPoint p(0, 0);
    push->ClientToScreen(&p);
    dialog->ScreenToClient(&p);
    EXPECT_EQ(p, CPoint(10, 200));
    EXPECT_EQ(push->MapPointTo(dialog.get(), CPoint(1, 1)), CPoint(11, 201));
}

}  // namespace
}  // namespace fwtest
