#pragma once

#include <string>
#include <utility>

// A font: a face, a pixel height and a weight. Faces the desktop had ("MS Sans Serif",
// "System") are drawn with the installed sans serif face; the point size 8 of the dialog font
// becomes 11 pixels.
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

    // The dialog font (sans serif, 11 px) and the system font (sans serif, 11 px, bold).
    static const CFont& DialogFont();
    static const CFont& SystemFont();
    static std::string MapFace(const std::string& requested);

private:
    std::string m_face = "DejaVu Sans";
    int m_pixelHeight = 11;
    bool m_bold = false;
};
