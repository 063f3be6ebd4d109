// The links and the device lock of the VXI-11 core channel, and typed RPC argument and reply
// helpers for the service's dispatch functions.
#pragma once

#include <rpc/rpc.h>

#include <cstddef>
#include <map>
#include <memory>
#include <string>

#include "rpc/vxi11.h"
#include "sim/module.h"
#include "sim/vxi11_server.h"

namespace sim::vxi11 {

// Decodes a procedure's arguments; a request that does not decode is answered with an error.
template <typename T>
bool GetArgs(SVCXPRT* xprt, bool_t (*decode)(XDR*, T*), T& args) {
    if (!svc_getargs(xprt, reinterpret_cast<xdrproc_t>(decode), reinterpret_cast<char*>(&args))) {
        svcerr_decode(xprt);
        return false;
    }
    return true;
}

template <typename T>
void FreeArgs(SVCXPRT* xprt, bool_t (*decode)(XDR*, T*), T& args) {
    svc_freeargs(xprt, reinterpret_cast<xdrproc_t>(decode), reinterpret_cast<char*>(&args));
}

template <typename T>
void SendReply(SVCXPRT* xprt, bool_t (*encode)(XDR*, T*), T& result) {
    svc_sendreply(xprt, reinterpret_cast<xdrproc_t>(encode), reinterpret_cast<char*>(&result));
}

// The answer to a procedure without arguments or result (procedure 0, the ping).
inline void SendVoidReply(SVCXPRT* xprt) {
    // xdr_void is declared without parameters; it goes through the generic function pointer type.
    svc_sendreply(xprt, reinterpret_cast<xdrproc_t>(reinterpret_cast<void (*)()>(xdr_void)),
                  nullptr);
}

}  // namespace sim::vxi11

namespace sim {

// The links and the lock; touched only by the serving thread (inside the RPC library's dispatch).
struct Vxi11Server::State {
    struct Link {
        std::unique_ptr<Session> session;  // the link's messages and replies
        std::unique_ptr<Session> control;  // status-byte queries, apart from the replies
        int fd = -1;                       // the connection the link was made on
        std::string reply;                 // the reply being read, and how far
        std::size_t offset = 0;

        // Starts a new exchange with a message: replies nobody read are stale. Returns whether
        // the message fired the drop fault.
        bool Send(std::string_view message, bool end);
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
    // The link a procedure acts on, or nullptr with the reason in error: there is no such link,
    // or another link holds the lock.
    Link* Admit(long lid, Device_ErrorCode& error);
    void DropLink(long lid) {
        if (lockHolder == lid) lockHolder = 0;
        links.erase(lid);
    }
    // Links whose connection is gone (their descriptor is no longer served, or now serves a
    // new connection) are destroyed, releasing the lock.
    void ForgetConnection(int fd);

    void Dispatch(svc_req* request, SVCXPRT* xprt);

private:
    // One procedure: decodes its arguments, lets body fill the result, frees the arguments and
    // answers. When body returns true (its message fired the drop fault) there is no answer
    // and the connection goes; the RPC library then destroys it.
    template <typename Parms, typename Result, typename Body>
    void Serve(SVCXPRT* xprt, bool_t (*decode)(XDR*, Parms*), bool_t (*encode)(XDR*, Result*),
               Body body);

    void CreateLink(SVCXPRT* xprt);
    void Write(SVCXPRT* xprt);
    void Read(SVCXPRT* xprt);
    void ReadStb(SVCXPRT* xprt);
    void Generic(SVCXPRT* xprt, u_long procedure);
    void Lock(SVCXPRT* xprt);
    void LinkOnly(SVCXPRT* xprt, u_long procedure);
};

}  // namespace sim
