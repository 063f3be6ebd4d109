#pragma once

#include <string>
#include <utility>

// A font: a face, a size in pixels (the em size cairo draws with) and a weight. Faces the
// desktop had ("MS Sans Serif", "System") are drawn with the installed sans serif face. The
// 8-point dialog font becomes DejaVu Sans at 10 pixels: a 13-pixel line (ascent 10, descent
// 3) and an average character width of 6 pixels, the metrics the dialog units are based on.
class CFont {
public:
    CFont() = default;
    CFont(std::string face, int pixelHeight, bool bold = false)
        : m_face(std::move(face)), m_pixelHeight(pixelHeight), m_bold(bold) {}

    // Point size in tenths (80 = 8 points), as dialog templates give it.
    bool CreatePointFont(int tenthsOfPoint, const std::string& face);
    bool CreatePixelFont(int pixelHeight, const std::string& face, bool bold = false);

    const std::string& Face() const { return m_face; }  // the face actually drawn
    int PixelHeight() const { return m_pixelHeight; }
    bool IsBold() const { return m_bold; }
    bool operator==(const CFont&) const = default;

    // The dialog font (sans serif, 10 px) and the system font (the same, bold).
    static const CFont& DialogFont();
    static const CFont& SystemFont();
    static std::string MapFace(const std::string& requested);

private:
    std::string m_face = "DejaVu Sans";
    int m_pixelHeight = 10;
    bool m_bold = false;
};
