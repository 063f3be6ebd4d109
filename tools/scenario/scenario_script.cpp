#include "tools/scenario/scenario_script.h"

#include <fstream>
#include <sstream>

std::optional<std::vector<SScenarioWord>> CScenarioScript::SplitWords(const std::string& line) {
    std::vector<SScenarioWord> words;
    std::size_t i = 0;
    const std::size_t n = line.size();
    while (i < n) {
        while (i < n && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
        if (i >= n) break;
        SScenarioWord word;
        if (line[i] == '"') {
            word.quoted = true;
            ++i;
            bool closed = false;
            while (i < n) {
                const char c = line[i++];
                if (c == '\\' && i < n && (line[i] == '"' || line[i] == '\\')) {
                    word.text += line[i++];
                } else if (c == '"') {
                    closed = true;
                    break;
                } else {
                    word.text += c;
                }
            }
            if (!closed) return std::nullopt;
        } else {
            while (i < n && line[i] != ' ' && line[i] != '\t' && line[i] != '\r')
                word.text += line[i++];
        }
        words.push_back(std::move(word));
    }
    return words;
}

bool CScenarioScript::Parse(const std::string& text) {
    m_lines.clear();
    m_error.clear();
    std::istringstream in(text);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        const auto first = line.find_first_not_of(" \t\r");
        if (first == std::string::npos || line[first] == '#') continue;
        auto words = SplitWords(line);
        if (!words) {
            m_error = m_path + ":" + std::to_string(number) + ": unterminated quote";
            return false;
        }
        m_lines.push_back({number, std::move(*words), line.substr(first)});
    }
    return true;
}

bool CScenarioScript::Load(const std::string& path) {
    m_path = path;
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        m_error = path + ": cannot open the scenario file";
        return false;
    }
    std::ostringstream content;
    content << file.rdbuf();
    return Parse(content.str());
}
