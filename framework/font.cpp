#include "framework/font.h"

std::string CFont::MapFace(const std::string& requested) {
    // The desktop's bitmap faces are drawn with the installed sans serif face.
    if (requested.empty() || requested == "MS Sans Serif" || requested == "System" ||
        requested == "MS Shell Dlg" || requested == "Arial" || requested == "Helv") {
        return "DejaVu Sans";
    }
    return requested;
}

bool CFont::CreatePointFont(int tenthsOfPoint, const std::string& face) {
    m_face = MapFace(face);
    // 8 points is drawn at 10 pixels (see the class comment); other sizes scale from there.
    m_pixelHeight = tenthsOfPoint <= 0 ? 10 : (tenthsOfPoint * 10 + 40) / 80;
    m_bold = false;
    return true;
}

bool CFont::CreatePixelFont(int pixelHeight, const std::string& face, bool bold) {
    m_face = MapFace(face);
    m_pixelHeight = pixelHeight > 0 ? pixelHeight : 10;
    m_bold = bold;
    return true;
}

const CFont& CFont::DialogFont() {
    static const CFont font("DejaVu Sans", 10, false);
    return font;
}

const CFont& CFont::SystemFont() {
    static const CFont font("DejaVu Sans", 10, true);
    return font;
}
