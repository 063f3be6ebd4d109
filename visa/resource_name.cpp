#include "visa/resource_name.h"

#include "visa/visa.h"

#include <cctype>
#include <charconv>
#include <vector>

namespace sfpvisa {

namespace {

std::string Upper(std::string_view text)
{
    std::string out(text);
    for (char& c : out) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return out;
}

std::vector<std::string_view> SplitFields(std::string_view text)
{
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    while (true) {
        const std::size_t pos = text.find("::", start);
        if (pos == std::string_view::npos) {
            fields.push_back(text.substr(start));
            return fields;
        }
        fields.push_back(text.substr(start, pos - start));
        start = pos + 2;
    }
}

std::optional<int> ParseSmall(std::string_view text, int max)
{
    if (text.empty() || text.size() > 6) {
        return std::nullopt;
    }
    int value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        value = value * 10 + (c - '0');
    }
    if (value > max) {
        return std::nullopt;
    }
    return value;
}

}  // namespace

std::optional<long long> ParseInteger(std::string_view text)
{
    bool negative = false;
    if (!text.empty() && text.front() == '-') {
        negative = true;
        text.remove_prefix(1);
    }
    int base = 10;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    // One sign at most, and only in front: from_chars would take another after the prefix.
    if (text.empty() || text.size() > 12 || text.front() == '-') {
        return std::nullopt;
    }
    long long value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value, base);
    if (result.ec != std::errc() || result.ptr != text.data() + text.size()) {
        return std::nullopt;
    }
    return negative ? -value : value;
}

namespace {

std::optional<ResourceName> ParseFields(std::string_view text);

}  // namespace

std::optional<ResourceName> ResourceName::Parse(std::string_view text)
{
    auto name = ParseFields(text);
    // The standard spelling must fit a VISA descriptor buffer too.
    if (name && name->canonical.size() >= VI_FIND_BUFLEN) {
        return std::nullopt;
    }
    return name;
}

namespace {

std::optional<ResourceName> ParseFields(std::string_view text)
{
    if (text.empty() || text.size() >= VI_FIND_BUFLEN) {
        return std::nullopt;
    }
    std::vector<std::string_view> fields = SplitFields(text);
    // Fields are printable words; a single ':' inside one would make "::" ambiguous.
    for (std::string_view field : fields) {
        if (field.empty()) {
            return std::nullopt;
        }
        for (char c : field) {
            const auto u = static_cast<unsigned char>(c);
            if (u <= 0x20 || u >= 0x7F || c == ':') {
                return std::nullopt;
            }
        }
    }
    const std::string head = Upper(fields.front());
    ResourceName name;
    std::string prefix;
    if (head.rfind("GPIB-VXI", 0) == 0) {
        prefix = "GPIB-VXI";
        name.intfType = VI_INTF_GPIB_VXI;
    } else if (head.rfind("GPIB", 0) == 0) {
        prefix = "GPIB";
        name.intfType = VI_INTF_GPIB;
    } else if (head.rfind("VXI", 0) == 0) {
        prefix = "VXI";
        name.intfType = VI_INTF_VXI;
    } else if (head.rfind("TCPIP", 0) == 0) {
        prefix = "TCPIP";
        name.intfType = VI_INTF_TCPIP;
    } else if (head.rfind("ASRL", 0) == 0) {
        prefix = "ASRL";
        name.intfType = VI_INTF_ASRL;
    } else {
        return std::nullopt;
    }
    const std::string_view boardText = std::string_view(head).substr(prefix.size());
    if (!boardText.empty()) {
        const auto board = ParseSmall(boardText, 65535);
        if (!board) {
            return std::nullopt;
        }
        name.board = static_cast<std::uint16_t>(*board);
    }
    std::vector<std::string_view> rest(fields.begin() + 1, fields.end());
    std::string klass = "INSTR";
    if (!rest.empty()) {
        const std::string last = Upper(rest.back());
        if (last == "INSTR" || last == "SOCKET") {
            klass = last;
            rest.pop_back();
        }
    }
    const std::string boardPrefix = prefix + std::to_string(name.board);

    switch (name.intfType) {
    case VI_INTF_GPIB: {
        if (klass != "INSTR" || rest.empty() || rest.size() > 2) {
            return std::nullopt;
        }
        const auto primary = ParseSmall(rest[0], 30);
        if (!primary) {
            return std::nullopt;
        }
        name.primary = *primary;
        name.canonical = boardPrefix + "::" + std::to_string(*primary);
        if (rest.size() == 2) {
            const auto secondary = ParseSmall(rest[1], 31);
            if (!secondary) {
                return std::nullopt;
            }
            name.secondary = *secondary;
            name.canonical += "::" + std::to_string(*secondary);
        }
        name.canonical += "::INSTR";
        return name;
    }
    case VI_INTF_VXI:
    case VI_INTF_GPIB_VXI: {
        // PyVISA knows no GPIB-VXI names: it reads one as a GPIB name and adds the secondary
        // address 0 it gives every GPIB name ("GPIB-VXI0::24::0::INSTR"). That is the same module.
        if (name.intfType == VI_INTF_GPIB_VXI && rest.size() == 2 && rest[1] == "0") {
            rest.pop_back();
        }
        if (klass != "INSTR" || rest.size() != 1) {
            return std::nullopt;
        }
        const auto la = ParseSmall(rest[0], 255);
        if (!la) {
            return std::nullopt;
        }
        name.logicalAddress = *la;
        name.canonical = boardPrefix + "::" + std::to_string(*la) + "::INSTR";
        return name;
    }
    case VI_INTF_TCPIP: {
        if (rest.empty()) {
            return std::nullopt;
        }
        name.host = std::string(rest[0]);
        if (klass == "SOCKET") {
            if (rest.size() != 2) {
                return std::nullopt;
            }
            const auto port = ParseSmall(rest[1], 65535);
            if (!port || *port == 0) {
                return std::nullopt;
            }
            name.socket = true;
            name.port = static_cast<std::uint16_t>(*port);
            name.canonical = boardPrefix + "::" + Upper(rest[0]) + "::" + std::to_string(*port) + "::SOCKET";
            return name;
        }
        // TCPIP[board]::host[::device]::INSTR, a VXI-11 device ("inst0" when none is named).
        if (rest.size() > 2) {
            return std::nullopt;
        }
        name.lanDevice = rest.size() == 2 ? std::string(rest[1]) : "inst0";
        name.canonical = boardPrefix + "::" + Upper(rest[0]) + "::" + Upper(name.lanDevice) + "::INSTR";
        return name;
    }
    default: {
        if (klass != "INSTR") {
            return std::nullopt;
        }
        name.canonical = boardPrefix;
        for (std::string_view field : rest) {
            name.canonical += "::" + Upper(field);
        }
        name.canonical += "::INSTR";
        return name;
    }
    }
}

}  // namespace

}  // namespace sfpvisa
