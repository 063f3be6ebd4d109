#pragma once

#include <string>

class CFont;

// Text broken into lines no wider than a limit, at blanks where possible; '\n' always starts a
// new line. A single word wider than the limit stays whole on its own line.
struct SWrappedText {
    std::string text;  // the lines joined by '\n'
    int widest = 0;    // pixel width of the widest line
    int lines = 1;
};

SWrappedText WrapText(const std::string& text, const CFont& font, int limit);
