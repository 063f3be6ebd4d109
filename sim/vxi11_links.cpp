// The procedures of the VXI-11 core channel: links, the device lock, messages and replies.
#include "sim/vxi11_links.h"

#include <sys/socket.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <chrono>
#include <thread>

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

std::string Lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Waits for the link's next reply and makes it the one being read. Returns kNoError, or
// kIoTimeout when none comes within the time-out.
long NextReply(Vxi11Server::State::Link& link, u_long ioTimeoutMs) {
    link.reply.clear();
    link.offset = 0;
    const Reply* next = link.session->PeekReply();
    // Nothing is on its way (a swallowed reply, or a message without one): waiting could not
    // change that.
    if (next == nullptr) return kIoTimeout;
    const auto now = std::chrono::steady_clock::now();
    const auto timeout = std::chrono::milliseconds(ioTimeoutMs);
    if (next->readyAt > now && next->readyAt - now > timeout) {
        std::this_thread::sleep_for(timeout);
        link.session->TakeReply();  // too late: never handed to a later read
        return kIoTimeout;
    }
    if (next->readyAt > now) std::this_thread::sleep_for(next->readyAt - now);
    link.reply = std::move(link.session->TakeReply()->bytes);
    return kNoError;
}

// The next piece of the reply being read, as the request's size and term character allow; the
// result's data points into chunk.
void TakeChunk(Vxi11Server::State::Link& link, const Device_ReadParms& parms, std::string& chunk,
               Device_ReadResp& result) {
    std::size_t n = std::min<std::size_t>({link.reply.size() - link.offset,
                                           static_cast<std::size_t>(parms.requestSize),
                                           static_cast<std::size_t>(VXI11_MAX_DATA)});
    long reason = 0;
    if ((parms.flags & kFlagTermChar) != 0) {
        const std::size_t at = link.reply.find(parms.termChar, link.offset);
        if (at != std::string::npos && at - link.offset < n) {
            n = at - link.offset + 1;
            reason |= kReasonTermChar;
        }
    }
    chunk = link.reply.substr(link.offset, n);
    link.offset += n;
    if (link.offset >= link.reply.size()) {
        reason |= kReasonEnd;
    } else if (reason == 0) {
        reason = kReasonRequestCount;
    }
    result.reason = reason;
    result.data.data_len = static_cast<u_int>(chunk.size());
    result.data.data_val = chunk.data();
}

// The module's "*STB?" answer, or -1 with the reason in error.
int StatusByte(Session& control, Device_ErrorCode& error) {
    control.Write("*STB?\n");
    const auto reply = control.TakeReply();
    if (!reply) {
        error = kIoTimeout;
        return -1;
    }
    int stb = -1;
    const std::string& text = reply->bytes;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), stb);
    (void)end;
    if (ec != std::errc{} || stb < 0 || stb > 255) {
        error = kIoError;
        return -1;
    }
    return stb;
}

}  // namespace

bool Vxi11Server::State::Link::Send(std::string_view message, bool end) {
    reply.clear();
    offset = 0;
    while (session->TakeReply()) {
    }
    session->Write(message, end);
    return session->ConnectionDropped();
}

Vxi11Server::State::Link* Vxi11Server::State::Admit(long lid, Device_ErrorCode& error) {
    Link* link = Find(lid);
    if (link == nullptr) {
        error = kInvalidLink;
    } else if (LockedAgainst(lid)) {
        error = kDeviceLocked;
        link = nullptr;
    }
    return link;
}

void Vxi11Server::State::ForgetConnection(int fd) {
    for (auto it = links.begin(); it != links.end();) {
        if (it->second.fd == fd) {
            if (lockHolder == it->first) lockHolder = 0;
            it = links.erase(it);
        } else {
            ++it;
        }
    }
}

template <typename Parms, typename Result, typename Body>
void Vxi11Server::State::Serve(SVCXPRT* xprt, bool_t (*decode)(XDR*, Parms*),
                               bool_t (*encode)(XDR*, Result*), Body body) {
    Parms parms{};
    if (!vxi11::GetArgs(xprt, decode, parms)) return;
    Result result{};
    const bool dropped = body(parms, result);
    vxi11::FreeArgs(xprt, decode, parms);
    if (dropped) {
        ForgetConnection(xprt->xp_fd);
        ::shutdown(xprt->xp_fd, SHUT_RDWR);
        return;
    }
    vxi11::SendReply(xprt, encode, result);
}

void Vxi11Server::State::Dispatch(svc_req* request, SVCXPRT* xprt) {
    switch (request->rq_proc) {
        case 0:
            vxi11::SendVoidReply(xprt);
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
    Serve(xprt, xdr_Create_LinkParms, xdr_Create_LinkResp,
          [&](Create_LinkParms& parms, Create_LinkResp& result) {
              const std::string device = Lower(parms.device != nullptr ? parms.device : "");
              if (device != "inst0" && device != "gpib0,9" && device != "gpib0,9,24") {
                  result.error = kDeviceNotAccessible;
              } else if (links.size() >= kMaxLinks) {
                  result.error = kOutOfResources;
              } else if (parms.lockDevice && lockHolder != 0) {
                  // One thread serves every link: a lock cannot be waited for.
                  result.error = kDeviceLocked;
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
              return false;
          });
}

void Vxi11Server::State::Write(SVCXPRT* xprt) {
    Serve(xprt, xdr_Device_WriteParms, xdr_Device_WriteResp,
          [&](Device_WriteParms& parms, Device_WriteResp& result) {
              Link* link = Admit(parms.lid, result.error);
              if (link == nullptr) return false;
              result.size = parms.data.data_len;
              return link->Send(std::string_view(parms.data.data_val, parms.data.data_len),
                                (parms.flags & kFlagEnd) != 0);
          });
}

void Vxi11Server::State::Read(SVCXPRT* xprt) {
    std::string chunk;  // the result's data, until it is sent
    Serve(xprt, xdr_Device_ReadParms, xdr_Device_ReadResp,
          [&](Device_ReadParms& parms, Device_ReadResp& result) {
              Link* link = Admit(parms.lid, result.error);
              if (link == nullptr) return false;
              if (link->offset >= link->reply.size()) {
                  result.error = NextReply(*link, parms.io_timeout);
              }
              if (result.error == kNoError) TakeChunk(*link, parms, chunk, result);
              return false;
          });
}

void Vxi11Server::State::ReadStb(SVCXPRT* xprt) {
    Serve(xprt, xdr_Device_GenericParms, xdr_Device_ReadStbResp,
          [&](Device_GenericParms& parms, Device_ReadStbResp& result) {
              Link* link = Admit(parms.lid, result.error);
              if (link == nullptr) return false;
              // The module has no serial poll of its own: its "*STB?" answer on a session apart
              // from the link's, so that no reply of the link is disturbed, with the
              // message-available bit of the link's own output.
              const int stb = StatusByte(*link->control, result.error);
              if (stb < 0) return false;
              const bool messageAvailable =
                  link->offset < link->reply.size() || link->session->PeekReply() != nullptr;
              result.stb = static_cast<u_char>(stb | (messageAvailable ? 0x10 : 0));
              return false;
          });
}

void Vxi11Server::State::Generic(SVCXPRT* xprt, u_long procedure) {
    Serve(xprt, xdr_Device_GenericParms, xdr_Device_Error,
          [&](Device_GenericParms& parms, Device_Error& result) {
              Link* link = Admit(parms.lid, result.error);
              if (link == nullptr) return false;
              if (procedure == device_clear) {
                  link->session->DeviceClear();
                  link->reply.clear();
                  link->offset = 0;
                  return false;
              }
              // A module on a message channel is triggered by the common command.
              if (procedure == device_trigger) return link->Send("*TRG\n", false);
              result.error = kOperationNotSupported;  // remote/local: the module has no front panel
              return false;
          });
}

void Vxi11Server::State::Lock(SVCXPRT* xprt) {
    Serve(xprt, xdr_Device_LockParms, xdr_Device_Error,
          [&](Device_LockParms& parms, Device_Error& result) {
              // Held by another link: one thread serves every link, so it cannot be waited for.
              if (Admit(parms.lid, result.error) == nullptr) return false;
              if (lockHolder == parms.lid) {
                  result.error = kDeviceLocked;  // the protocol's locks do not nest
              } else {
                  lockHolder = parms.lid;
              }
              return false;
          });
}

void Vxi11Server::State::LinkOnly(SVCXPRT* xprt, u_long procedure) {
    Serve(xprt, xdr_Device_Link, xdr_Device_Error, [&](Device_Link& lid, Device_Error& result) {
        if (Find(lid) == nullptr) {
            result.error = kInvalidLink;
        } else if (procedure == destroy_link) {
            DropLink(lid);
        } else if (lockHolder != lid) {
            result.error = kNoLockHeld;
        } else {
            lockHolder = 0;
        }
        return false;
    });
}

}  // namespace sim
