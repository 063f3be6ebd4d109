#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace sfpvisa {

enum class BackendKind { None, Sim, Tcp, Vxi11 };

// Where a session's messages go: the transport and its address.
struct Endpoint {
    BackendKind backend = BackendKind::None;
    std::string simName;  // modules of the same name are one module
    std::string host;
    std::uint16_t port = 0;
    std::string lanDevice;  // VXI-11 device name on `host` ("inst0", "gpib0,9,24")
};

// One resource of the simulated bus, as the configuration file describes it: its attributes and
// its endpoint. Attributes that are absent are reported as not supported by the resource.
struct BusResource : Endpoint {
    std::string descriptor;  // canonical spelling, as viFindRsrc reports it
    int line = 0;            // line of the configuration file
    std::uint16_t intfType = 0;
    std::optional<std::uint16_t> manfId;
    std::optional<std::uint16_t> modelCode;
    std::optional<std::int16_t> slot;
    std::optional<std::int16_t> logicalAddress;
    std::optional<std::uint16_t> primary;
    std::optional<std::uint16_t> secondary;
    std::optional<std::string> idn;  // answer to "*IDN?" given by the bus itself
    std::int32_t openStatus = 0;     // what viOpen returns (fault injection: "fail=open")
    bool intfTypeFails = false;      // VI_ATTR_INTF_TYPE cannot be read ("fail=intf")
};

// The bus configuration: a line-based text file, one resource per line (see docs/bus-config.md).
class BusConfig {
public:
    // Parses the text; lines that cannot be understood are skipped and described in Problems().
    static BusConfig Parse(std::string_view text);
    // Reads and parses a file; a file that cannot be read, is not a regular file (it is opened
    // without waiting, so a FIFO never blocks) or is larger than kLargestFile gives an empty bus
    // and one problem naming it.
    static BusConfig Load(const std::string& path);

    static constexpr std::size_t kLargestFile = std::size_t{1} << 20;
    static constexpr std::size_t kProblemsShown = 5;

    const std::vector<BusResource>& Resources() const { return m_resources; }
    const std::vector<std::string>& Problems() const { return m_problems; }
    const BusResource* Find(std::string_view canonicalDescriptor) const;
    // The problems as lines fit for a terminal: the first kProblemsShown with control and
    // non-ASCII bytes escaped, then how many more there are.
    std::vector<std::string> ProblemReport() const;

private:
    std::vector<BusResource> m_resources;
    std::unordered_map<std::string, std::size_t> m_index;  // descriptor -> position in m_resources
    std::vector<std::string> m_problems;
};

// The text with bytes below 0x20, DEL and bytes from 0x80 written as \xHH, and '\' as "\\".
std::string EscapeControlBytes(std::string_view text);

}  // namespace sfpvisa
