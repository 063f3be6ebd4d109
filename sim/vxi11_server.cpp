/*
 * Parses the VXI-11 flags and runs the server. Start listens on a free port for the core channel
 * and hands that socket to the RPC library, then either registers the port with rpcbind or serves
 * a small portmapper of its own, and finally starts the thread that runs Run. Run polls the
 * library's descriptors together with a stop pipe and tells the shared State when connections
 * appear or vanish. The library calls plain functions, so both dispatchers reach the State through
 * g_state, which Start sets and Stop clears.
 */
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

#include <cerrno>
#include <charconv>
#include <cstring>
#include <set>

#include "sim/vxi11_links.h"

namespace sim {

namespace {

// Buffer sizes of the RPC record streams: a 32000-byte trace goes in one or two writes.
constexpr u_int kStreamBuffer = 65536;

// The whole text must be a number from 0 to 65535. "80x" and "-1" are refused, and out is left
// untouched on failure.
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
    // Only the name localhost is mapped; any other text must already be a dotted IPv4 address.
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
    // SO_REUSEADDR lets a restarted server bind its fixed portmapper port again while old
    // connections are still closing.
    const int one = 1;
    ::setsockopt(fd.Get(), SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (::bind(fd.Get(), reinterpret_cast<const sockaddr*>(&endpoint), sizeof endpoint) != 0 ||
        ::listen(fd.Get(), 16) != 0) {
        error = "bind " + address + ":" + std::to_string(port) + ": " + std::strerror(errno);
        return {};
    }
    return fd;
}

// After a bind to port 0 this reads back the port the kernel chose; the result is in host order.
std::uint16_t BoundPort(int fd) {
    sockaddr_in bound{};
    socklen_t length = sizeof bound;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &length);
    return ntohs(bound.sin_port);
}

// The RPC library calls plain functions; the one server of the process is reached from here.
Vxi11Server::State* g_state = nullptr;

// g_state is null once Stop has run, and a request arriving then is dropped without an answer.
void CoreDispatch(svc_req* request, SVCXPRT* xprt) {
    if (g_state != nullptr) g_state->Dispatch(request, xprt);
}

// Our own portmapper (version 2, TCP): it knows one program, the core channel.
void PortmapperDispatch(svc_req* request, SVCXPRT* xprt) {
    switch (request->rq_proc) {
        case PMAPPROC_NULL:
            vxi11::SendVoidReply(xprt);
            return;
        // Any program other than the core channel over TCP gets port 0, the portmapper's answer
        // for "not registered".
        case PMAPPROC_GETPORT: {
            pmap query{};
            if (!vxi11::GetArgs(xprt, xdr_pmap, query)) return;
            u_long port = 0;
            if (g_state != nullptr && query.pm_prog == DEVICE_CORE &&
                query.pm_vers == DEVICE_CORE_VERSION && query.pm_prot == IPPROTO_TCP) {
                port = g_state->corePort;
            }
            vxi11::SendReply(xprt, xdr_u_long, port);
            return;
        }
        case PMAPPROC_SET:
        case PMAPPROC_UNSET: {
            // Registrations belong to a real portmapper; this one refuses them.
            pmap mapping{};
            // The arguments are still decoded, so a malformed request gets a decode error rather
            // than a refusal.
            if (!vxi11::GetArgs(xprt, xdr_pmap, mapping)) return;
            bool_t done = FALSE;
            vxi11::SendReply(xprt, xdr_bool, done);
            return;
        }
        default:
            svcerr_noproc(xprt);
    }
}

}  // namespace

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
            // The pre-increment consumes the value, so the loop resumes after it. For
            // "--portmapper-port 0 x", the port is 0 and only "x" is kept.
            if (!ParsePort(args[++i], options.portmapperPort)) {
                error = "bad port: " + args[i];
                return false;
            }
        } else {
            rest.push_back(args[i]);
        }
    }
    // This check runs after the loop, so the two flags may come in either order.
    if (options.portmapperPort >= 0 && !options.enabled) {
        error = "--portmapper-port needs --vxi11";
        return false;
    }
    // args is replaced only on success; every error return leaves it as it was.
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
    // The check against g_state allows only one server in a process, because the RPC library's
    // service state is process-wide.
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

    // Port 0 gives the core channel whatever port is free; BoundPort then reads it back for the
    // registration.
    UniqueFd core = ListenOn(m_address, 0, error);
    if (!core.Valid()) return false;
    m_corePort = BoundPort(core.Get());
    SVCXPRT* coreXprt = svc_vc_create(core.Get(), kStreamBuffer, kStreamBuffer);
    if (coreXprt == nullptr) {
        error = "cannot serve RPC on the core channel";
        return false;
    }
    // Ownership passes to the transport only once it exists; any earlier return lets UniqueFd
    // close the socket.
    core.Release();
    m_coreXprt = coreXprt;
    // Protocol 0: the library registers nothing with a portmapper by itself.
    if (!svc_register(coreXprt, DEVICE_CORE, DEVICE_CORE_VERSION, CoreDispatch, 0)) {
        error = "cannot register the VXI-11 core program";
        return false;
    }
    // The State is published through g_state only after registration, and CoreDispatch ignores
    // requests until then.
    m_state = std::make_unique<State>(m_module);
    m_state->corePort = m_corePort;
    g_state = m_state.get();

    // rpcbind is tried only when no portmapper port was given on the command line.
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
        // Buffer sizes of 0 let the library pick its defaults, which suit the short portmapper
        // messages.
        SVCXPRT* pmXprt = pm.Valid() ? svc_vc_create(pm.Get(), 0, 0) : nullptr;
        if (pmXprt != nullptr && !svc_register(pmXprt, PMAPPROG, PMAPVERS, PortmapperDispatch, 0)) {
            svc_destroy(pmXprt);
            pm.Release();  // closed with the transport
            pmXprt = nullptr;
        }
        if (pmXprt != nullptr) {
            // The bound port is read back because the option 0 asks for any free port.
            m_portmapperPort = BoundPort(pm.Release());
            m_portmapperXprt = pmXprt;
        } else {
            warning = "no portmapper: rpcbind does not run and port " + std::to_string(port) +
                      " cannot be served (" + (reason.empty() ? "RPC error" : reason) +
                      "); clients cannot find the VXI-11 service";
        }
    }
    // The thread starts last, so Run only ever sees a fully set up State and set of transports.
    m_thread = std::thread([this] { Run(); });
    return true;
}

std::string Vxi11Server::PortmapperDescription() const {
    if (m_registeredWithRpcbind) return "rpcbind";
    if (m_portmapperPort != 0) return m_address + ":" + std::to_string(m_portmapperPort);
    return {};
}

void Vxi11Server::Stop() {
    // One byte on the pipe wakes Run's poll. The join has to finish before the transports are
    // destroyed, because Run still uses the library's descriptors.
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
    // g_state is cleared only when it still points at this server's State.
    if (g_state == m_state.get()) g_state = nullptr;
}

void Vxi11Server::Run() {
    std::set<int> known;  // connections seen so far
    std::vector<pollfd> fds;
    for (;;) {
        // The library's descriptor table is copied afresh on every round, since connections come
        // and go between polls.
        fds.assign(svc_pollfd, svc_pollfd + svc_max_pollfd);
        // The stop pipe is appended last, so fds.back() is always its entry.
        fds.push_back({m_stopRead.Get(), POLLIN, 0});
        const int ready = ::poll(fds.data(), fds.size(), -1);
        // An interrupted poll simply goes round again; any other error ends the thread.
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
                // A descriptor number can be reused by a new connection within one round, so links
                // still tied to that number belong to the closed connection and are dropped.
                m_state->ForgetConnection(fd);
                const int one = 1;
                ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            }
        }
        known = std::move(now);
    }
}

}  // namespace sim
