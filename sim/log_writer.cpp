#include "sim/log_writer.h"

#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <string_view>

namespace sim {

namespace {

std::uint64_t CountLines(std::string_view text) {
    return static_cast<std::uint64_t>(std::count(text.begin(), text.end(), '\n'));
}

std::string DroppedNote(std::uint64_t lines) {
    return "[" + std::to_string(lines) + " log lines dropped: the log could not keep up]\n";
}

}  // namespace

LogWriter::LogWriter(int fd, std::size_t capacityBytes) : m_fd(fd), m_capacity(capacityBytes) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0) {
        m_wakeRead = UniqueFd(fds[0]);
        m_wakeWrite = UniqueFd(fds[1]);
    }
    m_thread = std::thread([this] { Run(); });
}

LogWriter::~LogWriter() {
    Stop();
}

void LogWriter::Printf(const char* format, ...) {
    char small[512];
    std::va_list args;
    va_start(args, format);
    std::va_list again;
    va_copy(again, args);
    const int n = std::vsnprintf(small, sizeof small, format, args);
    va_end(args);
    std::string text;
    if (n >= 0 && static_cast<std::size_t>(n) < sizeof small) {
        text.assign(small, static_cast<std::size_t>(n));
    } else if (n > 0) {
        text.resize(static_cast<std::size_t>(n) + 1);
        std::vsnprintf(text.data(), text.size(), format, again);
        text.resize(static_cast<std::size_t>(n));
    }
    va_end(again);
    Write(std::move(text));
}

void LogWriter::Write(std::string text) {
    {
        std::lock_guard lock(m_mutex);
        if (m_stopping || m_broken || m_queue.size() + text.size() > m_capacity) {
            const std::uint64_t lines = std::max<std::uint64_t>(1, CountLines(text));
            m_dropped += lines;
            m_unreported += lines;
            return;
        }
        m_queue += text;
    }
    m_ready.notify_one();
}

std::uint64_t LogWriter::Dropped() const {
    std::lock_guard lock(m_mutex);
    return m_dropped;
}

std::uint64_t LogWriter::Stop(std::chrono::milliseconds grace) {
    {
        std::lock_guard lock(m_mutex);
        if (!m_stopping) {
            m_stopping = true;
            m_deadline = std::chrono::steady_clock::now() + grace;
        }
    }
    m_ready.notify_one();
    if (m_wakeWrite.Valid()) {
        const char byte = 1;
        [[maybe_unused]] const ssize_t n = ::write(m_wakeWrite.Get(), &byte, 1);
    }
    if (m_thread.joinable()) m_thread.join();
    return Dropped();
}

void LogWriter::Run() {
    // A log pipe whose reader has gone must fail the write (EPIPE), not end the program: the
    // signal is sent to the writing thread, where it stays blocked.
    sigset_t pipeSignal;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);
    for (;;) {
        std::string batch;
        std::uint64_t noted = 0;
        bool last = false;
        {
            std::unique_lock lock(m_mutex);
            m_ready.wait(lock, [this] {
                return m_stopping || (!m_broken && (!m_queue.empty() || m_unreported > 0));
            });
            if (m_broken) return;
            batch.swap(m_queue);
            // Lines were dropped only while the queue was full, that is after every line now
            // in the batch.
            noted = m_unreported;
            m_unreported = 0;
            last = m_stopping;
        }
        const std::size_t lines = batch.size();
        if (noted > 0) batch += DroppedNote(noted);
        bool broken = false;
        const std::size_t written = WriteOut(batch, broken);
        if (written < batch.size()) {
            std::lock_guard lock(m_mutex);
            const std::uint64_t lost =
                written < lines
                    ? CountLines(std::string_view(batch).substr(written, lines - written))
                    : 0;
            m_dropped += lost;
            m_unreported += lost + noted;  // the note did not get out either
            m_broken = m_broken || broken;
            if (m_broken || last) return;
        }
        if (last) {
            std::lock_guard lock(m_mutex);
            if (m_unreported == 0 || std::chrono::steady_clock::now() >= m_deadline) return;
        }
    }
}

std::size_t LogWriter::WriteOut(const std::string& text, bool& broken) {
    std::size_t done = 0;
    while (done < text.size()) {
        bool stopping = false;
        int timeout = -1;
        {
            std::lock_guard lock(m_mutex);
            stopping = m_stopping;
            if (stopping) {
                const auto left = std::chrono::ceil<std::chrono::milliseconds>(
                                      m_deadline - std::chrono::steady_clock::now())
                                      .count();
                timeout = static_cast<int>(std::max<long long>(0, left));
            }
        }
        // Wait for room, so that the write below (at most PIPE_BUF bytes into a pipe with room)
        // does not block. Until the writer is stopped the wake pipe ends the wait; from then
        // on the deadline does.
        pollfd fds[2] = {{m_fd, POLLOUT, 0}, {m_wakeRead.Get(), POLLIN, 0}};
        const int ready = ::poll(fds, stopping || !m_wakeRead.Valid() ? 1 : 2, timeout);
        if (ready < 0 && errno == EINTR) continue;
        if (ready == 0) return done;  // stopping, and the log took nothing until the deadline
        if (ready < 0 || (fds[0].revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) {
            broken = true;
            return done;
        }
        if ((fds[0].revents & POLLOUT) == 0) continue;  // woken to stop: the deadline now counts
        const std::size_t piece = std::min<std::size_t>(text.size() - done, PIPE_BUF);
        const ssize_t n = ::write(m_fd, text.data() + done, piece);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n <= 0) {
            broken = true;
            return done;
        }
        done += static_cast<std::size_t>(n);
    }
    return done;
}

}  // namespace sim
