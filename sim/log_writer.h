#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

#include "sim/unique_fd.h"

namespace sim {

// Writes log lines to a file descriptor from a thread of its own, so that whoever logs never
// waits for the log (a pipe nobody drains, a stopped terminal). Lines queue up to a bound;
// beyond it they are dropped and counted, and the log gets a line saying how many as soon as it
// takes lines again, and at the end.
class LogWriter {
public:
    // fd stays open and owned by the caller; it must outlive the writer.
    explicit LogWriter(int fd, std::size_t capacityBytes = std::size_t{1} << 20);
    ~LogWriter();
    LogWriter(const LogWriter&) = delete;
    LogWriter& operator=(const LogWriter&) = delete;

    // Queues one formatted piece of text (normally one or more whole lines). Never blocks on
    // the log.
    void Printf(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void Write(std::string text);

    // Lets the queue reach the log for at most `grace`, then stops the thread; what did not get
    // out by then counts as dropped. Returns the lines dropped over the whole run. Idempotent.
    std::uint64_t Stop(std::chrono::milliseconds grace = std::chrono::milliseconds(200));

    // The lines dropped so far.
    std::uint64_t Dropped() const;

private:
    void Run();
    // Writes all of text unless the log takes nothing until the deadline (once stopping) or
    // fails (broken: a closed pipe, a write error); returns the bytes written.
    std::size_t WriteOut(const std::string& text, bool& broken);

    const int m_fd;
    const std::size_t m_capacity;
    UniqueFd m_wakeRead;
    UniqueFd m_wakeWrite;
    mutable std::mutex m_mutex;
    std::condition_variable m_ready;
    std::string m_queue;
    std::uint64_t m_dropped = 0;     // over the whole run
    std::uint64_t m_unreported = 0;  // dropped since the last note in the log
    bool m_stopping = false;
    bool m_broken = false;  // the log failed: every later line is dropped
    std::chrono::steady_clock::time_point m_deadline;
    std::thread m_thread;
};

}  // namespace sim
