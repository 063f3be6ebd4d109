#include <gtest/gtest.h>

#include <cstdlib>

#include "framework/message_box.h"
#include "framework/wait_cursor.h"
#include "tests/framework/framework_fixture.h"

namespace fwtest {
namespace {

DialogTemplate BoxTemplate() {
    DialogTemplate t;
    t.id = 300;
    t.caption = "Box";
    t.rect = {0, 0, 100, 50};
    t.style = DS_MODALFRAME | WS_CAPTION | DS_CENTER;
    t.controls = {{.id = 7, .kind = ControlKind::Edit, .rect = {4, 4, 50, 12}, .style = WS_TABSTOP},
                  {.id = IDOK,
                   .kind = ControlKind::DefaultPushButton,
                   .rect = {60, 4, 36, 14},
                   .text = "OK",
                   .style = WS_TABSTOP}};
    return t;
}

TEST_F(FrameworkTest, EnterInAModalDialogPressesItsDefaultButton) {
    app.Resources().AddDialog(BoxTemplate());
    headless->QueueModalAnswer(ModalAnswer::Do([](CHeadlessPresenter& h, CDialog& d) {
        EXPECT_EQ(h.FocusedControlId(), 7);
        h.TypeText("abc");
        EXPECT_EQ(d.GetDlgItemText(7), "abc");
        h.PressKey(VK_RETURN);
    }));
    CDialog box(300, frame);
    EXPECT_EQ(box.DoModal(), IDOK);
    EXPECT_EQ(headless->ModalDialogTitles(), std::vector<std::string>{"Box"});
    EXPECT_EQ(box.GetTemplate().caption, "Box");
}

TEST_F(FrameworkTest, CloseBoxOfAModalDialogCancelsIt) {
    app.Resources().AddDialog(BoxTemplate());
    CRect placed;
    headless->QueueModalAnswer(ModalAnswer::Do([&](CHeadlessPresenter&, CDialog& d) {
        placed = d.GetWindowRect();
        InputEvent close;
        close.type = InputType::Close;
        AfxGetApp()->DispatchInput(d, close);
    }));
    CDialog box(300, frame);
    EXPECT_EQ(box.DoModal(), IDCANCEL);
    EXPECT_TRUE(headless->UnansweredDialogs().empty());
    const CRect owner = frame->GetWindowRect();
    EXPECT_LE(std::abs(placed.CenterPoint().x - owner.CenterPoint().x), 1);
    EXPECT_LE(std::abs(placed.CenterPoint().y - owner.CenterPoint().y), 1);
    EXPECT_EQ(placed.Size(), CSize(150, 81));
}

TEST_F(FrameworkTest, QueriesReadControlState) {
    OpenDialog();
    Item<CComboBox>(kList)->SetCurSel(3);
    Item<CScrollBar>(kBar)->SetScrollRange(2, 15000);
    Item<CScrollBar>(kBar)->SetScrollPos(2);
    Item<CButton>(kPush)->EnableWindow(false);
    EXPECT_EQ(headless->ControlText(kList), "Pulse");
    EXPECT_EQ(headless->ControlText(kLabel), "&Port");
    EXPECT_EQ(headless->ListSelection(kList), 3);
    EXPECT_EQ(headless->ListEntries(kList).size(), 4u);
    EXPECT_EQ(headless->ScrollRange(kBar), std::make_pair(2, 15000));
    EXPECT_EQ(headless->ScrollPos(kBar), 2);
    EXPECT_FALSE(headless->IsControlEnabled(kPush));
    EXPECT_FALSE(headless->IsControlVisible(kHiddenEdit));
    EXPECT_FALSE(headless->ClickControl(kHiddenEdit));
    EXPECT_EQ(headless->FindControl(4711), nullptr);
    EXPECT_FALSE(headless->ChooseListEntry(kList, "Strobe"));
}

TEST_F(FrameworkTest, TitlesMovesAndExposesReachTheWindow) {
    frame->SetTitle("Corvant T5150 Digital I/O (2)");
    EXPECT_EQ(headless->Window(frame->GetNativeId())->title, "Corvant T5150 Digital I/O (2)");
    InputEvent moved;
    moved.type = InputType::Moved;
    moved.point = {7, 9};
    app.DispatchInput(*frame, moved);
    EXPECT_EQ(frame->GetWindowRect().TopLeft(), CPoint(7, 9));
    const int before = headless->Window(frame->GetNativeId())->presents;
    InputEvent expose;
    expose.type = InputType::Expose;
    app.DispatchInput(*frame, expose);
    EXPECT_GT(headless->Window(frame->GetNativeId())->presents, before);
}

TEST_F(FrameworkTest, WaitCursorObjectAndMessageBoxCaption) {
    {
        CWaitCursor wait;
        EXPECT_EQ(headless->Cursor(), CursorShape::Wait);
    }
    EXPECT_EQ(headless->Cursor(), CursorShape::Arrow);
    frame->MessageBox("Self Test Passed.", "Other caption");
    AfxMessageBox("CStatObj failed conversion, fatal");
    ASSERT_EQ(headless->MessageBoxes().size(), 2u);
    EXPECT_EQ(headless->MessageBoxes()[0].caption, "Other caption");
    EXPECT_EQ(headless->MessageBoxes()[1].caption, "Corvant T5150 SFP");
    EXPECT_EQ(headless->TakeMessageBoxes().size(), 2u);
    EXPECT_TRUE(headless->MessageBoxes().empty());
}

TEST_F(FrameworkTest, StringsComeFromTheResources) {
    app.Resources().AddString(29, "The SFP is already busy doing Instrument IO.");
    EXPECT_EQ(AfxLoadString(29), "The SFP is already busy doing Instrument IO.");
    AfxMessageBox(29);
    EXPECT_EQ(headless->MessageBoxTexts(),
              std::vector<std::string>{"The SFP is already busy doing Instrument IO."});
}

TEST_F(FrameworkTest, PostedMessagesArriveInOrderWhenIdle) {
    struct Recorder : CWnd {
        std::vector<UINT> got;
        LRESULT OnMessage(UINT message, WPARAM, LPARAM) override {
            got.push_back(message);
            return 0;
        }
    } target;
    ASSERT_TRUE(target.CreateChild(frame, 5, CRect(0, 0, 1, 1), "", WS_CHILD));
    target.PostMessage(WM_USER + 1);
    target.PostMessage(WM_USER + 2);
    EXPECT_TRUE(target.got.empty());
    app.PumpPending();
    EXPECT_EQ(target.got, (std::vector<UINT>{WM_USER + 1, WM_USER + 2}));
    target.PostMessage(WM_USER + 3);
    target.DestroyWindow();
    app.PumpPending();
    EXPECT_EQ(target.got.size(), 2u);
}

}  // namespace
}  // namespace fwtest
