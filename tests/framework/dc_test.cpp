#include "framework/dc.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

#include "framework/dialog_template.h"
#include "framework/popup_placement.h"
#include "framework/system_colours.h"
#include "framework/ui_scale.h"

namespace {

// A white image surface with a CDC on it, and a pixel reader in COLORREF form.
class Canvas {
public:
    Canvas(int w, int h) : m_surface(cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h)) {
        cairo_t* cr = cairo_create(m_surface);
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_paint(cr);
        cairo_destroy(cr);
        m_dc = std::make_unique<CDC>(m_surface);
    }
    ~Canvas() {
        m_dc.reset();
        cairo_surface_destroy(m_surface);
    }
    CDC& dc() { return *m_dc; }
    COLORREF At(int x, int y) {
        cairo_surface_flush(m_surface);
        const unsigned char* data = cairo_image_surface_get_data(m_surface);
        const int stride = cairo_image_surface_get_stride(m_surface);
        const std::uint32_t v = reinterpret_cast<const std::uint32_t*>(data + y * stride)[x];
        return RGB(static_cast<int>((v >> 16) & 0xFF), static_cast<int>((v >> 8) & 0xFF),
                   static_cast<int>(v & 0xFF));
    }
    bool Painted(int x, int y) { return At(x, y) != RGB(255, 255, 255); }

private:
    cairo_surface_t* m_surface;
    std::unique_ptr<CDC> m_dc;
};

constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);

TEST(ColourTest, ColorRefIsBlueGreenRed) {
    EXPECT_EQ(RGB(0x12, 0x34, 0x56), 0x00563412u);
    EXPECT_EQ(GetRValue(0x00563412u), 0x12);
    EXPECT_EQ(GetBValue(0x00563412u), 0x56);
    EXPECT_EQ(GetSysColor(COLOR_BTNFACE), 0xC0C0C0u);
    EXPECT_EQ(GetSysColor(COLOR_BTNSHADOW), 0x808080u);
    EXPECT_EQ(GetSysColor(COLOR_BTNHIGHLIGHT), 0xFFFFFFu);
}

// Each coordinate converts on its own and rounds half away from zero, as the classic
// conversion does: 177 units are 265.5 pixels, shown as 266.
TEST(DialogUnitTest, ConvertWithBaseUnitsSixAndThirteenRounded) {
    struct Case {
        int units, x, y;
    } const cases[] = {{0, 0, 0},      {1, 2, 2},       {2, 3, 3},    {3, 5, 5},   {12, 18, 20},
                       {70, 105, 114}, {177, 266, 288}, {-1, -2, -2}, {-3, -5, -5}};
    for (const Case& c : cases) {
        EXPECT_EQ(DialogUnitsToPixelsX(c.units), c.x) << c.units;
        EXPECT_EQ(DialogUnitsToPixelsY(c.units), c.y) << c.units;
    }
    EXPECT_EQ(MapDialogRect({0, 0, 177, 173}).Size(), CSize(266, 281));
    EXPECT_EQ(MapDialogRect({4, 30, 169, 138}), CRect(6, 49, 260, 273));
    EXPECT_EQ(MapDialogRect({232 - 232, 0, 232, 92}).Size(), CSize(348, 150));
}

// SFP_SCALE first, then GDK_SCALE, then Xft.dpi / 96, else 1; a bad SFP_SCALE is explained.
TEST(UiScaleTest, SourcesInOrderWithRangesAndWarnings) {
    using S = std::optional<std::string>;
    struct Case {
        S sfp, gdk, dpi;
        double scale;
        bool warns;
    } const cases[] = {
        {{}, {}, {}, 1.0, false},
        {S("2"), S("3"), S("288"), 2.0, false},
        {S("1.5"), {}, {}, 1.5, false},
        {S("4"), {}, {}, 4.0, false},
        {S("0.5"), S("2"), {}, 2.0, true},
        {S("5"), {}, {}, 1.0, true},
        {S("two"), {}, S("192"), 2.0, true},
        {S("2x"), {}, {}, 1.0, true},
        {S("nan"), {}, {}, 1.0, true},
        {{}, S("2"), S("96"), 2.0, false},
        {{}, S("8"), S("144"), 1.5, false},
        {{}, {}, S("192"), 2.0, false},
        {{}, {}, S("72"), 1.0, false},
        {{}, {}, S("96"), 1.0, false},
        {{}, {}, S("1000"), 4.0, false},
        {{}, {}, S("bad"), 1.0, false},
    };
    for (const Case& c : cases) {
        std::string warning;
        EXPECT_DOUBLE_EQ(ResolveUiScale({c.sfp, c.gdk, c.dpi}, &warning), c.scale)
            << c.sfp.value_or("-") << " " << c.gdk.value_or("-") << " " << c.dpi.value_or("-");
        EXPECT_EQ(!warning.empty(), c.warns) << warning;
        if (c.warns) {
            EXPECT_NE(warning.find(*c.sfp), std::string::npos) << warning;
        }
    }
}

// Below the anchor when it fits, above when only that fits, else the larger side, cut; always
// moved left to stay on the screen.
TEST(PopupPlacementTest, BelowAboveAndScreenEdges) {
    const CRect screen(0, 0, 1024, 768);
    struct Case {
        CRect anchor;
        CSize size;
        CRect placed;
    } const cases[] = {
        {{100, 100, 200, 120}, {100, 80}, {100, 120, 200, 200}},    // below
        {{100, 700, 200, 720}, {100, 80}, {100, 620, 200, 700}},    // no room below: above
        {{100, 668, 200, 688}, {100, 80}, {100, 688, 200, 768}},    // just fits below
        {{980, 100, 1080, 120}, {100, 80}, {924, 120, 1024, 200}},  // right edge: moved left
        {{-30, 100, 70, 120}, {100, 80}, {0, 120, 100, 200}},       // left edge: moved right
        {{100, 300, 200, 320}, {100, 900}, {100, 320, 200, 768}},   // room on neither: below, cut
        {{100, 600, 200, 620}, {100, 900}, {100, 0, 200, 600}},     // more room above: cut
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PlacePopup(c.anchor, c.size, screen), c.placed)
            << c.anchor.left << "," << c.anchor.top;
    }
}

TEST(UiScaleTest, LogicalAndDevicePixels) {
    EXPECT_EQ(ToDevice(266, 2.0), 532);
    EXPECT_EQ(ToDevice(301, 1.5), 452);
    EXPECT_EQ(ToDeviceCover(CRect(1, 1, 3, 3), 1.5), CRect(1, 1, 5, 5));
    EXPECT_EQ(ToLogical(5, 2.0), 2);
    EXPECT_EQ(ToLogical(-1, 2.0), -1);
}

// The framed-text edge: a 2-pixel pen along the rectangle's border shows one pixel inside.
TEST(CdcPixelTest, TwoPixelPenEdgeShowsOnePixelInside) {
    Canvas c(40, 30);
    const CRect r(10, 5, 30, 25);
    c.dc().SelectObject(CPen(PS_SOLID, 2, kRed));
    c.dc().MoveTo(r.left, r.bottom);
    c.dc().LineTo(r.left, r.top);
    c.dc().LineTo(r.right, r.top);
    c.dc().SelectObject(CPen(PS_SOLID, 2, kBlue));
    c.dc().LineTo(r.right, r.bottom);
    c.dc().LineTo(r.left, r.bottom);
    EXPECT_EQ(c.At(10, 15), kRed);   // left column
    EXPECT_EQ(c.At(9, 15), kRed);    // and the one outside
    EXPECT_EQ(c.At(20, 5), kRed);    // top row
    EXPECT_EQ(c.At(29, 15), kBlue);  // right column, inside
    EXPECT_EQ(c.At(30, 15), kBlue);
    EXPECT_EQ(c.At(20, 24), kBlue);  // bottom row, inside
    EXPECT_FALSE(c.Painted(11, 15));
    EXPECT_FALSE(c.Painted(20, 6));
    EXPECT_FALSE(c.Painted(28, 15));
    EXPECT_FALSE(c.Painted(20, 23));
}

TEST(CdcPixelTest, OnePixelLineLeavesOutItsLastPoint) {
    Canvas c(20, 20);
    c.dc().SelectObject(CPen(PS_SOLID, 1, kRed));
    c.dc().MoveTo(2, 3);
    c.dc().LineTo(8, 3);
    EXPECT_EQ(c.At(2, 3), kRed);
    EXPECT_EQ(c.At(7, 3), kRed);
    EXPECT_FALSE(c.Painted(8, 3));
    EXPECT_FALSE(c.Painted(5, 2));
    EXPECT_FALSE(c.Painted(5, 4));
    // No anti-aliasing: a diagonal line has only pure pixels.
    c.dc().MoveTo(0, 10);
    c.dc().LineTo(9, 19);
    for (int i = 0; i < 9; ++i) EXPECT_EQ(c.At(i, 10 + i), kRed);
    EXPECT_FALSE(c.Painted(1, 10));
}

TEST(CdcPixelTest, EllipseIsInscribedInItsRectangle) {
    Canvas c(30, 30);
    c.dc().SelectObject(CPen(PS_SOLID, 1, kBlue));
    c.dc().SelectObject(CBrush(kRed));
    const CRect r(4, 6, 16, 18);  // 12 x 12
    c.dc().Ellipse(r);
    EXPECT_EQ(c.At(4, 11), kBlue);   // left edge, middle row
    EXPECT_EQ(c.At(15, 12), kBlue);  // right edge (last column inside)
    EXPECT_EQ(c.At(10, 6), kBlue);   // top
    EXPECT_EQ(c.At(9, 17), kBlue);   // bottom (last row inside)
    EXPECT_EQ(c.At(10, 12), kRed);   // filled inside
    EXPECT_FALSE(c.Painted(3, 11));
    EXPECT_FALSE(c.Painted(16, 12));
    EXPECT_FALSE(c.Painted(10, 5));
    EXPECT_FALSE(c.Painted(10, 18));
    EXPECT_FALSE(c.Painted(4, 6));  // the corner stays outside the circle
    for (int y = 0; y < 30; ++y) {
        for (int x = 0; x < 30; ++x) {
            const COLORREF v = c.At(x, y);
            EXPECT_TRUE(v == kRed || v == kBlue || v == RGB(255, 255, 255)) << x << "," << y;
        }
    }
}

// The lamp's shading arc: counter-clockwise from 225 degrees (lower left) to 45 degrees (upper
// right), over the lower-right half of the circle.
TEST(CdcPixelTest, ArcRunsCounterClockwiseBetweenItsEndPoints) {
    Canvas c(20, 20);
    const CRect s(2, 2, 14, 14);
    const int r = (s.right - s.left) / 2;
    const double a = 0.7853975;
    const CPoint start(static_cast<int>(s.left + r - r * std::cos(a)),
                       static_cast<int>(s.top + r + r * std::sin(a)));
    const CPoint end(static_cast<int>(s.left + r + r * std::cos(a)),
                     static_cast<int>(s.top + r - r * std::sin(a)));
    c.dc().SelectObject(CPen(PS_SOLID, 1, kBlue));
    c.dc().Arc(s, start, end);
    EXPECT_EQ(c.At(13, 8), kBlue);  // rightmost point (0 degrees)
    EXPECT_EQ(c.At(8, 13), kBlue);  // lowest point (270 degrees)
    EXPECT_FALSE(c.Painted(2, 8));  // leftmost point is on the other half
    EXPECT_FALSE(c.Painted(8, 2));  // so is the top
    // The arc reaches the rays through its end points: a painted pixel within one pixel of
    // where each ray meets the circle.
    auto nearPainted = [&](double angleDeg) {
        const double cx = 8.0, cy = 8.0, rad = 5.5, t = angleDeg * M_PI / 180.0;
        const int px = static_cast<int>(std::floor(cx + rad * std::cos(t)));
        const int py = static_cast<int>(std::floor(cy - rad * std::sin(t)));
        for (int dy = -1; dy <= 1; ++dy) {
            for (int dx = -1; dx <= 1; ++dx) {
                if (c.Painted(px + dx, py + dy)) return true;
            }
        }
        return false;
    };
    EXPECT_TRUE(nearPainted(225));
    EXPECT_TRUE(nearPainted(45));
    EXPECT_FALSE(nearPainted(135));
}

TEST(CdcPixelTest, RectangleOutlinesAndFillsInside) {
    Canvas c(20, 20);
    c.dc().SelectObject(CPen(PS_SOLID, 1, kBlue));
    c.dc().SelectObject(CBrush(kRed));
    c.dc().Rectangle(CRect(2, 2, 10, 8));
    EXPECT_EQ(c.At(2, 2), kBlue);
    EXPECT_EQ(c.At(9, 7), kBlue);
    EXPECT_EQ(c.At(5, 5), kRed);
    EXPECT_FALSE(c.Painted(10, 5));
    EXPECT_FALSE(c.Painted(5, 8));
}

TEST(CdcTextTest, OpaqueAndTransparentBackgroundsAndClipping) {
    Canvas c(120, 30);
    c.dc().SelectObject(CFont::DialogFont());
    const CSize size = c.dc().GetTextExtent("Readings");
    EXPECT_GT(size.cx, 20);
    EXPECT_GE(size.cy, 11);
    EXPECT_LE(size.cy, 16);
    c.dc().SetBkMode(OPAQUE);
    c.dc().SetBkColor(kBlue);
    c.dc().SetTextColor(kRed);
    c.dc().TextOut(0, 0, "Readings");
    EXPECT_EQ(c.At(size.cx - 1, 0), kBlue);  // the text box is filled
    EXPECT_FALSE(c.Painted(size.cx + 1, 0));
    // Transparent text clipped to a rectangle paints nothing outside it.
    c.dc().SetBkMode(TRANSPARENT);
    const CRect clip(0, 16, 10, 30);
    c.dc().ExtTextOut(0, 16, ETO_CLIPPED, &clip, "WWWWWWWW");
    bool inside = false;
    for (int y = 16; y < 30; ++y) {
        for (int x = 0; x < 120; ++x) {
            if (x >= 10) {
                EXPECT_FALSE(c.Painted(x, y)) << x << "," << y;
            }
            if (x < 10 && c.Painted(x, y)) inside = true;
        }
    }
    EXPECT_TRUE(inside);
}

TEST(CdcTextTest, InvalidUtf8IsShownAndDoesNotBreakTheContext) {
    Canvas c(60, 20);
    const std::string bytes = "\xB5\xFF<0>";
    EXPECT_EQ(CDC::ToValidUtf8(bytes), "\xC2\xB5\xC3\xBF<0>");
    c.dc().TextOut(0, 0, bytes);
    c.dc().FillSolidRect(CRect(50, 10, 55, 15), kRed);
    EXPECT_EQ(cairo_status(c.dc().Context()), CAIRO_STATUS_SUCCESS);
    EXPECT_EQ(c.At(52, 12), kRed);
}

// A context keeps the fonts it has resolved for every CDC drawing through it (the paint pass
// gives each window a CDC of its own on one context): another font, or the same font under
// another scale, must still measure as on a context of its own.
TEST(CdcTextTest, KeptFontsFollowTheFontAndTheScale) {
    const CFont bold("DejaVu Sans", 20, true);
    auto measure = [](cairo_t* cr, const CFont& font, double scale) {
        cairo_save(cr);
        cairo_scale(cr, scale, scale);
        CSize size;
        {
            CDC dc(cr);
            dc.SelectObject(font);
            size = dc.GetTextExtent("Readings 0x1F");
        }
        cairo_restore(cr);
        return size;
    };
    auto fresh = [&](const CFont& font, double scale) {
        cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1, 1);
        cairo_t* cr = cairo_create(s);
        const CSize size = measure(cr, font, scale);
        cairo_destroy(cr);
        cairo_surface_destroy(s);
        return size;
    };
    const CFont& dialog = CFont::DialogFont();
    ASSERT_NE(fresh(dialog, 1), fresh(bold, 1));
    ASSERT_NE(fresh(dialog, 1), fresh(dialog, 0.7));
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1, 1);
    cairo_t* shared = cairo_create(s);
    for (int pass = 0; pass < 2; ++pass) {  // the second pass finds every font kept
        for (const CFont* font : {&dialog, &bold}) {
            for (double scale : {1.0, 0.7}) {
                EXPECT_EQ(measure(shared, *font, scale), fresh(*font, scale))
                    << font->PixelHeight() << " px at " << scale;
            }
        }
    }
    cairo_destroy(shared);
    cairo_surface_destroy(s);
}

TEST(CdcTextTest, PrefixMarksUnderlineTheMnemonic) {
    int index = -1;
    EXPECT_EQ(CDC::StripPrefix("E&xit", &index), "Exit");
    EXPECT_EQ(index, 1);
    EXPECT_EQ(CDC::StripPrefix("Plug && Play", &index), "Plug & Play");
    EXPECT_EQ(index, -1);
}

TEST(CdcStateTest, SaveAndRestoreBringBackObjectsAndClip) {
    Canvas c(20, 20);
    c.dc().SetTextColor(kRed);
    const int saved = c.dc().SaveDC();
    c.dc().SetTextColor(kBlue);
    c.dc().IntersectClipRect(CRect(0, 0, 5, 5));
    c.dc().RestoreDC(saved);
    EXPECT_EQ(c.dc().GetTextColor(), kRed);
    c.dc().FillSolidRect(CRect(10, 10, 12, 12), kBlue);
    EXPECT_EQ(c.At(11, 11), kBlue);
}

}  // namespace
