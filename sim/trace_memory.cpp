/*
 * Keeps named byte blocks in definition order within a fixed memory size and a bounded catalogue
 * reply. Names are upper-cased by NormaliseName before Define, so Find and Delete match them
 * exactly. CatalogLength predicts the length of the text Catalog builds, so Define can refuse a
 * trace before the reply would grow past its limit.
 */
#include "sim/trace_memory.h"

#include <algorithm>
#include <cctype>

namespace sim {

std::string TraceMemory::NormaliseName(std::string_view name) {
    // Empty and over-long names are refused first. The empty result means "invalid" to callers, so
    // it can never stand for a real name.
    if (name.empty() || name.size() > kMaxNameLength) return {};
    if (name.front() == '&' || name.front() == ' ' || name.back() == ' ') return {};
    std::string out;
    out.reserve(name.size());
    for (char c : name) {
        const auto u = static_cast<unsigned char>(c);
        // Quotes and commas would break the catalogue reply.
        if (u < 0x20 || u >= 0x7F || c == '"' || c == ',') return {};
        // The character goes to toupper as unsigned char, as the function requires; the range
        // check above already limits it to printable ASCII.
        out += static_cast<char>(std::toupper(u));
    }
    return out;
}

TraceMemory::Trace* TraceMemory::Find(std::string_view name) {
    for (Trace& t : m_traces) {
        if (t.name == name) return &t;
    }
    return nullptr;
}

std::size_t TraceMemory::UsedBytes() const {
    std::size_t used = 0;
    for (const Trace& t : m_traces) used += t.bytes.size();
    return used;
}

std::size_t TraceMemory::CatalogLength() const {
    std::size_t length = 0;
    for (const Trace& t : m_traces) length += t.name.size() + 3;  // quotes and comma
    // Each name costs itself plus two quotes and a comma, and the last name has no comma. For "A"
    // and "BC": 4 + 5 - 1 = 8, the length of "A","BC".
    return length == 0 ? 0 : length - 1;
}

int TraceMemory::Define(const std::string& name, std::size_t size, std::uint8_t fill) {
    if (size < 1 || size > kMaxTraceBytes) return -222;
    if (Find(name) != nullptr) return -221;
    // The first trace adds only its quotes; each later one also adds its separating comma.
    const std::size_t catalog = CatalogLength() + name.size() + (m_traces.empty() ? 2 : 3);
    if (catalog > kMaxCatalogLength || size > FreeBytes()) return -225;
    m_traces.push_back(Trace{name, std::vector<std::uint8_t>(size, fill)});
    return 0;
}

int TraceMemory::Delete(std::string_view name) {
    const auto it = std::find_if(m_traces.begin(), m_traces.end(),
                                 [&](const Trace& t) { return t.name == name; });
    if (it == m_traces.end()) return -224;
    m_traces.erase(it);
    return 0;
}

std::string TraceMemory::Catalog() const {
    std::string out;
    for (const Trace& t : m_traces) {
        if (!out.empty()) out += ',';
        out += '"';
        out += t.name;
        out += '"';
    }
    return out;
}

}  // namespace sim
