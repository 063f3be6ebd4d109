#include "driver/driver_session.h"

#include "driver/scpi_reply.h"
#include "driver/tqt5150.h"

#include <algorithm>

namespace tqt5150 {

namespace {

constexpr char kStatusByteQuery[] = ";*STB?";
constexpr long long kErrorAvailable = 4;  // status byte bit 2: the error queue is not empty
constexpr ViUInt32 kReadChunk = 65536;

// What a reply may hold beside its data: a block's header, the status byte of error detection and
// the line feed.
constexpr std::size_t kFraming = 32;

// Whether the reply opens with a definite-length block "#<d><len>" announcing more than `limit`
// bytes; known as soon as the header's digits are in.
bool AnnouncesLargerBlock(std::string_view reply, std::size_t limit) {
    if (reply.size() < 2 || reply[0] != '#' || reply[1] < '1' || reply[1] > '9') {
        return false;
    }
    const std::size_t digits = static_cast<std::size_t>(reply[1] - '0');
    if (reply.size() < 2 + digits) {
        return false;
    }
    std::size_t length = 0;
    for (std::size_t i = 2; i < 2 + digits; ++i) {
        if (reply[i] < '0' || reply[i] > '9') {
            return false;  // not a block: the parser judges it
        }
        length = length * 10 + static_cast<std::size_t>(reply[i] - '0');
    }
    return length > limit;
}

}  // namespace

DriverSession::DriverSession(std::shared_ptr<const VisaBinding> visa, ViSession rm, ViSession vi)
    : m_visa(std::move(visa)), m_rm(rm), m_vi(vi) {}

DriverSession::~DriverSession() {
    if (!m_abandoned) {
        m_visa->Close(m_vi);
        m_visa->Close(m_rm);
    }
}

ViStatus DriverSession::SetTimeout(ViUInt32 milliseconds) {
    return m_visa->SetAttribute(m_vi, VI_ATTR_TMO_VALUE, milliseconds);
}

ViStatus DriverSession::DeviceClear() {
    return m_visa->Clear(m_vi);
}

ViStatus DriverSession::Send(std::string_view message) {
    ViUInt32 written = 0;
    const ViStatus status = m_visa->Write(m_vi, reinterpret_cast<ViConstBuf>(message.data()),
                                          static_cast<ViUInt32>(message.size()), &written);
    if (status < VI_SUCCESS) {
        return status;
    }
    return written == message.size() ? VI_SUCCESS : VI_ERROR_IO;
}

ViStatus DriverSession::Receive(std::string& reply, std::size_t limit) {
    reply.clear();
    const std::size_t longest = limit + kFraming;
    if (m_readBuffer.size() != kReadChunk) {
        m_readBuffer.resize(kReadChunk);
    }
    ViStatus status = VI_SUCCESS_MAX_CNT;
    while (status == VI_SUCCESS_MAX_CNT) {
        // One byte beyond the longest is enough to know the reply is too long.
        const auto chunk =
            static_cast<ViUInt32>(std::min<std::size_t>(kReadChunk, longest + 1 - reply.size()));
        ViUInt32 count = 0;
        status = m_visa->Read(m_vi, reinterpret_cast<ViPBuf>(m_readBuffer.data()), chunk, &count);
        if (status >= VI_SUCCESS) {
            reply.append(m_readBuffer.data(), count);
        }
        if (status >= VI_SUCCESS &&
            (reply.size() > longest || AnnouncesLargerBlock(reply, limit))) {
            // The rest is never read: the clear drops it at the device and on the way.
            reply.clear();
            DeviceClear();
            return VI_ERROR_INV_RESPONSE;
        }
    }
    if (status < VI_SUCCESS) {
        reply.clear();
        return status;
    }
    if (!reply.empty() && reply.back() == '\n') {
        reply.pop_back();
    }
    return VI_SUCCESS;
}

ViStatus DriverSession::CheckStatusByte(std::string_view unit) const {
    const auto statusByte = ParseInteger(unit);
    if (!statusByte) {
        return VI_ERROR_INV_RESPONSE;
    }
    return (*statusByte & kErrorAvailable) != 0 ? TQT5150_ERROR_INSTR_QUEUE : VI_SUCCESS;
}

ViStatus DriverSession::Command(std::string_view message) {
    if (!m_errorDetection) {
        return Send(message);
    }
    std::string exchange(message);
    exchange += kStatusByteQuery;
    ViStatus status = Send(exchange);
    std::string reply;
    if (status >= VI_SUCCESS) {
        status = Receive(reply, kReplyLimit);
    }
    if (status < VI_SUCCESS) {
        return status;
    }
    const auto units = SplitReplyUnits(reply);
    return units.empty() ? VI_ERROR_INV_RESPONSE : CheckStatusByte(units.back());
}

ViStatus DriverSession::Query(std::string_view message, std::string& reply, std::size_t limit) {
    if (!m_errorDetection) {
        return PlainQuery(message, reply, limit);
    }
    std::string exchange(message);
    exchange += kStatusByteQuery;
    ViStatus status = Send(exchange);
    std::string whole;
    if (status >= VI_SUCCESS) {
        status = Receive(whole, limit);
    }
    reply.clear();
    if (status < VI_SUCCESS) {
        return status;
    }
    const auto units = SplitReplyUnits(whole);
    if (units.empty()) {
        return VI_ERROR_INV_RESPONSE;
    }
    status = CheckStatusByte(units.back());
    if (status < VI_SUCCESS) {
        return status;
    }
    if (units.size() < 2) {
        // The query itself produced nothing although no error was queued.
        return VI_ERROR_INV_RESPONSE;
    }
    const std::size_t bodyLength = static_cast<std::size_t>(units.back().data() - whole.data()) - 1;
    reply = whole.substr(0, bodyLength);
    return VI_SUCCESS;
}

ViStatus DriverSession::PlainQuery(std::string_view message, std::string& reply,
                                   std::size_t limit) {
    reply.clear();
    const ViStatus status = Send(message);
    if (status < VI_SUCCESS) {
        return status;
    }
    return Receive(reply, limit);
}

}  // namespace tqt5150
