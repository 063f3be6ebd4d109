#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sim {

class ModuleState;

// The four fields of the identification reply: "<manufacturer>,<model>,<serial>,<firmware>".
struct Identity {
    std::string manufacturer = "TALMERE-QUINTON";
    std::string model = "T5150";
    std::string serial = "SIM00001";
    std::string firmware = "A.01.00";
};

// Misbehaviour on purpose, per module, switchable at run time (from code, from the command line
// of t5150-sim, or with the SIM:FAULt command). Messages made only of SIM commands never consume
// or trigger a fault, so a client can arm a fault and then be hit by it.
struct Faults {
    // Replies to swallow: the next n replies are never delivered (the client times out).
    // 0 = off, -1 = every reply until cleared.
    int noReplyCount = 0;
    // Replies to hold back: the next delayCount replies become readable only replyDelay after
    // the message that caused them. delayCount 0 = off, -1 = every reply until cleared.
    std::chrono::milliseconds replyDelay{0};
    int delayCount = 0;
    // An error number (for example -350 or -222) put into the error queue after the next
    // message has been executed; 0 = off. One-shot.
    int queuedError = 0;
    // The next message is executed, its reply is discarded and the connection is dropped.
    // One-shot.
    bool dropConnection = false;
};

// One reply message, always ending in '\n'. A transport must not deliver it before readyAt.
struct Reply {
    std::string bytes;
    std::chrono::steady_clock::time_point readyAt;
};

// What became of the reply a message produced, faults applied.
struct ReplyFate {
    enum class Kind {
        Delivered,  // queued for the client at once
        Delayed,    // queued, readable only after `delay`
        Swallowed,  // never sent (no-reply fault)
        Dropped,    // discarded with the connection (drop fault)
    };
    Kind kind = Kind::Delivered;
    std::chrono::milliseconds delay{0};
};

// Called for every executed message (block payloads shown as "[<n> bytes]") with the reply it
// produced (empty when none; without the final '\n') and what became of it (for a message
// without a reply: Dropped when the connection was dropped after it, else Delivered). Called
// with the module locked: keep it short and do not call back into the module.
using CommandObserver = std::function<void(unsigned sessionId, std::string_view message,
                                           std::string_view reply, const ReplyFate& fate)>;

// The simulated T5150 module: 12 ports, lines, handshakes, trace memory, status and error queue.
// Thread-safe: any number of sessions, on any threads, may share one module; each message is
// executed as a whole under the module's lock.
class Module {
public:
    explicit Module(Identity identity = {});
    ~Module();
    Module(const Module&) = delete;
    Module& operator=(const Module&) = delete;

    Identity GetIdentity() const;
    void SetIdentity(const Identity& identity);

    Faults GetFaults() const;
    void SetFaults(const Faults& faults);
    void ClearFaults() { SetFaults(Faults{}); }

    void SetCommandObserver(CommandObserver observer);

    // Executes a message of SIM commands as a test harness's set-up (faults, inputs, flag lines,
    // self-test result, reported trace size): it is neither recorded nor observed and consumes
    // no fault. False, with nothing left in the error queue, when the module refused any of it
    // or it holds a command that is not a SIM command.
    bool Configure(std::string_view simCommands);

    // The messages executed so far (as given to the observer), oldest first; at most the last
    // 10000 are kept.
    std::vector<std::string> RecordedCommands() const;
    void ClearRecordedCommands();

private:
    friend class Session;
    struct Outcome {
        std::string reply;  // without '\n'; empty when the message produced none
        bool hasReply = false;
        std::chrono::milliseconds delay{0};
        bool drop = false;
        bool deviceClear = false;
    };
    Outcome Execute(unsigned sessionId, std::string_view message);
    // A message thrown away unexecuted (too long, or a block too large): queues the error.
    void Discard(unsigned sessionId, int error);
    void Record(unsigned sessionId, std::string_view message, std::string_view reply,
                const ReplyFate& fate);
    unsigned NextSessionId();

    mutable std::mutex m_mutex;
    std::unique_ptr<ModuleState> m_state;
    CommandObserver m_observer;
    std::deque<std::string> m_recorded;
    unsigned m_nextSessionId = 1;
};

// One client's connection to a module: frames the byte stream into messages (a message ends at
// '\n' outside a definite-length block, or at the end of a write marked END), executes them and
// queues their replies. Not thread-safe itself: one session per client, used by one thread.
class Session {
public:
    explicit Session(Module& module);
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Feeds bytes sent by the client. Every message completed by them is executed at once.
    // end = true marks the end of the message (GPIB END): a pending message without '\n' is
    // then complete too.
    void Write(std::string_view bytes, bool end = false) { Feed(bytes, end, false); }
    // Like Write, but takes no more messages once the reply queue is full (ReplyBacklogFull):
    // returns how many of the bytes it took. A network transport stops reading while the queue
    // is full and feeds the rest once replies have gone out, so a client that sends queries
    // faster than their (possibly delayed) replies leave holds a bounded amount of memory here
    // and waits in its own socket instead.
    std::size_t WriteWhileRoom(std::string_view bytes, bool end = false) {
        return Feed(bytes, end, true);
    }
    // True when kMaxQueuedReplies replies, or kMaxQueuedReplyBytes bytes of them, wait.
    bool ReplyBacklogFull() const;

    bool HasReply() const { return !m_replies.empty(); }
    // The oldest undelivered reply, or nothing.
    const Reply* PeekReply() const { return m_replies.empty() ? nullptr : &m_replies.front(); }
    // Removes and returns the oldest undelivered reply (whether or not it is ready yet).
    std::optional<Reply> TakeReply();

    // True once a drop fault has fired: the transport must close this connection now.
    bool ConnectionDropped() const { return m_dropped; }

    // Device clear: discards partial input and every undelivered reply. The module's settings,
    // its error queue and its trace memory are kept.
    void DeviceClear();

    unsigned Id() const { return m_id; }

private:
    std::size_t Feed(std::string_view bytes, bool end, bool whileRoom);
    void ClearReplies();
    void Complete();  // executes m_pending as one message
    void StartDiscard(int error);

    Module& m_module;
    unsigned m_id;
    std::string m_pending;
    // Where the framing stands inside the pending message.
    enum class Framing { Text, BlockDigitCount, BlockLength, BlockData, Discard };
    Framing m_framing = Framing::Text;
    std::size_t m_textLength = 0;  // message bytes outside block payloads
    char m_quote = 0;              // the open quote of a string, or 0
    int m_blockDigits = 0;
    std::size_t m_blockLength = 0;
    std::size_t m_blockRemaining = 0;
    int m_discardError = 0;
    std::deque<Reply> m_replies;
    std::size_t m_replyBytes = 0;  // the bytes of m_replies
    bool m_dropped = false;
};

// Limits of the module's input: a message's text without block payloads, one block, and the
// whole message (text and blocks) at most kMaxMessageText + kMaxBlockBytes.
inline constexpr std::size_t kMaxMessageText = 4096;
inline constexpr std::size_t kMaxBlockBytes = 65536;

// Bounds of one session's undelivered replies for transports that stop reading when they are
// reached (Session::WriteWhileRoom).
inline constexpr std::size_t kMaxQueuedReplies = 256;
inline constexpr std::size_t kMaxQueuedReplyBytes = std::size_t{1} << 20;

}  // namespace sim
