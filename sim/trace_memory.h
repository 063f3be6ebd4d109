#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace sim {

// The module's trace memory: named byte blocks kept in the order they were defined, within a
// fixed memory size and a catalogue reply of bounded length.
class TraceMemory {
public:
    static constexpr std::size_t kMemoryBytes = 524288;
    static constexpr std::size_t kMaxTraceBytes = 32000;
    static constexpr std::size_t kMaxNameLength = 12;
    static constexpr std::size_t kMaxCatalogLength = 255;

    struct Trace {
        std::string name;  // upper case
        std::vector<std::uint8_t> bytes;
    };

    // Checks a name as received and returns it in upper case, or an empty text when it is not a
    // valid trace name.
    static std::string NormaliseName(std::string_view name);

    // Defines a trace filled with fill. Returns 0 or a SCPI error number (-221 already defined,
    // -222 size out of range, -225 memory or catalogue full). name must be normalised.
    int Define(const std::string& name, std::size_t size, std::uint8_t fill);

    Trace* Find(std::string_view name);
    // Returns 0 or -224 when there is no such trace.
    int Delete(std::string_view name);
    void DeleteAll() { m_traces.clear(); }

    // The quoted names separated by commas; empty with no trace.
    std::string Catalog() const;
    std::size_t UsedBytes() const;
    std::size_t FreeBytes() const { return kMemoryBytes - UsedBytes(); }
    std::size_t Count() const { return m_traces.size(); }

private:
    std::size_t CatalogLength() const;
    std::vector<Trace> m_traces;
};

}  // namespace sim
