#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "visa/transport.h"

namespace sfpvisa {

// A VXI-11 link (ONC RPC over TCP, the LAN instrument protocol): the core channel of a LAN
// instrument or of a LAN/GPIB gateway, found through the host's portmapper. `device` is the
// instrument's name on that host: "inst0", or "gpib0,<pad>[,<sad>]" behind a gateway.
// A message is one device_write with END; a reply is read with device_read until END. The
// session's time-out is the I/O and lock time-out of every call. After a lost connection the next
// send opens a fresh link.
class Vxi11Transport final : public Transport {
public:
    Vxi11Transport(std::string host, std::string device);
    ~Vxi11Transport() override;
    Vxi11Transport(const Vxi11Transport&) = delete;
    Vxi11Transport& operator=(const Vxi11Transport&) = delete;

    // Creates the link; VI_ERROR_RSRC_NFOUND when the host has no VXI-11 service or no such
    // device.
    ViStatus Connect(TimeoutMs timeout);

    ViStatus Send(std::string_view message) override;
    ViStatus Receive(std::string& message, TimeoutMs timeout) override;
    ViStatus Clear() override;
    ViStatus ReadStatusByte(ViUInt16& stb) override;
    ViStatus Trigger() override;
    ViStatus LockDevice(TimeoutMs timeout) override;
    ViStatus UnlockDevice() override;
    void SetIoTimeout(TimeoutMs timeout) override { m_ioTimeout = timeout; }

    // The port the portmapper is asked on: 111, or SFP_PORTMAPPER_PORT (for tests that run their
    // own portmapper elsewhere).
    static std::uint16_t PortmapperPort();

private:
    struct Link;
    void Disconnect();
    // Maps a failed RPC call to a VISA status, dropping the link when the connection is gone.
    ViStatus CallFailed(int rpcStatus);
    ViStatus EnsureLinked();

    std::string m_host;
    std::string m_device;
    TimeoutMs m_ioTimeout = 2000;
    std::unique_ptr<Link> m_link;
};

// The VISA status of a VXI-11 device error code.
ViStatus Vxi11ErrorStatus(long error);

}  // namespace sfpvisa
