#pragma once

#include <optional>
#include <string>
#include <vector>

// One line of a scenario file, split into words. A word in double quotes may hold blanks;
// inside it \" is a double quote and \\ a backslash.
struct SScenarioWord {
    std::string text;
    bool quoted = false;
};

struct SScenarioLine {
    int number = 0;  // 1-based line number in the file
    std::vector<SScenarioWord> words;
    std::string raw;  // the line as written (for `start`, whose rest is a command line)
};

// A scenario file read into its command lines (blank lines and # comments dropped).
class CScenarioScript {
public:
    // Reads and splits the file. False with the reason in Error() when it cannot be read or a
    // line is malformed (an unterminated quote).
    bool Load(const std::string& path);
    bool Parse(const std::string& text);

    const std::string& Path() const { return m_path; }
    void SetPath(std::string path) { m_path = std::move(path); }
    const std::vector<SScenarioLine>& Lines() const { return m_lines; }
    const std::string& Error() const { return m_error; }

    // Splits one line into words; nullopt when a quote is not closed.
    static std::optional<std::vector<SScenarioWord>> SplitWords(const std::string& line);

private:
    std::string m_path;
    std::vector<SScenarioLine> m_lines;
    std::string m_error;
};
