#pragma once

#include <string>

#include "framework/font.h"
#include "framework/static_ctrl.h"

// The two-tone edge of the panel displays: a 2-pixel pen centred on the rectangle (1 pixel shows
// inside it), in the first colour along the left and top sides, in the second along the right
// and bottom.
void DrawTwoToneEdge(CDC& dc, const CRect& rect, COLORREF topLeft, COLORREF bottomRight);

// An owner-painted static: a two-colour 1-pixel edge (sunken with shadow then highlight,
// raised with the two exchanged), a filled inside and one line of text centred in it. Used
// for title bands, framed areas and read-only value displays.
class CFrameStatic : public CStatic {
    DECLARE_DYNAMIC(CFrameStatic, CStatic)

public:
    // Colours in the order ground, text, first edge (left and top), second edge (right and
    // bottom); font null = the system font.
    CFrameStatic(COLORREF ground, COLORREF text, COLORREF firstEdge, COLORREF secondEdge,
                 const CFont* font = nullptr);

    // Stores the text and repaints the inside at once.
    void SetText(const std::string& text);
    const std::string& GetText() const { return m_text; }
    std::string ShownText() const override { return m_text; }

    // A raised look: exchanges the two edge colours (call before the first paint).
    void SwapEdges() { std::swap(m_firstEdge, m_secondEdge); }

    // Text wider than the inside is drawn in the condensed face of the font (bold, then
    // regular) when that fits, and only beyond that shortened in the middle with "…". The
    // choice is made by measuring, so it holds whatever the control's exact pixel size.
    void FitTextToWidth() { m_fitText = true; }
    struct FittedText {
        CFont font;
        std::string text;
    };
    // The font and text drawn inside a rectangle of the given inside width.
    FittedText TextForWidth(int insideWidth) const;

    COLORREF GroundColour() const { return m_ground; }
    COLORREF TextColour() const { return m_textColour; }
    COLORREF FirstEdgeColour() const { return m_firstEdge; }
    COLORREF SecondEdgeColour() const { return m_secondEdge; }

    // Where centred text of the given extent starts inside the rectangle: centred on an axis
    // where it is smaller than the rectangle, else at 0 (the control's own edge).
    static CPoint CentredTextOrigin(const CRect& inside, CSize text);

protected:
    void OnPaint(CDC& dc) override;
    bool OnEraseBkgnd(CDC& dc) override;

private:
    void DrawInside(CDC& dc, const CRect& inside) const;
    const CFont& TextFont() const;

    std::string m_text;
    COLORREF m_ground;
    COLORREF m_textColour;
    COLORREF m_firstEdge;
    COLORREF m_secondEdge;
    const CFont* m_font;
    bool m_insideOnly = false;  // the paint is SetText's repaint
    bool m_fitText = false;
};
