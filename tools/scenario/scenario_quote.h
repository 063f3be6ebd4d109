#pragma once
// How the scenario runner quotes texts in its failure reports.

#include <string>

// A text in double quotes, as it is shown.
inline std::string Quote(const std::string& text) {
    return "\"" + text + "\"";
}

// A module command as a scenario line writes it: in double quotes, with \" and \\ inside, so a
// failure report can be copied into the file as it stands.
inline std::string QuoteCommand(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}
