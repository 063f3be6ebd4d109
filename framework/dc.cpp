/*
 * CDC puts a GDI-style drawing API over a cairo context, keeping the pen, brush, font, colours,
 * background mode and origin in m_state. SelectObject and the colour setters only record values in
 * m_state. Each drawing call reads m_state and turns it into cairo fills or strokes; width-1 lines
 * and frames are built from whole-pixel rectangles. Text calls go through Resolve, which keeps
 * resolved fonts on the context keyed by font and transformation, and they pass their text through
 * ToValidUtf8 first. SaveDC/RestoreDC pair each cairo_save with a copy of m_state, and a
 * non-owning CDC restores the caller's context when destroyed.
 */
#include "framework/dc.h"

#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

// Shapes are drawn without antialiasing so that integer rectangles cover exactly their pixels,
// while glyphs keep grey antialiasing with slight hinting and hinted metrics.
void ApplyCrispDefaults(cairo_t* cr) {
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_SLIGHT);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_ON);
    // cairo copies the options into the context, so they can be destroyed right after.
    cairo_set_font_options(cr, options);
    cairo_font_options_destroy(options);
}

// A font as cairo draws it on a context at the context's scale, with its metrics. Resolving a
// font (face, size, scale) costs more than measuring a short text with it, and every text call
// measures, so a context keeps the fonts it has resolved (as cairo user data): the windows of
// one paint pass share them. Each kept entry holds a reference to its scaled font.
struct ResolvedFont {
    CFont font;
    double xx = 0, yx = 0, xy = 0, yy = 0;  // the linear part of the transformation it is for
    // A reference of its own, released either when the entry is evicted in Resolve or by
    // ~ResolvedFonts.
    cairo_scaled_font_t* scaled = nullptr;
    TextMetrics metrics;
};

// Not copyable because the destructor releases each scaled font once; a copy would release the
// same references twice.
struct ResolvedFonts {
    std::vector<ResolvedFont> entries;
    ResolvedFonts() = default;
    ResolvedFonts(const ResolvedFonts&) = delete;
    ResolvedFonts& operator=(const ResolvedFonts&) = delete;
    ~ResolvedFonts() {
        for (ResolvedFont& e : entries) cairo_scaled_font_destroy(e.scaled);
    }
};

// A context draws with a handful of fonts; beyond that the oldest is resolved again when needed.
constexpr size_t kKeptFonts = 8;

// Only its address matters: cairo finds a context's fonts by it.
const cairo_user_data_key_t kResolvedFontsKey{};

// The context's kept fonts; null when cairo cannot keep them (out of memory).
ResolvedFonts* KeptFonts(cairo_t* cr) {
    if (void* data = cairo_get_user_data(cr, &kResolvedFontsKey)) {
        return static_cast<ResolvedFonts*>(data);
    }
    auto fonts = std::make_unique<ResolvedFonts>();
    const cairo_status_t status =
        cairo_set_user_data(cr, &kResolvedFontsKey, fonts.get(),
                            [](void* p) { delete static_cast<ResolvedFonts*>(p); });
    // On success cairo owns the list and deletes it through the lambda when the context is
    // destroyed, so the unique_ptr gives it up; on failure the unique_ptr deletes it here.
    return status == CAIRO_STATUS_SUCCESS ? fonts.release() : nullptr;
}

// Ascent and descent are rounded up, but a value just over a whole number is not: 12.004 gives 12,
// while 12.3 gives 13. Height is their sum.
TextMetrics MetricsOf(cairo_scaled_font_t* scaled) {
    cairo_font_extents_t fe;
    cairo_scaled_font_extents(scaled, &fe);
    TextMetrics m;
    m.ascent = static_cast<int>(std::ceil(fe.ascent - 0.01));
    m.descent = static_cast<int>(std::ceil(fe.descent - 0.01));
    m.height = m.ascent + m.descent;
    return m;
}

// The font's pixel height becomes cairo's font size, and slant is always normal.
void SelectFont(cairo_t* cr, const CFont& font) {
    cairo_select_font_face(cr, font.Face().c_str(), CAIRO_FONT_SLANT_NORMAL,
                           font.IsBold() ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, font.PixelHeight());
}

// The font resolved for the context's current transformation. The scaled font is borrowed: the
// context keeps it (or, when it cannot keep fonts, has it selected) until the next call.
struct FontUse {
    cairo_scaled_font_t* scaled = nullptr;
    TextMetrics metrics;
};

FontUse Resolve(cairo_t* cr, const CFont& font) {
    ResolvedFonts* kept = KeptFonts(cr);
    // Without a cache the font is selected on the context itself, and the returned scaled font is
    // the context's own.
    if (kept == nullptr) {
        SelectFont(cr, font);
        cairo_scaled_font_t* scaled = cairo_get_scaled_font(cr);
        return {scaled, MetricsOf(scaled)};
    }
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    for (const ResolvedFont& e : kept->entries) {
        // Only the linear part of the matrix is compared, so a translation such as OffsetOrigin
        // reuses the same entry.
        if (e.font == font && e.xx == m.xx && e.yx == m.yx && e.xy == m.xy && e.yy == m.yy) {
            return {e.scaled, e.metrics};
        }
    }
    cairo_save(cr);
    SelectFont(cr, font);
    ResolvedFont e{
        font, m.xx, m.yx, m.xy, m.yy, cairo_scaled_font_reference(cairo_get_scaled_font(cr)), {}};
    // The restore puts back the caller's font selection; the reference taken above keeps the
    // scaled font alive past it.
    cairo_restore(cr);
    e.metrics = MetricsOf(e.scaled);
    // Entries are evicted in insertion order, not by use: the ninth distinct font or scale drops
    // the first one resolved.
    if (kept->entries.size() >= kKeptFonts) {
        cairo_scaled_font_destroy(kept->entries.front().scaled);
        kept->entries.erase(kept->entries.begin());
    }
    kept->entries.push_back(e);
    return {e.scaled, e.metrics};
}

}  // namespace

// Owning: the context is created here and destroyed in ~CDC.
CDC::CDC(cairo_surface_t* target) : m_cr(cairo_create(target)), m_owned(true) {
    ApplyCrispDefaults(m_cr);
}

// The save lets ~CDC hand the borrowed context back with its state, including the defaults set
// next, undone.
CDC::CDC(cairo_t* context) : m_cr(context), m_owned(false) {
    cairo_save(m_cr);
    ApplyCrispDefaults(m_cr);
}

CDC::CDC(cairo_t* context, bool takeOwnership) : m_cr(context), m_owned(takeOwnership) {
    if (!m_owned) cairo_save(m_cr);
    ApplyCrispDefaults(m_cr);
}

CDC::~CDC() {
    if (m_owned) {
        cairo_destroy(m_cr);
    } else {
        // Outstanding SaveDC levels are unwound before the constructor's own save, since
        // cairo_restore pops in LIFO order.
        while (!m_saved.empty()) {
            cairo_restore(m_cr);
            m_saved.pop_back();
        }
        cairo_restore(m_cr);
    }
}

CPen CDC::SelectObject(const CPen& pen) {
    CPen old = m_state.pen;
    m_state.pen = pen;
    return old;
}

CBrush CDC::SelectObject(const CBrush& brush) {
    CBrush old = m_state.brush;
    m_state.brush = brush;
    return old;
}

CFont CDC::SelectObject(const CFont& font) {
    CFont old = m_state.font;
    m_state.font = font;
    return old;
}

COLORREF CDC::SetTextColor(COLORREF colour) {
    COLORREF old = m_state.textColour;
    m_state.textColour = colour;
    return old;
}

COLORREF CDC::SetBkColor(COLORREF colour) {
    COLORREF old = m_state.bkColour;
    m_state.bkColour = colour;
    return old;
}

int CDC::SetBkMode(int mode) {
    int old = m_state.bkMode;
    m_state.bkMode = mode;
    return old;
}

// Returns the 1-based level just pushed; each level holds one cairo save and one copy of m_state,
// so RestoreDC can undo both together.
int CDC::SaveDC() {
    cairo_save(m_cr);
    m_saved.push_back(m_state);
    return static_cast<int>(m_saved.size());
}

bool CDC::RestoreDC(int saved) {
    if (m_saved.empty()) return false;
    // A negative level counts from the top. With three levels, -1 gives 3 and pops one level, and
    // 2 pops levels 3 and 2, leaving m_state as it was when level 2 was saved. A level of 0 fails.
    int target = saved < 0 ? static_cast<int>(m_saved.size()) + saved + 1 : saved;
    if (target < 1 || target > static_cast<int>(m_saved.size())) return false;
    while (static_cast<int>(m_saved.size()) >= target) {
        m_state = m_saved.back();
        m_saved.pop_back();
        cairo_restore(m_cr);
    }
    return true;
}

void CDC::IntersectClipRect(const CRect& rect) {
    // A negative width or height is clamped to 0, so an inverted rectangle clips everything away.
    // The clip lasts until the next cairo restore.
    cairo_rectangle(m_cr, rect.left, rect.top, rect.Width() > 0 ? rect.Width() : 0,
                    rect.Height() > 0 ? rect.Height() : 0);
    cairo_clip(m_cr);
}

void CDC::OffsetOrigin(int dx, int dy) {
    cairo_translate(m_cr, dx, dy);
    // The origin is recorded in m_state so that RestoreDC brings it back along with cairo's
    // matrix.
    m_state.origin = m_state.origin + CPoint(dx, dy);
}

void CDC::SetSource(COLORREF c) const {
    cairo_set_source_rgb(m_cr, GetRValue(c) / 255.0, GetGValue(c) / 255.0, GetBValue(c) / 255.0);
}

// Called with integer coordinates and no antialiasing, so the fill covers exactly the rectangle's
// pixels.
void CDC::FillPixels(const CRect& rect, COLORREF colour) {
    if (rect.IsRectEmpty()) return;
    SetSource(colour);
    cairo_rectangle(m_cr, rect.left, rect.top, rect.Width(), rect.Height());
    cairo_fill(m_cr);
}

CPoint CDC::MoveTo(int x, int y) {
    CPoint old = m_pos;
    m_pos = {x, y};
    return old;
}

bool CDC::LineTo(int x, int y) {
    CPoint to{x, y};
    if (m_state.pen.Style() != PS_NULL) StrokeSegment(m_pos, to);
    // The position moves even when the null pen draws nothing.
    m_pos = to;
    return true;
}

// One pen stroke from a to b. Width 1 follows the classic rule: every pixel of the line but
// the last. Wider pens are centred on the line with round ends; horizontal and vertical ones
// are filled as exact rectangles so that edges land on whole pixels.
void CDC::StrokeSegment(CPoint a, CPoint b) {
    const int w = m_state.pen.Width();
    const COLORREF colour = m_state.pen.Colour();
    if (w == 1) {
        if (a == b) return;
        SetSource(colour);
        int dx = std::abs(b.x - a.x), sx = a.x < b.x ? 1 : -1;
        int dy = -std::abs(b.y - a.y), sy = a.y < b.y ? 1 : -1;
        // Error-term line stepping. The loop stops on reaching b, so b itself is not plotted:
        // (0,0) to (3,1) plots (0,0), (1,0) and (2,1).
        int err = dx + dy;
        CPoint p = a;
        while (p != b) {
            cairo_rectangle(m_cr, p.x, p.y, 1, 1);
            int e2 = 2 * err;
            if (e2 >= dy) {
                err += dy;
                p.x += sx;
            }
            if (e2 <= dx) {
                err += dx;
                p.y += sy;
            }
        }
        // All pixels of the line are filled by one cairo_fill.
        cairo_fill(m_cr);
        return;
    }
    // For w=3, lo=1 covers x-1..x+1; for w=4, lo=2 covers x-2..x+1.
    const int lo = w / 2;  // pixels before the line's coordinate
    if (a.x == b.x) {
        // Unlike width 1, both ends are covered and extended by the pen: (5,10) to (5,20) with w=3
        // fills columns 4..6 and rows 9..21.
        int y0 = std::min(a.y, b.y) - lo, y1 = std::max(a.y, b.y) - lo + w;
        FillPixels(CRect(a.x - lo, y0, a.x - lo + w, y1), colour);
        return;
    }
    if (a.y == b.y) {
        int x0 = std::min(a.x, b.x) - lo, x1 = std::max(a.x, b.x) - lo + w;
        FillPixels(CRect(x0, a.y - lo, x1, a.y - lo + w), colour);
        return;
    }
    // Odd widths are centred on pixel centres, and even widths on pixel boundaries, so the stroke
    // edges fall on whole pixels.
    const double off = (w % 2 == 1) ? 0.5 : 0.0;
    SetSource(colour);
    cairo_set_line_width(m_cr, w);
    cairo_set_line_cap(m_cr, CAIRO_LINE_CAP_ROUND);
    cairo_move_to(m_cr, a.x + off, a.y + off);
    cairo_line_to(m_cr, b.x + off, b.y + off);
    cairo_stroke(m_cr);
}

void CDC::SetPixel(int x, int y, COLORREF colour) {
    FillPixels(CRect(x, y, x + 1, y + 1), colour);
}

void CDC::FillSolidRect(const CRect& rect, COLORREF colour) {
    FillPixels(rect, colour);
}

void CDC::InvertRect(const CRect& rect) {
    if (rect.IsRectEmpty()) return;
    cairo_save(m_cr);
    // DIFFERENCE with white gives 1-c in each channel, which inverts the colour; the save and
    // restore keep the operator from affecting later drawing.
    cairo_set_operator(m_cr, CAIRO_OPERATOR_DIFFERENCE);
    cairo_set_source_rgb(m_cr, 1.0, 1.0, 1.0);
    cairo_rectangle(m_cr, rect.left, rect.top, rect.Width(), rect.Height());
    cairo_fill(m_cr);
    cairo_restore(m_cr);
}

void CDC::FillRect(const CRect& rect, const CBrush& brush) {
    // A hollow brush fills nothing.
    if (!brush.IsHollow()) FillPixels(rect, brush.Colour());
}

void CDC::FrameRect(const CRect& r, COLORREF colour) {
    Draw3dRect(r, colour, colour);
}

// The top-left colour gets the top row and left column, each without its last pixel; the
// bottom-right colour gets the full right column and bottom row. So both the top-right and
// bottom-left corners take bottomRight.
void CDC::Draw3dRect(const CRect& r, COLORREF topLeft, COLORREF bottomRight) {
    if (r.IsRectEmpty()) return;
    FillPixels(CRect(r.left, r.top, r.right - 1, r.top + 1), topLeft);
    FillPixels(CRect(r.left, r.top, r.left + 1, r.bottom - 1), topLeft);
    FillPixels(CRect(r.right - 1, r.top, r.right, r.bottom), bottomRight);
    FillPixels(CRect(r.left, r.bottom - 1, r.right, r.bottom), bottomRight);
}

bool CDC::Rectangle(const CRect& r) {
    if (r.IsRectEmpty()) return false;
    const bool pen = m_state.pen.Style() != PS_NULL;
    CRect inner = r;
    // The fill is pulled in by one pixel so it does not overlap a one-pixel frame.
    if (pen) inner.DeflateRect(1);
    FillRect(inner, m_state.brush);
    if (!pen) return true;
    if (m_state.pen.Width() == 1) {
        FrameRect(r, m_state.pen.Colour());
    } else {
        // Wider pens are drawn through LineTo, centred on the edge pixels; the caller's current
        // position is restored afterwards.
        CPoint save = m_pos;
        MoveTo(r.left, r.top);
        LineTo(r.right - 1, r.top);
        LineTo(r.right - 1, r.bottom - 1);
        LineTo(r.left, r.bottom - 1);
        LineTo(r.left, r.top);
        m_pos = save;
    }
    return true;
}

// An ellipse path inscribed in rect, its outline pulled in by inset pixels.
void CDC::EllipsePath(const CRect& r, double inset) const {
    const double cx = (r.left + r.right) / 2.0, cy = (r.top + r.bottom) / 2.0;
    const double rx = r.Width() / 2.0 - inset, ry = r.Height() / 2.0 - inset;
    if (rx <= 0 || ry <= 0) return;
    cairo_save(m_cr);
    cairo_translate(m_cr, cx, cy);
    cairo_scale(m_cr, rx, ry);
    cairo_new_sub_path(m_cr);
    cairo_arc(m_cr, 0, 0, 1, 0, 2 * M_PI);
    cairo_restore(m_cr);
}

bool CDC::Ellipse(const CRect& r) {
    if (r.IsRectEmpty()) return false;
    const bool pen = m_state.pen.Style() != PS_NULL;
    const int w = pen ? m_state.pen.Width() : 0;
    if (!m_state.brush.IsHollow()) {
        // The inset of w/2 keeps a stroke of width w inside rect. The fill and the stroke each
        // consume the path, so it is built twice.
        EllipsePath(r, w / 2.0);
        SetSource(m_state.brush.Colour());
        cairo_fill(m_cr);
    }
    if (pen) {
        EllipsePath(r, w / 2.0);
        SetSource(m_state.pen.Colour());
        // The width is set after EllipsePath's restore, so it is in pixels rather than scaled by
        // the radii.
        cairo_set_line_width(m_cr, w);
        cairo_stroke(m_cr);
    }
    return true;
}

bool CDC::Arc(const CRect& r, CPoint start, CPoint end) {
    if (r.IsRectEmpty() || m_state.pen.Style() == PS_NULL) return false;
    const int w = m_state.pen.Width();
    const double cx = (r.left + r.right) / 2.0, cy = (r.top + r.bottom) / 2.0;
    const double rx = r.Width() / 2.0 - w / 2.0, ry = r.Height() / 2.0 - w / 2.0;
    if (rx <= 0 || ry <= 0) return false;
    // Angles are taken on the ellipse normalised to a unit circle, so start and end only give
    // directions. Equal directions become a2 = a1 - 2π, a full ellipse.
    const double a1 = std::atan2((start.y - cy) / ry, (start.x - cx) / rx);
    double a2 = std::atan2((end.y - cy) / ry, (end.x - cx) / rx);
    // Counter-clockwise on screen is towards smaller angles in y-down coordinates.
    if (a2 >= a1) a2 -= 2 * M_PI;
    cairo_save(m_cr);
    cairo_translate(m_cr, cx, cy);
    cairo_scale(m_cr, rx, ry);
    cairo_new_sub_path(m_cr);
    cairo_arc_negative(m_cr, 0, 0, 1, a1, a2);
    cairo_restore(m_cr);
    SetSource(m_state.pen.Colour());
    cairo_set_line_width(m_cr, w);
    cairo_set_line_cap(m_cr, CAIRO_LINE_CAP_BUTT);
    cairo_stroke(m_cr);
    return true;
}

void CDC::ApplyFont() const {
    cairo_set_scaled_font(m_cr, Resolve(m_cr, m_state.font).scaled);
}

TextMetrics CDC::GetTextMetrics() const {
    return Resolve(m_cr, m_state.font).metrics;
}

// For empty text the width is 0 but the height is still the font height. The width is the rounded
// advance, so trailing spaces count.
CSize CDC::GetTextExtent(std::string_view text) const {
    const FontUse font = Resolve(m_cr, m_state.font);
    if (text.empty()) return {0, font.metrics.height};
    std::string valid = ToValidUtf8(text);
    cairo_text_extents_t te;
    cairo_scaled_font_text_extents(font.scaled, valid.c_str(), &te);
    return {static_cast<int>(std::lround(te.x_advance)), font.metrics.height};
}

CSize CDC::MeasureText(const CFont& font, std::string_view text) {
    // A throwaway 1×1 surface. The inner scope destroys the context, and with it the fonts kept on
    // it, before the surface is destroyed.
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1, 1);
    CSize size;
    {
        CDC dc(s);
        dc.SelectObject(font);
        size = dc.GetTextExtent(text);
    }
    cairo_surface_destroy(s);
    return size;
}

TextMetrics CDC::MeasureFont(const CFont& font) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1, 1);
    TextMetrics m;
    {
        CDC dc(s);
        dc.SelectObject(font);
        m = dc.GetTextMetrics();
    }
    cairo_surface_destroy(s);
    return m;
}

bool CDC::TextOut(int x, int y, std::string_view text) {
    return ExtTextOut(x, y, 0, nullptr, text);
}

bool CDC::ExtTextOut(int x, int y, UINT options, const CRect* rect, std::string_view text) {
    // The opaque fill happens even when the text is empty.
    if (rect != nullptr && (options & ETO_OPAQUE) != 0) FillPixels(*rect, m_state.bkColour);
    if (text.empty()) return true;
    cairo_save(m_cr);
    if (rect != nullptr && (options & ETO_CLIPPED) != 0) {
        cairo_rectangle(m_cr, rect->left, rect->top, std::max(0, rect->Width()),
                        std::max(0, rect->Height()));
        cairo_clip(m_cr);
    }
    const FontUse font = Resolve(m_cr, m_state.font);
    const TextMetrics& m = font.metrics;
    std::string valid = ToValidUtf8(text);
    if (m_state.bkMode == OPAQUE) {
        cairo_text_extents_t te;
        cairo_scaled_font_text_extents(font.scaled, valid.c_str(), &te);
        FillPixels(CRect(x, y, x + static_cast<int>(std::lround(te.x_advance)), y + m.height),
                   m_state.bkColour);
    }
    SetSource(m_state.textColour);
    cairo_set_scaled_font(m_cr, font.scaled);
    // y is the top of the text cell; the baseline is one ascent below it.
    cairo_move_to(m_cr, x, y + m.ascent);
    cairo_show_text(m_cr, valid.c_str());
    // show_text leaves a current point, and cairo_restore does not reset the path, so clearing it
    // stops that point from starting the next path.
    cairo_new_path(m_cr);
    cairo_restore(m_cr);
    return true;
}

int CDC::DrawText(std::string_view text, const CRect& rect, UINT format) {
    int underline = -1;
    std::string shown = (format & DT_NOPREFIX) ? std::string(text) : StripPrefix(text, &underline);
    CSize size = GetTextExtent(shown);
    int x = rect.left;
    if (format & DT_CENTER) {
        // Integer division: a rect 101 wide with text 40 wide starts 30 pixels in.
        x = rect.left + (rect.Width() - size.cx) / 2;
    } else if (format & DT_RIGHT) {
        x = rect.right - size.cx;
    }
    int y = rect.top;
    if (format & DT_VCENTER) {
        y = rect.top + (rect.Height() - size.cy) / 2;
    } else if (format & DT_BOTTOM) {
        y = rect.bottom - size.cy;
    }
    const UINT options = (format & DT_NOCLIP) ? 0 : ETO_CLIPPED;
    ExtTextOut(x, y, options, &rect, shown);
    if (underline >= 0 && underline < static_cast<int>(shown.size())) {
        // Underline the mnemonic character: from the width of the text before it to the
        // width including it (one UTF-8 character).
        size_t len = 1;
        // Continuation bytes (10xxxxxx) are counted so that the underline spans the whole
        // character.
        while (underline + len < shown.size() &&
               (static_cast<unsigned char>(shown[underline + len]) & 0xC0) == 0x80) {
            ++len;
        }
        int x0 = x + GetTextExtent(std::string_view(shown).substr(0, underline)).cx;
        int x1 = x + GetTextExtent(std::string_view(shown).substr(0, underline + len)).cx;
        TextMetrics m = GetTextMetrics();
        // A one-pixel underline, one row below the baseline.
        CRect line(x0, y + m.ascent + 1, x1, y + m.ascent + 2);
        if (!(format & DT_NOCLIP)) line = line.Intersect(rect);
        FillPixels(line, m_state.textColour);
    }
    return size.cy;
}

void CDC::DrawBitmap(int x, int y, const CBitmap& bitmap) {
    if (bitmap.IsNull()) return;
    cairo_save(m_cr);
    // The bitmap is painted at its natural size, with its top-left corner at x, y.
    cairo_set_source_surface(m_cr, bitmap.Surface(), x, y);
    cairo_rectangle(m_cr, x, y, bitmap.Width(), bitmap.Height());
    cairo_fill(m_cr);
    cairo_restore(m_cr);
}

// "&&" gives a literal ampersand, "&X" drops the ampersand and records X's index in the output,
// and a trailing lone "&" is kept. Only the first mnemonic is recorded: "Save &As && Close"
// becomes "Save As & Close" with index 5.
std::string CDC::StripPrefix(std::string_view text, int* underlinedIndex) {
    std::string out;
    if (underlinedIndex) *underlinedIndex = -1;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '&' && i + 1 < text.size()) {
            ++i;
            if (text[i] != '&' && underlinedIndex && *underlinedIndex < 0) {
                *underlinedIndex = static_cast<int>(out.size());
            }
        }
        out.push_back(text[i]);
    }
    return out;
}

// Valid sequences are copied unchanged. Any other byte is taken as Latin-1 and written as two
// UTF-8 bytes: a lone 0xE9 before 'x' fails the continuation test and becomes C3 A9. The scan then
// resumes at the next byte, so each byte of a rejected sequence is converted on its own.
std::string CDC::ToValidUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    auto latin1 = [&out](unsigned char c) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    };
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == 0) {
            // cairo stops at a NUL; show it as nothing rather than cut the text.
            ++i;
            continue;
        }
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
            ++i;
            continue;
        }
        size_t len = 0;
        unsigned int cp = 0;
        if ((c & 0xE0) == 0xC0) {
            len = 2;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            len = 3;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            len = 4;
            cp = c & 0x07;
        }
        // len stays 0 for stray continuation bytes (0x80–0xBF) and for 0xF8–0xFF, which makes the
        // byte fail.
        bool ok = len != 0 && i + len <= text.size();
        for (size_t k = 1; ok && k < len; ++k) {
            const auto cc = static_cast<unsigned char>(text[i + k]);
            if ((cc & 0xC0) != 0x80) ok = false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        if (ok) {
            // Shorter-than-needed (overlong) forms fail here; for example C0 80 decodes to 0,
            // which is below 0x80.
            const unsigned int minimum = len == 2 ? 0x80 : len == 3 ? 0x800 : 0x10000;
            if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) ok = false;
        }
        if (ok) {
            out.append(text.substr(i, len));
            i += len;
        } else {
            latin1(c);
            ++i;
        }
    }
    return out;
}
