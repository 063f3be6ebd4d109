/*
 * Parses VISA resource descriptors. The text is split on "::", each field is checked, and the
 * interface is chosen by the upper-cased first field's prefix in the interface table. The board
 * number is then read and an optional trailing INSTR or SOCKET class is stripped. The remaining
 * fields go to the interface row's parseAddress, which fills the name and returns the standard
 * address text that canonical is built from. The same file holds the small integer and case
 * helpers.
 */
#include "visa/resource_name.h"

#include "visa/interface_table.h"
#include "visa/visa.h"

#include <cctype>
#include <charconv>
#include <vector>

namespace sfpvisa {

namespace {

// "a::b" gives {"a", "b"}, and a trailing "::" gives an empty last field, which PlainFields
// rejects.
std::vector<std::string_view> SplitFields(std::string_view text) {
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

// Fields are printable words; a single ':' inside one would make "::" ambiguous.
bool PlainFields(const std::vector<std::string_view>& fields) {
    for (std::string_view field : fields) {
        if (field.empty()) {
            return false;
        }
        for (char c : field) {
            const auto u = static_cast<unsigned char>(c);
            if (u <= 0x20 || u >= 0x7F || c == ':') {
                return false;
            }
        }
    }
    return true;
}

// The first row whose prefix starts the head wins, so row order decides when one prefix begins
// another.
const InterfaceRow* RowForHead(std::string_view head) {
    for (const InterfaceRow& row : Interfaces()) {
        if (head.substr(0, row.prefix.size()) == row.prefix) {
            return &row;
        }
    }
    return nullptr;
}

std::optional<ResourceName> ParseFields(std::string_view text) {
    if (text.empty() || text.size() >= VI_FIND_BUFLEN) {
        return std::nullopt;
    }
    std::vector<std::string_view> fields = SplitFields(text);
    if (!PlainFields(fields)) {
        return std::nullopt;
    }
    const std::string head = UpperCase(fields.front());
    const InterfaceRow* kind = RowForHead(head);
    if (kind == nullptr) {
        return std::nullopt;
    }
    ResourceName name;
    name.intfType = kind->intfType;
    // "GPIB3" gives board 3, and a head with no digits leaves board 0. The 65535 limit keeps the
    // value within uint16_t.
    const std::string_view boardText = std::string_view(head).substr(kind->prefix.size());
    if (!boardText.empty()) {
        const auto board = ParseDecimal(boardText, 65535);
        if (!board) {
            return std::nullopt;
        }
        name.board = static_cast<std::uint16_t>(*board);
    }
    std::vector<std::string_view> address(fields.begin() + 1, fields.end());
    std::string klass = "INSTR";
    // The class is matched in any case; without one the name is INSTR.
    if (!address.empty()) {
        const std::string last = UpperCase(address.back());
        if (last == "INSTR" || last == "SOCKET") {
            klass = last;
            address.pop_back();
        }
    }
    name.socket = klass == "SOCKET";
    // With intfType and socket now set, the row that parses the address is looked up from the
    // name; a combination without a row is rejected.
    const InterfaceRow* row = InterfaceOf(name);
    if (row == nullptr) {
        return std::nullopt;
    }
    const auto standard = row->parseAddress(std::move(address), name);
    if (!standard) {
        return std::nullopt;
    }
    // Written from the row's prefix, the board number always written out, the standard address and
    // the class; an empty address leaves only prefix, board and class.
    name.canonical = std::string(row->prefix) + std::to_string(name.board) +
                     (standard->empty() ? "" : "::") + *standard + "::" + klass;
    return name;
}

}  // namespace

std::optional<long long> ParseInteger(std::string_view text) {
    bool negative = false;
    if (!text.empty() && text.front() == '-') {
        negative = true;
        text.remove_prefix(1);
    }
    int base = 10;
    // A bare "0x" is only two characters, so it stays base 10 and from_chars stops at the 'x'.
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

std::optional<int> ParseDecimal(std::string_view text, int max) {
    // Six digits reach at most 999999, so the int cannot overflow before the comparison with max.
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

std::string UpperCase(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return out;
}

std::optional<ResourceName> ResourceName::Parse(std::string_view text) {
    auto name = ParseFields(text);
    // The standard spelling must fit a VISA descriptor buffer too.
    if (name && name->canonical.size() >= VI_FIND_BUFLEN) {
        return std::nullopt;
    }
    return name;
}

}  // namespace sfpvisa
