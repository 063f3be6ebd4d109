#include <gtest/gtest.h>

#include "framework/client_dc.h"
#include "tests/framework/framework_fixture.h"

namespace fwtest {
namespace {

TEST_F(FrameworkTest, EditSelectionByShiftArrowsAndTypingOverIt) {
    OpenDialog();
    CEdit* edit = Item<CEdit>(kEdit);
    edit->SetWindowText("0x12");
    m_headless->FocusControl(kEdit);
    m_headless->PressKey(VK_END);
    m_headless->HoldShift();
    m_headless->PressKey(VK_LEFT);
    m_headless->PressKey(VK_LEFT);
    m_headless->ReleaseModifiers();
    int s = 0, e = 0;
    edit->GetSel(s, e);
    EXPECT_EQ(s, 2);
    EXPECT_EQ(e, 4);
    m_headless->TypeText("F");
    EXPECT_EQ(edit->GetWindowText(), "0xF");
    // At the limit, typing over a selection still replaces it.
    edit->SetLimitText(3);
    edit->SetSel(0, -1);
    m_headless->TypeText("7");
    EXPECT_EQ(edit->GetWindowText(), "7");
    EXPECT_EQ(m_headless->Beeps(), 0);
}

TEST_F(FrameworkTest, EditLimitCountsCharactersNotBytes) {
    OpenDialog();
    CEdit* edit = Item<CEdit>(kEdit);
    edit->SetLimitText(2);
    m_headless->FocusControl(kEdit);
    m_headless->TypeText("\xC2\xB5\xC2\xB5\xC2\xB5");  // three micro signs
    EXPECT_EQ(edit->GetWindowText(), "\xC2\xB5\xC2\xB5");
    m_headless->PressKey(VK_BACK);
    EXPECT_EQ(edit->GetWindowText(), "\xC2\xB5");
    // Control characters are not text.
    m_headless->TypeChar(U'\x01');
    EXPECT_EQ(edit->GetWindowText(), "\xC2\xB5");
}

TEST_F(FrameworkTest, ClickInAnEditPutsTheCaretAtThePoint) {
    OpenDialog();
    CEdit* edit = Item<CEdit>(kEdit);
    edit->SetWindowText("WWWW");
    m_headless->FocusControl(kEdit2);
    m_headless->Click(*edit, {3, 5});
    EXPECT_EQ(m_headless->FocusedControlId(), kEdit);
    EXPECT_EQ(edit->GetCaret(), 0);
    m_headless->Click(*edit, {edit->GetClientRect().right - 3, 5});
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
    m_headless->FocusControl(kList);
    m_headless->TypeText("1");
    EXPECT_EQ(list->GetCurSel(), 3);  // the next entry starting with '1' after the current one
    m_headless->TypeText("4");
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
    ASSERT_TRUE(widget.SubclassDlgItem(kLabel, m_dialog.get()));
    m_app.PumpPending();
    const int before = widget.paints;
    widget.Invalidate();
    EXPECT_EQ(widget.paints, before);
    widget.UpdateWindow();
    EXPECT_EQ(widget.paints, before + 1);
    widget.UpdateWindow();  // nothing left to paint
    EXPECT_EQ(widget.paints, before + 1);
    widget.ShowWindow(SW_HIDE);
    m_dialog->RedrawWindow();
    EXPECT_EQ(widget.paints, before + 1);  // hidden windows are not painted
    EXPECT_FALSE(widget.IsWindowVisible());
    widget.DestroyWindow();
}

TEST_F(FrameworkTest, ClientDcDrawsAtOnceInsideTheWindowOnly) {
    OpenDialog();
    CStatic* label = Item<CStatic>(kLabel);
    m_app.PumpPending();
    {
        CClientDC dc(label);
        dc.FillSolidRect(CRect(-50, -50, 500, 500), RGB(255, 0, 255));
    }
    EXPECT_EQ(m_headless->PixelAt(*label, {0, 0}), RGB(255, 0, 255));
    const CRect r = label->GetWindowRectInParent();
    EXPECT_EQ(m_headless->PixelAt(*m_dialog, {r.left - 1, r.top + 2}), RGB(192, 192, 192));
    EXPECT_EQ(m_headless->PixelAt(*m_dialog, {r.right, r.top + 2}), RGB(192, 192, 192));
}

// A caption with room for two lines wraps at the blank; a one-line field keeps its line and cuts
// it at the edge, so the start of a long value stays readable.
TEST_F(FrameworkTest, TextStaticsWrapOnlyWhenTheyHaveRoomForMoreLines) {
    OpenDialog();
    const auto inkRows = [this](CStatic& s, int fromRow, int toRow) {
        int ink = 0;
        for (int y = fromRow; y < toRow; ++y)
            for (int x = 0; x < s.GetClientRect().Width(); ++x)
                if (GetGValue(m_headless->PixelAt(s, {x, y})) < 128) ++ink;
        return ink;
    };
    CStatic twoLines;
    ASSERT_TRUE(twoLines.Create("Status Byte", SS_LEFT | WS_VISIBLE, CRect(4, 4, 44, 34),
                                m_dialog.get(), 901));
    CStatic oneLine;
    ASSERT_TRUE(oneLine.Create("Status Byte", SS_LEFT | WS_VISIBLE, CRect(4, 40, 44, 54),
                               m_dialog.get(), 902));
    m_app.PumpPending();
    EXPECT_GT(inkRows(twoLines, 0, 13), 0);
    EXPECT_GT(inkRows(twoLines, 14, 30), 0) << "the second word goes to the second line";
    EXPECT_GT(inkRows(oneLine, 0, 14), inkRows(twoLines, 0, 13))
        << "the one-line field shows more of its line";
    twoLines.DestroyWindow();
    oneLine.DestroyWindow();
}

TEST_F(FrameworkTest, MissingTemplatesAndMenusFailCleanly) {
    CDialog missing;
    EXPECT_FALSE(missing.Create(4242, m_frame));
    EXPECT_FALSE(missing.IsWindow());
    CDialog modal(4242, m_frame);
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
    ASSERT_TRUE(d->Create(kDialogId, m_frame));
    TestDialog* raw = CWnd::Adopt(std::move(d));
    raw->OnNotify(kPush, BN_CLICKED, [raw] { raw->DestroyWindow(); });
    ASSERT_TRUE(m_headless->ClickControl(kPush));
    EXPECT_FALSE(m_app.IsLive(raw));
    EXPECT_EQ(m_headless->FindControl(kPush), nullptr);
    m_app.PumpPending();
}

TEST_F(FrameworkTest, ChildWindowsMoveAndResizeInTheirParent) {
    OpenDialog();
    CButton* push = Item<CButton>(kPush);
    push->SetWindowPos(nullptr, 10, 200, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    EXPECT_EQ(push->GetWindowRectInParent().TopLeft(), CPoint(10, 200));
    EXPECT_EQ(push->GetWindowRectInParent().Size(), CSize(75, 23));
    CRect screen = push->GetWindowRect();
    EXPECT_EQ(screen.TopLeft(),
              m_frame->GetWindowRect().TopLeft() + CPoint(10, 200 + CFrameWnd::kMenuBarHeight));
    CPoint p(0, 0);
    push->ClientToScreen(&p);
    m_dialog->ScreenToClient(&p);
    EXPECT_EQ(p, CPoint(10, 200));
    EXPECT_EQ(push->MapPointTo(m_dialog.get(), CPoint(1, 1)), CPoint(11, 201));
}

}  // namespace
}  // namespace fwtest

namespace fwtest {
namespace {

// Each clipboard key of a focused edit holding "0x12" with "12" selected: what the field and
// the clipboard hold afterwards (the clipboard starts with "AB").
TEST_F(FrameworkTest, EditClipboardKeys) {
    struct Case {
        const char* name;
        bool ctrl;
        bool shift;
        UINT key;
        const char* text;
        const char* clipboard;
    };
    const Case cases[] = {
        {"Ctrl+C", true, false, 'C', "0x12", "12"},
        {"Ctrl+Insert", true, false, VK_INSERT, "0x12", "12"},
        {"Ctrl+X", true, false, 'X', "0x", "12"},
        {"Shift+Delete", false, true, VK_DELETE, "0x", "12"},
        {"Ctrl+V", true, false, 'V', "0xAB", "AB"},
        {"Shift+Insert", false, true, VK_INSERT, "0xAB", "AB"},
    };
    OpenDialog();
    CEdit* edit = Item<CEdit>(kEdit);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_headless->SetSelectionText(ClipboardKind::Clipboard, "AB");
        edit->SetWindowText("0x12");
        m_headless->FocusControl(kEdit);
        edit->SetSel(2, 4);
        m_headless->SetModifiers({.shift = c.shift, .ctrl = c.ctrl});
        m_headless->PressKey(c.key);
        m_headless->ReleaseModifiers();
        EXPECT_EQ(edit->GetWindowText(), c.text);
        EXPECT_EQ(m_headless->SelectionText(ClipboardKind::Clipboard), c.clipboard);
    }
    // Ctrl+A selects everything and offers it as the primary selection; nothing is typed.
    m_headless->HoldCtrl();
    m_headless->PressKey('A');
    m_headless->ReleaseModifiers();
    int s = 0, e = 0;
    edit->GetSel(s, e);
    EXPECT_EQ(s, 0);
    EXPECT_EQ(e, 4);
    EXPECT_EQ(m_headless->SelectionText(ClipboardKind::Primary), "0xAB");
    EXPECT_EQ(edit->GetWindowText(), "0xAB");
}

// A paste is typing: one line, no control characters, cut at the limit with EN_MAXTEXT and a
// beep, and one EN_UPDATE / EN_CHANGE pair for the parent's filter.
TEST_F(FrameworkTest, EditPasteIsFilteredLikeTyping) {
    OpenDialog();
    CEdit* edit = Item<CEdit>(kEdit);
    edit->SetLimitText(4);
    m_headless->FocusControl(kEdit);
    m_dialog->events.clear();
    m_headless->SetSelectionText(ClipboardKind::Clipboard, "1\t23456\nsecond line");
    m_headless->HoldCtrl();
    m_headless->PressKey('V');
    m_headless->ReleaseModifiers();
    EXPECT_EQ(edit->GetWindowText(), "1234");
    EXPECT_EQ(m_headless->Beeps(), 1);
    EXPECT_TRUE(m_dialog->CountOf("command", kEdit, EN_MAXTEXT));
    EXPECT_EQ(std::count(m_dialog->events.begin(), m_dialog->events.end(),
                         TestDialog::Event{"command", kEdit, EN_CHANGE}),
              1);
    // Nothing on the clipboard: nothing happens.
    m_headless->SetSelectionText(ClipboardKind::Clipboard, std::nullopt);
    m_headless->HoldShift();
    m_headless->PressKey(VK_INSERT);
    m_headless->ReleaseModifiers();
    EXPECT_EQ(edit->GetWindowText(), "1234");
    // A read-only edit copies but neither cuts nor pastes.
    edit->ModifyStyle(0, ES_READONLY);
    m_headless->SetSelectionText(ClipboardKind::Clipboard, "9");
    edit->SetSel(0, 2);
    m_headless->HoldCtrl();
    m_headless->PressKey('X');
    m_headless->PressKey('V');
    m_headless->PressKey('C');
    m_headless->ReleaseModifiers();
    EXPECT_EQ(edit->GetWindowText(), "1234");
    EXPECT_EQ(m_headless->SelectionText(ClipboardKind::Clipboard), "12");
}

// Selecting with the mouse offers the primary selection; the middle button pastes it at the
// point in another field, which takes the focus.
TEST_F(FrameworkTest, MouseSelectionIsPrimaryAndMiddleButtonPastesIt) {
    OpenDialog();
    CEdit* from = Item<CEdit>(kEdit);
    CEdit* to = Item<CEdit>(kEdit2);
    from->SetWindowText("WWWW");
    to->SetWindowText("ab");
    m_headless->MouseDown(*from, {3, 5});
    m_headless->MouseMove(*from, {from->GetClientRect().right - 3, 5});
    m_headless->MouseUp(*from, {from->GetClientRect().right - 3, 5});
    EXPECT_EQ(m_headless->SelectionText(ClipboardKind::Primary), "WWWW");
    EXPECT_FALSE(m_headless->SelectionText(ClipboardKind::Clipboard).has_value());
    m_headless->Click(*to, {to->GetClientRect().right - 3, 5}, MouseButton::Middle);
    EXPECT_EQ(m_headless->FocusedControlId(), kEdit2);
    EXPECT_EQ(to->GetWindowText(), "abWWWW");
}

// A held spin arrow steps once at the press, again after the repeat delay, then once per
// repeat interval while the pointer stays on it; none after the release.
TEST_F(FrameworkTest, HeldScrollArrowRepeatsOnTheVirtualClock) {
    OpenDialog();
    CScrollBar* bar = Item<CScrollBar>(kBar);
    const CPoint up = bar->PointOf(CScrollBar::Part::UpArrow);
    auto lineUps = [&] {
        return std::count(m_dialog->scrolls.begin(), m_dialog->scrolls.end(),
                          std::pair<UINT, UINT>{SB_LINEUP, 0});
    };
    m_headless->MouseDown(*bar, up);
    EXPECT_EQ(lineUps(), 1);
    m_headless->AdvanceTime(std::chrono::milliseconds(CScrollBar::kRepeatDelayMs - 1));
    EXPECT_EQ(lineUps(), 1);
    m_headless->AdvanceTime(std::chrono::milliseconds(1));
    EXPECT_EQ(lineUps(), 2);
    m_headless->AdvanceTime(std::chrono::milliseconds(CScrollBar::kRepeatIntervalMs * 4));
    EXPECT_EQ(lineUps(), 6);
    // Off the arrow: no steps; back on it: steps again.
    m_headless->MouseMove(*bar, bar->PointOf(CScrollBar::Part::DownArrow));
    m_headless->AdvanceTime(std::chrono::milliseconds(CScrollBar::kRepeatIntervalMs * 3));
    EXPECT_EQ(lineUps(), 6);
    m_headless->MouseMove(*bar, up);
    m_headless->AdvanceTime(std::chrono::milliseconds(CScrollBar::kRepeatIntervalMs));
    EXPECT_EQ(lineUps(), 7);
    m_headless->MouseUp(*bar, up);
    EXPECT_FALSE(m_app.NextTimerDue().has_value());
    m_headless->AdvanceTime(std::chrono::seconds(2));
    EXPECT_EQ(lineUps(), 7);
    EXPECT_EQ(m_dialog->scrolls.back().first, static_cast<UINT>(SB_ENDSCROLL));
}

}  // namespace
}  // namespace fwtest
