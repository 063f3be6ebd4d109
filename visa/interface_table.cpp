/*
 * Fills two constant tables and the lookups over them: one row per kind of resource name, which
 * pairs an interface type and resource class with functions that parse its address fields, give a
 * direct endpoint, give another spelling and answer attributes of that kind only; and one row per
 * transport, which pairs a backend word with an address parser and a connect function. Every
 * lookup scans its table in order and returns the first row that matches. All connect functions
 * share one signature, so the caller picks one from the row and calls it without knowing the
 * backend; a backend not built in reports VI_ERROR_RSRC_NFOUND.
 */
#include "visa/interface_table.h"

#include "visa/attribute_value.h"
#include "visa/silent_transport.h"
#include "visa/simulated_bus.h"
#include "visa/tcp_transport.h"
#ifdef SFPVISA_HAVE_SIM
#include "visa/sim_transport.h"
#endif
#ifdef SFPVISA_HAVE_VXI11
#include "visa/vxi11_transport.h"
#endif

#include <algorithm>
#include <cctype>

namespace sfpvisa {

namespace {

// --- Resource names ---

// GPIB: a primary address 0..30 and an optional secondary address 0..31.
std::optional<std::string> GpibAddress(std::vector<std::string_view> fields, ResourceName& name) {
    // One or two fields: "GPIB0::9::3::INSTR" gives the fields {"9", "3"} and the address "9::3";
    // none or three fields reject the name.
    if (fields.empty() || fields.size() > 2) {
        return std::nullopt;
    }
    // An empty result from ParseDecimal, for text that is no number or one above the bound,
    // rejects the whole name.
    const auto primary = ParseDecimal(fields[0], 30);
    if (!primary) {
        return std::nullopt;
    }
    name.primary = *primary;
    // The address is rebuilt from the parsed numbers rather than copied from the text.
    std::string address = std::to_string(*primary);
    if (fields.size() == 2) {
        const auto secondary = ParseDecimal(fields[1], 31);
        if (!secondary) {
            return std::nullopt;
        }
        name.secondary = *secondary;
        address += "::" + std::to_string(*secondary);
    }
    return address;
}

// VXI: a logical address 0..255.
std::optional<std::string> VxiAddress(std::vector<std::string_view> fields, ResourceName& name) {
    if (fields.size() != 1) {
        return std::nullopt;
    }
    // Exactly one field, a number no greater than 255.
    const auto la = ParseDecimal(fields[0], 255);
    if (!la) {
        return std::nullopt;
    }
    name.logicalAddress = *la;
    return std::to_string(*la);
}

// GPIB-VXI: as VXI. PyVISA knows no GPIB-VXI names: it reads one as a GPIB name and adds the
// secondary address 0 it gives every GPIB name ("GPIB-VXI0::24::0::INSTR"). That is the same
// module.
std::optional<std::string> GpibVxiAddress(std::vector<std::string_view> fields,
                                          ResourceName& name) {
    // "GPIB-VXI0::24::0::INSTR" gives {"24", "0"}; dropping the "0" leaves {"24"}, the address
    // "24". Any other second field, such as {"24", "5"}, stays and VxiAddress rejects the name.
    if (fields.size() == 2 && fields[1] == "0") {
        fields.pop_back();
    }
    return VxiAddress(std::move(fields), name);
}

// TCPIP SOCKET: a host and a port 1..65535.
std::optional<std::string> SocketAddress(std::vector<std::string_view> fields, ResourceName& name) {
    if (fields.size() != 2) {
        return std::nullopt;
    }
    const auto port = ParseDecimal(fields[1], 65535);
    // The bound only caps the port from above, so 0 is refused here.
    if (!port || *port == 0) {
        return std::nullopt;
    }
    name.host = std::string(fields[0]);
    name.port = static_cast<std::uint16_t>(*port);
    // Only the standard spelling is upper-cased: {"scope", "5025"} gives "SCOPE::5025", while
    // name.host keeps the case as written for the connection.
    return UpperCase(fields[0]) + "::" + std::to_string(*port);
}

// TCPIP INSTR: a host and a VXI-11 device name ("inst0" when none is named).
std::optional<std::string> LanInstrumentAddress(std::vector<std::string_view> fields,
                                                ResourceName& name) {
    if (fields.empty() || fields.size() > 2) {
        return std::nullopt;
    }
    name.host = std::string(fields[0]);
    // With one field the device is "inst0", so {"host"} gives "HOST::INST0".
    name.lanDevice = fields.size() == 2 ? std::string(fields[1]) : "inst0";
    return UpperCase(fields[0]) + "::" + UpperCase(name.lanDevice);
}

// Any other interface: whatever fields it has, in upper case.
std::optional<std::string> AnyAddress(std::vector<std::string_view> fields,
                                      ResourceName& /*name*/) {
    // Never returns nothing: any field list is accepted, and no fields give an empty address.
    std::string address;
    for (std::string_view field : fields) {
        address += (address.empty() ? "" : "::") + UpperCase(field);
    }
    return address;
}

// PyVISA writes every GPIB name with a secondary address, 0 when none was given
// ("GPIB0::9::0::INSTR" for "GPIB0::9"): a device configured without one answers to that spelling
// as well, unless the bus has a device at secondary address 0 too.
std::optional<std::string> GpibWithoutSecondary(const ResourceName& name) {
    // Board 0, primary 9, secondary 0 gives "GPIB0::9::INSTR"; any other secondary gives no other
    // spelling.
    if (name.secondary != 0) {
        return std::nullopt;
    }
    return "GPIB" + std::to_string(name.board) + "::" + std::to_string(name.primary) + "::INSTR";
}

// Always gives an endpoint, so an unlisted SOCKET name is reached over TCP at the host and port it
// names.
std::optional<Endpoint> SocketEndpoint(const ResourceName& name) {
    Endpoint endpoint;
    endpoint.backend = BackendKind::Tcp;
    endpoint.host = name.host;
    endpoint.port = name.port;
    return endpoint;
}

// An unlisted TCPIP INSTR name is reached over VXI-11 with the host and device it names, "inst0"
// when none was given.
std::optional<Endpoint> LanInstrumentEndpoint(const ResourceName& name) {
    Endpoint endpoint;
    endpoint.backend = BackendKind::Vxi11;
    endpoint.host = name.host;
    endpoint.lanDevice = name.lanDevice;
    return endpoint;
}

// The address and the host name both give the host as written in the name; TCP no-delay is always
// reported on.
ViStatus SocketAttribute(const ResourceName& name, ViAttr attribute, void* value) {
    switch (attribute) {
        case VI_ATTR_TCPIP_ADDR:
        case VI_ATTR_TCPIP_HOSTNAME:
            return PutStringAttribute(value, name.host);
        case VI_ATTR_TCPIP_PORT:
            return PutAttribute<ViUInt16>(value, name.port);
        case VI_ATTR_TCPIP_NODELAY:
            return PutAttribute<ViBoolean>(value, VI_TRUE);
        default:
            return VI_ERROR_NSUP_ATTR;
    }
}

ViStatus LanInstrumentAttribute(const ResourceName& name, ViAttr attribute, void* value) {
    switch (attribute) {
        case VI_ATTR_TCPIP_ADDR:
        case VI_ATTR_TCPIP_HOSTNAME:
            return PutStringAttribute(value, name.host);
        case VI_ATTR_TCPIP_DEVICE_NAME:
            return PutStringAttribute(value, name.lanDevice);
        default:
            return VI_ERROR_NSUP_ATTR;
    }
}

// The two TCPIP rows share a prefix and type and differ only by class, which is why InterfaceOf
// matches on both; GPIB-VXI precedes GPIB because a head scanned in order takes the first prefix
// it starts with.
constexpr InterfaceRow kInterfaces[] = {
    // prefix, type, class, address, direct endpoint, other spelling, attributes
    {"GPIB-VXI", VI_INTF_GPIB_VXI, "INSTR", GpibVxiAddress, nullptr, nullptr, nullptr},
    {"GPIB", VI_INTF_GPIB, "INSTR", GpibAddress, nullptr, GpibWithoutSecondary, nullptr},
    {"VXI", VI_INTF_VXI, "INSTR", VxiAddress, nullptr, nullptr, nullptr},
    {"TCPIP", VI_INTF_TCPIP, "INSTR", LanInstrumentAddress, LanInstrumentEndpoint, nullptr,
     LanInstrumentAttribute},
    {"TCPIP", VI_INTF_TCPIP, "SOCKET", SocketAddress, SocketEndpoint, nullptr, SocketAttribute},
    {"ASRL", VI_INTF_ASRL, "INSTR", AnyAddress, nullptr, nullptr, nullptr},
};

// --- Transports ---

bool NoAddress(std::optional<std::string_view> address, BusResource& /*resource*/) {
    // The "none" backend takes no address: "none" alone is accepted, any "none:..." is refused.
    return !address;
}

// sim[:NAME]: the module of that name, or one of the resource's own.
bool SimAddress(std::optional<std::string_view> address, BusResource& resource) {
    // "sim:" with an empty name is refused; "sim" alone takes the resource's descriptor as the
    // module name.
    if (address && address->empty()) {
        return false;
    }
    resource.simName = address ? std::string(*address) : resource.descriptor;
    return true;
}

// tcp:HOST:PORT
bool TcpAddress(std::optional<std::string_view> address, BusResource& resource) {
    if (!address) {
        return false;
    }
    // The last colon splits host from port, so the host may itself hold colons; a colon in first
    // place means an empty host.
    const std::size_t colon = address->rfind(':');
    if (colon == std::string_view::npos || colon == 0) {
        return false;
    }
    const auto port = ParseInteger(address->substr(colon + 1));
    // ParseInteger can give a negative or oversized number; only 1..65535 is a port.
    if (!port || *port <= 0 || *port > 65535) {
        return false;
    }
    resource.host = std::string(address->substr(0, colon));
    resource.port = static_cast<std::uint16_t>(*port);
    return true;
}

// vxi11:HOST[:DEVICE]; a device name holds no blank, colon or quote.
bool Vxi11Address(std::optional<std::string_view> address, BusResource& resource) {
    if (!address) {
        return false;
    }
    // The first colon ends the host, so "h:dev" gives host "h" and device "dev", and "h" alone
    // gives device "inst0". A device is refused when empty, longer than 64 characters or holding a
    // further colon, as in "h:a:b".
    const std::size_t colon = address->find(':');
    resource.host = std::string(address->substr(0, colon));
    resource.lanDevice =
        colon == std::string_view::npos ? "inst0" : std::string(address->substr(colon + 1));
    return !resource.host.empty() && !resource.lanDevice.empty() &&
           resource.lanDevice.size() <= 64 && resource.lanDevice.find(':') == std::string::npos;
}

// The transport is handed back only after Connect succeeds; otherwise it is destroyed on return
// and `status` holds Connect's result.
template <typename T>
std::unique_ptr<Transport> Connected(std::unique_ptr<T> transport, TimeoutMs timeout,
                                     ViStatus& status) {
    status = transport->Connect(timeout);
    if (status != VI_SUCCESS) {
        return nullptr;
    }
    return transport;
}

// Never fails and leaves `status` as it came in.
std::unique_ptr<Transport> ConnectSilent(const Endpoint& /*endpoint*/, SimulatedBus& /*bus*/,
                                         TimeoutMs /*timeout*/, ViStatus& /*status*/) {
    return std::make_unique<SilentTransport>();
}

// With simulation built in, the module is looked up on the bus by the name SimAddress stored;
// `status` is left untouched.
std::unique_ptr<Transport> ConnectSim(const Endpoint& endpoint, SimulatedBus& bus,
                                      TimeoutMs /*timeout*/, ViStatus& status) {
#ifdef SFPVISA_HAVE_SIM
    (void)status;
    return std::make_unique<SimTransport>(bus.Module(endpoint.simName));
#else
    (void)endpoint;
    (void)bus;
    status = VI_ERROR_RSRC_NFOUND;
    return nullptr;
#endif
}

// The connection is attempted here, within `timeout`; a failure leaves nothing and the reason in
// `status`.
std::unique_ptr<Transport> ConnectTcp(const Endpoint& endpoint, SimulatedBus& /*bus*/,
                                      TimeoutMs timeout, ViStatus& status) {
    return Connected(std::make_unique<TcpTransport>(endpoint.host, endpoint.port), timeout, status);
}

// As ConnectTcp, but over VXI-11 to the named device, and only when VXI-11 support is built in.
std::unique_ptr<Transport> ConnectVxi11(const Endpoint& endpoint, SimulatedBus& /*bus*/,
                                        TimeoutMs timeout, ViStatus& status) {
#ifdef SFPVISA_HAVE_VXI11
    return Connected(std::make_unique<Vxi11Transport>(endpoint.host, endpoint.lanDevice), timeout,
                     status);
#else
    (void)endpoint;
    (void)timeout;
    status = VI_ERROR_RSRC_NFOUND;
    return nullptr;
#endif
}

// The `word` column is what a `backend=` value is matched against by TransportNamed.
constexpr TransportRow kTransports[] = {
    {BackendKind::None, "none", NoAddress, ConnectSilent},
    {BackendKind::Sim, "sim", SimAddress, ConnectSim},
    {BackendKind::Tcp, "tcp", TcpAddress, ConnectTcp},
    {BackendKind::Vxi11, "vxi11", Vxi11Address, ConnectVxi11},
};

// The four-iterator std::equal also compares lengths, so "GPIB" and "gpib" match but "GPIB" and
// "GPIB-VXI" do not.
bool SameWord(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::toupper(static_cast<unsigned char>(x)) ==
               std::toupper(static_cast<unsigned char>(y));
    });
}

}  // namespace

std::span<const InterfaceRow> Interfaces() {
    return kInterfaces;
}

std::span<const TransportRow> Transports() {
    return kTransports;
}

// Both the type and the class must match: a TCPIP SOCKET name finds the SOCKET row, not the INSTR
// row before it.
const InterfaceRow* InterfaceOf(const ResourceName& name) {
    for (const InterfaceRow& row : kInterfaces) {
        if (row.intfType == name.intfType && row.resourceClass == name.ResourceClass()) {
            return &row;
        }
    }
    return nullptr;
}

// "tcpip" in any case gives VI_INTF_TCPIP from the first TCPIP row; both TCPIP rows carry the same
// type.
std::optional<ViUInt16> InterfaceTypeNamed(std::string_view word) {
    for (const InterfaceRow& row : kInterfaces) {
        if (SameWord(row.prefix, word)) {
            return row.intfType;
        }
    }
    return std::nullopt;
}

// One row per backend kind, so the first match is the only one.
const TransportRow* TransportOf(BackendKind backend) {
    for (const TransportRow& row : kTransports) {
        if (row.backend == backend) {
            return &row;
        }
    }
    return nullptr;
}

// Case-insensitive, so "VXI11" and "vxi11" both find the VXI-11 row.
const TransportRow* TransportNamed(std::string_view word) {
    for (const TransportRow& row : kTransports) {
        if (SameWord(row.word, word)) {
            return &row;
        }
    }
    return nullptr;
}

}  // namespace sfpvisa
