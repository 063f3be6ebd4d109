#include "panels/trace/exchange/trace_exchange.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <fstream>
#include <map>
#include <sstream>

namespace trace_exchange {

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";
// Entry widths in bytes, ascending; the widest, 12, holds 96 data lines.
constexpr int kTraceWidths[] = {1, 2, 4, 8, 12};

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

std::string Lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::string_view Trim(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
        text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.remove_suffix(1);
    return text;
}

const char* UnitName(TimeUnit unit) {
    switch (unit) {
        case TimeUnit::ns:
            return "ns";
        case TimeUnit::us:
            return "us";
        case TimeUnit::ms:
            return "ms";
    }
    // Reached only for a value outside the enum; it falls back to microseconds.
    return "us";
}

// A VCD identifier for wire i: printable characters '!' to '~', one for the first 94 wires,
// then two.
std::string VcdId(int i) {
    std::string id;
    do {
        // The id is written in base-94 digits, least significant first, with the -1 starting the
        // two-character ids at zero. For example, i = 93 gives "~", and i = 94 gives '!' and then
        // i = 0, so "!!".
        id += static_cast<char>('!' + i % 94);
        i = i / 94 - 1;
    } while (i >= 0);
    return id;
}

bool LaneBit(std::span<const unsigned char> trace, int width, int entry, int lane) {
    const std::size_t at = static_cast<std::size_t>(entry) * static_cast<std::size_t>(width) +
                           static_cast<std::size_t>(width - 1 - lane / 8);
    return at < trace.size() && ((trace[at] >> (lane % 8)) & 1) != 0;
}

// Every parse failure goes through here; only the line and the message are set on a
// default-constructed result.
ParsedTrace Failure(int line, std::string message) {
    ParsedTrace result;
    result.errorLine = line;
    result.error = std::move(message);
    return result;
}

int SmallestWidthFor(int lanes) {
    for (int w : kTraceWidths) {
        // Picks the narrowest width with enough lines: for 9 lanes, 8 < 9 but 16 >= 9, so width 2.
        // More than 96 lanes gives 0.
        if (8 * w >= lanes) return w;
    }
    return 0;
}

std::string PluralBytes(int width) {
    return std::to_string(width) + (width == 1 ? " byte" : " bytes");
}

// Splits VCD text into blank-separated words, each with its line number.
class CVcdWords {
public:
    explicit CVcdWords(std::string_view text) : m_text(text) {}

    // The next word, or an empty view at the end of the text.
    std::string_view Next() {
        while (m_pos < m_text.size() && std::isspace(static_cast<unsigned char>(m_text[m_pos]))) {
            // Newlines are counted while blanks are skipped, so after Next, Line() gives the line
            // of the word just returned.
            if (m_text[m_pos] == '\n') ++m_line;
            ++m_pos;
        }
        const std::size_t start = m_pos;
        while (m_pos < m_text.size() && !std::isspace(static_cast<unsigned char>(m_text[m_pos])))
            ++m_pos;
        return m_text.substr(start, m_pos - start);
    }
    int Line() const { return m_line; }

private:
    std::string_view m_text;
    std::size_t m_pos = 0;
    int m_line = 1;
};

// Parses a decimal number without sign; nullopt for anything else or values past int64.
std::optional<long long> ParseCount(std::string_view digits) {
    if (digits.empty()) return std::nullopt;
    long long value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
        // If value is above (LLONG_MAX - 9) / 10, one more digit could pass LLONG_MAX, so such
        // values are refused even where the exact result would still fit.
        if (value > (LLONG_MAX - 9) / 10) return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

}  // namespace

std::optional<Format> FormatOfPath(std::string_view path) {
    const std::size_t dot = path.rfind('.');
    const std::size_t slash = path.rfind('/');
    // A dot before the last slash belongs to a directory name, so such a path has no extension.
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash))
        return std::nullopt;
    // The extension is compared in lower case, so "TRACE.VCD" gives Format::vcd.
    const std::string ext = Lower(path.substr(dot + 1));
    if (ext == "bin") return Format::binary;
    if (ext == "hex") return Format::hex;
    if (ext == "vcd") return Format::vcd;
    if (ext == "csv") return Format::csv;
    return std::nullopt;
}

const char* FormatName(Format format) {
    switch (format) {
        case Format::binary:
            return "binary";
        case Format::hex:
            return "ASCII-Hex";
        case Format::vcd:
            return "VCD";
        case Format::csv:
            return "CSV";
    }
    // Reached only for a value outside the enum.
    return "";
}

bool IsTraceWidth(int width) {
    return std::find(std::begin(kTraceWidths), std::end(kTraceWidths), width) !=
           std::end(kTraceWidths);
}

std::vector<SamplePeriod> AllSamplePeriods() {
    std::vector<SamplePeriod> all;
    for (TimeUnit unit : {TimeUnit::ns, TimeUnit::us, TimeUnit::ms}) {
        // Nine periods, with units ascending and counts 1, 10 and 100 within each unit: 1 ns, 10
        // ns, 100 ns, 1 us, and so on up to 100 ms.
        for (int count : {1, 10, 100}) all.push_back({count, unit});
    }
    return all;
}

std::optional<SamplePeriod> ParseSamplePeriod(std::string_view text) {
    text = Trim(text);
    std::size_t digits = 0;
    while (digits < text.size() && std::isdigit(static_cast<unsigned char>(text[digits]))) ++digits;
    const std::string_view number = text.substr(0, digits);
    const std::string unit = Lower(Trim(text.substr(digits)));
    SamplePeriod period;
    if (number == "1" || number == "10" || number == "100") {
        period.count = number == "1" ? 1 : number == "10" ? 10 : 100;
    } else {
        return std::nullopt;
    }
    if (unit == "ns") {
        period.unit = TimeUnit::ns;
    } else if (unit == "us") {
        period.unit = TimeUnit::us;
    } else if (unit == "ms") {
        period.unit = TimeUnit::ms;
    } else {
        return std::nullopt;
    }
    return period;
}

std::string FormatSamplePeriod(SamplePeriod period) {
    return std::to_string(period.count) + " " + UnitName(period.unit);
}

int EntryCount(std::size_t bytes, int width) {
    if (width <= 0) return 0;
    // Rounds up so that a partial last entry still counts: 5 bytes at width 2 give 3 entries. A
    // width of zero or less gives 0.
    return static_cast<int>((bytes + static_cast<std::size_t>(width) - 1) /
                            static_cast<std::size_t>(width));
}

std::string EntryHex(std::span<const unsigned char> trace, int width, int entry) {
    std::string out;
    out.reserve(2 * static_cast<std::size_t>(width));
    for (int k = 0; k < width; ++k) {
        const std::size_t at =
            static_cast<std::size_t>(entry) * static_cast<std::size_t>(width) + k;
        // Each byte gives two upper-case digits, first byte first; missing bytes of a short last
        // entry print as "00".
        const unsigned v = at < trace.size() ? trace[at] : 0u;
        out += kHexDigits[v >> 4];
        out += kHexDigits[v & 15];
    }
    return out;
}

std::string FormatVcd(std::span<const unsigned char> trace, int width, SamplePeriod period) {
    const int lanes = 8 * width;
    const int entries = EntryCount(trace.size(), width);
    std::vector<std::string> ids;
    for (int lane = 0; lane < lanes; ++lane) ids.push_back(VcdId(lane));

    std::string out;
    // Only a capacity estimate to limit reallocation; the output does not depend on it.
    out.reserve(static_cast<std::size_t>(entries) * 8 + static_cast<std::size_t>(lanes) * 24 + 256);
    out += "$version T5150 soft front panel trace $end\n";
    out += "$comment " + std::to_string(entries) + " entries of " + PluralBytes(width) +
           ", data line N is bit N of the entry $end\n";
    out += "$timescale " + FormatSamplePeriod(period) + " $end\n";
    out += "$scope module trace $end\n";
    // One 1-bit wire per data line, named d0, d1 and so on, which are the names ParseVcd accepts
    // when reading back.
    for (int lane = 0; lane < lanes; ++lane) {
        out += "$var wire 1 " + ids[static_cast<std::size_t>(lane)] + " d" + std::to_string(lane) +
               " $end\n";
    }
    out += "$upscope $end\n$enddefinitions $end\n";
    for (int entry = 0; entry < entries; ++entry) {
        bool stamped = false;
        for (int lane = 0; lane < lanes; ++lane) {
            const bool bit = LaneBit(trace, width, entry, lane);
            // Only lines that changed since the previous entry are written; entry 0 has nothing to
            // compare with, so it writes every line as the initial levels.
            if (entry > 0 && bit == LaneBit(trace, width, entry - 1, lane)) continue;
            // The timestamp is written just before the entry's first change, so an entry with no
            // change writes nothing and a reader holds the previous levels.
            if (!stamped) {
                out += '#';
                out += std::to_string(entry);
                out += '\n';
                stamped = true;
            }
            out += bit ? '1' : '0';
            out += ids[static_cast<std::size_t>(lane)];
            out += '\n';
        }
    }
    // The closing timestamp: without it a reader would not know how long the last entry lasts.
    out += '#';
    // For example, a 3-entry trace ends with "#3", closing entry 2 at step 3.
    out += std::to_string(entries);
    out += '\n';
    return out;
}

std::string FormatCsv(std::span<const unsigned char> trace, int width) {
    const int entries = EntryCount(trace.size(), width);
    std::string out = "index,value\n";
    out.reserve(static_cast<std::size_t>(entries) * static_cast<std::size_t>(2 * width + 8));
    for (int entry = 0; entry < entries; ++entry) {
        out += std::to_string(entry);
        out += ',';
        // One row per entry: the decimal index, then 2 × width hex digits. For example, entry 5 at
        // width 2 with bytes 0x01 and 0xA0 gives "5,01A0".
        out += EntryHex(trace, width, entry);
        out += '\n';
    }
    return out;
}

std::vector<unsigned char> ParseHexText(std::string_view text) {
    std::vector<unsigned char> bytes;
    int pending = -1;
    for (char c : text) {
        const int d = HexValue(c);
        // Any character that is not a hex digit, blanks and separators included, is skipped, so
        // digits pair up across it: "A B" gives 0xAB.
        if (d < 0) continue;
        if (pending < 0) {
            pending = d;
        } else {
            bytes.push_back(static_cast<unsigned char>(pending * 16 + d));
            pending = -1;
        }
    }
    // An odd digit left at the end becomes the high nibble of a last byte: "ABC" gives 0xAB then
    // 0xC0.
    if (pending >= 0) bytes.push_back(static_cast<unsigned char>(pending * 16));
    return bytes;
}

FileReadResult ReadExchangeFile(const std::string& path, std::string& contents) {
    constexpr long long kMaxFileBytes = 64LL * 1024 * 1024;
    struct stat info {};
    // stat comes first so that directories, devices and oversized files are refused without being
    // read.
    if (::stat(path.c_str(), &info) != 0) return FileReadResult::cannotOpen;
    if (!S_ISREG(info.st_mode)) return FileReadResult::notRegular;
    if (info.st_size > kMaxFileBytes) return FileReadResult::tooLarge;
    std::ifstream in(path, std::ios::binary);
    if (!in) return FileReadResult::cannotOpen;
    std::ostringstream text;
    text << in.rdbuf();
    // Only bad() counts as a read error; reaching the end of the file is expected.
    if (in.bad()) return FileReadResult::readFailed;
    contents = text.str();
    // The size is checked again after reading, because the file can grow between stat and the
    // read.
    if (static_cast<long long>(contents.size()) > kMaxFileBytes) return FileReadResult::tooLarge;
    return FileReadResult::ok;
}

namespace {

// What a VCD header declares: the data lines by wire id, and the timescale when it is one of
// ours.
struct VcdHeader {
    // std::less<> lets find take a string_view wire id without building a string.
    std::map<std::string, int, std::less<>> laneOfId;
    // One past the highest declared data line, not a count of wires: d0 and d5 give 6.
    int lanes = 0;
    std::optional<SamplePeriod> period;
};

// Takes in one header section (its keyword and the words up to its $end); a failure, or
// nothing when the section is fine.
std::optional<ParsedTrace> TakeVcdSection(std::string_view keyword,
                                          const std::vector<std::string_view>& body, int line,
                                          VcdHeader& header) {
    if (keyword == "$timescale") {
        std::string joined;
        // Words are joined without blanks, so "1 us" and "1us" both reach ParseSamplePeriod as
        // "1us".
        for (std::string_view w : body) joined += w;
        header.period = ParseSamplePeriod(joined);
        if (!header.period) {
            // Another count or unit (s, ps, fs) is fine: entries are time steps anyway.
            const std::string unit = Lower(joined);
            // For example, "1ps" and "10s" pass with the period left empty, while "fast" and "1
            // min" (joined as "1min") fail.
            const bool isTime = !unit.empty() &&
                                std::isdigit(static_cast<unsigned char>(unit[0])) &&
                                unit.ends_with("s");
            if (!isTime) return Failure(line, "bad timescale \"" + joined + "\"");
        }
    } else if (keyword == "$var") {
        // type size id reference [bit select]
        if (body.size() < 4) return Failure(line, "incomplete $var");
        const std::string ref = Lower(body[3]);
        // A reference that is not d followed by a decimal number, or a wire size other than 1,
        // leaves the wire out of the data lines without failing.
        if (ref.size() < 2 || ref[0] != 'd') return std::nullopt;
        const auto number = ParseCount(std::string_view(ref).substr(1));
        if (!number || body[1] != "1") return std::nullopt;
        // 96 is 8 × 12, the line count of the widest trace width.
        if (*number >= 96) {
            return Failure(line, "data line " + std::string(body[3]) +
                                     " is beyond the 96 lines of the widest trace");
        }
        const int lane = static_cast<int>(*number);
        // A repeated wire id keeps its first data line; two different ids may still name the same
        // line.
        if (header.laneOfId.emplace(std::string(body[2]), lane).second)
            header.lanes = std::max(header.lanes, lane + 1);
    }
    return std::nullopt;
}

// Reads the header sections up to and with $enddefinitions; a failure, or nothing.
std::optional<ParsedTrace> ReadVcdHeader(CVcdWords& words, VcdHeader& header) {
    for (;;) {
        const std::string_view word = words.Next();
        const int line = words.Line();
        if (word.empty()) return Failure(line, "no $enddefinitions: not a VCD file");
        if (word.front() != '$') {
            return Failure(line, "unexpected \"" + std::string(word) + "\" in the VCD header");
        }
        // This section ends the header; the value changes start after its $end.
        if (word == "$enddefinitions") {
            while (true) {
                const std::string_view w = words.Next();
                if (w.empty()) return Failure(line, "$enddefinitions without $end");
                if (w == "$end") return std::nullopt;
            }
        }
        std::vector<std::string_view> body;
        for (;;) {
            const std::string_view w = words.Next();
            if (w.empty()) return Failure(line, std::string(word) + " without $end");
            if (w == "$end") break;
            body.push_back(w);
        }
        // Every other section, known or not, is collected up to its $end and handed over, and only
        // $timescale and $var change the header.
        if (auto failure = TakeVcdSection(word, body, line, header)) return failure;
    }
}

// Plays the value changes after the header into entries: one entry per time step, each the
// data lines' levels at that step.
class CVcdDump {
public:
    CVcdDump(const VcdHeader& header, int width, int maxEntries)
        : m_header(header),
          m_width(width),
          m_keep(static_cast<long long>(std::max(maxEntries, 0))),
          m_current(static_cast<std::size_t>(width), 0) {
        m_result.width = width;
        m_result.period = header.period;
    }

    ParsedTrace Read(CVcdWords& words) {
        for (;;) {
            const std::string_view word = words.Next();
            const int line = words.Line();
            if (word.empty()) break;
            if (auto failure = Take(word, line, words)) return *failure;
        }
        // With no timestamp there is no time step to make an entry from.
        if (m_time < 0) return Failure(words.Line(), "no timestamps");
        // Changes at the last timestamp make that step an entry of its own. "#5 1!" at the end
        // gives 6 entries; a bare closing "#5", as FormatVcd writes, gives 5.
        const long long entries = m_changedAtTime ? m_time + 1 : m_time;
        FillTo(entries);
        // The entry count may exceed what bytes holds once m_keep has cut storing short.
        m_result.entries = static_cast<int>(std::min<long long>(entries, INT_MAX));
        m_result.ok = true;
        return std::move(m_result);
    }

private:
    // One word of the dump (and the wire id after a vector value); a failure, or nothing.
    std::optional<ParsedTrace> Take(std::string_view word, int line, CVcdWords& words) {
        const char first = word.front();
        if (first == '#') return Timestamp(word, line);
        if (first == '$') {
            if (word == "$comment") {
                // The words of a comment are skipped up to its $end, so they are never taken as
                // value changes.
                for (std::string_view w = words.Next(); w != "$end"; w = words.Next()) {
                    if (w.empty()) return Failure(line, "$comment without $end");
                }
            }
            // $dumpvars, $dumpall, $dumpon, $dumpoff and their $end only group changes.
            return std::nullopt;
        }
        if (first == '0' || first == '1' || first == 'x' || first == 'X' || first == 'z' ||
            first == 'Z') {
            if (word.size() < 2) return Failure(line, "value change without a wire");
            // x, X, z and Z clear the bit, since only '1' sets it.
            SetLane(word.substr(1), first);
            return std::nullopt;
        }
        if (first == 'b' || first == 'B' || first == 'r' || first == 'R') {
            const std::string_view id = words.Next();
            if (id.empty()) return Failure(line, "value change without a wire");
            // A vector: only its last bit means anything for a 1-bit data line.
            if (first == 'b' || first == 'B') SetLane(id, word.back());
            return std::nullopt;
        }
        // Any other word after the header, such as a stray name, ends the parse with a failure.
        return Failure(line, "unexpected \"" + std::string(word) + "\"");
    }

    std::optional<ParsedTrace> Timestamp(std::string_view word, int line) {
        const auto stamp = ParseCount(word.substr(1));
        if (!stamp) return Failure(line, "bad timestamp \"" + std::string(word) + "\"");
        // An equal timestamp is allowed; only a step backwards fails.
        if (*stamp < m_time) {
            return Failure(line, "timestamp " + std::string(word) + " goes back before #" +
                                     std::to_string(m_time));
        }
        if (*stamp > INT_MAX)
            return Failure(line, "timestamp " + std::string(word) + " is too large");
        // The old levels fill the steps before the new time before any new change applies: "#2"
        // then "#5" appends steps 2, 3 and 4.
        FillTo(*stamp);
        // A repeated timestamp keeps m_changedAtTime; a new one clears it until the next change.
        if (*stamp != m_time) m_changedAtTime = false;
        m_time = *stamp;
        return std::nullopt;
    }

    // Repeats the current levels for the steps from the last timestamp up to `end`.
    void FillTo(long long end) {
        // For the first timestamp m_time is -1, so filling starts at step 0 with the levels set so
        // far.
        for (long long t = std::max(m_time, 0LL); t < end && t < m_keep; ++t)
            m_result.bytes.insert(m_result.bytes.end(), m_current.begin(), m_current.end());
    }

    void SetLane(std::string_view id, char value) {
        const auto it = m_header.laneOfId.find(id);
        if (it == m_header.laneOfId.end()) return;  // a wire that is not a data line
        const int lane = it->second;
        // The same byte and bit layout that LaneBit reads.
        unsigned char& byte = m_current[static_cast<std::size_t>(m_width - 1 - lane / 8)];
        const auto mask = static_cast<unsigned char>(1u << (lane % 8));
        byte = value == '1' ? static_cast<unsigned char>(byte | mask)
                            : static_cast<unsigned char>(byte & ~mask);
        m_changedAtTime = true;
    }

    // A borrowed reference: the header must outlive the dump, as it does in ParseVcd, where both
    // are locals.
    const VcdHeader& m_header;
    int m_width;
    long long m_keep;
    std::vector<unsigned char> m_current;
    ParsedTrace m_result;
    long long m_time = -1;         // the last timestamp seen
    bool m_changedAtTime = false;  // a value changed at that timestamp
};

}  // namespace

// Parsing stops at the first failure. maxEntries limits the entries stored, while the result's
// entry count covers every time step up to INT_MAX.
ParsedTrace ParseVcd(std::string_view text, int width, int maxEntries) {
    CVcdWords words(text);
    VcdHeader header;
    if (auto failure = ReadVcdHeader(words, header)) return *failure;
    // The line where the header ended, used in the width failures below.
    const int headerEnd = words.Line();
    if (header.lanes == 0) return Failure(headerEnd, "no 1-bit wires named d0, d1, ...");
    if (width == 0) {
        // Width 0 asks for the narrowest trace width that holds the declared lines: d0 to d9 give
        // width 2. A width is always found, because the header refuses lines of 96 and above.
        width = SmallestWidthFor(header.lanes);
    } else if (header.lanes > 8 * width) {
        return Failure(headerEnd, "the file has " + std::to_string(header.lanes) +
                                      " data lines; a width of " + PluralBytes(width) + " holds " +
                                      std::to_string(8 * width));
    }
    return CVcdDump(header, width, maxEntries).Read(words);
}

ParsedTrace ParseCsv(std::string_view text, int width, int maxEntries) {
    ParsedTrace result;
    result.width = width;
    int lineNumber = 0;
    bool sawRow = false;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        // Each line is trimmed, so CRLF line ends and indentation are accepted; blank lines are
        // skipped but still counted for line numbers.
        const std::string_view line = Trim(text.substr(pos, end - pos));
        pos = end + 1;
        ++lineNumber;
        if (line.empty()) continue;
        const std::size_t comma = line.find(',');
        const std::string_view indexField = Trim(line.substr(0, comma));
        const auto index = ParseCount(indexField);
        if (!index) {
            if (!sawRow && result.entries == 0 && lineNumber == 1) continue;  // the header
            return Failure(lineNumber, "bad index \"" + std::string(indexField) + "\"");
        }
        sawRow = true;
        // Indices must run 0, 1, 2, and so on, with no gaps or repeats.
        if (*index != result.entries) {
            return Failure(lineNumber, "index " + std::to_string(*index) + " where " +
                                           std::to_string(result.entries) + " was expected");
        }
        if (comma == std::string_view::npos) return Failure(lineNumber, "no value after the index");
        std::string_view value = line.substr(comma + 1);
        // Fields after the second are ignored, and a 0x prefix is dropped. A bare "0x" is kept and
        // then fails as not hexadecimal.
        value = Trim(value.substr(0, value.find(',')));
        if (value.size() > 2 && value[0] == '0' && (value[1] == 'x' || value[1] == 'X'))
            value.remove_prefix(2);
        if (value.empty()) return Failure(lineNumber, "no value after the index");
        for (char c : value) {
            if (HexValue(c) < 0) {
                return Failure(lineNumber,
                               "value \"" + std::string(value) + "\" is not hexadecimal");
            }
        }
        while (value.size() > 1 && value.front() == '0') value.remove_prefix(1);
        // Leading zeros are dropped first, so "000A" fits width 1 while "1FF" does not.
        if (value.size() > 2 * static_cast<std::size_t>(width)) {
            return Failure(lineNumber,
                           "value " + std::string(value) + " does not fit " + PluralBytes(width));
        }
        // Rows past maxEntries are still checked and counted but not stored.
        if (result.entries < maxEntries) {
            std::vector<unsigned char> entry(static_cast<std::size_t>(width), 0);
            int nibble = 0;
            for (auto it = value.rbegin(); it != value.rend(); ++it, ++nibble) {
                // Digits are placed from the last one: "1A2" at width 2 gives bytes 0x01 and 0xA2.
                const auto at = static_cast<std::size_t>(width - 1 - nibble / 2);
                entry[at] =
                    static_cast<unsigned char>(entry[at] | (HexValue(*it) << (4 * (nibble % 2))));
            }
            result.bytes.insert(result.bytes.end(), entry.begin(), entry.end());
        }
        if (result.entries == INT_MAX) return Failure(lineNumber, "too many rows");
        ++result.entries;
    }
    // A file holding only the header row or only blank lines is refused.
    if (result.entries == 0) return Failure(lineNumber, "no rows");
    result.ok = true;
    return result;
}

}  // namespace trace_exchange
