/*
 * Shared test setup: control and resource ids, a dialog template with each control kind, a
 * three-popup menu template, a dialog that records what it receives, and the FrameworkTest
 * fixture. SetUp builds a headless presenter at the fixture's Scale, hands it to the application,
 * registers the dialog, menu and bitmap resources, and only then creates a frame that uses
 * kMenuId. OpenDialog creates the test dialog as a child of that frame and pumps pending work.
 * TearDown destroys the dialog before the frame and destroys the frame only if a test has not
 * already closed it. Tests reach controls through Item and the presenter through m_headless.
 */
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/button.h"
#include "framework/combo_box.h"
#include "framework/dialog.h"
#include "framework/edit.h"
#include "framework/frame_wnd.h"
#include "framework/headless/headless_presenter.h"
#include "framework/scroll_bar.h"
#include "framework/static_ctrl.h"
#include "framework/win_app.h"

// An application with the headless presenter, and a test dialog holding every control kind.
namespace fwtest {

// Control ids; the presenter's queries and clicks find controls by these numbers.
constexpr int kLabel = 100;
constexpr int kCentred = 101;
constexpr int kFrame = 102;
constexpr int kPicture = 103;
constexpr int kEdit = 110;
constexpr int kEdit2 = 111;
constexpr int kList = 120;
constexpr int kBar = 130;
constexpr int kOwnerDraw = 140;
constexpr int kPush = 150;
constexpr int kHiddenEdit = 160;
constexpr int kDialogId = 900;
constexpr int kMenuId = 901;
// Resource id of the bitmap that the picture control shows.
constexpr int kBitmapId = 104;

inline DialogTemplate TestDialogTemplate() {
    DialogTemplate t;
    t.id = kDialogId;
    // Rects here are left, top, width and height in template units; the list's 60 is the dropped
    // height the scrolling test relies on.
    t.rect = {0, 0, 177, 173};
    t.style = WS_CHILD | WS_VISIBLE;
    t.controls = {
        {.id = kFrame, .kind = ControlKind::Frame, .rect = {4, 4, 169, 60}},
        {.id = kLabel, .kind = ControlKind::LeftText, .rect = {8, 8, 40, 8}, .text = "&Port"},
        {.id = kCentred,
         .kind = ControlKind::CentredText,
         .rect = {50, 8, 60, 8},
         .text = "Centred"},
        {.id = kPicture,
         .kind = ControlKind::Picture,
         .rect = {120, 8, 40, 20},
         .imageId = kBitmapId},
        {.id = kEdit,
         .kind = ControlKind::Edit,
         .rect = {8, 20, 60, 12},
         .style = WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL},
        {.id = kList,
         .kind = ControlKind::DropDownList,
         .rect = {8, 36, 59, 60},
         .style = WS_TABSTOP | WS_VSCROLL,
         .listEntries = {"None", "Lead", "Trail", "Pulse"}},
        {.id = kBar, .kind = ControlKind::VerticalScrollBar, .rect = {70, 20, 10, 12}},
        {.id = kOwnerDraw,
         .kind = ControlKind::OwnerDrawButton,
         .rect = {90, 36, 42, 12},
         .text = "Owner",
         .style = WS_TABSTOP},
        {.id = kEdit2,
         .kind = ControlKind::Edit,
         .rect = {8, 70, 60, 12},
         .style = WS_TABSTOP | WS_BORDER},
        {.id = kHiddenEdit,
         .kind = ControlKind::Edit,
         .rect = {8, 86, 60, 12},
         .style = WS_TABSTOP | WS_BORDER,
         .visible = false},
        {.id = kPush,
         .kind = ControlKind::PushButton,
         .rect = {90, 70, 50, 14},
         .text = "Push",
         .style = WS_TABSTOP},
    };
    // kHiddenEdit starts hidden so tests can check that hidden controls refuse clicks.
    return t;
}

inline MenuTemplate TestMenu() {
    MenuTemplate m;
    m.id = kMenuId;
    // Popup indexes 0, 1 and 2 are what PopupTitleRect and OpenPopupIndex use; item 1 of Help is
    // the separator.
    m.popups = {
        {"&System", {{"&Reset", 32774}, {"Self &Test", 32771}, {"E&xit", 32773}}},
        {"&Panels", {{"&Main Panel", 32777}, {"&Trace Panel", 32779}, {"&Status ", 32778}}},
        {"&Help", {{"&Help Contents", 32775}, MenuItem::Separator(), {"&About...", 32776}}},
    };
    return m;
}

// Records every notification and draw request it gets, in order.
class TestDialog : public CDialog {
public:
    struct Event {
        std::string what;
        int id = 0;
        UINT code = 0;
        // The defaulted comparison compares all three fields, which CountOf needs for std::count.
        bool operator==(const Event&) const = default;
    };
    std::vector<Event> events;
    std::vector<DRAWITEMSTRUCT> draws;
    std::vector<std::pair<UINT, UINT>> scrolls;  // code, position
    int okCount = 0;
    int cancelCount = 0;
    int okFocusId = 0;
    int backgroundClicks = 0;

    // Despite its name this returns whether at least one matching event was recorded, not how
    // many.
    bool CountOf(const std::string& what, int id, UINT code) const {
        return std::count(events.begin(), events.end(), Event{what, id, code}) > 0;
    }

protected:
    bool OnCommand(UINT id, UINT code, CWnd* control) override {
        events.push_back({"command", static_cast<int>(id), code});
        return CDialog::OnCommand(id, code, control);
    }
    // The base OnOK is not called, so Enter leaves the dialog open; the focused control's id is
    // kept, 0 when nothing has focus.
    void OnOK() override {
        ++okCount;
        okFocusId = GetFocus() ? GetFocus()->GetDlgCtrlID() : 0;
    }
    void OnCancel() override { ++cancelCount; }
    void OnVScroll(UINT code, UINT pos, CScrollBar*) override { scrolls.emplace_back(code, pos); }
    void OnDrawItem(int, DRAWITEMSTRUCT* item) override {
        draws.push_back(*item);
        // Blue when selected, green otherwise; the scaled test looks for this green.
        item->pDC->FillSolidRect(
            item->rcItem, (item->itemState & ODS_SELECTED) ? RGB(0, 0, 255) : RGB(0, 255, 0));
    }
    void OnLButtonDown(UINT, CPoint) override { ++backgroundClicks; }
};

class TestApp : public CWinApp {
public:
    // The name given here is the caption AfxMessageBox uses when no other caption is given.
    TestApp() : CWinApp("Corvant T5150 SFP") {}
};

class FrameworkTest : public ::testing::Test {
protected:
    // The UI scale the presenter gives (a fixture for scaled drawing overrides it).
    virtual double Scale() const { return 1.0; }

    void SetUp() override {
        auto presenter = std::make_unique<CHeadlessPresenter>(CSize(1024, 768), Scale());
        // The raw pointer is taken before ownership moves into the application.
        m_headless = presenter.get();
        m_app.SetPresenter(std::move(presenter));
        m_app.SetDialogBkColor(RGB(192, 192, 192), RGB(0, 0, 0));
        m_app.Resources().AddDialog(TestDialogTemplate());
        m_app.Resources().AddMenu(TestMenu());
        CBitmap picture;
        // A solid red 30 x 20 bitmap for the picture control.
        picture.CreateSolid(30, 20, RGB(255, 0, 0));
        m_app.Resources().AddBitmap(kBitmapId, picture);
        auto f = std::make_unique<CFrameWnd>();
        // The outer rect is 402 x 404 pixels, the size the scaled test doubles.
        f->Create("Corvant T5150 Digital I/O", CRect(100, 100, 502, 504), kMenuId);
        m_frame = CWnd::Adopt(std::move(f));
        m_app.m_pMainWnd = m_frame;
    }

    void OpenDialog() {
        m_dialog = std::make_unique<TestDialog>();
        // A fatal assertion here leaves only OpenDialog, not the calling test.
        ASSERT_TRUE(m_dialog->Create(kDialogId, m_frame));
        m_app.PumpPending();
    }

    void TearDown() override {
        // The dialog goes first because it is a child of the frame.
        m_dialog.reset();
        // A test may already have closed the frame, so it is destroyed only while it is still
        // live.
        if (m_app.IsLive(m_frame)) m_frame->DestroyWindow();
        m_app.PumpPending();
    }

    template <class T>
    T* Item(int id) {
        // Null when the control is not of type T.
        return DynamicDowncast<T>(m_dialog->GetDlgItem(id));
    }

    TestApp m_app;
    CHeadlessPresenter* m_headless = nullptr;
    CFrameWnd* m_frame = nullptr;
    std::unique_ptr<TestDialog> m_dialog;
};

}  // namespace fwtest
