// The shared widgets: lamp geometry, framed text, display buttons and the focus they show.
#include <gtest/gtest.h>

#include "framework/dc.h"
#include "framework/font.h"
#include "framework/system_colours.h"
#include "panels/bitmap_static.h"
#include "panels/display_button.h"
#include "panels/frame_static.h"
#include "panels/lamp_button.h"
#include "panels/toggle_button.h"
#include "tests/panels/widget_host.h"

namespace {

// Four distinct colours, so each pixel check tells whether the ground, the text, the first edge or
// the second edge painted it.
constexpr COLORREF kGround = 0x0000FF;
constexpr COLORREF kText = 0x00FF00;
constexpr COLORREF kFirst = 0x808080;
constexpr COLORREF kSecond = 0xFFFFFF;
// Owner-drawn child style shared by the buttons. The focus test adds WS_TABSTOP where it needs the
// focus.
constexpr DWORD kOwnerDraw = WS_CHILD | WS_VISIBLE | BS_OWNERDRAW;

}  // namespace

// The shorter side sets the square, centred along the longer one. 16 by 12 gives an offset of (16
// - 12) / 2 = 2, so (2, 0, 14, 12). The lamp then loses 12 x 0.2 = 2.4 on each side, which lands
// as 2, giving (4, 2, 12, 10).
TEST(LampButton, SquareIsCentredAndTheLampShrunkByAFifth) {
    EXPECT_EQ(CLampButton::CentredSquare(CRect(0, 0, 16, 12)), CRect(2, 0, 14, 12));
    EXPECT_EQ(CLampButton::CentredSquare(CRect(0, 0, 12, 16)), CRect(0, 2, 12, 14));
    EXPECT_EQ(CLampButton::CentredSquare(CRect(5, 5, 15, 15)), CRect(5, 5, 15, 15));
    EXPECT_EQ(CLampButton::LampSquare(CRect(2, 0, 14, 12)), CRect(4, 2, 12, 10));  // 12 x 0.2 = 2.4
}

// A 16 by 12 lamp button, whose square is (2, 0, 14, 12) and lamp (4, 2, 12, 10) by the rules
// checked above.
TEST(LampButton, DrawsARaisedCircleWithTheLampOn16By12Pixels) {
    SWidgetFixture f;
    CLampButton lamp(0x00FF00, kGround);
    ASSERT_TRUE(
        lamp.Create("", kOwnerDraw, CRect(10, 10, 26, 22), &f.host, CWidgetHost::kWidgetId));
    CHeadlessPresenter& p = *f.presenter;
    // On row 6, columns 0 and 1 lie left of the square and show the ground. Column 2 is its
    // highlighted left rim, column 13 its shadowed right rim, and column 15 lies outside again.
    EXPECT_EQ(p.PixelAt(lamp, {0, 6}), kGround);
    EXPECT_EQ(p.PixelAt(lamp, {1, 6}), kGround);  // left offset 2
    EXPECT_EQ(p.PixelAt(lamp, {2, 6}), GetSysColor(COLOR_BTNHIGHLIGHT));
    EXPECT_EQ(p.PixelAt(lamp, {13, 6}), GetSysColor(COLOR_BTNSHADOW));
    EXPECT_EQ(p.PixelAt(lamp, {15, 6}), kGround);
    // Column 3 is the face just inside the rim. Column 8 is in the lamp, and (8, 1) is above the
    // lamp square, which starts at row 2.
    EXPECT_EQ(p.PixelAt(lamp, {3, 6}), GetSysColor(COLOR_BTNFACE));
    EXPECT_EQ(p.PixelAt(lamp, {8, 6}), 0x00FF00u);
    EXPECT_EQ(p.PixelAt(lamp, {8, 1}), GetSysColor(COLOR_BTNFACE));  // between rim and lamp
}

TEST(LampButton, LooksTheSamePressed) {
    SWidgetFixture f;
    CLampButton lamp(0x00FF00, kGround);
    ASSERT_TRUE(
        lamp.Create("", kOwnerDraw, CRect(10, 10, 26, 22), &f.host, CWidgetHost::kWidgetId));
    CHeadlessPresenter& p = *f.presenter;
    const COLORREF released = p.PixelAt(lamp, {8, 6});
    // While held down, neither the lamp pixel nor the highlighted rim changes. A full press inside
    // then counts one click at the host.
    ASSERT_TRUE(p.MouseDownControl(CWidgetHost::kWidgetId));
    EXPECT_EQ(p.PixelAt(lamp, {8, 6}), released);
    EXPECT_EQ(p.PixelAt(lamp, {2, 6}), GetSysColor(COLOR_BTNHIGHLIGHT));
    ASSERT_TRUE(p.MouseUpControl(CWidgetHost::kWidgetId));
    EXPECT_EQ(f.host.clicks, 1);
}

TEST(FrameStatic, TextIsCentredWhenItFitsAndStartsAtZeroWhenNot) {
    // Each axis is decided on its own. The inner box is 100 by 20: text 40 by 10 gives x = 1 +
    // (100 - 40) / 2 = 31 and y = 1 + (20 - 10) / 2 = 6. Text as wide as the box gives x 0, while
    // y is still centred. Last case: 2 + (10 - 3) / 2 rounds down to 5.
    EXPECT_EQ(CFrameStatic::CentredTextOrigin(CRect(1, 1, 101, 21), CSize(40, 10)), CPoint(31, 6));
    EXPECT_EQ(CFrameStatic::CentredTextOrigin(CRect(1, 1, 101, 21), CSize(100, 10)), CPoint(0, 6));
    EXPECT_EQ(CFrameStatic::CentredTextOrigin(CRect(1, 1, 101, 21), CSize(120, 30)), CPoint(0, 0));
    EXPECT_EQ(CFrameStatic::CentredTextOrigin(CRect(2, 2, 12, 12), CSize(3, 3)), CPoint(5, 5));
}

// The frame is 40 by 20. Column 0 and row 0 take the first edge colour, column 39 and row 19 the
// second, and with no text every inside pixel is ground.
TEST(FrameStatic, EmptyTextPaintsOnlyTheEdgesAndTheGround) {
    SWidgetFixture f;
    CFrameStatic frame(kGround, kText, kFirst, kSecond);
    ASSERT_TRUE(frame.Create("", WS_CHILD | WS_VISIBLE, CRect(10, 10, 50, 30), &f.host, 501));
    CHeadlessPresenter& p = *f.presenter;
    EXPECT_EQ(p.PixelAt(frame, {0, 10}), kFirst);
    EXPECT_EQ(p.PixelAt(frame, {20, 0}), kFirst);
    EXPECT_EQ(p.PixelAt(frame, {39, 10}), kSecond);
    EXPECT_EQ(p.PixelAt(frame, {20, 19}), kSecond);
    for (int y = 1; y < 19; ++y) {
        for (int x = 1; x < 39; ++x) ASSERT_EQ(p.PixelAt(frame, {x, y}), kGround) << x << "," << y;
    }
}

TEST(FrameStatic, LongTextIsClippedInsideTheEdges) {
    SWidgetFixture f;
    CFrameStatic frame(kGround, kText, kFirst, kSecond);
    ASSERT_TRUE(frame.Create("", WS_CHILD | WS_VISIBLE, CRect(10, 10, 50, 30), &f.host, 501));
    // A text far wider than the 38 inside columns, so it must be clipped.
    frame.SetText("WWWWWWWWWWWWWWWWWWWWWWWWWWWW");
    CHeadlessPresenter& p = *f.presenter;
    bool textShown = false;
    // The edge columns keep their colours on every inside row, so the text never paints over them.
    for (int y = 1; y < 19; ++y) {
        EXPECT_EQ(p.PixelAt(frame, {0, y}), kFirst) << y;
        EXPECT_EQ(p.PixelAt(frame, {39, y}), kSecond) << y;
        for (int x = 1; x < 39; ++x) textShown = textShown || p.PixelAt(frame, {x, y}) != kGround;
    }
    EXPECT_TRUE(textShown);
    // The text starts at the left: the first inside columns carry text.
    bool leftColumnsUsed = false;
    for (int y = 1; y < 19; ++y) {
        for (int x = 1; x < 4; ++x)
            leftColumnsUsed = leftColumnsUsed || p.PixelAt(frame, {x, y}) != kGround;
    }
    EXPECT_TRUE(leftColumnsUsed);
}

// The main panel's address box (96 dialog units, 143 to 145 pixels whatever the rounding)
// shows the longest descriptor form in full and clear of its edges; only a longer text is
// shortened in the middle.
TEST(FrameStatic, FittedTextShowsTheLongestDescriptorAndElidesOnlyBeyondIt) {
    const std::string descriptor = "Slot: 5 - GPIB-VXI0::9::24";
    // Widths from the rule above. For each one the full descriptor must come back unshortened.
    for (const int width : {143, 144, 145}) {
        SWidgetFixture f;
        CFrameStatic frame(kGround, kText, kFirst, kSecond, &CFont::SystemFont());
        // Fitting is switched on before the window exists. TextForWidth is asked for the width
        // less 2, the two edge columns: 143 leaves 141.
        frame.FitTextToWidth();
        ASSERT_TRUE(
            frame.Create("", WS_CHILD | WS_VISIBLE, CRect(10, 10, 10 + width, 29), &f.host, 501));
        frame.SetText(descriptor);
        EXPECT_EQ(frame.TextForWidth(width - 2).text, descriptor) << width;
        CHeadlessPresenter& p = *f.presenter;
        bool textShown = false;
        // Columns 1 and width - 2, just inside the edges, must stay ground on every row, so the
        // text keeps a clear column on each side.
        for (int y = 1; y < 18; ++y) {
            EXPECT_EQ(p.PixelAt(frame, {1, y}), kGround)
                << width << " touches the left edge at " << y;
            EXPECT_EQ(p.PixelAt(frame, {width - 2, y}), kGround)
                << width << " touches the right edge at " << y;
            for (int x = 2; x < width - 2; ++x)
                textShown = textShown || p.PixelAt(frame, {x, y}) != kGround;
        }
        EXPECT_TRUE(textShown);
    }
    CFrameStatic frame(kGround, kText, kFirst, kSecond, &CFont::SystemFont());
    frame.FitTextToWidth();
    frame.SetText("Slot: 5 - GPIB-VXI0::9::24 and a great deal more text::INSTR");
    // Within 142 pixels the longer text must be shortened: it contains the elision mark, still
    // begins with "Slot: 5" (rfind from position 0), and measures at most 140, leaving one clear
    // pixel at each side.
    const CFrameStatic::FittedText shown = frame.TextForWidth(142);
    EXPECT_NE(shown.text.find("\xE2\x80\xA6"), std::string::npos) << shown.text;
    EXPECT_EQ(shown.text.rfind("Slot: 5", 0), 0u) << shown.text;
    EXPECT_LE(CDC::MeasureText(shown.font, shown.text).cx, 140) << shown.text;
    // Short texts keep the font they were given.
    frame.SetText("VXI0::40");
    // A short text comes back in the font it was given, not a smaller one.
    EXPECT_EQ(frame.TextForWidth(142).font, CFont::SystemFont());
}

// Both edges share one colour here. Before SetText the left column shows that colour. After
// SetText("") the left column and the far corner are ground, so the whole area was filled.
TEST(FrameStatic, SetTextWithEqualEdgesFillsTheWholeArea) {
    SWidgetFixture f;
    CFrameStatic frame(kGround, kText, kFirst, kFirst);
    ASSERT_TRUE(frame.Create("", WS_CHILD | WS_VISIBLE, CRect(10, 10, 50, 30), &f.host, 501));
    CHeadlessPresenter& p = *f.presenter;
    EXPECT_EQ(p.PixelAt(frame, {0, 10}), kFirst);
    frame.SetText("");
    EXPECT_EQ(p.PixelAt(frame, {0, 10}), kGround);
    EXPECT_EQ(p.PixelAt(frame, {39, 19}), kGround);
}

TEST(FrameStatic, RaisedLookExchangesTheEdges) {
    SWidgetFixture f;
    CFrameStatic frame(kGround, kText, kFirst, kSecond);
    // Swapped before Create, so the first paint already puts the second colour on the left and the
    // first on the right.
    frame.SwapEdges();
    ASSERT_TRUE(frame.Create("", WS_CHILD | WS_VISIBLE, CRect(10, 10, 50, 30), &f.host, 501));
    EXPECT_EQ(f.presenter->PixelAt(frame, {0, 10}), kSecond);
    EXPECT_EQ(f.presenter->PixelAt(frame, {39, 10}), kFirst);
}

// The display button is 50 by 20. Its edges sit one pixel in, at columns 1 and 48, with ground
// from 2 to 47. Setting a text and then clearing it must leave no text pixel there.
TEST(DisplayButton, SetTextWithEmptyTextLeavesOnlyTheGroundInsideTheEdges) {
    SWidgetFixture f;
    CDisplayButton button(kGround, kText, kFirst, kSecond);
    ASSERT_TRUE(
        button.Create("", kOwnerDraw, CRect(10, 10, 60, 30), &f.host, CWidgetHost::kWidgetId));
    button.SetText("0x12");
    button.SetText("");
    CHeadlessPresenter& p = *f.presenter;
    for (int y = 2; y < 18; ++y) {
        for (int x = 2; x < 48; ++x) ASSERT_EQ(p.PixelAt(button, {x, y}), kGround) << x << "," << y;
    }
    EXPECT_EQ(p.PixelAt(button, {1, 10}), kFirst);
    EXPECT_EQ(p.PixelAt(button, {48, 10}), kSecond);
}

TEST(DisplayButton, LongTextStartsAtTheLeftEdgeAndIsClipped) {
    SWidgetFixture f;
    CDisplayButton button(kGround, kText, kFirst, kSecond);
    ASSERT_TRUE(
        button.Create("", kOwnerDraw, CRect(10, 10, 60, 30), &f.host, CWidgetHost::kWidgetId));
    // Long enough to overflow the button. The edge columns 1 and 48 must survive on every row, and
    // the text must start in the first inside columns.
    button.SetText("0x12345678 0x9ABCDEF0 0x12345678");
    CHeadlessPresenter& p = *f.presenter;
    for (int y = 2; y < 18; ++y) {
        EXPECT_EQ(p.PixelAt(button, {1, y}), kFirst) << y;
        EXPECT_EQ(p.PixelAt(button, {48, y}), kSecond) << y;
    }
    bool leftColumnsUsed = false;
    for (int y = 2; y < 18; ++y) {
        for (int x = 2; x < 5; ++x)
            leftColumnsUsed = leftColumnsUsed || p.PixelAt(button, {x, y}) != kGround;
    }
    EXPECT_TRUE(leftColumnsUsed);
}

TEST(DisplayButton, RecordsTheModifiersOfEachPress) {
    SWidgetFixture f;
    CDisplayButton button(kGround, kText, kFirst, kSecond);
    ASSERT_TRUE(
        button.Create("", kOwnerDraw, CRect(10, 10, 60, 30), &f.host, CWidgetHost::kWidgetId));
    CHeadlessPresenter& p = *f.presenter;

    p.HoldShift();
    // Shift is held during a right press. The modifiers are recorded as kShift even though no
    // click follows.
    ASSERT_TRUE(p.RightClickControl(CWidgetHost::kWidgetId));
    EXPECT_EQ(button.m_nPressModifiers, CDisplayButton::kShift);
    EXPECT_EQ(f.host.clicks, 0);  // a right press causes no click

    p.HoldAlt();
    // Shift is still held and Alt is added, so both bits are set on this left click.
    ASSERT_TRUE(p.ClickControl(CWidgetHost::kWidgetId));
    EXPECT_EQ(button.m_nPressModifiers, CDisplayButton::kAlt | CDisplayButton::kShift);
    EXPECT_EQ(f.host.clicks, 1);

    p.ReleaseModifiers();
    p.HoldCtrl();  // Ctrl counts as Alt
    ASSERT_TRUE(p.ClickControl(CWidgetHost::kWidgetId));
    // After ReleaseModifiers, Ctrl alone records just kAlt. Each press overwrites the previous
    // value.
    EXPECT_EQ(button.m_nPressModifiers, CDisplayButton::kAlt);

    p.ReleaseModifiers();
    ASSERT_TRUE(p.ClickControl(CWidgetHost::kWidgetId));
    // With nothing held, the press records 0.
    EXPECT_EQ(button.m_nPressModifiers, 0);
}

TEST(DisplayButton, LooksTheSamePressed) {
    SWidgetFixture f;
    CDisplayButton button(kGround, kText, kFirst, kSecond);
    ASSERT_TRUE(
        button.Create("", kOwnerDraw, CRect(10, 10, 60, 30), &f.host, CWidgetHost::kWidgetId));
    CHeadlessPresenter& p = *f.presenter;
    // While held down, the first edge stays at column 1 and the inside stays ground: no sunken
    // look.
    ASSERT_TRUE(p.MouseDownControl(CWidgetHost::kWidgetId));
    EXPECT_EQ(p.PixelAt(button, {1, 10}), kFirst);
    EXPECT_EQ(p.PixelAt(button, {20, 10}), kGround);
    ASSERT_TRUE(p.MouseUpControl(CWidgetHost::kWidgetId));
}

// Every widget that can hold the keyboard focus shows it with dots one pixel inside the
// rectangle its text (or picture) is clipped to, inverting what lies there, and only while it
// has the focus.
TEST(WidgetFocus, DottedRectangleOnlyWhileFocused) {
    SWidgetFixture f;
    CBitmap picture;
    ASSERT_TRUE(picture.CreateSolid(80, 40, kGround));
    // Bitmap 104 is filled with the ground colour, so the picture widget paints ground and the
    // focus dots invert that.
    f.app.Resources().AddBitmap(104, picture);
    CDisplayButton display(kGround, kText, kFirst, kSecond);
    CToggleButton toggle(std::string("A"), std::string("B"));
    CBitmapStatic logo(104);
    const CRect rect(10, 10, 70, 30);
    ASSERT_TRUE(display.Create("", kOwnerDraw | WS_TABSTOP, rect, &f.host, 501));
    ASSERT_TRUE(toggle.Create("", kOwnerDraw | WS_TABSTOP, CRect(10, 40, 70, 60), &f.host, 502));
    ASSERT_TRUE(
        logo.Create("", WS_CHILD | WS_VISIBLE | WS_TABSTOP, CRect(10, 70, 70, 90), &f.host, 503));
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    struct Case {
        const char* name;
        CWnd* widget;
        int inset;  // of the focus dots from the control's edge
        COLORREF under;
    };
    // The display's dots sit 3 in, the toggle's 4 in over the button face, and the picture's 1 in.
    // All three widgets are 60 by 20.
    const Case cases[] = {
        {"display", &display, 3, kGround},
        {"toggle", &toggle, 4, face},
        {"picture", &logo, 1, kGround},
    };
    CHeadlessPresenter& p = *f.presenter;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CRect r = c.widget->GetClientRect();
        // The top-left and bottom-left corners of the dotted rectangle. For the display, inset 3
        // gives (3, 3) and (3, 16).
        const CPoint corners[] = {{c.inset, c.inset}, {c.inset, r.bottom - 1 - c.inset}};
        for (CPoint at : corners)
            EXPECT_EQ(p.PixelAt(*c.widget, at), c.under) << at.x << "," << at.y;
        c.widget->SetFocus();
        for (CPoint at : corners) {
            // XOR with 0xFFFFFF inverts every colour channel, which is what a focus dot does to
            // the pixel below it.
            EXPECT_EQ(p.PixelAt(*c.widget, at), c.under ^ 0xFFFFFFu) << at.x << "," << at.y;
        }
        // Every second pixel along the edge, and nothing outside it.
        EXPECT_EQ(p.PixelAt(*c.widget, {c.inset + 1, c.inset}), c.under);
        // Dots fall on every second pixel: inset + 1 is left alone, inset + 2 is inverted.
        EXPECT_EQ(p.PixelAt(*c.widget, {c.inset + 2, c.inset}), c.under ^ 0xFFFFFFu);
        // For the picture the inset is 1, and column 0 is its own border area, so the outside
        // check is skipped.
        if (c.inset > 1) {
            EXPECT_EQ(p.PixelAt(*c.widget, {c.inset - 1, c.inset}), c.under);
        }
        // Moving the focus to the host removes the dots and restores the colours beneath them.
        f.host.SetFocus();
        for (CPoint at : corners)
            EXPECT_EQ(p.PixelAt(*c.widget, at), c.under) << at.x << "," << at.y;
    }
}
