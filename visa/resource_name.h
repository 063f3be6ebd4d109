#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace sfpvisa {

// A parsed VISA resource descriptor. `canonical` is the upper-case standard spelling (board number
// written out, "::INSTR" added where it may be left out), so that "gpib::9" and "GPIB0::9::INSTR"
// name the same resource.
struct ResourceName {
    std::uint16_t intfType = 0;  // VI_INTF_GPIB, VI_INTF_VXI, VI_INTF_GPIB_VXI, VI_INTF_TCPIP, ...
    std::uint16_t board = 0;
    std::string canonical;
    bool socket = false;      // TCPIP::host::port::SOCKET
    std::string host;         // as written, for TCPIP
    std::uint16_t port = 0;   // TCPIP SOCKET port
    std::string lanDevice;    // TCPIP INSTR: the VXI-11 device name as written ("inst0" if none)
    int primary = -1;         // GPIB
    int secondary = -1;       // GPIB
    int logicalAddress = -1;  // VXI, GPIB-VXI

    // Parses a descriptor; nothing when it is not a resource name this library understands (the
    // interfaces and their address forms are the rows of visa/interface_table.cpp).
    static std::optional<ResourceName> Parse(std::string_view text);

    std::string_view ResourceClass() const { return socket ? "SOCKET" : "INSTR"; }
};

// Reads a decimal or 0x-prefixed hexadecimal integer, with an optional leading '-', whole text.
std::optional<long long> ParseInteger(std::string_view text);
// Reads an address field: decimal digits only (at most six), no greater than `max`.
std::optional<int> ParseDecimal(std::string_view text, int max);
// The text with ASCII letters in upper case.
std::string UpperCase(std::string_view text);

}  // namespace sfpvisa
