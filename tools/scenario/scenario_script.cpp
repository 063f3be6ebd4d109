/*
 * Reads a scenario file into numbered command lines. Load opens and reads the whole file, Parse
 * walks it line by line and drops blank and # lines, and SplitWords cuts each remaining line into
 * plain or double-quoted words. Each stage reports failure through m_error. Parse first clears the
 * lines and the error, so one object can be reused.
 */
#include "tools/scenario/scenario_script.h"

#include <cstdio>
#include <memory>
#include <sstream>

#include "visa/regular_file.h"

namespace {

// Deleter for the unique_ptr in Load; fclose also closes the descriptor the stream was made from
// with fdopen.
struct SCloseFile {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

}  // namespace

std::optional<std::vector<SScenarioWord>> CScenarioScript::SplitWords(const std::string& line) {
    std::vector<SScenarioWord> words;
    std::size_t i = 0;
    const std::size_t n = line.size();
    while (i < n) {
        while (i < n && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
        if (i >= n) break;
        SScenarioWord word;
        // A quoted word runs to the next unescaped quote, even across blanks. Text right after the
        // closing quote starts a new word, so "ab"cd gives ab (quoted) and cd.
        if (line[i] == '"') {
            word.quoted = true;
            ++i;
            bool closed = false;
            while (i < n) {
                const char c = line[i++];
                // Only backslash-quote and backslash-backslash are escapes; a backslash before any
                // other character is kept as written.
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
        // Blank and comment lines are counted too, so each line and error carries its number as it
        // stands in the file.
        ++number;
        const auto first = line.find_first_not_of(" \t\r");
        // Only a # as the first non-blank character makes a comment; a # later on a line is part
        // of a word.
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
    m_lines.clear();
    // Opened without waiting and only as a regular file: a FIFO or a device named as the script
    // would otherwise block the runner, and a directory would read as an empty script.
    std::string reason;
    const int fd = sfpvisa::OpenRegularFile(path.c_str(), O_RDONLY, reason);
    if (fd < 0) {
        m_error = path + ": cannot open the scenario file: " + reason;
        return false;
    }
    const std::unique_ptr<std::FILE, SCloseFile> file(fdopen(fd, "rb"));
    if (file == nullptr) {
        // No FILE took ownership of the descriptor, so it must be closed here.
        close(fd);
        m_error = path + ": cannot open the scenario file";
        return false;
    }
    std::string content;
    char buffer[4096];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, file.get())) > 0)
        content.append(buffer, got);
    // fread returns 0 both at end of file and on error; ferror tells the two apart.
    if (std::ferror(file.get()) != 0) {
        m_error = path + ": cannot read the scenario file";
        return false;
    }
    return Parse(content);
}
