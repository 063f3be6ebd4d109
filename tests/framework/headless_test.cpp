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
    // The edit comes first in tab order, so it gets the initial focus; IDOK is the default button.
    t.controls = {{.id = 7, .kind = ControlKind::Edit, .rect = {4, 4, 50, 12}, .style = WS_TABSTOP},
                  {.id = IDOK,
                   .kind = ControlKind::DefaultPushButton,
                   .rect = {60, 4, 36, 14},
                   .text = "OK",
                   .style = WS_TABSTOP}};
    return t;
}

TEST_F(FrameworkTest, EnterInAModalDialogPressesItsDefaultButton) {
    m_app.Resources().AddDialog(BoxTemplate());
    // The queued callback runs inside DoModal while the dialog is shown; pressing Enter there
    // presses the default OK button.
    m_headless->QueueModalAnswer(ModalAnswer::Do([](CHeadlessPresenter& h, CDialog& d) {
        EXPECT_EQ(h.FocusedControlId(), 7);
        h.TypeText("abc");
        EXPECT_EQ(d.GetDlgItemText(7), "abc");
        h.PressKey(VK_RETURN);
    }));
    CDialog box(300, m_frame);
    EXPECT_EQ(box.DoModal(), IDOK);
    EXPECT_EQ(m_headless->ModalDialogTitles(), std::vector<std::string>{"Box"});
    EXPECT_EQ(box.GetTemplate().caption, "Box");
}

TEST_F(FrameworkTest, CloseBoxOfAModalDialogCancelsIt) {
    m_app.Resources().AddDialog(BoxTemplate());
    CRect placed;
    m_headless->QueueModalAnswer(ModalAnswer::Do([&](CHeadlessPresenter&, CDialog& d) {
        placed = d.GetWindowRect();
        InputEvent close;
        close.type = InputType::Close;
        // A Close event on the modal dialog ends it with IDCANCEL.
        AfxGetApp()->DispatchInput(d, close);
    }));
    CDialog box(300, m_frame);
    EXPECT_EQ(box.DoModal(), IDCANCEL);
    // An empty unanswered list shows that the queued answer was used.
    EXPECT_TRUE(m_headless->UnansweredDialogs().empty());
    const CRect owner = m_frame->GetWindowRect();
    // DS_CENTER centres the dialog on its owner; a pixel of slack allows for integer rounding.
    EXPECT_LE(std::abs(placed.CenterPoint().x - owner.CenterPoint().x), 1);
    EXPECT_LE(std::abs(placed.CenterPoint().y - owner.CenterPoint().y), 1);
    // The template's 100 x 50 units come out as a 150 x 81 pixel window.
    EXPECT_EQ(placed.Size(), CSize(150, 81));
}

TEST_F(FrameworkTest, QueriesReadControlState) {
    OpenDialog();
    Item<CComboBox>(kList)->SetCurSel(3);
    Item<CScrollBar>(kBar)->SetScrollRange(2, 15000);
    Item<CScrollBar>(kBar)->SetScrollPos(2);
    Item<CButton>(kPush)->EnableWindow(false);
    // Index 3 of the template's entries is "Pulse"; label text comes back with its '&' intact.
    EXPECT_EQ(m_headless->ControlText(kList), "Pulse");
    EXPECT_EQ(m_headless->ControlText(kLabel), "&Port");
    EXPECT_EQ(m_headless->ListSelection(kList), 3);
    EXPECT_EQ(m_headless->ListEntries(kList).size(), 4u);
    EXPECT_EQ(m_headless->ScrollRange(kBar), std::make_pair(2, 15000));
    EXPECT_EQ(m_headless->ScrollPos(kBar), 2);
    EXPECT_FALSE(m_headless->IsControlEnabled(kPush));
    EXPECT_FALSE(m_headless->IsControlVisible(kHiddenEdit));
    // A hidden control cannot be clicked, and unknown ids or entries give null or false.
    EXPECT_FALSE(m_headless->ClickControl(kHiddenEdit));
    EXPECT_EQ(m_headless->FindControl(4711), nullptr);
    EXPECT_FALSE(m_headless->ChooseListEntry(kList, "Strobe"));
}

TEST_F(FrameworkTest, TitlesMovesAndExposesReachTheWindow) {
    m_frame->SetTitle("Corvant T5150 Digital I/O (2)");
    EXPECT_EQ(m_headless->Window(m_frame->GetNativeId())->title, "Corvant T5150 Digital I/O (2)");
    InputEvent moved;
    moved.type = InputType::Moved;
    moved.point = {7, 9};
    m_app.DispatchInput(*m_frame, moved);
    // A Moved event sets the window's top-left to the event's point.
    EXPECT_EQ(m_frame->GetWindowRect().TopLeft(), CPoint(7, 9));
    const int before = m_headless->Window(m_frame->GetNativeId())->presents;
    InputEvent expose;
    expose.type = InputType::Expose;
    m_app.DispatchInput(*m_frame, expose);
    // An Expose makes the window present again, which raises its present count.
    EXPECT_GT(m_headless->Window(m_frame->GetNativeId())->presents, before);
}

TEST_F(FrameworkTest, WaitCursorObjectAndMessageBoxCaption) {
    {
        CWaitCursor wait;
        EXPECT_EQ(m_headless->Cursor(), CursorShape::Wait);
    }
    // The wait cursor lasts only as long as the object's scope.
    EXPECT_EQ(m_headless->Cursor(), CursorShape::Arrow);
    m_frame->MessageBox("Self Test Passed.", "Other caption");
    AfxMessageBox("CStatObj failed conversion, fatal");
    ASSERT_EQ(m_headless->MessageBoxes().size(), 2u);
    EXPECT_EQ(m_headless->MessageBoxes()[0].caption, "Other caption");
    // With no caption given, the message box takes the application's name.
    EXPECT_EQ(m_headless->MessageBoxes()[1].caption, "Corvant T5150 SFP");
    // TakeMessageBoxes returns the recorded boxes and empties the record.
    EXPECT_EQ(m_headless->TakeMessageBoxes().size(), 2u);
    EXPECT_TRUE(m_headless->MessageBoxes().empty());
}

TEST_F(FrameworkTest, StringsComeFromTheResources) {
    m_app.Resources().AddString(29, "The SFP is already busy doing Instrument IO.");
    EXPECT_EQ(AfxLoadString(29), "The SFP is already busy doing Instrument IO.");
    // The integer overload loads its text from the string resources.
    AfxMessageBox(29);
    EXPECT_EQ(m_headless->MessageBoxTexts(),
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
    ASSERT_TRUE(target.CreateChild(m_frame, 5, CRect(0, 0, 1, 1), "", WS_CHILD));
    target.PostMessage(WM_USER + 1);
    target.PostMessage(WM_USER + 2);
    // Posted messages wait in a queue and are not delivered until the application pumps.
    EXPECT_TRUE(target.got.empty());
    m_app.PumpPending();
    EXPECT_EQ(target.got, (std::vector<UINT>{WM_USER + 1, WM_USER + 2}));
    target.PostMessage(WM_USER + 3);
    target.DestroyWindow();
    m_app.PumpPending();
    // A message posted to a window that is destroyed before the pump is dropped.
    EXPECT_EQ(target.got.size(), 2u);
}

}  // namespace
}  // namespace fwtest
