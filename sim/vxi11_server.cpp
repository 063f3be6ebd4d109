#include "sim/vxi11_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <rpc/pmap_clnt.h>
#include <rpc/pmap_prot.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstring>
#include <map>
#include <set>

#include "rpc/vxi11.h"

namespace sim {

namespace {

// Error codes, flags and read reasons of the protocol.
constexpr long kNoError = 0;
constexpr long kDeviceNotAccessible = 3;
constexpr long kInvalidLink = 4;
constexpr long kOutOfResources = 9;
constexpr long kDeviceLocked = 11;
constexpr long kNoLockHeld = 12;
constexpr long kIoTimeout = 15;
constexpr long kIoError = 17;
constexpr long kOperationNotSupported = 8;
constexpr long kFlagEnd = 0x08;
constexpr long kFlagTermChar = 0x80;
constexpr long kReasonRequestCount = 0x01;
constexpr long kReasonTermChar = 0x02;
constexpr long kReasonEnd = 0x04;
constexpr std::size_t kMaxLinks = 64;
// Buffer sizes of the RPC record streams: a 32000-byte trace goes in one or two writes.
constexpr u_int kStreamBuffer = 65536;

std::string Lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

bool ParsePort(std::string_view text, int& out) {
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc{} || end != text.data() + text.size() || value < 0 || value > 65535)
        return false;
    out = value;
    return true;
}

// A listening TCP socket on address:port, or an invalid one with a reason.
UniqueFd ListenOn(const std::string& address, std::uint16_t port, std::string& error) {
    sockaddr_in endpoint{};
    endpoint.sin_family = AF_INET;
    endpoint.sin_port = htons(port);
    const std::string numeric = address == "localhost" ? "127.0.0.1" : address;
    if (inet_pton(AF_INET, numeric.c_str(), &endpoint.sin_addr) != 1) {
        error = "VXI-11 needs an IPv4 address: " + address;
        return {};
    }
    UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!fd.Valid()) {
        error = std::string("socket: ") + std::strerror(errno);
        return {};
    }
    const int one = 1;
    ::setsockopt(fd.Get(), SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (::bind(fd.Get(), reinterpret_cast<const sockaddr*>(&endpoint), sizeof endpoint) != 0 ||
        ::listen(fd.Get(), 16) != 0) {
        error = "bind " + address + ":" + std::to_string(port) + ": " + std::strerror(errno);
        return {};
    }
    return fd;
}

std::uint16_t BoundPort(int fd) {
    sockaddr_in bound{};
    socklen_t length = sizeof bound;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &length);
    return ntohs(bound.sin_port);
}

// xdr_void is declared without parameters; it goes through the generic function pointer type.
xdrproc_t XdrVoid() {
    return reinterpret_cast<xdrproc_t>(reinterpret_cast<void (*)()>(xdr_void));
}

template <typename T>
bool GetArgs(SVCXPRT* xprt, xdrproc_t proc, T& args) {
    if (!svc_getargs(xprt, proc, reinterpret_cast<char*>(&args))) {
        svcerr_decode(xprt);
        return false;
    }
    return true;
}

template <typename T>
void FreeArgs(SVCXPRT* xprt, xdrproc_t proc, T& args) {
    svc_freeargs(xprt, proc, reinterpret_cast<char*>(&args));
}

template <typename T>
void SendReply(SVCXPRT* xprt, xdrproc_t proc, T& result) {
    svc_sendreply(xprt, proc, reinterpret_cast<char*>(&result));
}

}  // namespace

// The links and the lock; touched only by the serving thread (inside the RPC library's dispatch).
struct Vxi11Server::State {
    struct Link {
        std::unique_ptr<Session> session;  // the link's messages and replies
        std::unique_ptr<Session> control;  // status-byte queries, apart from the replies
        int fd = -1;                       // the connection the link was made on
        std::string reply;                 // the reply being read, and how far
        std::size_t offset = 0;
    };

    Module& module;
    std::map<long, Link> links;
    long nextLink = 1;
    long lockHolder = 0;  // the link holding the device lock, 0 = none
    std::uint16_t corePort = 0;

    explicit State(Module& m) : module(m) {}

    Link* Find(long lid) {
        const auto it = links.find(lid);
        return it == links.end() ? nullptr : &it->second;
    }
    bool LockedAgainst(long lid) const { return lockHolder != 0 && lockHolder != lid; }
    void DropLink(long lid) {
        if (lockHolder == lid) lockHolder = 0;
        links.erase(lid);
    }
    // Links whose connection is gone (their descriptor is no longer served, or now serves a
    // new connection) are destroyed, releasing the lock.
    void ForgetConnection(int fd) {
        for (auto it = links.begin(); it != links.end();) {
            if (it->second.fd == fd) {
                if (lockHolder == it->first) lockHolder = 0;
                it = links.erase(it);
            } else {
                ++it;
            }
        }
    }

    void Dispatch(svc_req* request, SVCXPRT* xprt);
    void CreateLink(SVCXPRT* xprt);
    void Write(SVCXPRT* xprt);
    void Read(SVCXPRT* xprt);
    void ReadStb(SVCXPRT* xprt);
    void Generic(SVCXPRT* xprt, u_long procedure);
    void Lock(SVCXPRT* xprt);
    void LinkOnly(SVCXPRT* xprt, u_long procedure);
};

namespace {

// The RPC library calls plain functions; the one server of the process is reached from here.
Vxi11Server::State* g_state = nullptr;

void CoreDispatch(svc_req* request, SVCXPRT* xprt) {
    if (g_state != nullptr) g_state->Dispatch(request, xprt);
}

// Our own portmapper (version 2, TCP): it knows one program, the core channel.
void PortmapperDispatch(svc_req* request, SVCXPRT* xprt) {
    switch (request->rq_proc) {
        case PMAPPROC_NULL:
            svc_sendreply(xprt, XdrVoid(), nullptr);
            return;
        case PMAPPROC_GETPORT: {
            pmap query{};
            if (!GetArgs(xprt, reinterpret_cast<xdrproc_t>(xdr_pmap), query)) return;
            u_long port = 0;
            if (g_state != nullptr && query.pm_prog == DEVICE_CORE &&
                query.pm_vers == DEVICE_CORE_VERSION && query.pm_prot == IPPROTO_TCP) {
                port = g_state->corePort;
            }
            SendReply(xprt, reinterpret_cast<xdrproc_t>(xdr_u_long), port);
            return;
        }
        case PMAPPROC_SET:
        case PMAPPROC_UNSET: {
            // Registrations belong to a real portmapper; this one refuses them.
            pmap mapping{};
            if (!GetArgs(xprt, reinterpret_cast<xdrproc_t>(xdr_pmap), mapping)) return;
            bool_t done = FALSE;
            SendReply(xprt, reinterpret_cast<xdrproc_t>(xdr_bool), done);
            return;
        }
        default:
            svcerr_noproc(xprt);
    }
}

}  // namespace

void Vxi11Server::State::Dispatch(svc_req* request, SVCXPRT* xprt) {
    switch (request->rq_proc) {
        case 0:
            svc_sendreply(xprt, XdrVoid(), nullptr);
            return;
        case create_link:
            CreateLink(xprt);
            return;
        case device_write:
            Write(xprt);
            return;
        case device_read:
            Read(xprt);
            return;
        case device_readstb:
            ReadStb(xprt);
            return;
        case device_trigger:
        case device_clear:
        case device_remote:
        case device_local:
            Generic(xprt, request->rq_proc);
            return;
        case device_lock:
            Lock(xprt);
            return;
        case device_unlock:
        case destroy_link:
            LinkOnly(xprt, request->rq_proc);
            return;
        default:
            // Service requests, interrupt channels and docmd are not offered.
            svcerr_noproc(xprt);
    }
}

void Vxi11Server::State::CreateLink(SVCXPRT* xprt) {
    Create_LinkParms parms{};
    const auto proc = reinterpret_cast<xdrproc_t>(xdr_Create_LinkParms);
    if (!GetArgs(xprt, proc, parms)) return;
    Create_LinkResp result{};
    const std::string device = Lower(parms.device != nullptr ? parms.device : "");
    if (device != "inst0" && device != "gpib0,9" && device != "gpib0,9,24") {
        result.error = kDeviceNotAccessible;
    } else if (links.size() >= kMaxLinks) {
        result.error = kOutOfResources;
    } else if (parms.lockDevice && lockHolder != 0) {
        result.error = kDeviceLocked;  // one thread serves every link: a lock cannot be waited for
    } else {
        const long lid = nextLink++;
        Link& link = links[lid];
        link.session = std::make_unique<Session>(module);
        link.control = std::make_unique<Session>(module);
        link.fd = xprt->xp_fd;
        if (parms.lockDevice) lockHolder = lid;
        result.error = kNoError;
        result.lid = lid;
        result.abortPort = 0;  // no abort channel
        result.maxRecvSize = VXI11_MAX_DATA;
    }
    FreeArgs(xprt, proc, parms);
    SendReply(xprt, reinterpret_cast<xdrproc_t>(xdr_Create_LinkResp), result);
}

void Vxi11Server::State::Write(SVCXPRT* xprt) {
    Device_WriteParms parms{};
    const auto proc = reinterpret_cast<xdrproc_t>(xdr_Device_WriteParms);
    if (!GetArgs(xprt, proc, parms)) return;
    Device_WriteResp result{};
    Link* link = Find(parms.lid);
    bool dropped = false;
    if (link == nullptr) {
        result.error = kInvalidLink;
    } else if (LockedAgainst(parms.lid)) {
        result.error = kDeviceLocked;
    } else {
        // A new message starts a new exchange: replies nobody read are stale.
        link->reply.clear();
        link->offset = 0;
        while (link->session->TakeReply()) {
        }
        link->session->Write(std::string_view(parms.data.data_val, parms.data.data_len),
                             (parms.flags & kFlagEnd) != 0);
        result.size = parms.data.data_len;
        dropped = link->session->ConnectionDropped();
    }
    FreeArgs(xprt, proc, parms);
    if (dropped) {
        // The drop fault: no answer, and the connection goes; the library then destroys it.
        ForgetConnection(xprt->xp_fd);
        ::shutdown(xprt->xp_fd, SHUT_RDWR);
        return;
    }
    SendReply(xprt, reinterpret_cast<xdrproc_t>(xdr_Device_WriteResp), result);
}

void Vxi11Server::State::Read(SVCXPRT* xprt) {
    Device_ReadParms parms{};
    const auto proc = reinterpret_cast<xdrproc_t>(xdr_Device_ReadParms);
    if (!GetArgs(xprt, proc, parms)) return;
    Device_ReadResp result{};
    Link* link = Find(parms.lid);
    std::string chunk;
    if (link == nullptr) {
        result.error = kInvalidLink;
    } else if (LockedAgainst(parms.lid)) {
        result.error = kDeviceLocked;
    } else {
        if (link->offset >= link->reply.size()) {
            link->reply.clear();
            link->offset = 0;
            const Reply* next = link->session->PeekReply();
            if (next == nullptr) {
                // Nothing is on its way (a swallowed reply, or a message without one): waiting
                // could not change that.
                result.error = kIoTimeout;
            } else {
                const auto now = std::chrono::steady_clock::now();
                const auto timeout = std::chrono::milliseconds(parms.io_timeout);
                if (next->readyAt > now && next->readyAt - now > timeout) {
                    std::this_thread::sleep_for(timeout);
                    link->session->TakeReply();  // too late: never handed to a later read
                    result.error = kIoTimeout;
                } else {
                    if (next->readyAt > now) std::this_thread::sleep_for(next->readyAt - now);
                    link->reply = std::move(link->session->TakeReply()->bytes);
                }
            }
        }
        if (result.error == kNoError) {
            std::size_t n = std::min<std::size_t>({link->reply.size() - link->offset,
                                                   static_cast<std::size_t>(parms.requestSize),
                                                   static_cast<std::size_t>(VXI11_MAX_DATA)});
            long reason = 0;
            if ((parms.flags & kFlagTermChar) != 0) {
                const std::size_t at = link->reply.find(parms.termChar, link->offset);
                if (at != std::string::npos && at - link->offset < n) {
                    n = at - link->offset + 1;
                    reason |= kReasonTermChar;
                }
            }
            chunk = link->reply.substr(link->offset, n);
            link->offset += n;
            if (link->offset >= link->reply.size()) {
                reason |= kReasonEnd;
            } else if (reason == 0) {
                reason = kReasonRequestCount;
            }
            result.reason = reason;
            result.data.data_len = static_cast<u_int>(chunk.size());
            result.data.data_val = chunk.data();
        }
    }
    FreeArgs(xprt, proc, parms);
    SendReply(xprt, reinterpret_cast<xdrproc_t>(xdr_Device_ReadResp), result);
}

void Vxi11Server::State::ReadStb(SVCXPRT* xprt) {
    Device_GenericParms parms{};
    const auto proc = reinterpret_cast<xdrproc_t>(xdr_Device_GenericParms);
    if (!GetArgs(xprt, proc, parms)) return;
    Device_ReadStbResp result{};
    Link* link = Find(parms.lid);
    if (link == nullptr) {
        result.error = kInvalidLink;
    } else if (LockedAgainst(parms.lid)) {
        result.error = kDeviceLocked;
    } else {
        // The module has no serial poll of its own: its "*STB?" answer on a session apart from the
        // link's, so that no reply of the link is disturbed, with the message-available bit of
        // the link's own output.
        link->control->Write("*STB?\n");
        const auto reply = link->control->TakeReply();
        int stb = -1;
        if (reply) {
            const std::string& text = reply->bytes;
            const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), stb);
            if (ec != std::errc{} || stb < 0 || stb > 255) stb = -1;
            (void)end;
        }
        if (stb < 0) {
            result.error = reply ? kIoError : kIoTimeout;
        } else {
            const bool messageAvailable =
                link->offset < link->reply.size() || link->session->PeekReply() != nullptr;
            result.stb = static_cast<u_char>(stb | (messageAvailable ? 0x10 : 0));
        }
    }
    FreeArgs(xprt, proc, parms);
    SendReply(xprt, reinterpret_cast<xdrproc_t>(xdr_Device_ReadStbResp), result);
}

void Vxi11Server::State::Generic(SVCXPRT* xprt, u_long procedure) {
    Device_GenericParms parms{};
    const auto proc = reinterpret_cast<xdrproc_t>(xdr_Device_GenericParms);
    if (!GetArgs(xprt, proc, parms)) return;
    Device_Error result{};
    Link* link = Find(parms.lid);
    bool dropped = false;
    if (link == nullptr) {
        result.error = kInvalidLink;
    } else if (LockedAgainst(parms.lid)) {
        result.error = kDeviceLocked;
    } else if (procedure == device_clear) {
        link->session->DeviceClear();
        link->reply.clear();
        link->offset = 0;
    } else if (procedure == device_trigger) {
        // A module on a message channel is triggered by the common command.
        link->reply.clear();
        link->offset = 0;
        while (link->session->TakeReply()) {
        }
        link->session->Write("*TRG\n");
        dropped = link->session->ConnectionDropped();
    } else {
        result.error = kOperationNotSupported;  // remote/local: the module has no front panel
    }
    FreeArgs(xprt, proc, parms);
    if (dropped) {
        ForgetConnection(xprt->xp_fd);
        ::shutdown(xprt->xp_fd, SHUT_RDWR);
        return;
    }
    SendReply(xprt, reinterpret_cast<xdrproc_t>(xdr_Device_Error), result);
}

void Vxi11Server::State::Lock(SVCXPRT* xprt) {
    Device_LockParms parms{};
    const auto proc = reinterpret_cast<xdrproc_t>(xdr_Device_LockParms);
    if (!GetArgs(xprt, proc, parms)) return;
    Device_Error result{};
    if (Find(parms.lid) == nullptr) {
        result.error = kInvalidLink;
    } else if (LockedAgainst(parms.lid)) {
        result.error = kDeviceLocked;  // one thread serves every link: a lock cannot be waited for
    } else if (lockHolder == parms.lid) {
        result.error = kDeviceLocked;  // the protocol's locks do not nest
    } else {
        lockHolder = parms.lid;
    }
    FreeArgs(xprt, proc, parms);
    SendReply(xprt, reinterpret_cast<xdrproc_t>(xdr_Device_Error), result);
}

void Vxi11Server::State::LinkOnly(SVCXPRT* xprt, u_long procedure) {
    Device_Link lid = 0;
    const auto proc = reinterpret_cast<xdrproc_t>(xdr_Device_Link);
    if (!GetArgs(xprt, proc, lid)) return;
    Device_Error result{};
    if (Find(lid) == nullptr) {
        result.error = kInvalidLink;
    } else if (procedure == destroy_link) {
        DropLink(lid);
    } else if (lockHolder != lid) {
        result.error = kNoLockHeld;
    } else {
        lockHolder = 0;
    }
    SendReply(xprt, reinterpret_cast<xdrproc_t>(xdr_Device_Error), result);
}

bool TakeVxi11Arguments(std::vector<std::string>& args, Vxi11Options& options, std::string& error) {
    std::vector<std::string> rest;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--vxi11") {
            options.enabled = true;
        } else if (args[i] == "--portmapper-port") {
            if (i + 1 >= args.size()) {
                error = "missing value after --portmapper-port";
                return false;
            }
            if (!ParsePort(args[++i], options.portmapperPort)) {
                error = "bad port: " + args[i];
                return false;
            }
        } else {
            rest.push_back(args[i]);
        }
    }
    if (options.portmapperPort >= 0 && !options.enabled) {
        error = "--portmapper-port needs --vxi11";
        return false;
    }
    args = std::move(rest);
    return true;
}

std::string Vxi11Usage() {
    return "--vxi11 [--portmapper-port N]: serves the module over VXI-11 as well (devices inst0,\n"
           "gpib0,9 and gpib0,9,24), registered with rpcbind when it runs, else answering\n"
           "portmapper requests itself on port 111, or on N (0 = a free port).\n";
}

Vxi11Server::Vxi11Server(Module& module, std::string address, Vxi11Options options)
    : m_module(module), m_address(std::move(address)), m_options(options) {}

Vxi11Server::~Vxi11Server() {
    Stop();
}

bool Vxi11Server::Start(std::string& error, std::string& warning) {
    if (g_state != nullptr) {
        error = "a VXI-11 server already runs in this process";
        return false;
    }
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        error = "cannot create the stop pipe";
        return false;
    }
    m_stopRead = UniqueFd(fds[0]);
    m_stopWrite = UniqueFd(fds[1]);

    UniqueFd core = ListenOn(m_address, 0, error);
    if (!core.Valid()) return false;
    m_corePort = BoundPort(core.Get());
    SVCXPRT* coreXprt = svc_vc_create(core.Get(), kStreamBuffer, kStreamBuffer);
    if (coreXprt == nullptr) {
        error = "cannot serve RPC on the core channel";
        return false;
    }
    core.Release();
    m_coreXprt = coreXprt;
    // Protocol 0: the library registers nothing with a portmapper by itself.
    if (!svc_register(coreXprt, DEVICE_CORE, DEVICE_CORE_VERSION, CoreDispatch, 0)) {
        error = "cannot register the VXI-11 core program";
        return false;
    }
    m_state = std::make_unique<State>(m_module);
    m_state->corePort = m_corePort;
    g_state = m_state.get();

    if (m_options.portmapperPort < 0) {
        // A running rpcbind takes the registration (a stale one of an earlier server is replaced).
        pmap_unset(DEVICE_CORE, DEVICE_CORE_VERSION);
        m_registeredWithRpcbind =
            pmap_set(DEVICE_CORE, DEVICE_CORE_VERSION, IPPROTO_TCP, m_corePort);
    }
    if (!m_registeredWithRpcbind) {
        const auto port = static_cast<std::uint16_t>(
            m_options.portmapperPort < 0 ? PMAPPORT : m_options.portmapperPort);
        std::string reason;
        UniqueFd pm = ListenOn(m_address, port, reason);
        SVCXPRT* pmXprt = pm.Valid() ? svc_vc_create(pm.Get(), 0, 0) : nullptr;
        if (pmXprt != nullptr && !svc_register(pmXprt, PMAPPROG, PMAPVERS, PortmapperDispatch, 0)) {
            svc_destroy(pmXprt);
            pm.Release();  // closed with the transport
            pmXprt = nullptr;
        }
        if (pmXprt != nullptr) {
            m_portmapperPort = BoundPort(pm.Release());
            m_portmapperXprt = pmXprt;
        } else {
            warning = "no portmapper: rpcbind does not run and port " + std::to_string(port) +
                      " cannot be served (" + (reason.empty() ? "RPC error" : reason) +
                      "); clients cannot find the VXI-11 service";
        }
    }
    m_thread = std::thread([this] { Run(); });
    return true;
}

std::string Vxi11Server::PortmapperDescription() const {
    if (m_registeredWithRpcbind) return "rpcbind";
    if (m_portmapperPort != 0) return m_address + ":" + std::to_string(m_portmapperPort);
    return {};
}

void Vxi11Server::Stop() {
    if (m_thread.joinable()) {
        const char byte = 1;
        [[maybe_unused]] const ssize_t n = ::write(m_stopWrite.Get(), &byte, 1);
        m_thread.join();
    }
    if (m_registeredWithRpcbind) {
        pmap_unset(DEVICE_CORE, DEVICE_CORE_VERSION);
        m_registeredWithRpcbind = false;
    }
    if (m_portmapperXprt != nullptr) {
        svc_unregister(PMAPPROG, PMAPVERS);
        svc_destroy(static_cast<SVCXPRT*>(m_portmapperXprt));
        m_portmapperXprt = nullptr;
    }
    if (m_coreXprt != nullptr) {
        svc_unregister(DEVICE_CORE, DEVICE_CORE_VERSION);
        svc_destroy(static_cast<SVCXPRT*>(m_coreXprt));
        m_coreXprt = nullptr;
    }
    if (g_state == m_state.get()) g_state = nullptr;
}

void Vxi11Server::Run() {
    std::set<int> known;  // connections seen so far
    std::vector<pollfd> fds;
    for (;;) {
        fds.assign(svc_pollfd, svc_pollfd + svc_max_pollfd);
        fds.push_back({m_stopRead.Get(), POLLIN, 0});
        const int ready = ::poll(fds.data(), fds.size(), -1);
        if (ready < 0 && errno != EINTR) break;
        if (fds.back().revents != 0) break;
        if (ready > 0) svc_getreq_poll(fds.data(), ready);
        // Connections the library closed take their links (and their lock) with them; new ones
        // answer at once (no Nagle delay on the last segment of a reply).
        std::set<int> now;
        for (int i = 0; i < svc_max_pollfd; ++i) {
            if (svc_pollfd[i].fd >= 0) now.insert(svc_pollfd[i].fd);
        }
        for (int fd : known) {
            if (now.count(fd) == 0) m_state->ForgetConnection(fd);
        }
        for (int fd : now) {
            if (known.count(fd) == 0) {
                m_state->ForgetConnection(fd);
                const int one = 1;
                ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            }
        }
        known = std::move(now);
    }
}

}  // namespace sim
