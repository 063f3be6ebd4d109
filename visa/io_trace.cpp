/*
 * Builds the I/O trace that SFP_VISA_TRACE names and writes one line per message, reply or event:
 * a UTC time of day with microseconds, the session number, a direction mark and the text, then the
 * reply's duration and any status other than success. Lines are written under a mutex, so lines
 * from different sessions never interleave, and each line is flushed as soon as it is written.
 */
#include "visa/io_trace.h"

#include "visa/regular_file.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>

namespace sfpvisa {

namespace {

// Messages longer than this are cut to their first 160 bytes, followed by their full size.
constexpr std::size_t kShownBytes = 160;

}  // namespace

std::shared_ptr<IoTrace> IoTrace::FromEnvironment() {
    const char* path = std::getenv("SFP_VISA_TRACE");
    if (path == nullptr || *path == '\0') {
        return nullptr;
    }
    // Standard error is not owned, so the destructor leaves it open.
    if (std::string_view(path) == "-") {
        return std::make_shared<IoTrace>(stderr, false);
    }
    std::string reason;
    const int fd = OpenRegularFile(path, O_WRONLY | O_APPEND | O_CREAT, reason);
    // When fdopen fails the descriptor is closed here and the reason taken from errno; the result
    // is then no trace at all rather than a failure to open anything.
    std::FILE* file = fd >= 0 ? fdopen(fd, "a") : nullptr;
    if (file == nullptr) {
        if (fd >= 0) {
            reason = std::strerror(errno);
            close(fd);
        }
        std::fprintf(stderr, "sfpvisa: cannot write the I/O trace to %s: %s\n", path,
                     reason.c_str());
        return nullptr;
    }
    return std::make_shared<IoTrace>(file, true);
}

IoTrace::~IoTrace() {
    if (m_owned) {
        std::fclose(m_file);
    }
}

// Backslash is escaped too, so a "\x" in the text is always an escape: the bytes 'A', '\\', '\n'
// become "A\x5C\x0A". A 200-byte message shows its first 160 bytes and then "... (200 bytes)".
std::string IoTrace::Printable(std::string_view bytes) {
    std::string text;
    const std::size_t shown = std::min(bytes.size(), kShownBytes);
    for (std::size_t i = 0; i < shown; ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (c >= 0x20 && c < 0x7F && c != '\\') {
            text += static_cast<char>(c);
        } else {
            static constexpr char kHex[] = "0123456789ABCDEF";
            text += "\\x";
            text += kHex[c >> 4];
            text += kHex[c & 0xF];
        }
    }
    if (shown < bytes.size()) {
        text += "... (" + std::to_string(bytes.size()) + " bytes)";
    }
    return text;
}

void IoTrace::Line(ViSession vi, const char* direction, std::string_view text, ViStatus status,
                   long long microseconds) {
    // The fraction is the remainder of the microseconds since the epoch divided by 1000000, so a
    // line reads like "12:03:04.000123 #5 -> *IDN?\x0A".
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    const auto micros =
        std::chrono::duration_cast<std::chrono::microseconds>(now.time_since_epoch()).count() %
        1000000;
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%H:%M:%S", &utc);
    std::lock_guard lock(m_mutex);
    std::fprintf(m_file, "%s.%06lld #%u %s %.*s", stamp, static_cast<long long>(micros), vi,
                 direction, static_cast<int>(text.size()), text.data());
    // A negative duration, as Written and Event pass, means the line has no duration.
    if (microseconds >= 0) {
        std::fprintf(m_file, "  (%lld us)", microseconds);
    }
    // Success adds nothing; any other status is shown as eight hex digits.
    if (status != VI_SUCCESS) {
        std::fprintf(m_file, "  status 0x%08X", static_cast<unsigned>(status));
    }
    std::fputc('\n', m_file);
    std::fflush(m_file);
}

void IoTrace::Written(ViSession vi, std::string_view message, ViStatus status) {
    Line(vi, "->", Printable(message), status, -1);
}

void IoTrace::Received(ViSession vi, std::string_view reply, ViStatus status,
                       long long microseconds) {
    Line(vi, "<-", Printable(reply), status, microseconds);
}

// Event text goes out as given, without Printable's escaping or shortening.
void IoTrace::Event(ViSession vi, std::string_view what, ViStatus status) {
    Line(vi, "--", what, status, -1);
}

}  // namespace sfpvisa
