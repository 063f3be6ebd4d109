/*
 * Breaks text into lines paragraph by paragraph at each '\n', greedily adding blank-separated
 * words while the measured width stays within the limit, and records the widest line and the
 * number of lines.
 */
#include "framework/text_wrap.h"

#include <algorithm>
#include <sstream>

#include "framework/dc.h"
#include "framework/font.h"

SWrappedText WrapText(const std::string& text, const CFont& font, int limit) {
    SWrappedText out;
    out.lines = 0;
    std::istringstream paragraphs(text);
    std::string paragraph;
    bool firstParagraph = true;
    while (std::getline(paragraphs, paragraph, '\n')) {
        if (!firstParagraph) out.text += '\n';
        firstParagraph = false;
        std::string line;
        // Keep the blanks as they are inside a line (messages may hold double blanks).
        size_t pos = 0;
        auto flush = [&]() {
            // The break is added only after existing text that does not already end in '\n', since
            // the paragraph separator may already be there.
            if (!out.text.empty() && out.text.back() != '\n') out.text += '\n';
            out.text += line;
            out.widest = std::max(out.widest, CDC::MeasureText(font, line).cx);
            ++out.lines;
            line.clear();
        };
        while (pos <= paragraph.size()) {
            size_t next = paragraph.find(' ', pos);
            if (next == std::string::npos) next = paragraph.size();
            std::string piece = paragraph.substr(pos, next - pos);
            std::string candidate = line.empty() ? piece : line + " " + piece;
            // The first word of a line always goes in, so a word wider than the limit is never
            // split and sits on a line of its own.
            if (!line.empty() && CDC::MeasureText(font, candidate).cx > limit) {
                flush();
                line = piece;
            } else {
                line = candidate;
            }
            pos = next + 1;
        }
        flush();
    }
    // Empty input yields no paragraph from getline, so the count is raised to one.
    if (out.lines == 0) out.lines = 1;
    return out;
}
