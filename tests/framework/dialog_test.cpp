/*
 * Tests for a headless dialog framework, run through the FrameworkTest fixture. OpenDialog builds
 * the test dialog from its template and Item<T> fetches a control by id. m_headless plays keyboard
 * and mouse input and records focus, beeps, cursor, pixels, message boxes and modal dialogs. The
 * dialog logs what its controls report in events, scrolls, draws and counters, which tests clear
 * just before the step they check so that earlier notifications do not count. Modal dialogs and
 * message boxes run their own loops and are answered by queued answers or action callbacks; a
 * dialog left open is cancelled and recorded.
 */
#include <gtest/gtest.h>

#include "framework/message_box.h"
#include "tests/framework/framework_fixture.h"

namespace fwtest {
namespace {

TEST_F(FrameworkTest, TemplateBuildsEveryControlKindInDialogUnits) {
    OpenDialog();
    EXPECT_EQ(m_dialog->GetClientRect(), CRect(0, 0, 266, 281));
    // The dialog sits at its parent's origin.
    EXPECT_EQ(m_dialog->GetWindowRectInParent().TopLeft(), CPoint(0, 0));
    // ASSERT rather than EXPECT stops the test here if a control is missing, since later lines
    // dereference these pointers.
    ASSERT_NE(Item<CStatic>(kLabel), nullptr);
    ASSERT_NE(Item<CStatic>(kFrame), nullptr);
    ASSERT_NE(Item<CStatic>(kPicture), nullptr);
    ASSERT_NE(Item<CEdit>(kEdit), nullptr);
    ASSERT_NE(Item<CComboBox>(kList), nullptr);
    ASSERT_NE(Item<CScrollBar>(kBar), nullptr);
    ASSERT_NE(Item<CButton>(kOwnerDraw), nullptr);
    EXPECT_TRUE(Item<CButton>(kOwnerDraw)->IsOwnerDraw());
    // x 8 -> 12, y 20 -> 32.5 -> 33, right 68 -> 102, bottom 32 -> 52.
    EXPECT_EQ(Item<CEdit>(kEdit)->GetWindowRectInParent(), CRect(12, 33, 102, 52));
    EXPECT_EQ(Item<CComboBox>(kList)->GetCount(), 4);
    // The hidden edit exists as a control but is not shown; the tab-order test relies on it being
    // skipped.
    EXPECT_FALSE(Item<CEdit>(kHiddenEdit)->IsWindowVisible());
    EXPECT_EQ(Item<CStatic>(kPicture)->GetBitmap().Width(), 30);
}

TEST_F(FrameworkTest, InitialFocusAndTabOrderSkipHiddenControlsAndWrap) {
    OpenDialog();
    // The first tab stop takes the focus when the dialog opens.
    EXPECT_EQ(m_headless->FocusedControlId(), kEdit);
    // The hidden edit is absent from the order, and the last entry, kEdit, shows that Tab wraps
    // from the last stop back to the first.
    const int expected[] = {kList, kOwnerDraw, kEdit2, kPush, kEdit};
    for (int id : expected) {
        m_headless->PressKey(VK_TAB);
        EXPECT_EQ(m_headless->FocusedControlId(), id);
    }
    m_headless->HoldShift();
    // Shift+Tab from kEdit wraps backwards to the last stop, kPush.
    m_headless->PressKey(VK_TAB);
    EXPECT_EQ(m_headless->FocusedControlId(), kPush);
    m_headless->ReleaseModifiers();
}

TEST_F(FrameworkTest, FocusNotificationsReachTheParent) {
    OpenDialog();
    // Clearing drops the notifications from the initial focus on kEdit, so the checks below see
    // only the clicks.
    m_dialog->events.clear();
    ASSERT_TRUE(m_headless->ClickControl(kEdit2));
    // CountOf returns a count, so EXPECT_TRUE passes for one or more matching events.
    EXPECT_TRUE(m_dialog->CountOf("command", kEdit, EN_KILLFOCUS));
    EXPECT_TRUE(m_dialog->CountOf("command", kEdit2, EN_SETFOCUS));
    ASSERT_TRUE(m_headless->ClickControl(kList));
    EXPECT_TRUE(m_dialog->CountOf("command", kEdit2, EN_KILLFOCUS));
    EXPECT_TRUE(m_dialog->CountOf("command", kList, CBN_SETFOCUS));
}

TEST_F(FrameworkTest, EnterAndEscapeGoToOkAndCancelWithTheFocusKept) {
    OpenDialog();
    m_headless->FocusControl(kEdit2);
    m_headless->PressKey(VK_RETURN);
    EXPECT_EQ(m_dialog->okCount, 1);
    // okFocusId holds the control that had the focus when OK ran, so Enter does not move the focus
    // to a button first.
    EXPECT_EQ(m_dialog->okFocusId, kEdit2);
    m_headless->PressKey(VK_ESCAPE);
    EXPECT_EQ(m_dialog->cancelCount, 1);
    // On an owner-drawn button Enter is still the dialog's OK command.
    m_headless->FocusControl(kOwnerDraw);
    m_headless->PressKey(VK_RETURN);
    EXPECT_EQ(m_dialog->okCount, 2);
    EXPECT_EQ(m_dialog->okFocusId, kOwnerDraw);
    // A focused plain push button is pressed by Enter instead.
    m_headless->FocusControl(kPush);
    // Clearing here makes the BN_CLICKED check count only this Enter press.
    m_dialog->events.clear();
    m_headless->PressKey(VK_RETURN);
    // okCount stays at 2, so this Enter went to the button and not to the dialog.
    EXPECT_EQ(m_dialog->okCount, 2);
    EXPECT_TRUE(m_dialog->CountOf("command", kPush, BN_CLICKED));
}

TEST_F(FrameworkTest, TypingRespectsTheLimitAndEditingKeys) {
    OpenDialog();
    CEdit* edit = Item<CEdit>(kEdit);
    edit->SetLimitText(4);
    m_headless->FocusControl(kEdit);
    m_dialog->events.clear();
    // With a limit of 4, "12345" keeps the first four characters; the rejected fifth one gives
    // exactly one beep.
    m_headless->TypeText("12345");
    EXPECT_EQ(edit->GetWindowText(), "1234");
    EXPECT_EQ(m_headless->Beeps(), 1);
    EXPECT_TRUE(m_dialog->CountOf("command", kEdit, EN_CHANGE));
    EXPECT_TRUE(m_dialog->CountOf("command", kEdit, EN_UPDATE));
    m_headless->PressKey(VK_HOME);
    // Home puts the caret before '1' and Delete removes it: "1234" becomes "234".
    m_headless->PressKey(VK_DELETE);
    EXPECT_EQ(edit->GetWindowText(), "234");
    m_headless->PressKey(VK_END);
    // End then Backspace removes the last character: "234" becomes "23".
    m_headless->PressKey(VK_BACK);
    EXPECT_EQ(edit->GetWindowText(), "23");
    m_headless->PressKey(VK_HOME);
    // Typing at the caret inserts rather than overwrites: "23" becomes "x23".
    m_headless->TypeText("x");
    EXPECT_EQ(edit->GetWindowText(), "x23");
    // Focus by Tab selects everything, so typing replaces it.
    m_headless->FocusControl(kEdit2);
    m_headless->FocusControl(kEdit);
    m_headless->TypeText("9");
    // Coming back to kEdit selected all of "x23", so one typed character replaces it.
    EXPECT_EQ(edit->GetWindowText(), "9");
}

TEST_F(FrameworkTest, SetWindowTextNotifiesOnlyWhenTheTextChanges) {
    OpenDialog();
    CEdit* edit = Item<CEdit>(kEdit);
    edit->SetWindowText("abc");
    // Clearing after the first SetWindowText drops its EN_CHANGE, so the next call is checked
    // alone.
    m_dialog->events.clear();
    edit->SetWindowText("abc");
    // Setting the same text produces no events at all.
    EXPECT_TRUE(m_dialog->events.empty());
    edit->SetWindowText("abd");
    EXPECT_TRUE(m_dialog->CountOf("command", kEdit, EN_CHANGE));
}

TEST_F(FrameworkTest, ListChoiceByMouseAndKeyboardNotifies) {
    OpenDialog();
    CComboBox* list = Item<CComboBox>(kList);
    // Selection starts at 0 and the log is cleared, so the notifications below come from the mouse
    // choice only.
    list->SetCurSel(0);
    m_dialog->events.clear();
    // ChooseListEntry drops the list open (CBN_DROPDOWN) and picks the entry by its text, here
    // index 2.
    ASSERT_TRUE(m_headless->ChooseListEntry(kList, "Trail"));
    EXPECT_EQ(list->GetCurSel(), 2);
    EXPECT_TRUE(m_dialog->CountOf("command", kList, CBN_DROPDOWN));
    EXPECT_TRUE(m_dialog->CountOf("command", kList, CBN_SELCHANGE));
    EXPECT_FALSE(list->GetDroppedState());
    // Programmatic selection notifies nobody.
    m_dialog->events.clear();
    list->SetCurSel(1);
    EXPECT_TRUE(m_dialog->events.empty());
    // Down arrow on the closed list changes the selection; at the end nothing changes.
    m_headless->FocusControl(kList);
    m_dialog->events.clear();
    m_headless->PressKey(VK_DOWN);
    m_headless->PressKey(VK_DOWN);
    m_headless->PressKey(VK_DOWN);
    // From index 1 the first two Down presses reach 2 and 3; the third is at the last of the four
    // entries and changes nothing.
    EXPECT_EQ(list->GetCurSel(), 3);
    // So two CBN_SELCHANGE notifications for three presses.
    EXPECT_EQ(std::count(m_dialog->events.begin(), m_dialog->events.end(),
                         TestDialog::Event{"command", kList, CBN_SELCHANGE}),
              2);
    // Alt+Down opens, Up moves the highlight, Enter chooses; Escape in the list keeps it open
    // state to the list and does not reach the dialog.
    m_headless->HoldAlt();
    m_headless->PressKey(VK_DOWN);
    m_headless->ReleaseModifiers();
    EXPECT_TRUE(list->GetDroppedState());
    // Up moves the highlight from 3 to 2, and Enter below chooses it and closes the list without
    // the dialog's OK.
    m_headless->PressKey(VK_UP);
    m_headless->PressKey(VK_RETURN);
    EXPECT_EQ(list->GetCurSel(), 2);
    EXPECT_EQ(m_dialog->okCount, 0);
    m_headless->HoldAlt();
    m_headless->PressKey(VK_DOWN);
    m_headless->ReleaseModifiers();
    m_headless->PressKey(VK_ESCAPE);
    EXPECT_FALSE(list->GetDroppedState());
    EXPECT_EQ(m_dialog->cancelCount, 0);
    EXPECT_EQ(list->GetCurSel(), 2);
}

TEST_F(FrameworkTest, ListEntriesCanBeAddedAndDeleted) {
    OpenDialog();
    CComboBox* list = Item<CComboBox>(kList);
    list->SetCurSel(3);
    // DeleteString returns how many entries remain: 4 - 1 = 3.
    EXPECT_EQ(list->DeleteString(1), 3);
    // The selection was after the deleted entry, so it shifts down from 3 to 2; the entry at old
    // index 2 is now at 1.
    EXPECT_EQ(list->GetCurSel(), 2);
    EXPECT_EQ(list->GetLBText(1), "Trail");
    list->DeleteString(2);
    // Deleting the selected entry leaves no selection.
    EXPECT_EQ(list->GetCurSel(), -1);
    EXPECT_EQ(list->DeleteString(7), CB_ERR);
    // Two entries remain, so the new string is appended at index 2.
    EXPECT_EQ(list->AddString(" 2 Bytes"), 2);
    // Start index -1 searches the whole list, and the match ignores case.
    EXPECT_EQ(list->FindStringExact(-1, " 2 BYTES"), 2);
    // An index past the end is rejected with CB_ERR.
    EXPECT_EQ(list->SetCurSel(9), CB_ERR);
}

TEST_F(FrameworkTest, ScrollBarSendsCodesAlsoAtTheRangeEnds) {
    OpenDialog();
    CScrollBar* bar = Item<CScrollBar>(kBar);
    bar->SetScrollRange(0, 15);
    bar->SetScrollPos(15);
    ASSERT_TRUE(m_headless->ClickScrollUp(kBar));
    ASSERT_EQ(m_dialog->scrolls.size(), 2u);
    // At the top of the range a line-up click still sends SB_LINEUP with the current position 15,
    // followed by SB_ENDSCROLL.
    EXPECT_EQ(m_dialog->scrolls[0], std::make_pair(SB_LINEUP, 15u));
    EXPECT_EQ(m_dialog->scrolls[1].first, SB_ENDSCROLL);
    EXPECT_EQ(bar->GetScrollPos(), 15);  // the bar leaves its position to the parent
    bar->SetScrollPos(0);
    m_dialog->scrolls.clear();
    ASSERT_TRUE(m_headless->ClickScrollDown(kBar));
    EXPECT_EQ(m_dialog->scrolls[0], std::make_pair(SB_LINEDOWN, 0u));
    // SetScrollPos returns the previous position, 0, and clamps 99 to the range maximum 15.
    EXPECT_EQ(bar->SetScrollPos(99), 0);
    EXPECT_EQ(bar->GetScrollPos(), 15);
}

TEST_F(FrameworkTest, TallScrollBarHasPageAreas) {
    DialogTemplate t = TestDialogTemplate();
    t.controls[6].rect = {70, 20, 10, 60};
    // The edited template is added before OpenDialog, so the dialog is built from it.
    m_app.Resources().AddDialog(t);
    OpenDialog();
    CScrollBar* bar = Item<CScrollBar>(kBar);
    bar->SetScrollRange(0, 10);
    bar->SetScrollPos(5);
    ASSERT_TRUE(m_headless->ClickScrollPageUp(kBar));
    ASSERT_TRUE(m_headless->ClickScrollPageDown(kBar));
    // Each click sends its code plus SB_ENDSCROLL, so two clicks give four entries, the page codes
    // at 0 and 2.
    ASSERT_EQ(m_dialog->scrolls.size(), 4u);
    EXPECT_EQ(m_dialog->scrolls[0].first, SB_PAGEUP);
    EXPECT_EQ(m_dialog->scrolls[2].first, SB_PAGEDOWN);
}

TEST_F(FrameworkTest, OwnerDrawRequestsCarryThePressedLook) {
    OpenDialog();
    // kOwnerDraw is not focused yet, so the press first has to draw it gaining the focus.
    m_headless->FocusControl(kEdit);
    m_dialog->draws.clear();
    m_dialog->events.clear();
    ASSERT_TRUE(m_headless->MouseDownControl(kOwnerDraw));
    ASSERT_GE(m_dialog->draws.size(), 2u);
    EXPECT_EQ(m_dialog->draws[0].itemAction, ODA_FOCUS);
    EXPECT_TRUE(m_dialog->draws[0].itemState & ODS_FOCUS);
    // The first draw shows only the focus, not the pressed look; the last draw shows the pressed
    // look.
    EXPECT_FALSE(m_dialog->draws[0].IsSelectionIntoPressed());
    const DRAWITEMSTRUCT& press = m_dialog->draws.back();
    EXPECT_TRUE(press.IsSelectionIntoPressed());
    EXPECT_EQ(press.rcItem, Item<CButton>(kOwnerDraw)->GetClientRect());
    // A press alone does not click; BN_CLICKED comes only on release.
    EXPECT_FALSE(m_dialog->CountOf("command", kOwnerDraw, BN_CLICKED));
    EXPECT_EQ(m_headless->PixelAt(*Item<CButton>(kOwnerDraw), {2, 2}), RGB(0, 0, 255));
    ASSERT_TRUE(m_headless->MouseUpControl(kOwnerDraw));
    EXPECT_EQ(m_dialog->draws.back().itemAction, ODA_SELECT);
    // The release draw clears ODS_SELECTED, and the click is reported.
    EXPECT_FALSE(m_dialog->draws.back().itemState & ODS_SELECTED);
    EXPECT_TRUE(m_dialog->CountOf("command", kOwnerDraw, BN_CLICKED));
    // Space presses and releases too; a double click notifies without pressing.
    m_dialog->events.clear();
    m_headless->KeyDown(VK_SPACE);
    EXPECT_TRUE(m_dialog->draws.back().IsSelectionIntoPressed());
    m_headless->KeyUp(VK_SPACE);
    EXPECT_TRUE(m_dialog->CountOf("command", kOwnerDraw, BN_CLICKED));
    m_dialog->events.clear();
    m_headless->DoubleClickControl(kOwnerDraw);
    EXPECT_TRUE(m_dialog->CountOf("command", kOwnerDraw, BN_DOUBLECLICKED));
    // The double click gives BN_DOUBLECLICKED, and its first click gives exactly one BN_CLICKED.
    EXPECT_EQ(std::count(m_dialog->events.begin(), m_dialog->events.end(),
                         TestDialog::Event{"command", kOwnerDraw, BN_CLICKED}),
              1);
}

TEST_F(FrameworkTest, ReleaseOutsideTheButtonIsNoClick) {
    OpenDialog();
    CButton* push = Item<CButton>(kPush);
    m_dialog->events.clear();
    m_headless->MouseDown(*push, {3, 3});
    EXPECT_TRUE(push->IsPressed());
    // Moving the mouse 20 pixels left of the button while it is held removes the pressed look.
    m_headless->MouseMove(*push, {-20, 3});
    EXPECT_FALSE(push->IsPressed());
    m_headless->MouseUp(*push, {-20, 3});
    // Releasing outside the button sends no click.
    EXPECT_FALSE(m_dialog->CountOf("command", kPush, BN_CLICKED));
}

TEST_F(FrameworkTest, StaticsPassClicksToTheDialogAndDisabledControlsDropThem) {
    OpenDialog();
    // A click on a static label counts as a click on the dialog's background.
    ASSERT_TRUE(m_headless->ClickControl(kLabel));
    EXPECT_EQ(m_dialog->backgroundClicks, 1);
    Item<CButton>(kPush)->EnableWindow(false);
    m_dialog->events.clear();
    m_headless->ClickControl(kPush);
    // A disabled button reports nothing and does not pass the click on to the dialog either.
    EXPECT_TRUE(m_dialog->events.empty());
    EXPECT_EQ(m_dialog->backgroundClicks, 1);
    ASSERT_TRUE(m_headless->ClickBackground(*m_dialog));
    EXPECT_EQ(m_dialog->backgroundClicks, 2);
    // Resetting to 1 makes the double click below show exactly two presses, 1 + 2 = 3.
    m_dialog->backgroundClicks = 1;
    // A double click on the background is two presses for a dialog.
    m_headless->DoubleClick(*m_dialog, {250, 270});
    EXPECT_EQ(m_dialog->backgroundClicks, 3);
}

// A handler that posts a message and then shows a message box: the posted message is
// delivered while the box is open, and the box is recorded and answered OK.
class PostingDialog : public TestDialog {
public:
    // Records the order of the handler steps and the posted message.
    std::vector<std::string> log;

protected:
    // The message is posted before MessageBox, whose modal loop delivers it, so "posted" is logged
    // between "box" and "after box".
    bool OnCommand(UINT id, UINT code, CWnd* control) override {
        if (id == static_cast<UINT>(kPush) && code == BN_CLICKED) {
            PostMessage(WM_USER + 1);
            log.push_back("box");
            MessageBox("Time Out !");
            log.push_back("after box");
            return true;
        }
        // All other commands go to the base handler so its logging still works.
        return TestDialog::OnCommand(id, code, control);
    }
    LRESULT OnMessage(UINT message, WPARAM, LPARAM) override {
        if (message == WM_USER + 1) log.push_back("posted");
        return 0;
    }
};

TEST_F(FrameworkTest, PostedMessagesArriveWhileAMessageBoxIsOpen) {
    auto d = std::make_unique<PostingDialog>();
    // Created modelessly against the frame instead of through OpenDialog, so this subclass handles
    // the commands.
    ASSERT_TRUE(d->Create(kDialogId, m_frame));
    m_headless->FocusControl(kEdit);
    ASSERT_TRUE(m_headless->ClickControl(kPush));
    EXPECT_EQ(d->log, (std::vector<std::string>{"box", "posted", "after box"}));
    ASSERT_EQ(m_headless->MessageBoxes().size(), 1u);
    EXPECT_EQ(m_headless->MessageBoxes()[0].text, "Time Out !");
    EXPECT_EQ(m_headless->MessageBoxes()[0].caption, "Corvant T5150 SFP");
    // The focus went to the box's button and came back afterwards.
    EXPECT_EQ(m_headless->FocusedControlId(), kPush);
    // The box's entry has been removed from the modal stack.
    EXPECT_TRUE(m_app.ModalStack().empty());
}

TEST_F(FrameworkTest, WindowsUnderAModalDialogGetNoInputButTheBoxCanBeDriven) {
    OpenDialog();
    // Starts true, so the test fails if the action never runs.
    bool clickedBelow = true;
    m_headless->SetMessageBoxAction([&](CHeadlessPresenter& h, CDialog& box) {
        m_dialog->events.clear();
        // Runs while the box is open; the click on the dialog underneath must not reach kPush.
        h.Click(*Item<CButton>(kPush), {3, 3});
        clickedBelow = m_dialog->CountOf("command", kPush, BN_CLICKED);
        EXPECT_EQ(h.ActiveWindow(), &box);
        // Enter closes the box so AfxMessageBox can return.
        h.PressKey(VK_RETURN);
    });
    AfxMessageBox("Self Test Passed.");
    EXPECT_FALSE(clickedBelow);
    EXPECT_EQ(m_headless->MessageBoxTexts(), std::vector<std::string>{"Self Test Passed."});
}

TEST_F(FrameworkTest, ModalDialogsTakeQueuedAnswers) {
    DialogTemplate choose;
    choose.id = 107;
    choose.caption = "Select Trace Name";
    choose.rect = {10, 10, 150, 60};
    choose.style = DS_MODALFRAME | WS_CAPTION | DS_CENTER;
    choose.controls = {
        {.id = 1042,
         .kind = ControlKind::DropDownList,
         .rect = {8, 8, 80, 60},
         .style = WS_TABSTOP,
         .listEntries = {"&RAMP", "&TRIANGLE", "&WALKONE"}},
        {.id = IDOK,
         .kind = ControlKind::DefaultPushButton,
         .rect = {100, 8, 40, 14},
         .text = "OK",
         .style = WS_TABSTOP},
        {.id = IDCANCEL,
         .kind = ControlKind::PushButton,
         .rect = {100, 26, 40, 14},
         .text = "Cancel",
         .style = WS_TABSTOP},
    };
    m_app.Resources().AddDialog(choose);

    // OnInitDialog selects the first entry; OnOK reads the selected text before CDialog::OnOK ends
    // the dialog.
    class ChooseDlg : public CDialog {
    public:
        ChooseDlg(CWnd* owner) : CDialog(107, owner) {}
        std::string chosen;

    protected:
        bool OnInitDialog() override {
            GetDlgItemAs<CComboBox>(1042)->SetCurSel(0);
            return true;
        }
        void OnOK() override {
            auto* list = GetDlgItemAs<CComboBox>(1042);
            chosen = list->GetLBText(list->GetCurSel());
            CDialog::OnOK();
        }
    };

    // Queued answers are used in order, one for each DoModal below.
    m_headless->QueueModalAnswer(ModalAnswer::Choose(1042, "&TRIANGLE"));
    m_headless->QueueModalAnswer(ModalAnswer::Cancel());
    ChooseDlg first(m_frame);
    EXPECT_EQ(first.DoModal(), IDOK);
    EXPECT_EQ(first.chosen, "&TRIANGLE");
    ChooseDlg second(m_frame);
    EXPECT_EQ(second.DoModal(), IDCANCEL);
    // Cancel does not run OnOK, so chosen stays empty.
    EXPECT_EQ(second.chosen, "");
    // Without an answer the dialog is cancelled and recorded.
    ChooseDlg third(m_frame);
    EXPECT_EQ(third.DoModal(), IDCANCEL);
    EXPECT_EQ(m_headless->UnansweredDialogs(), std::vector<std::string>{"Select Trace Name"});
    // Every modal dialog's title is recorded, answered or not: three so far.
    EXPECT_EQ(m_headless->ModalDialogTitles().size(), 3u);
    // A test can also answer a dialog when it opens, by whatever input it likes.
    m_headless->SetUnansweredDialogAction([](CHeadlessPresenter& h, CDialog&) {
        h.ChooseListIndex(1042, 2);
        h.PressKey(VK_RETURN);
    });
    ChooseDlg fourth(m_frame);
    EXPECT_EQ(fourth.DoModal(), IDOK);
    EXPECT_EQ(fourth.chosen, "&WALKONE");
    m_headless->SetUnansweredDialogAction([](CHeadlessPresenter&, CDialog&) {});
    ChooseDlg fifth(m_frame);
    EXPECT_EQ(fifth.DoModal(), IDCANCEL);  // an action that leaves it open: cancelled
    // Only the third and fifth dialogs were left open; the fourth, answered by the action, is not
    // recorded.
    EXPECT_EQ(m_headless->UnansweredDialogs().size(), 2u);
}

TEST_F(FrameworkTest, SubclassedWidgetKeepsIdRectAndTextAndTakesOverPainting) {
    OpenDialog();
    struct Widget : CStatic {
        int paints = 0;
        void OnPaint(CDC& dc) override {
            ++paints;
            dc.FillSolidRect(GetClientRect(), RGB(0, 128, 128));
        }
        // Returning false keeps clicks on this widget, unlike the plain static, which passes them
        // to the dialog.
        bool IsMouseTransparent() const override { return false; }
        void OnLButtonDown(UINT, CPoint) override { ++presses; }
        int presses = 0;
    };
    const CRect before = Item<CStatic>(kCentred)->GetWindowRectInParent();
    m_headless->FocusControl(kEdit);
    Widget w;
    // Subclassing puts the widget in the dialog's lookup in place of the control, keeping its rect
    // and text.
    ASSERT_TRUE(w.SubclassDlgItem(kCentred, m_dialog.get()));
    EXPECT_EQ(m_dialog->GetDlgItem(kCentred), &w);
    EXPECT_EQ(w.GetWindowRectInParent(), before);
    EXPECT_EQ(w.GetWindowText(), "Centred");
    // The repaint is pending until the queue is pumped; only then does OnPaint run.
    m_app.PumpPending();
    EXPECT_GT(w.paints, 0);
    EXPECT_EQ(m_headless->PixelAt(w, {1, 1}), RGB(0, 128, 128));
    m_headless->ClickControl(kCentred);
    EXPECT_EQ(w.presses, 1);
    // A widget that goes away takes its control window with it.
    w.DestroyWindow();
    EXPECT_EQ(m_dialog->GetDlgItem(kCentred), nullptr);
}

TEST_F(FrameworkTest, DestroyingTheParentDestroysChildrenAndRunsFinalCleanUp) {
    // Logs OnDestroy and then PostNcDestroy, the final step of destruction.
    struct Tracked : CDialog {
        std::vector<std::string>* log;
        explicit Tracked(std::vector<std::string>* l) : log(l) {}
        void OnDestroy() override { log->push_back("destroy"); }
        void PostNcDestroy() override { log->push_back("final"); }
    };
    std::vector<std::string> log;
    auto d = std::make_unique<Tracked>(&log);
    ASSERT_TRUE(d->Create(kDialogId, m_frame));
    // Adopt takes ownership from the unique_ptr and returns a plain pointer, so destroying the
    // frame cleans up the dialog.
    Tracked* raw = CWnd::Adopt(std::move(d));
    m_headless->FocusControl(kEdit);
    CWnd* edit = raw->GetDlgItem(kEdit);
    // Posted before the destroy so a message is still queued for a window that no longer exists.
    edit->PostMessage(WM_USER);
    m_frame->DestroyWindow();
    EXPECT_EQ(log, (std::vector<std::string>{"destroy", "final"}));
    EXPECT_FALSE(m_app.IsLive(edit));
    // The frame was the main window, so destroying it clears the main window and asks the
    // application to quit.
    EXPECT_EQ(m_app.GetMainWnd(), nullptr);
    EXPECT_TRUE(m_app.QuitRequested());
    m_app.PumpPending();  // the queued message to the destroyed edit is dropped
}

TEST_F(FrameworkTest, SnapshotOfTheTestDialogIsAClassicGreyDialog) {
    OpenDialog();
    Item<CEdit>(kEdit)->SetWindowText("0x3A");
    Item<CComboBox>(kList)->SetCurSel(1);
    const std::string path = ::testing::TempDir() + "framework_test_dialog.png";
    ASSERT_TRUE(m_headless->SavePng(*m_frame, path));
    // The dialog face is mid grey, the edit's top-left border pixel darker, its inside white, and
    // the picture red.
    EXPECT_EQ(m_headless->PixelAt(*m_dialog, {260, 270}), RGB(192, 192, 192));
    EXPECT_EQ(m_headless->PixelAt(*Item<CEdit>(kEdit), {0, 0}), RGB(128, 128, 128));
    EXPECT_EQ(m_headless->PixelAt(*Item<CEdit>(kEdit), {10, 3}), RGB(255, 255, 255));
    EXPECT_EQ(m_headless->PixelAt(*Item<CStatic>(kPicture), {5, 5}), RGB(255, 0, 0));
    ASSERT_TRUE(m_headless->SavePng(*m_dialog, ::testing::TempDir() + "framework_test_panel.png"));
}

TEST_F(FrameworkTest, WaitCursorIsCounted) {
    m_app.BeginWaitCursor();
    m_app.BeginWaitCursor();
    EXPECT_EQ(m_headless->Cursor(), CursorShape::Wait);
    m_app.EndWaitCursor();
    // Two begins need two ends before the cursor goes back to the arrow.
    EXPECT_EQ(m_headless->Cursor(), CursorShape::Wait);
    m_app.EndWaitCursor();
    EXPECT_EQ(m_headless->Cursor(), CursorShape::Arrow);
    // The count stays at zero, so the next single begin shows the wait cursor again.
    m_app.EndWaitCursor();  // one end too many does not go negative
    m_app.BeginWaitCursor();
    EXPECT_EQ(m_headless->Cursor(), CursorShape::Wait);
    m_app.EndWaitCursor();
}

TEST_F(FrameworkTest, KeyboardStateCountsCtrlAsAlt) {
    m_headless->HoldCtrl();
    // A negative GetKeyState means the key is down; holding Ctrl also reports Alt as down.
    EXPECT_LT(GetKeyState(VK_MENU), 0);
    EXPECT_LT(GetKeyState(VK_CONTROL), 0);
    // SetModifiers replaces the whole set: only Insert is down afterwards, so Alt is up again.
    m_headless->SetModifiers({.insert = true});
    EXPECT_EQ(GetKeyState(VK_MENU), 0);
    EXPECT_LT(GetKeyState(VK_INSERT), 0);
    EXPECT_EQ(GetKeyState(VK_DELETE), 0);
    m_headless->ReleaseModifiers();
    EXPECT_EQ(GetKeyState(VK_INSERT), 0);
}

}  // namespace
}  // namespace fwtest

namespace fwtest {
namespace {

// A two-state button built the way the panels' toggle is: input only marks the state as
// pending, and every drawing that finds it pending flips it. One press and release must flip
// it exactly once, visible to the click handler; Space likewise.
class FlipButton : public CButton {
public:
    int state = 0;
    bool pending = false;
    int draws = 0;

    // Any draw that shows the pressed look or finds the state pending flips it once and clears
    // pending, so later plain draws leave it alone.
    void DrawItem(DRAWITEMSTRUCT* item) override {
        ++draws;
        if (item->IsSelectionIntoPressed()) pending = true;
        if (pending) {
            pending = false;
            state = 1 - state;
        }
    }

protected:
    // When the button is not focused, a redraw is forced at once with pending set, so that draw
    // flips it.
    void OnLButtonDown(UINT flags, CPoint point) override {
        if (GetFocus() != this) {
            pending = true;
            RedrawWindow();
        }
        pending = true;
        CButton::OnLButtonDown(flags, point);
    }
};

TEST_F(FrameworkTest, PendingFlipButtonFlipsOncePerPressAndRelease) {
    OpenDialog();
    FlipButton toggle;
    ASSERT_TRUE(toggle.SubclassDlgItem(kOwnerDraw, m_dialog.get()));
    int stateAtClick = -1;
    // Records the state the click handler sees, to show the flip happened before BN_CLICKED.
    m_dialog->OnNotify(kOwnerDraw, BN_CLICKED, [&] { stateAtClick = toggle.state; });
    m_headless->FocusControl(kEdit);
    ASSERT_TRUE(m_headless->ClickControl(kOwnerDraw));  // not focused before
    // Each press and release flips once: 0 to 1 here, 1 to 0 on the second click, back to 1 with
    // Space.
    EXPECT_EQ(toggle.state, 1);
    EXPECT_EQ(stateAtClick, 1);
    ASSERT_TRUE(m_headless->ClickControl(kOwnerDraw));  // focused now
    EXPECT_EQ(toggle.state, 0);
    EXPECT_EQ(stateAtClick, 0);
    m_headless->PressKey(VK_SPACE);
    EXPECT_EQ(toggle.state, 1);
    EXPECT_EQ(stateAtClick, 1);
    // Pending was cleared by the flip, so repaints that are not presses keep state at 1.
    m_app.PumpPending();  // later repaints do not flip it
    m_dialog->RedrawWindow();
    EXPECT_EQ(toggle.state, 1);
    toggle.DestroyWindow();
}

TEST_F(FrameworkTest, MessageBoxInsideAModalDialogStacksAndUnwinds) {
    DialogTemplate t;
    t.id = 100;
    t.caption = "About Corvant T5150 Digital I/O";
    t.rect = {34, 22, 232, 92};
    t.style = DS_MODALFRAME | WS_CAPTION | WS_SYSMENU;
    t.controls = {{.id = IDOK,
                   .kind = ControlKind::DefaultPushButton,
                   .rect = {196, 4, 32, 14},
                   .text = "OK",
                   .style = WS_TABSTOP},
                  {.kind = ControlKind::CentredText,
                   .rect = {4, 52, 224, 8},
                   .text = "VXI Plug && Play Driver revision required: A.02.00 or greater"}};
    m_app.Resources().AddDialog(t);
    class About : public CDialog {
    public:
        explicit About(CWnd* owner) : CDialog(100, owner) {}
        std::vector<size_t> depths;

    protected:
        bool OnInitDialog() override {
            // Posting makes the box open from inside the dialog's modal loop once it is running.
            PostMessage(WM_USER + 7);
            return true;
        }
        LRESULT OnMessage(UINT message, WPARAM, LPARAM) override {
            if (message == WM_USER + 7) {
                depths.push_back(AfxGetApp()->ModalStack().size());
                AfxMessageBox("Time Out !");
                depths.push_back(AfxGetApp()->ModalStack().size());
            }
            return 0;
        }
    };
    m_headless->QueueModalAnswer(ModalAnswer::Do([&](CHeadlessPresenter& h, CDialog& d) {
        // The template's 34, 22 scales by 1.5 and 1.625 to 51 and 35.75, rounded to 36; its size
        // 232 by 92 becomes 348 by 149.5, rounded to 150.
        EXPECT_EQ(d.GetWindowRect().TopLeft(), m_frame->GetWindowRect().TopLeft() + CPoint(51, 36));
        EXPECT_EQ(d.GetClientRect().Size(), CSize(348, 150));
        const std::string path = ::testing::TempDir() + "framework_about.png";
        EXPECT_TRUE(h.SavePng(d, path));
        // Escape cancels the dialog, so DoModal returns IDCANCEL.
        h.PressKey(VK_ESCAPE);
    }));
    About about(m_frame);
    EXPECT_EQ(about.DoModal(), IDCANCEL);
    // The dialog is the only entry on the stack both before the box opens and after it closes.
    EXPECT_EQ(about.depths, (std::vector<size_t>{1, 1}));
    EXPECT_EQ(m_headless->MessageBoxTexts(), std::vector<std::string>{"Time Out !"});
    EXPECT_TRUE(m_app.ModalStack().empty());
    // When the stack unwinds, the frame is active again.
    EXPECT_EQ(m_app.GetActiveWindow(), m_frame);
}

TEST_F(FrameworkTest, LongMessageBoxTextIsWrappedInsideTheBox) {
    const std::string text =
        "Instrument reports error: -113  Undefined header; the command was not recognised by the "
        "module and nothing was changed";
    m_headless->SetMessageBoxAction([&](CHeadlessPresenter& h, CDialog& box) {
        CWnd* label = box.GetDlgItem(CMessageBox::kTextId);
        ASSERT_NE(label, nullptr);
        // The box breaks the long text into lines and sizes the label to fit inside a box at most
        // 480 pixels wide.
        EXPECT_NE(label->GetWindowText().find('\n'), std::string::npos);
        EXPECT_LE(label->GetWindowRectInParent().right, box.GetClientRect().right);
        EXPECT_LE(box.GetClientRect().Width(), 480);
        EXPECT_TRUE(h.SavePng(box, ::testing::TempDir() + "framework_message_box.png"));
    });
    AfxMessageBox(text);
    ASSERT_EQ(m_headless->MessageBoxes().size(), 1u);
    // The recorded text is the text as passed, without the inserted line breaks.
    EXPECT_EQ(m_headless->MessageBoxes()[0].text, text);
}

}  // namespace
}  // namespace fwtest

namespace fwtest {
namespace {

// A press whose handler opens a message box: the release goes to the box, so the press is
// cancelled and the button does not stay pressed.
TEST_F(FrameworkTest, ModalDialogCancelsAPressInProgress) {
    OpenDialog();
    struct BoxOnPress : CButton {
        void OnLButtonDown(UINT flags, CPoint point) override {
            // The base handler presses first; the box then opens while the mouse is still down.
            CButton::OnLButtonDown(flags, point);
            MessageBox("System Error/Time Out!");
        }
    } button;
    ASSERT_TRUE(button.SubclassDlgItem(kPush, m_dialog.get()));
    m_dialog->events.clear();
    m_headless->ClickControl(kPush);
    EXPECT_FALSE(button.IsPressed());
    // The box's loop ends the press: no pressed look, no capture and no click remain.
    EXPECT_EQ(CWnd::GetCapture(), nullptr);
    EXPECT_FALSE(m_dialog->CountOf("command", kPush, BN_CLICKED));
    EXPECT_EQ(m_headless->MessageBoxTexts(), std::vector<std::string>{"System Error/Time Out!"});
    button.DestroyWindow();
}

}  // namespace
}  // namespace fwtest
