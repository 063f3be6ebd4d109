/*
 * Reads the bus configuration that lists VISA resources, one per line. Load opens and size-checks
 * the file, and Parse splits it into lines. Tokenise cuts each line into tokens, and ReadResource
 * turns the first token into a canonical descriptor and each key=value token into a field through
 * the kKeys table. Resources stay in file order in m_resources, with m_index mapping each
 * canonical descriptor to its position; Find uses the index, and Parse uses it to refuse
 * duplicates. A bad line is recorded with its number and skipped, never stopping the parse, and
 * ProblemReport returns a bounded, escaped list of those problems.
 */
#include "visa/bus_config.h"

#include "visa/interface_table.h"
#include "visa/resource_name.h"
#include "visa/visa.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <sstream>

namespace sfpvisa {

namespace {

// Closes a descriptor when it goes.
class FileDescriptor {
public:
    // Owns the descriptor for Load, so every return after a successful open closes it.
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    ~FileDescriptor() { close(m_fd); }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

private:
    int m_fd;
};

std::string Lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        // Each char goes through unsigned char because tolower's argument must be representable as
        // unsigned char or be EOF.
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return out;
}

// Splits a line into tokens: blanks separate, a double-quoted value may hold blanks, '\"' and
// '\\' inside quotes stand for themselves, '#' outside quotes starts a comment.
bool Tokenise(std::string_view line, std::vector<std::string>& tokens, std::string& problem) {
    std::string token;
    bool inToken = false;
    bool inQuotes = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (inQuotes) {
            // Inside quotes, # and blanks are ordinary characters; only a backslash before a quote
            // or a backslash is an escape.
            if (c == '\\' && i + 1 < line.size() && (line[i + 1] == '"' || line[i + 1] == '\\')) {
                token += line[++i];
            } else if (c == '"') {
                inQuotes = false;
            } else {
                token += c;
            }
            continue;
        }
        // A # outside quotes ends the line, so a comment may follow a resource's tokens.
        if (c == '#') {
            break;
        }
        if (c == ' ' || c == '\t' || c == '\r') {
            if (inToken) {
                tokens.push_back(token);
                token.clear();
                inToken = false;
            }
            continue;
        }
        // A quote may open mid-token and joins that token, so key="a b" gives the single token
        // key=a b. An empty "" still yields an empty token because inToken is set.
        inToken = true;
        if (c == '"') {
            inQuotes = true;
        } else {
            token += c;
        }
    }
    // An unclosed quote makes the line a problem instead of a resource.
    if (inQuotes) {
        problem = "unterminated quoted value";
        return false;
    }
    if (inToken) {
        tokens.push_back(token);
    }
    return true;
}

template <typename T>
bool ReadNumber(const std::string& value, long long min, long long max, std::optional<T>& out) {
    // The value must parse and fall within [min, max] before it is cast; on failure out keeps its
    // previous value.
    const auto number = ParseInteger(value);
    if (!number || *number < min || *number > max) {
        return false;
    }
    out = static_cast<T>(*number);
    return true;
}

std::optional<std::uint16_t> ReadInterface(const std::string& value) {
    // A known interface name is tried first; otherwise a number from 0 to 0xFFFF is taken as the
    // type itself.
    if (const auto named = InterfaceTypeNamed(value)) {
        return named;
    }
    const auto number = ParseInteger(value);
    if (number && *number >= 0 && *number <= 0xFFFF) {
        return static_cast<std::uint16_t>(*number);
    }
    return std::nullopt;
}

// WORD[:ADDRESS], WORD naming a transport of the interface table.
bool ReadBackend(const std::string& value, BusResource& resource) {
    const std::size_t colon = value.find(':');
    // Without a colon, substr(0, npos) takes the whole value as the transport word and the address
    // stays nullopt, which differs from the empty address a trailing colon gives.
    const TransportRow* transport = TransportNamed(std::string_view(value).substr(0, colon));
    if (transport == nullptr) {
        return false;
    }
    std::optional<std::string_view> address;
    if (colon != std::string::npos) {
        address = std::string_view(value).substr(colon + 1);
    }
    if (!transport->parseAddress(address, resource)) {
        return false;
    }
    resource.backend = transport->backend;
    return true;
}

bool ReadFaults(const std::string& value, BusResource& resource) {
    std::stringstream list(value);
    std::string item;
    // Items are comma-separated and case-insensitive. A later open or npresent overrides an
    // earlier one's openStatus, and an empty item between two commas is rejected as unknown.
    while (std::getline(list, item, ',')) {
        const std::string v = Lower(item);
        if (v == "open") {
            resource.openStatus = VI_ERROR_RSRC_NFOUND;
        } else if (v == "npresent") {
            resource.openStatus = 0x3FFF007D;  // VI_SUCCESS_DEV_NPRESENT: opened, device silent
        } else if (v == "intf") {
            resource.intfTypeFails = true;
        } else {
            return false;
        }
    }
    return true;
}

// The keys of a resource line; `read` takes the value into the resource, false when it is wrong.
struct KeyReader {
    std::string_view key;
    bool (*read)(const std::string& value, BusResource& resource);
};

constexpr KeyReader kKeys[] = {
    {"intf",
     [](const std::string& value, BusResource& resource) {
         const auto intf = ReadInterface(value);
         // On a bad value intfType keeps what it had, from the descriptor or an earlier intf key,
         // while the false return reports the line.
         resource.intfType = intf.value_or(resource.intfType);
         return intf.has_value();
     }},
    {"manf", [](const std::string& value,
                BusResource& resource) { return ReadNumber(value, 0, 0xFFFF, resource.manfId); }},
    {"model",
     [](const std::string& value, BusResource& resource) {
         return ReadNumber(value, 0, 0xFFFF, resource.modelCode);
     }},
    {"slot", [](const std::string& value,
                BusResource& resource) { return ReadNumber(value, -1, 32767, resource.slot); }},
    {"la",
     [](const std::string& value, BusResource& resource) {
         return ReadNumber(value, -1, 32767, resource.logicalAddress);
     }},
    {"primary", [](const std::string& value,
                   BusResource& resource) { return ReadNumber(value, 0, 30, resource.primary); }},
    {"secondary",
     [](const std::string& value, BusResource& resource) {
         // secondary=none, in any case, clears a secondary address the descriptor may have set.
         if (Lower(value) == "none") {
             resource.secondary.reset();
             return true;
         }
         return ReadNumber(value, 0, 31, resource.secondary);
     }},
    {"idn",
     [](const std::string& value, BusResource& resource) {
         resource.idn = value;
         return true;
     }},
    {"backend", ReadBackend},
    {"fail", ReadFaults},
};

// Fills one resource from the tokens of its line; returns a description of the problem, if any.
std::string ReadResource(const std::vector<std::string>& tokens, BusResource& resource) {
    // The descriptor's own fields are defaults, set only where Parse found them (a negative value
    // means absent); the keys that follow override them.
    const auto name = ResourceName::Parse(tokens.front());
    if (!name) {
        return "'" + tokens.front() + "' is not a resource descriptor";
    }
    resource.descriptor = name->canonical;
    resource.intfType = name->intfType;
    if (name->primary >= 0) {
        resource.primary = static_cast<std::uint16_t>(name->primary);
    }
    if (name->secondary >= 0) {
        resource.secondary = static_cast<std::uint16_t>(name->secondary);
    }
    if (name->logicalAddress >= 0) {
        resource.logicalAddress = static_cast<std::int16_t>(name->logicalAddress);
    }
    for (std::size_t i = 1; i < tokens.size(); ++i) {
        const std::string& token = tokens[i];
        const std::size_t eq = token.find('=');
        if (eq == std::string::npos || eq == 0) {
            return "'" + token + "' is not of the form key=value";
        }
        // Keys match case-insensitively but values keep their case. A key given twice takes its
        // last value, and the first bad token ends the line.
        const std::string key = Lower(token.substr(0, eq));
        const std::string value = token.substr(eq + 1);
        const auto reader = std::find_if(std::begin(kKeys), std::end(kKeys),
                                         [&key](const KeyReader& row) { return row.key == key; });
        if (reader == std::end(kKeys)) {
            return "unknown key '" + key + "'";
        }
        const bool ok = reader->read(value, resource);
        if (!ok) {
            return "bad value for '" + key + "': '" + value + "'";
        }
    }
    return {};
}

}  // namespace

BusConfig BusConfig::Parse(std::string_view text) {
    BusConfig config;
    int lineNumber = 0;
    std::size_t start = 0;
    // The loop runs while start <= size so that a final line without a newline is read. A text
    // ending in a newline yields one last empty line, which has no tokens and is skipped.
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        const std::string_view line = text.substr(start, end - start);
        start = end + 1;
        ++lineNumber;
        std::vector<std::string> tokens;
        std::string problem;
        if (!Tokenise(line, tokens, problem)) {
            config.m_problems.push_back("line " + std::to_string(lineNumber) + ": " + problem);
            continue;
        }
        if (tokens.empty()) {
            continue;
        }
        BusResource resource;
        resource.line = lineNumber;
        problem = ReadResource(tokens, resource);
        // Duplicates are judged by canonical descriptor, so the first resource listed is kept and
        // later ones become problems.
        if (problem.empty() && config.Find(resource.descriptor) != nullptr) {
            problem = "resource " + resource.descriptor + " is listed twice";
        }
        if (!problem.empty()) {
            config.m_problems.push_back("line " + std::to_string(lineNumber) + ": " + problem);
            continue;
        }
        // The index is recorded before push_back, so size() is exactly the position the resource
        // is about to take.
        config.m_index.emplace(resource.descriptor, config.m_resources.size());
        config.m_resources.push_back(std::move(resource));
    }
    return config;
}

BusConfig BusConfig::Load(const std::string& path) {
    BusConfig refused;
    // Without O_NONBLOCK opening a FIFO would wait for a writer.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        refused.m_problems.push_back("cannot read " + path + ": " + std::strerror(errno));
        return refused;
    }
    const FileDescriptor file(fd);
    struct stat info {};
    // fstat on the open descriptor checks the file that was actually opened, so a directory or
    // device is refused.
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        refused.m_problems.push_back("cannot read " + path + ": not a regular file");
        return refused;
    }
    // The size is checked before reading to refuse a large file early; the read loop checks again
    // because the file may grow meanwhile.
    if (static_cast<std::uintmax_t>(info.st_size) > kLargestFile) {
        refused.m_problems.push_back("cannot read " + path + ": larger than 1 MiB");
        return refused;
    }
    // The file may grow while it is read: never more than the limit and one byte.
    std::string content;
    content.reserve(static_cast<std::size_t>(info.st_size) + 1);
    char buffer[65536];
    // The loop ends at end of file or once content exceeds kLargestFile; EINTR just retries the
    // read.
    while (content.size() <= kLargestFile) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n > 0) {
            content.append(buffer, static_cast<std::size_t>(n));
        } else if (n == 0) {
            break;
        } else if (errno != EINTR) {
            refused.m_problems.push_back("cannot read " + path + ": " + std::strerror(errno));
            return refused;
        }
    }
    if (content.size() > kLargestFile) {
        refused.m_problems.push_back("cannot read " + path + ": larger than 1 MiB");
        return refused;
    }
    BusConfig config = Parse(content);
    // Parse knows only line numbers, so each problem gains the path here, giving path: line N:
    // problem.
    for (std::string& problem : config.m_problems) {
        problem = path + ": " + problem;
    }
    return config;
}

const BusResource* BusConfig::Find(std::string_view canonicalDescriptor) const {
    const auto found = m_index.find(std::string(canonicalDescriptor));
    // The pointer points into m_resources and stays valid only while that vector is not changed.
    return found == m_index.end() ? nullptr : &m_resources[found->second];
}

std::vector<std::string> BusConfig::ProblemReport() const {
    std::vector<std::string> lines;
    // At most kProblemsShown lines are copied, each escaped. If there are 3 more problems than
    // that, one last line reads 3 more problems not shown.
    for (std::size_t i = 0; i < m_problems.size() && i < kProblemsShown; ++i) {
        lines.push_back(EscapeControlBytes(m_problems[i]));
    }
    if (m_problems.size() > kProblemsShown) {
        lines.push_back(std::to_string(m_problems.size() - kProblemsShown) +
                        " more problems not shown");
    }
    return lines;
}

std::string EscapeControlBytes(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // Backslashes are doubled so that an escape written below cannot be confused with a
        // backslash in the text. A newline becomes \x0A, a byte 0xE9 becomes \xE9, and a backslash
        // becomes two.
        if (byte == '\\') {
            out += "\\\\";
        } else if (byte < 0x20 || byte >= 0x7F) {
            out += "\\x";
            out += kHex[byte >> 4];
            out += kHex[byte & 0xF];
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace sfpvisa
