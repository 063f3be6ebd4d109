/*
 * Wraps one sim::Session on a shared module as a Transport. Send drains stale replies and then
 * writes, and Receive waits for the front reply until its ready time. A dropped connection is
 * remembered, so the next Send or Clear opens a new session.
 */
#include "visa/sim_transport.h"

#include "sim/module.h"

#include <chrono>
#include <thread>

namespace sfpvisa {

SimTransport::SimTransport(std::shared_ptr<sim::Module> module)
    : m_module(std::move(module)), m_session(std::make_unique<sim::Session>(*m_module)) {}

SimTransport::~SimTransport() = default;

ViStatus SimTransport::Send(std::string_view message) {
    if (m_dropped) {
        m_session = std::make_unique<sim::Session>(*m_module);
        m_dropped = false;
    }
    // Taking every queued reply before the write means Receive can only return an answer to this
    // message.
    while (m_session->TakeReply()) {
        // Replies nobody read belong to earlier exchanges.
    }
    m_session->Write(message, true);
    if (m_session->ConnectionDropped()) {
        m_dropped = true;
        return VI_ERROR_CONN_LOST;
    }
    return VI_SUCCESS;
}

ViStatus SimTransport::Receive(std::string& message, TimeoutMs timeout) {
    // Receive never reconnects; only Send and Clear replace the dropped session.
    if (m_dropped) {
        return VI_ERROR_CONN_LOST;
    }
    const sim::Reply* reply = m_session->PeekReply();
    // No queued reply means nothing can ever arrive, so the time-out is reported without waiting.
    if (reply == nullptr) {
        return VI_ERROR_TMO;
    }
    const auto now = std::chrono::steady_clock::now();
    if (reply->readyAt > now) {
        const auto wait = reply->readyAt - now;
        // Example: a reply ready 500 ms from now with a 200 ms time-out sleeps 200 ms, discards
        // that reply and returns VI_ERROR_TMO. A negative time-out always waits out the delay.
        if (timeout >= 0 && wait > std::chrono::milliseconds(timeout)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(timeout));
            m_session->TakeReply();
            return VI_ERROR_TMO;
        }
        std::this_thread::sleep_for(wait);
    }
    message = std::move(m_session->TakeReply()->bytes);
    return VI_SUCCESS;
}

ViStatus SimTransport::Clear() {
    if (m_dropped) {
        m_session = std::make_unique<sim::Session>(*m_module);
        m_dropped = false;
    }
    m_session->DeviceClear();
    return VI_SUCCESS;
}

}  // namespace sfpvisa
