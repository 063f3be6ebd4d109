/*
 * Runs a simulated module behind a mutex and feeds it messages from client byte streams. Module
 * owns one ModuleState and serialises every access to it. Each message is executed, the configured
 * faults are applied to its reply, and a summarised copy is passed to the observer and kept in a
 * bounded record. Session turns incoming bytes into messages: it tracks quoted strings and
 * definite-length blocks (#<digits><length><payload>), so that a newline inside a payload does not
 * end a message. Completed messages go to Module::Execute, and any reply is queued with the time
 * from which it may be sent.
 */
#include "sim/module.h"

#include <utility>

#include "sim/module_state.h"

namespace sim {

namespace {

// Caps the recorded history; beyond this count the oldest entry is dropped.
constexpr std::size_t kRecordedLimit = 10000;

// The message as logged: block payloads replaced by "[<n> bytes]" so that logs stay text.
std::string Summarise(std::string_view message) {
    std::string out;
    std::size_t i = 0;
    // Quotes are tracked so that a '#' inside a quoted string is copied as text and not read as a
    // block header.
    char quote = 0;
    while (i < message.size()) {
        const char c = message[i];
        if (quote != 0) {
            if (c == quote) quote = 0;
            out += c;
            ++i;
            continue;
        }
        if (c == '"' || c == '\'') quote = c;
        // "#15hello" has 1 length digit and length 5, so it is logged as "#15[5 bytes]". A '#' not
        // followed by 1..9 digits of a valid header is copied like any other character.
        if (c == '#' && i + 1 < message.size() && message[i + 1] >= '1' && message[i + 1] <= '9') {
            const std::size_t digits = static_cast<std::size_t>(message[i + 1] - '0');
            std::size_t length = 0;
            bool ok = i + 2 + digits <= message.size();
            for (std::size_t k = 0; ok && k < digits; ++k) {
                const char d = message[i + 2 + k];
                ok = d >= '0' && d <= '9';
                length = length * 10 + static_cast<std::size_t>(d - '0');
            }
            if (ok) {
                const std::size_t start = i + 2 + digits;
                // If the message is shorter than the declared length, only the bytes actually
                // present are counted and skipped: "#210abc" becomes "#210[3 bytes]".
                const std::size_t n = std::min(length, message.size() - start);
                out.append(message.substr(i, 2 + digits));
                out += '[' + std::to_string(n) + " bytes]";
                i = start + n;
                continue;
            }
        }
        out += c;
        ++i;
    }
    return out;
}

}  // namespace

Module::Module(Identity identity) : m_state(std::make_unique<ModuleState>(std::move(identity))) {}

Module::~Module() = default;

Identity Module::GetIdentity() const {
    // Each accessor copies or replaces the value under the lock, so callers never hold a reference
    // into the shared state.
    std::lock_guard lock(m_mutex);
    return m_state->identity;
}

void Module::SetIdentity(const Identity& identity) {
    std::lock_guard lock(m_mutex);
    m_state->identity = identity;
}

Faults Module::GetFaults() const {
    std::lock_guard lock(m_mutex);
    return m_state->faults;
}

void Module::SetFaults(const Faults& faults) {
    std::lock_guard lock(m_mutex);
    m_state->faults = faults;
}

void Module::SetCommandObserver(CommandObserver observer) {
    std::lock_guard lock(m_mutex);
    m_observer = std::move(observer);
}

std::vector<std::string> Module::RecordedCommands() const {
    std::lock_guard lock(m_mutex);
    // Returns a copy, so the caller can use it after the lock is released.
    return {m_recorded.begin(), m_recorded.end()};
}

void Module::ClearRecordedCommands() {
    std::lock_guard lock(m_mutex);
    m_recorded.clear();
}

// Accepts the simulator commands only if they added no error, left the event status unchanged and
// contained no command that consumes faults. Otherwise the errors are rolled back to the mark
// taken before running them, and false is returned.
bool Module::Configure(std::string_view simCommands) {
    std::lock_guard lock(m_mutex);
    const ModuleState::ErrorMark mark = m_state->MarkErrors();
    ModuleState::Result result;
    m_state->Execute(simCommands, result);
    const ModuleState::ErrorMark after = m_state->MarkErrors();
    const bool accepted =
        !result.consumesFaults && after.count == mark.count && after.esr == mark.esr;
    if (!accepted) m_state->RollBackErrors(mark);
    return accepted;
}

unsigned Module::NextSessionId() {
    std::lock_guard lock(m_mutex);
    return m_nextSessionId++;
}

// Runs with m_mutex already held by Execute and calls the observer under that lock. The observer
// sees the summarised message, not the raw block bytes.
void Module::Record(unsigned sessionId, std::string_view message, std::string_view reply,
                    const ReplyFate& fate) {
    std::string logged = Summarise(message);
    if (m_observer) m_observer(sessionId, logged, reply, fate);
    // Drops the oldest entry first, so the record never exceeds kRecordedLimit.
    if (m_recorded.size() >= kRecordedLimit) m_recorded.pop_front();
    m_recorded.push_back(std::move(logged));
}

// The discarded line is reported to the observer with a placeholder text and a default fate, but
// is not added to the record.
void Module::Discard(unsigned sessionId, int error) {
    std::lock_guard lock(m_mutex);
    m_state->PushError(error);
    if (m_observer) m_observer(sessionId, "[input discarded]", {}, ReplyFate{});
}

Module::Outcome Module::Execute(unsigned sessionId, std::string_view message) {
    std::lock_guard lock(m_mutex);
    ModuleState::Result result;
    m_state->Execute(message, result);
    Outcome outcome;
    outcome.hasReply = result.hasReply;
    outcome.deviceClear = result.deviceClear;
    Faults& f = m_state->faults;
    ReplyFate fate;
    // Faults apply only to messages whose result consumes them, in this order: queued error,
    // dropped connection, swallowed reply, delayed reply. A negative count is never decremented,
    // so it applies to every reply; for example, noReplyCount -1 swallows all of them.
    if (result.consumesFaults) {
        if (f.queuedError != 0) {
            m_state->PushError(f.queuedError);
            f.queuedError = 0;
        }
        if (f.dropConnection) {
            f.dropConnection = false;
            outcome.drop = true;
            // Clearing hasReply keeps the swallow and delay branches from running for a dropped
            // connection.
            outcome.hasReply = false;
            fate.kind = ReplyFate::Kind::Dropped;
        }
        if (outcome.hasReply && f.noReplyCount != 0) {
            if (f.noReplyCount > 0) --f.noReplyCount;
            outcome.hasReply = false;
            fate.kind = ReplyFate::Kind::Swallowed;
        } else if (outcome.hasReply && f.delayCount != 0) {
            if (f.delayCount > 0) --f.delayCount;
            outcome.delay = f.replyDelay;
            fate = ReplyFate{ReplyFate::Kind::Delayed, f.replyDelay};
        }
    }
    // The module's own reply is recorded even when it is swallowed or dropped, and the fate tells
    // the observer what happened to it.
    Record(sessionId, message,
           result.hasReply ? std::string_view(result.reply) : std::string_view{}, fate);
    if (outcome.hasReply) outcome.reply = std::move(result.reply);
    return outcome;
}

// ---- Session ----

Session::Session(Module& module) : m_module(module), m_id(module.NextSessionId()) {}

std::optional<Reply> Session::TakeReply() {
    if (m_replies.empty()) return std::nullopt;
    Reply r = std::move(m_replies.front());
    m_replies.pop_front();
    // Keeps the byte total in step with the queue, so that ReplyBacklogFull stays accurate.
    m_replyBytes -= r.bytes.size();
    return r;
}

bool Session::ReplyBacklogFull() const {
    // The backlog is full when either the count bound or the byte bound is reached.
    return m_replies.size() >= kMaxQueuedReplies || m_replyBytes >= kMaxQueuedReplyBytes;
}

void Session::ClearReplies() {
    m_replies.clear();
    m_replyBytes = 0;
}

void Session::DeviceClear() {
    m_pending.clear();
    m_framing = Framing::Text;
    m_textLength = 0;
    m_quote = 0;
    ClearReplies();
}

void Session::Complete() {
    if (m_framing == Framing::Discard) {
        m_module.Discard(m_id, m_discardError);
    } else {
        Module::Outcome outcome = m_module.Execute(m_id, m_pending);
        // A device clear first removes replies queued by earlier messages; the clear's own reply,
        // if any, is then appended.
        if (outcome.deviceClear) ClearReplies();
        if (outcome.drop) {
            m_dropped = true;
            ClearReplies();
        } else if (outcome.hasReply) {
            // The newline terminator is added here, and the reply counts toward the byte bound
            // including it. It may not be sent before now plus the fault delay.
            outcome.reply += '\n';
            m_replyBytes += outcome.reply.size();
            m_replies.push_back(
                Reply{std::move(outcome.reply), std::chrono::steady_clock::now() + outcome.delay});
        }
    }
    // Resets the framing so that the next byte starts a new message.
    m_pending.clear();
    m_framing = Framing::Text;
    m_textLength = 0;
    m_quote = 0;
}

// The pending text is dropped at once. The Discard case then swallows bytes up to the newline, and
// Complete reports the error.
void Session::StartDiscard(int error) {
    m_framing = Framing::Discard;
    m_discardError = error;
    m_pending.clear();
}

// Returns the bytes consumed. With whileRoom, it stops only between messages while the reply
// backlog is full, so the caller can feed the rest later. Once the connection is dropped, the
// remaining bytes are still reported as consumed.
std::size_t Session::Feed(std::string_view bytes, bool end, bool whileRoom) {
    std::size_t i = 0;
    while (i < bytes.size() && !m_dropped) {
        if (whileRoom && m_framing == Framing::Text && m_pending.empty() && ReplyBacklogFull()) {
            return i;  // between two messages, with no room for another reply
        }
        const char c = bytes[i];
        switch (m_framing) {
            case Framing::Discard:
                ++i;
                if (c == '\n') Complete();
                break;
            case Framing::BlockData: {
                // The payload is copied raw and may span several Feed calls; a newline inside it
                // does not end the message.
                const std::size_t n = std::min(m_blockRemaining, bytes.size() - i);
                m_pending.append(bytes.substr(i, n));
                i += n;
                m_blockRemaining -= n;
                if (m_blockRemaining == 0) m_framing = Framing::Text;
                break;
            }
            case Framing::BlockDigitCount:
                // "#15hello": '#' in Text leads here, '1' sets one length digit, '5' gives length
                // 5, then five payload bytes are read. Any other character returns to Text without
                // being consumed, so it is read again as text.
                if (c >= '1' && c <= '9') {
                    m_blockDigits = c - '0';
                    m_blockLength = 0;
                    m_pending += c;
                    ++i;
                    m_framing = Framing::BlockLength;
                } else {
                    m_framing = Framing::Text;  // not a block; the lexer judges the text
                }
                break;
            case Framing::BlockLength:
                // The character is not consumed, so the Text case handles it next.
                if (c < '0' || c > '9') {
                    m_framing = Framing::Text;  // a malformed block header; the lexer reports it
                    break;
                }
                m_pending += c;
                ++i;
                m_blockLength = m_blockLength * 10 + static_cast<std::size_t>(c - '0');
                if (--m_blockDigits == 0) {
                    // A block whose payload would break the bounds ends up in Discard with -223.
                    if (m_blockLength > kMaxBlockBytes ||
                        m_pending.size() + m_blockLength > kMaxMessageText + kMaxBlockBytes) {
                        // Its payload cannot be told from what follows: drop the whole line.
                        StartDiscard(-223);
                    } else if (m_blockLength > 0) {
                        m_blockRemaining = m_blockLength;
                        m_framing = Framing::BlockData;
                    } else {
                        m_framing = Framing::Text;
                    }
                }
                break;
            case Framing::Text:
                ++i;
                if (c == '\n') {
                    Complete();
                    break;
                }
                // Only characters read as text count; block headers and payloads do not. Past the
                // bound, the rest of the line is discarded with -363.
                if (++m_textLength > kMaxMessageText) {
                    StartDiscard(-363);
                    break;
                }
                m_pending += c;
                // While inside quotes, '#' does not start a block, and the matching quote
                // character ends the string.
                if (m_quote != 0) {
                    if (c == m_quote) m_quote = 0;
                } else if (c == '"' || c == '\'') {
                    m_quote = c;
                } else if (c == '#') {
                    m_framing = Framing::BlockDigitCount;
                }
                break;
        }
    }
    // An end flag completes a message that has no newline, including one stopped mid-block or
    // being discarded.
    if (end && !m_dropped && (!m_pending.empty() || m_framing != Framing::Text)) Complete();
    return bytes.size();
}

}  // namespace sim
