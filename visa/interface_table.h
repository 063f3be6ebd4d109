#pragma once
// The kinds of resource this library opens and the transports they lead to, one table row each.

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "visa/bus_config.h"
#include "visa/resource_name.h"
#include "visa/transport.h"

namespace sfpvisa {

class SimulatedBus;

// One kind of resource name: an interface type and a resource class ("GPIB" INSTR, "TCPIP"
// SOCKET, ...). Optional columns are null where the kind has nothing of the sort.
struct InterfaceRow {
    std::string_view prefix;  // the name's head before the board number; also its `intf=` word
    ViUInt16 intfType;
    std::string_view resourceClass;  // "INSTR" or "SOCKET"
    // Reads the address fields (those between the board and the class) into `name` and returns
    // them in their standard spelling, joined by "::"; nothing when they are no address of this
    // kind.
    std::optional<std::string> (*parseAddress)(std::vector<std::string_view> fields,
                                               ResourceName& name);
    // Where a name the bus does not list leads (optional: without it such a name is not found).
    std::optional<Endpoint> (*directEndpoint)(const ResourceName& name);
    // Another spelling under which the bus may list the same resource (optional).
    std::optional<std::string> (*otherSpelling)(const ResourceName& name);
    // The attributes only sessions of this kind have (optional); VI_ERROR_NSUP_ATTR for others.
    ViStatus (*attribute)(const ResourceName& name, ViAttr attribute, void* value);
};

// One transport: how the bus configuration names it (`backend=WORD[:ADDRESS]`) and how a
// connection is made.
struct TransportRow {
    BackendKind backend;
    std::string_view word;
    // Reads ADDRESS (nothing when the value has no ':') into the resource; false when it is wrong.
    bool (*parseAddress)(std::optional<std::string_view> address, BusResource& resource);
    // A connected transport, or nothing with the reason in `status` (which comes in VI_SUCCESS).
    std::unique_ptr<Transport> (*connect)(const Endpoint& endpoint, SimulatedBus& bus,
                                          TimeoutMs timeout, ViStatus& status);
};

// Longer prefixes come first: a name's head takes the first row whose prefix it starts with.
std::span<const InterfaceRow> Interfaces();
std::span<const TransportRow> Transports();

// The row of a parsed name, or null for a name no row made.
const InterfaceRow* InterfaceOf(const ResourceName& name);
// The interface type an `intf=` word names (any case).
std::optional<ViUInt16> InterfaceTypeNamed(std::string_view word);
// The transport row for a backend, and the one a `backend=` word names (any case).
const TransportRow* TransportOf(BackendKind backend);
const TransportRow* TransportNamed(std::string_view word);

}  // namespace sfpvisa
