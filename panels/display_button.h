#pragma once

#include <string>

#include "framework/button.h"
#include "framework/font.h"

// A framed text display that can be clicked (an owner-drawn push button of the template):
// 1-pixel edges in two colours, a filled inside and one line of centred text. It never shows
// a pressed or disabled look; while it has the keyboard focus a dotted rectangle lies just
// inside the text area. It records which of Alt and Shift were held at the last
// mouse-button press, for the panel to read.
class CDisplayButton : public CButton {
    DECLARE_DYNAMIC(CDisplayButton, CButton)

public:
    // Colours in the order ground, text, left-and-top edge, right-and-bottom edge; font null =
    // the parent window's font (the system font when the parent has none).
    CDisplayButton(COLORREF back, COLORREF text, COLORREF topLeft, COLORREF bottomRight,
                   const CFont* font = nullptr);

    // Stores the text and repaints the inside at once.
    void SetText(const std::string& text);
    const std::string& GetText() const { return m_strText; }
    std::string ShownText() const override { return m_strText; }

    void DrawItem(DRAWITEMSTRUCT* item) override;

    std::string m_strText;
    COLORREF m_crBack;
    COLORREF m_crText;
    COLORREF m_crTopLeft;
    COLORREF m_crBottomRight;
    const CFont* m_pFont;
    // Modifiers at the last left or right press: bit 0 Alt, bit 1 Shift.
    int m_nPressModifiers = 0;

    static constexpr int kAlt = 1;
    static constexpr int kShift = 2;

protected:
    void OnLButtonDown(UINT flags, CPoint point) override;
    void OnRButtonDown(UINT flags, CPoint point) override;
    void OnLButtonDblClk(UINT flags, CPoint point) override;

private:
    void RecordModifiers();
    const CFont& TextFont() const;
    void DrawInside(CDC& dc, const CRect& inside) const;
};
