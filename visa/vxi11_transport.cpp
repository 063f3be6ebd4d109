/*
 * Implements a VXI-11 transport. It resolves the host, asks the host's portmapper through a
 * short-lived RPC client for the core channel's TCP port, then opens a second RPC client on that
 * port and creates a device link whose id and receive size are kept in a private Link. Each
 * operation (write, read, clear, status byte, trigger, lock, unlock) is one clnt_call on that
 * link. The device gets I/O and lock time-outs taken from the session time-out, and the RPC itself
 * is allowed that time plus a network margin. Send, ReadStatusByte, Trigger and LockDevice relink
 * on demand through EnsureLinked; Receive, Clear and UnlockDevice never do, and a failed RPC drops
 * the link through CallFailed.
 */
#include "visa/vxi11_transport.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

// The protocol header brings the RPC library's own headers, which the portmapper's needs first.
#include "rpc/vxi11.h"
// (after the RPC library)
#include <rpc/pmap_prot.h>

namespace sfpvisa {

namespace {

// Used when Connect is given zero or a negative time-out and for every on-demand relink; it bounds
// both the TCP connect and each connect-phase RPC.
constexpr TimeoutMs kConnectTimeoutMs = 3000;
// Extra time an RPC call is given beyond the time-outs it hands to the device, for the network.
constexpr TimeoutMs kRpcMarginMs = 2000;
// Device_Flags and device_read reasons of the protocol.
constexpr long kFlagWaitLock = 0x01;
// Send sets this only on the chunk that completes the message, so a message split by maxRecvSize
// still carries exactly one END.
constexpr long kFlagEnd = 0x08;
// Receive keeps reading while only the request-count bit is set and stops when the END bit is set.
constexpr long kReasonRequestCount = 0x01;
constexpr long kReasonEnd = 0x04;
// A reply longer than this is refused: no reply of a message-based device comes near it.
constexpr std::size_t kMaxReply = 16u * VXI11_MAX_DATA;

// Converts milliseconds for clnt_call; for example 2500 becomes {2 s, 500000 us}.
timeval RpcTime(TimeoutMs ms) {
    if (ms < 0) {
        ms = 24LL * 3600 * 1000;  // "wait for ever": a day, far beyond any use
    }
    return timeval{static_cast<time_t>(ms / 1000), static_cast<suseconds_t>((ms % 1000) * 1000)};
}

// A VISA time-out as the protocol's unsigned milliseconds (0xFFFFFFFF: for ever).
u_long DeviceTimeout(TimeoutMs ms) {
    // Finite values above 0xFFFFFFFE are clamped so they never turn into the "for ever" value; for
    // example 5000 stays 5000 and -1 becomes 0xFFFFFFFF.
    return ms < 0 ? 0xFFFFFFFFUL : static_cast<u_long>(std::min<TimeoutMs>(ms, 0xFFFFFFFELL));
}

// The RPC deadline has to outlast the device's own lock wait plus I/O wait, or the RPC would
// expire before the device could report its own time-out. For example io 2000 and lock 2000 give
// 6000 ms; any infinite part makes the whole call infinite (-1).
TimeoutMs CallTime(TimeoutMs io, TimeoutMs lock) {
    return io < 0 || lock < 0 ? -1 : io + lock + kRpcMarginMs;
}

// The IPv4 address of a host (the RPC library's TCP client takes IPv4 addresses).
bool Resolve(const std::string& host, std::uint16_t port, sockaddr_in& out) {
    // Only the first IPv4 stream result is used. No service is passed to the lookup, so the port
    // is set afterwards from the argument.
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    if (getaddrinfo(host.c_str(), nullptr, &hints, &list) != 0 || list == nullptr) {
        return false;
    }
    std::memcpy(&out, list->ai_addr, sizeof out);
    freeaddrinfo(list);
    out.sin_port = htons(port);
    return true;
}

// Connects within the time allowed; a blocking socket with TCP_NODELAY, or -1.
int ConnectSocket(const sockaddr_in& address, TimeoutMs timeout) {
    // The socket is non-blocking so that connect can be bounded by poll; it is made blocking again
    // before it is handed to the RPC client.
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        return -1;
    }
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        pollfd pfd{fd, POLLOUT, 0};
        int error = 0;
        socklen_t length = sizeof error;
        // EINPROGRESS means the connect continues in the background. Writability within the
        // time-out, followed by SO_ERROR, gives the outcome; any other errno, a poll time-out or a
        // socket error closes the descriptor.
        if (errno != EINPROGRESS || poll(&pfd, 1, static_cast<int>(timeout)) != 1 ||
            getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0) {
            close(fd);
            return -1;
        }
    }
    const int flags = fcntl(fd, F_GETFL);
    fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    const int one = 1;
    // Disables Nagle's algorithm so that small request records go out without delay.
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return fd;
}

// Lets unique_ptr destroy the RPC client; once CLSET_FD_CLOSE is set, that also closes the socket.
struct ClientDeleter {
    void operator()(CLIENT* client) const { clnt_destroy(client); }
};
using ClientPtr = std::unique_ptr<CLIENT, ClientDeleter>;

// An RPC client on a fresh connection; the client owns the socket.
ClientPtr CreateClient(const sockaddr_in& address, u_long program, u_long version,
                       TimeoutMs timeout) {
    int fd = ConnectSocket(address, timeout);
    if (fd < 0) {
        return nullptr;
    }
    // clnttcp_create takes a non-const address, so a local copy is passed.
    sockaddr_in copy = address;
    // The port is already set, so the library does not ask a portmapper itself; buffer sizes of 0
    // select the library defaults.
    CLIENT* client = clnttcp_create(&copy, program, version, &fd, 0, 0);
    if (client == nullptr) {
        // Until the client exists the socket is still owned here, so it must be closed on failure.
        close(fd);
        return nullptr;
    }
    // From here the client owns the descriptor, and destroying the client closes it.
    clnt_control(client, CLSET_FD_CLOSE, nullptr);
    return ClientPtr(client);
}

// A decoded reply whose variable-length parts the XDR decoder allocated; freed with it.
template <typename T>
class XdrReply {
public:
    // value starts zeroed, so xdr_free on a reply that failed or was only partly decoded meets
    // null pointers; the destructor frees the decoder's allocations on every return path.
    explicit XdrReply(xdrproc_t proc) : m_proc(proc) {}
    ~XdrReply() { xdr_free(m_proc, reinterpret_cast<char*>(&value)); }
    XdrReply(const XdrReply&) = delete;
    XdrReply& operator=(const XdrReply&) = delete;
    T value{};

private:
    xdrproc_t m_proc;
};

}  // namespace

// Any code not listed, including unknown ones, maps to VI_ERROR_IO.
ViStatus Vxi11ErrorStatus(long error) {
    switch (error) {
        case 0:
            return VI_SUCCESS;
        case 3:   // device not accessible
        case 21:  // invalid address
            return VI_ERROR_RSRC_NFOUND;
        case 4:  // invalid link identifier
            return VI_ERROR_CONN_LOST;
        case 8:  // operation not supported
            return VI_ERROR_NSUP_OPER;
        case 11:  // device locked by another link
            return VI_ERROR_RSRC_LOCKED;
        case 12:  // no lock held by this link
            return VI_ERROR_SESN_NLOCKED;
        case 15:  // I/O time-out
            return VI_ERROR_TMO;
        case 23:  // abort
            return VI_ERROR_ABORT;
        default:  // syntax, parameter, resources, I/O error ...
            return VI_ERROR_IO;
    }
}

// Exists only while a link is established: the owning RPC client, the link id returned by
// create_link, and the device's clamped write size. A null m_link means no link.
struct Vxi11Transport::Link {
    ClientPtr client;
    Device_Link lid = 0;
    u_long maxRecvSize = 0;
};

// Construction does not connect; Connect or the first relinking call does.
Vxi11Transport::Vxi11Transport(std::string host, std::string device)
    : m_host(std::move(host)), m_device(std::move(device)) {
    // Device names are written in lower case ("inst0", "gpib0,9"); the program upper-cases a
    // descriptor given on its command line.
    for (char& c : m_device) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

// Sends destroy_link if a link exists, then closes the connection.
Vxi11Transport::~Vxi11Transport() {
    Disconnect();
}

// The variable must parse in full as a decimal in 1..65535; an empty value, trailing characters or
// an out-of-range value fall back to PMAPPORT. For example "4111" gives 4111 and "4111x" gives
// PMAPPORT.
std::uint16_t Vxi11Transport::PortmapperPort() {
    const char* text = std::getenv("SFP_PORTMAPPER_PORT");
    if (text != nullptr && *text != '\0') {
        char* end = nullptr;
        const long port = std::strtol(text, &end, 10);
        if (*end == '\0' && port > 0 && port <= 65535) {
            return static_cast<std::uint16_t>(port);
        }
    }
    return PMAPPORT;
}

ViStatus Vxi11Transport::Connect(TimeoutMs timeout) {
    // Drops any existing link first, so a repeated Connect replaces the old device link instead of
    // leaving it open.
    Disconnect();
    if (timeout <= 0) {
        timeout = kConnectTimeoutMs;
    }
    sockaddr_in address{};
    if (!Resolve(m_host, PortmapperPort(), address)) {
        return VI_ERROR_RSRC_NFOUND;
    }
    // Where the core channel listens, from the portmapper.
    u_long corePort = 0;
    {
        // The portmapper client lives only in this block and is destroyed before the core
        // connection is opened.
        const ClientPtr portmapper = CreateClient(address, PMAPPROG, PMAPVERS, timeout);
        if (!portmapper) {
            return VI_ERROR_RSRC_NFOUND;
        }
        // GETPORT ignores the port field; it asks for the TCP port of the core program and
        // version. A reply of 0 means the program is not registered.
        pmap query{DEVICE_CORE, DEVICE_CORE_VERSION, IPPROTO_TCP, 0};
        if (clnt_call(portmapper.get(), PMAPPROC_GETPORT, reinterpret_cast<xdrproc_t>(xdr_pmap),
                      reinterpret_cast<char*>(&query), reinterpret_cast<xdrproc_t>(xdr_u_long),
                      reinterpret_cast<char*>(&corePort), RpcTime(timeout)) != RPC_SUCCESS ||
            corePort == 0 || corePort > 65535) {
            return VI_ERROR_RSRC_NFOUND;
        }
    }
    address.sin_port = htons(static_cast<std::uint16_t>(corePort));
    // The link stays local until create_link succeeds, so a failed Connect leaves m_link null and
    // the client closed.
    auto link = std::make_unique<Link>();
    link->client = CreateClient(address, DEVICE_CORE, DEVICE_CORE_VERSION, timeout);
    if (!link->client) {
        return VI_ERROR_RSRC_NFOUND;
    }
    Create_LinkParms parms{};
    // The process id serves as the client id, and the link is created without taking the device
    // lock.
    parms.clientId = static_cast<long>(getpid());
    parms.lockDevice = FALSE;
    parms.lock_timeout = 0;
    parms.device = m_device.data();
    XdrReply<Create_LinkResp> reply(reinterpret_cast<xdrproc_t>(xdr_Create_LinkResp));
    if (clnt_call(link->client.get(), create_link,
                  reinterpret_cast<xdrproc_t>(xdr_Create_LinkParms),
                  reinterpret_cast<char*>(&parms), reinterpret_cast<xdrproc_t>(xdr_Create_LinkResp),
                  reinterpret_cast<char*>(&reply.value), RpcTime(timeout)) != RPC_SUCCESS ||
        reply.value.error != 0) {
        return VI_ERROR_RSRC_NFOUND;
    }
    // Announced sizes above VXI11_MAX_DATA are capped; for example 0 becomes 1024. This value
    // bounds each chunk that Send writes.
    link->lid = reply.value.lid;
    // A device that announces no size takes at least what the protocol guarantees (1024 bytes).
    link->maxRecvSize = std::clamp<u_long>(reply.value.maxRecvSize, 1024, VXI11_MAX_DATA);
    m_link = std::move(link);
    return VI_SUCCESS;
}

// destroy_link is best-effort with a fixed 1 s deadline and its result is ignored. The link is
// dropped either way, which closes the socket.
void Vxi11Transport::Disconnect() {
    if (!m_link) {
        return;
    }
    Device_Link lid = m_link->lid;
    Device_Error reply{};
    clnt_call(m_link->client.get(), destroy_link, reinterpret_cast<xdrproc_t>(xdr_Device_Link),
              reinterpret_cast<char*>(&lid), reinterpret_cast<xdrproc_t>(xdr_Device_Error),
              reinterpret_cast<char*>(&reply), RpcTime(1000));
    m_link.reset();
}

// RPC_TIMEDOUT maps to VI_ERROR_TMO; every other RPC failure maps to VI_ERROR_CONN_LOST.
ViStatus Vxi11Transport::CallFailed(int rpcStatus) {
    // The stream may still carry the late answer, or be out of step: a fresh link is made on the
    // next send, so nothing of this exchange reaches a later one.
    m_link.reset();
    return rpcStatus == RPC_TIMEDOUT ? VI_ERROR_TMO : VI_ERROR_CONN_LOST;
}

// Relinks with the default connect time-out. Callers report VI_ERROR_RSRC_NFOUND from a relink as
// VI_ERROR_CONN_LOST.
ViStatus Vxi11Transport::EnsureLinked() {
    return m_link ? VI_SUCCESS : Connect(kConnectTimeoutMs);
}

ViStatus Vxi11Transport::Send(std::string_view message) {
    if (const ViStatus status = EnsureLinked(); status != VI_SUCCESS) {
        return status == VI_ERROR_RSRC_NFOUND ? VI_ERROR_CONN_LOST : status;
    }
    std::size_t offset = 0;
    // do-while, so an empty message still sends one device_write carrying END; the zero-size check
    // below accepts that case.
    do {
        const std::size_t chunk =
            std::min<std::size_t>(message.size() - offset, m_link->maxRecvSize);
        const bool last = offset + chunk == message.size();
        Device_WriteParms parms{};
        parms.lid = m_link->lid;
        parms.io_timeout = DeviceTimeout(m_ioTimeout);
        // The lock time-out equals the I/O time-out, and the flag makes the device wait for
        // another link's lock instead of failing at once.
        parms.lock_timeout = DeviceTimeout(m_ioTimeout);
        parms.flags = kFlagWaitLock | (last ? kFlagEnd : 0);
        parms.data.data_len = static_cast<u_int>(chunk);
        parms.data.data_val = const_cast<char*>(message.data() + offset);
        Device_WriteResp reply{};
        const auto rpc = clnt_call(
            m_link->client.get(), device_write, reinterpret_cast<xdrproc_t>(xdr_Device_WriteParms),
            reinterpret_cast<char*>(&parms), reinterpret_cast<xdrproc_t>(xdr_Device_WriteResp),
            reinterpret_cast<char*>(&reply), RpcTime(CallTime(m_ioTimeout, m_ioTimeout)));
        if (rpc != RPC_SUCCESS) {
            return CallFailed(rpc);
        }
        if (reply.error != 0) {
            return Vxi11ErrorStatus(reply.error);
        }
        if (reply.size > chunk || (reply.size == 0 && chunk != 0)) {
            return VI_ERROR_IO;  // the device took nothing (or claims more than it was sent)
        }
        // Advances by what the device accepted, so a partial write resends the remainder. For
        // example 3000 bytes with maxRecvSize 1024 go out as 1024, 1024 and 952, with END on the
        // last.
        offset += reply.size;
    } while (offset < message.size());
    return VI_SUCCESS;
}

ViStatus Vxi11Transport::Receive(std::string& message, TimeoutMs timeout) {
    message.clear();
    // Without a link there is no pending reply, so no relink is attempted.
    if (!m_link) {
        return VI_ERROR_CONN_LOST;
    }
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        // Each device_read gets the time-out minus the time already spent, floored at 0; for
        // example a 5000 ms time-out with 1200 ms spent leaves 3800. A negative time-out passes
        // through unchanged as "for ever".
        TimeoutMs left = timeout;
        if (timeout >= 0) {
            const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(
                                   std::chrono::steady_clock::now() - start)
                                   .count();
            left = std::max<TimeoutMs>(0, timeout - spent);
        }
        Device_ReadParms parms{};
        parms.lid = m_link->lid;
        // Requests the maximum per call. termChar is 0 and no term-char flag is set, so only END
        // or the request count ends a read.
        parms.requestSize = VXI11_MAX_DATA;
        parms.io_timeout = DeviceTimeout(left);
        parms.lock_timeout = DeviceTimeout(left);
        parms.flags = kFlagWaitLock;
        parms.termChar = 0;
        // The reply is decoded afresh on each pass and freed at the end of that pass, after its
        // data has been appended.
        XdrReply<Device_ReadResp> reply(reinterpret_cast<xdrproc_t>(xdr_Device_ReadResp));
        const auto rpc = clnt_call(
            m_link->client.get(), device_read, reinterpret_cast<xdrproc_t>(xdr_Device_ReadParms),
            reinterpret_cast<char*>(&parms), reinterpret_cast<xdrproc_t>(xdr_Device_ReadResp),
            reinterpret_cast<char*>(&reply.value), RpcTime(CallTime(left, left)));
        if (rpc != RPC_SUCCESS) {
            message.clear();
            return CallFailed(rpc);
        }
        if (reply.value.error != 0) {
            message.clear();
            return Vxi11ErrorStatus(reply.value.error);
        }
        const u_int n = reply.value.data.data_len;
        // An oversized reply is discarded and device_clear flushes the rest of it from the device;
        // the status of that clear is not reported.
        if (message.size() + n > kMaxReply) {
            message.clear();
            Clear();
            return VI_ERROR_IO;
        }
        message.append(reply.value.data.data_val, n);
        if ((reply.value.reason & kReasonEnd) != 0) {
            return VI_SUCCESS;
        }
        // Setting the request-count bit with no data is a request to read again, so the loop
        // continues.
        if (n == 0 && (reply.value.reason & kReasonRequestCount) == 0) {
            message.clear();
            return VI_ERROR_IO;  // neither data nor a reason to go on
        }
    }
}

// Sends device_clear with the session's I/O and lock time-outs and maps the device's error code.
ViStatus Vxi11Transport::Clear() {
    if (!m_link) {
        return VI_SUCCESS;  // nothing pending: the next send makes a fresh link
    }
    Device_GenericParms parms{m_link->lid, kFlagWaitLock, DeviceTimeout(m_ioTimeout),
                              DeviceTimeout(m_ioTimeout)};
    Device_Error reply{};
    const auto rpc = clnt_call(
        m_link->client.get(), device_clear, reinterpret_cast<xdrproc_t>(xdr_Device_GenericParms),
        reinterpret_cast<char*>(&parms), reinterpret_cast<xdrproc_t>(xdr_Device_Error),
        reinterpret_cast<char*>(&reply), RpcTime(CallTime(m_ioTimeout, m_ioTimeout)));
    if (rpc != RPC_SUCCESS) {
        return CallFailed(rpc);
    }
    return Vxi11ErrorStatus(reply.error);
}

// stb is written only on success and is left untouched on any failure.
ViStatus Vxi11Transport::ReadStatusByte(ViUInt16& stb) {
    if (const ViStatus status = EnsureLinked(); status != VI_SUCCESS) {
        return status == VI_ERROR_RSRC_NFOUND ? VI_ERROR_CONN_LOST : status;
    }
    Device_GenericParms parms{m_link->lid, kFlagWaitLock, DeviceTimeout(m_ioTimeout),
                              DeviceTimeout(m_ioTimeout)};
    Device_ReadStbResp reply{};
    const auto rpc = clnt_call(
        m_link->client.get(), device_readstb, reinterpret_cast<xdrproc_t>(xdr_Device_GenericParms),
        reinterpret_cast<char*>(&parms), reinterpret_cast<xdrproc_t>(xdr_Device_ReadStbResp),
        reinterpret_cast<char*>(&reply), RpcTime(CallTime(m_ioTimeout, m_ioTimeout)));
    if (rpc != RPC_SUCCESS) {
        return CallFailed(rpc);
    }
    if (reply.error != 0) {
        return Vxi11ErrorStatus(reply.error);
    }
    stb = reply.stb;
    return VI_SUCCESS;
}

// Sends device_trigger on the link and maps the device's error code.
ViStatus Vxi11Transport::Trigger() {
    if (const ViStatus status = EnsureLinked(); status != VI_SUCCESS) {
        return status == VI_ERROR_RSRC_NFOUND ? VI_ERROR_CONN_LOST : status;
    }
    Device_GenericParms parms{m_link->lid, kFlagWaitLock, DeviceTimeout(m_ioTimeout),
                              DeviceTimeout(m_ioTimeout)};
    Device_Error reply{};
    const auto rpc = clnt_call(
        m_link->client.get(), device_trigger, reinterpret_cast<xdrproc_t>(xdr_Device_GenericParms),
        reinterpret_cast<char*>(&parms), reinterpret_cast<xdrproc_t>(xdr_Device_Error),
        reinterpret_cast<char*>(&reply), RpcTime(CallTime(m_ioTimeout, m_ioTimeout)));
    if (rpc != RPC_SUCCESS) {
        return CallFailed(rpc);
    }
    return Vxi11ErrorStatus(reply.error);
}

ViStatus Vxi11Transport::LockDevice(TimeoutMs timeout) {
    if (const ViStatus status = EnsureLinked(); status != VI_SUCCESS) {
        return status == VI_ERROR_RSRC_NFOUND ? VI_ERROR_CONN_LOST : status;
    }
    // The device waits up to timeout for the lock. No I/O time is involved, so the RPC deadline is
    // timeout plus the margin, and a negative timeout waits for ever.
    Device_LockParms parms{m_link->lid, kFlagWaitLock, DeviceTimeout(timeout)};
    Device_Error reply{};
    const auto rpc = clnt_call(
        m_link->client.get(), device_lock, reinterpret_cast<xdrproc_t>(xdr_Device_LockParms),
        reinterpret_cast<char*>(&parms), reinterpret_cast<xdrproc_t>(xdr_Device_Error),
        reinterpret_cast<char*>(&reply), RpcTime(CallTime(timeout, 0)));
    if (rpc != RPC_SUCCESS) {
        return CallFailed(rpc);
    }
    return Vxi11ErrorStatus(reply.error);
}

// Does not relink: releasing a lock on a fresh link would fail, since the lock ended with the old
// one.
ViStatus Vxi11Transport::UnlockDevice() {
    if (!m_link) {
        return VI_SUCCESS;  // the link and its lock are gone with the connection
    }
    Device_Link lid = m_link->lid;
    Device_Error reply{};
    const auto rpc =
        clnt_call(m_link->client.get(), device_unlock, reinterpret_cast<xdrproc_t>(xdr_Device_Link),
                  reinterpret_cast<char*>(&lid), reinterpret_cast<xdrproc_t>(xdr_Device_Error),
                  reinterpret_cast<char*>(&reply), RpcTime(CallTime(m_ioTimeout, 0)));
    if (rpc != RPC_SUCCESS) {
        return CallFailed(rpc);
    }
    return Vxi11ErrorStatus(reply.error);
}

}  // namespace sfpvisa
