/*
 * Writes one line per driver call to an append-only trace file. Each line holds a UTC timestamp
 * with microseconds, the tqt5150_ entry point name, the arguments, the status as hex with its VISA
 * name when known, the call's duration and the reply values. FromEnvironment opens the file named
 * by an environment variable and yields null, meaning tracing is off, when the variable is unset
 * or empty or the file cannot be opened. A CLine gathers arguments and reply values through its
 * Add overloads before Write emits it. The last ViInt32 argument added sets the size of the
 * buffers that later byte and text arguments point to, so it must be added before them.
 */
#include "instrument/io_trace.h"

#include "visa/regular_file.h"

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iterator>
#include <utility>

namespace {

std::string Hex32(ViStatus status) {
    char text[16];
    // The status is printed as its unsigned 32-bit pattern, so a negative status such as -1 gives
    // "0xFFFFFFFF".
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(status));
    return text;
}

// At most `limit` bytes as hex pairs separated by blanks.
std::string HexBytes(const ViByte* data, ViInt32 count, ViInt32 limit) {
    std::string out;
    // Stops at the smaller of count and limit; bytes 0x0A, 0xFF, 0x01 with limit 16 give "0A FF
    // 01".
    for (ViInt32 i = 0; i < count && i < limit; ++i) {
        char pair[4];
        std::snprintf(pair, sizeof pair, "%02X", static_cast<unsigned>(data[i]));
        if (!out.empty()) out += ' ';
        out += pair;
    }
    return out;
}

}  // namespace

std::unique_ptr<CIoTrace> CIoTrace::FromEnvironment() {
    const char* path = std::getenv(kEnvironmentVariable);
    // An unset or empty variable means tracing is off, so callers must test the result for null.
    if (path == nullptr || *path == '\0') return nullptr;
    return Open(path);
}

std::unique_ptr<CIoTrace> CIoTrace::Open(const std::string& path) {
    // Opened without waiting and taken only when it is a regular file: a FIFO would block.
    std::string reason;
    const int fd = sfpvisa::OpenRegularFile(path.c_str(), O_WRONLY | O_APPEND | O_CREAT, reason);
    // On success fdopen takes over fd. When it fails, the descriptor is still open here, so errno
    // is read into reason before close can change it, and then the descriptor is closed.
    std::FILE* file = fd >= 0 ? fdopen(fd, "a") : nullptr;
    if (file == nullptr) {
        if (fd >= 0) {
            reason = std::strerror(errno);
            close(fd);
        }
        // The failure is reported once on stderr and the program runs on without tracing.
        std::fprintf(stderr, "I/O trace off: cannot open %s: %s\n", path.c_str(), reason.c_str());
        return nullptr;
    }
    // Line buffering pushes each finished line out; Write also flushes explicitly.
    std::setvbuf(file, nullptr, _IOLBF, 0);
    return std::make_unique<CIoTrace>(SKey{}, file);
}

const char* CIoTrace::EntryName(const SDriverEntryPoints& e, const void* member) {
// Compares `member` with the address of each slot that TQT5150_ENTRY_POINTS expands to; an address
// matching none gives "tqt5150_?".
#define SFP_ENTRY_POINT_NAME(ret, name, params, slot) \
    if (member == &e.slot) return "tqt5150_" #name;
    TQT5150_ENTRY_POINTS(SFP_ENTRY_POINT_NAME)
#undef SFP_ENTRY_POINT_NAME
    return "tqt5150_?";
}

std::string CIoTrace::StatusText(ViStatus status) {
    static constexpr std::pair<ViStatus, const char*> kNames[] = {
        {VI_SUCCESS, "VI_SUCCESS"},
        {VI_SUCCESS_TERM_CHAR, "VI_SUCCESS_TERM_CHAR"},
        {VI_SUCCESS_MAX_CNT, "VI_SUCCESS_MAX_CNT"},
        {VI_WARN_NSUP_ATTR_STATE, "VI_WARN_NSUP_ATTR_STATE"},
        {VI_ERROR_SYSTEM_ERROR, "VI_ERROR_SYSTEM_ERROR"},
        {VI_ERROR_INV_OBJECT, "VI_ERROR_INV_OBJECT"},
        {VI_ERROR_INV_EXPR, "VI_ERROR_INV_EXPR"},
        {VI_ERROR_RSRC_NFOUND, "VI_ERROR_RSRC_NFOUND"},
        {VI_ERROR_INV_RSRC_NAME, "VI_ERROR_INV_RSRC_NAME"},
        {VI_ERROR_INV_ACC_MODE, "VI_ERROR_INV_ACC_MODE"},
        {VI_ERROR_TMO, "VI_ERROR_TMO"},
        {VI_ERROR_NSUP_ATTR, "VI_ERROR_NSUP_ATTR"},
        {VI_ERROR_NSUP_ATTR_STATE, "VI_ERROR_NSUP_ATTR_STATE"},
        {VI_ERROR_ATTR_READONLY, "VI_ERROR_ATTR_READONLY"},
        {VI_ERROR_ALLOC, "VI_ERROR_ALLOC"},
        {VI_ERROR_IO, "VI_ERROR_IO"},
        {VI_ERROR_NSUP_OPER, "VI_ERROR_NSUP_OPER"},
        {VI_ERROR_USER_BUF, "VI_ERROR_USER_BUF"},
        {VI_ERROR_INV_PARAMETER, "VI_ERROR_INV_PARAMETER"},
        {VI_ERROR_CONN_LOST, "VI_ERROR_CONN_LOST"},
        {VI_ERROR_PARAMETER1, "VI_ERROR_PARAMETER1"},
        {VI_ERROR_PARAMETER2, "VI_ERROR_PARAMETER2"},
        {VI_ERROR_PARAMETER3, "VI_ERROR_PARAMETER3"},
        {VI_ERROR_PARAMETER4, "VI_ERROR_PARAMETER4"},
        {VI_ERROR_PARAMETER5, "VI_ERROR_PARAMETER5"},
        {VI_ERROR_FAIL_ID_QUERY, "VI_ERROR_FAIL_ID_QUERY"},
        {VI_ERROR_INV_RESPONSE, "VI_ERROR_INV_RESPONSE"},
        {TQT5150_ERROR_INSTR_QUEUE, "TQT5150_ERROR_INSTR_QUEUE"},
    };
    // A known status such as VI_SUCCESS (0) gives "0x00000000 VI_SUCCESS"; any other prints as
    // bare hex.
    for (const auto& [value, name] : kNames) {
        if (value == status) return Hex32(status) + " " + name;
    }
    return Hex32(status);
}

std::string CIoTrace::Quote(std::string_view text) {
    std::string out = "\"";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // Escaping keeps each record on one line with an unambiguous closing quote: a tab becomes
        // \t, byte 0x07 becomes \x07, and byte 0xC3 becomes \xC3.
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (byte < 0x20 || byte >= 0x7F) {
                    char escaped[8];
                    std::snprintf(escaped, sizeof escaped, "\\x%02X", static_cast<unsigned>(byte));
                    out += escaped;
                } else {
                    out += c;
                }
        }
    }
    out += '"';
    return out;
}

std::string CIoTrace::TimeStamp(std::chrono::system_clock::time_point when) {
    using namespace std::chrono;
    const auto sinceEpoch = duration_cast<microseconds>(when.time_since_epoch()).count();
    const std::time_t seconds = static_cast<std::time_t>(sinceEpoch / 1000000);
    long long micros = sinceEpoch % 1000000;
    std::time_t whole = seconds;
    // Division truncates toward zero, so a time before the epoch leaves micros negative; borrowing
    // a second fixes it, as -1.5 s gives whole -2 and micros 500000.
    if (micros < 0) {
        micros += 1000000;
        whole -= 1;
    }
    std::tm utc{};
    gmtime_r(&whole, &utc);
    char date[32];
    std::strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%S", &utc);
    char text[48];
    std::snprintf(text, sizeof text, "%s.%06lldZ", date, micros);
    return text;
}

void CIoTrace::Write(std::chrono::system_clock::time_point when, const char* name,
                     const CLine& line, ViStatus status, long long microseconds) {
    // An empty reply prints as "-" so that every line keeps the same fields.
    const std::string text =
        TimeStamp(when) + " " + name + "(" + line.Arguments() + ") status=" + StatusText(status) +
        " time=" + std::to_string(microseconds) +
        "us reply=" + (line.Reply().empty() ? std::string("-") : line.Reply()) + "\n";
    std::fputs(text.c_str(), m_file.get());
    std::fflush(m_file.get());
}

// ---- Arguments and replies -----------------------------------------------------------------

void CIoTrace::CLine::Argument(const std::string& text) {
    // Arguments, like reply values, are joined with ", " in the order they are added.
    if (!m_arguments.empty()) m_arguments += ", ";
    m_arguments += text;
}

void CIoTrace::CLine::Output(const std::string& text) {
    if (!m_reply.empty()) m_reply += ", ";
    m_reply += text;
}

void CIoTrace::CLine::Add(ViUInt32 session) {
    Argument(std::to_string(session));
}

void CIoTrace::CLine::Add(ViInt32 value) {
    // Any ViInt32 argument overwrites the remembered size, so the size must be the last ViInt32
    // added before the buffers it describes.
    m_size = value;
    Argument(std::to_string(value));
}

void CIoTrace::CLine::Add(ViInt16 value) {
    Argument(std::to_string(value));
}

void CIoTrace::CLine::Add(ViUInt16 value) {
    Argument(std::to_string(value));
}

void CIoTrace::CLine::Add(ViReal64 value) {
    char text[32];
    const auto result = std::to_chars(std::begin(text), std::end(text), value);
    // Writes the shortest form that reads back to the same double, which fits in 32 characters.
    Argument(std::string(text, result.ptr));
}

void CIoTrace::CLine::Add(const char* text) {
    Argument(text != nullptr ? Quote(text) : "null");
}

void CIoTrace::CLine::Add(const ViByte* data) {
    (void)data;
    // The input bytes are not dumped; only the remembered count is shown, as in "12 bytes".
    Argument(std::to_string(m_size) + " bytes");
}

void CIoTrace::CLine::Add(ViPInt16 out) {
    // Output pointers are read after the call and go to the reply, not to the argument list.
    Output(out != nullptr ? std::to_string(*out) : "null");
}

void CIoTrace::CLine::Add(ViPInt32 out) {
    Output(out != nullptr ? std::to_string(*out) : "null");
}

void CIoTrace::CLine::Add(ViPReal64 out) {
    if (out == nullptr) {
        Output("null");
        return;
    }
    char text[32];
    const auto result = std::to_chars(std::begin(text), std::end(text), *out);
    Output(std::string(text, result.ptr));
}

void CIoTrace::CLine::Add(char* out) {
    // Without a positive remembered size, the buffer is not read at all and prints as "".
    if (out == nullptr || m_size <= 0) {
        Output(out == nullptr ? "null" : "\"\"");
        return;
    }
    // The driver terminates the text within the buffer; never read past the buffer's size.
    Output(Quote(std::string_view(out, strnlen(out, static_cast<std::size_t>(m_size)))));
}

void CIoTrace::CLine::Add(ViByte* out) {
    if (out == nullptr) {
        Output("null");
        return;
    }
    // A non-positive size gives "0 bytes"; otherwise at most 16 bytes follow, so a size of 20
    // shows "20 bytes" and then 16 hex pairs.
    const ViInt32 count = m_size > 0 ? m_size : 0;
    std::string text = std::to_string(count) + " bytes";
    if (count > 0) text += " " + HexBytes(out, count, 16);
    Output(text);
}
