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
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(status));
    return text;
}

// At most `limit` bytes as hex pairs separated by blanks.
std::string HexBytes(const ViByte* data, ViInt32 count, ViInt32 limit) {
    std::string out;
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
    if (path == nullptr || *path == '\0') return nullptr;
    return Open(path);
}

std::unique_ptr<CIoTrace> CIoTrace::Open(const std::string& path) {
    // Opened without waiting and taken only when it is a regular file: a FIFO would block.
    std::string reason;
    const int fd = sfpvisa::OpenRegularFile(path.c_str(), O_WRONLY | O_APPEND | O_CREAT, reason);
    std::FILE* file = fd >= 0 ? fdopen(fd, "a") : nullptr;
    if (file == nullptr) {
        if (fd >= 0) {
            reason = std::strerror(errno);
            close(fd);
        }
        std::fprintf(stderr, "I/O trace off: cannot open %s: %s\n", path.c_str(), reason.c_str());
        return nullptr;
    }
    std::setvbuf(file, nullptr, _IOLBF, 0);
    return std::make_unique<CIoTrace>(SKey{}, file);
}

const char* CIoTrace::EntryName(const SDriverEntryPoints& e, const void* member) {
    const std::pair<const void*, const char*> names[] = {
        {&e.init, "tqt5150_init"},
        {&e.timeOut, "tqt5150_timeOut"},
        {&e.errorQueryDetect, "tqt5150_errorQueryDetect"},
        {&e.close, "tqt5150_close"},
        {&e.dcl, "tqt5150_dcl"},
        {&e.reset, "tqt5150_reset"},
        {&e.traceDelAll, "tqt5150_traceDelAll"},
        {&e.selfTest, "tqt5150_self_test"},
        {&e.errorQuery, "tqt5150_error_query"},
        {&e.readStatusByte, "tqt5150_readStatusByte_Q"},
        {&e.cmd, "tqt5150_cmd"},
        {&e.cmdInt, "tqt5150_cmdInt"},
        {&e.cmdReal, "tqt5150_cmdReal"},
        {&e.cmdInt16Q, "tqt5150_cmdInt16_Q"},
        {&e.cmdInt32Q, "tqt5150_cmdInt32_Q"},
        {&e.cmdReal64Q, "tqt5150_cmdReal64_Q"},
        {&e.cmdStringQ, "tqt5150_cmdString_Q"},
        {&e.measByteQ, "tqt5150_measByte_Q"},
        {&e.measWordQ, "tqt5150_measWord_Q"},
        {&e.measLwordQ, "tqt5150_measLword_Q"},
        {&e.measLw64Q, "tqt5150_measLw64_Q"},
        {&e.measLw96Q, "tqt5150_measLw96_Q"},
        {&e.sourByte, "tqt5150_sourByte"},
        {&e.sourWord, "tqt5150_sourWord"},
        {&e.sourLword, "tqt5150_sourLword"},
        {&e.sourLw64, "tqt5150_sourLw64"},
        {&e.sourLw96, "tqt5150_sourLw96"},
        {&e.traceDef, "tqt5150_traceDef"},
        {&e.traceDefQ, "tqt5150_traceDef_Q"},
        {&e.traceDel, "tqt5150_traceDel"},
        {&e.traceCatQ, "tqt5150_traceCat_Q"},
        {&e.traceData, "tqt5150_traceData"},
        {&e.traceDataQ, "tqt5150_traceData_Q"},
        {&e.measTrace[0], "tqt5150_measByteTrace"},
        {&e.measTrace[1], "tqt5150_measWordTrace"},
        {&e.measTrace[2], "tqt5150_measLwordTrace"},
        {&e.measTrace[3], "tqt5150_measLw64Trace"},
        {&e.measTrace[4], "tqt5150_measLw96Trace"},
        {&e.sourTrace[0], "tqt5150_sourByteTrace"},
        {&e.sourTrace[1], "tqt5150_sourWordTrace"},
        {&e.sourTrace[2], "tqt5150_sourLwordTrace"},
        {&e.sourTrace[3], "tqt5150_sourLw64Trace"},
        {&e.sourTrace[4], "tqt5150_sourLw96Trace"},
    };
    for (const auto& [address, name] : names) {
        if (address == member) return name;
    }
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
    for (const auto& [value, name] : kNames) {
        if (value == status) return Hex32(status) + " " + name;
    }
    return Hex32(status);
}

std::string CIoTrace::Quote(std::string_view text) {
    std::string out = "\"";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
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

void CIoTrace::Write(std::chrono::system_clock::time_point when, const char* name, const CLine& line,
                     ViStatus status, long long microseconds) {
    const std::string text = TimeStamp(when) + " " + name + "(" + line.Arguments() + ") status=" +
                             StatusText(status) + " time=" + std::to_string(microseconds) +
                             "us reply=" + (line.Reply().empty() ? std::string("-") : line.Reply()) + "\n";
    std::fputs(text.c_str(), m_file.get());
    std::fflush(m_file.get());
}

// ---- Arguments and replies -----------------------------------------------------------------

void CIoTrace::CLine::Argument(const std::string& text) {
    if (!m_arguments.empty()) m_arguments += ", ";
    m_arguments += text;
}

void CIoTrace::CLine::Output(const std::string& text) {
    if (!m_reply.empty()) m_reply += ", ";
    m_reply += text;
}

void CIoTrace::CLine::Add(ViUInt32 session) { Argument(std::to_string(session)); }

void CIoTrace::CLine::Add(ViInt32 value) {
    m_size = value;
    Argument(std::to_string(value));
}

void CIoTrace::CLine::Add(ViInt16 value) { Argument(std::to_string(value)); }

void CIoTrace::CLine::Add(ViUInt16 value) { Argument(std::to_string(value)); }

void CIoTrace::CLine::Add(ViReal64 value) {
    char text[32];
    const auto result = std::to_chars(std::begin(text), std::end(text), value);
    Argument(std::string(text, result.ptr));
}

void CIoTrace::CLine::Add(const char* text) { Argument(text != nullptr ? Quote(text) : "null"); }

void CIoTrace::CLine::Add(const ViByte* data) {
    (void)data;
    Argument(std::to_string(m_size) + " bytes");
}

void CIoTrace::CLine::Add(ViPInt16 out) { Output(out != nullptr ? std::to_string(*out) : "null"); }

void CIoTrace::CLine::Add(ViPInt32 out) { Output(out != nullptr ? std::to_string(*out) : "null"); }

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
    const ViInt32 count = m_size > 0 ? m_size : 0;
    std::string text = std::to_string(count) + " bytes";
    if (count > 0) text += " " + HexBytes(out, count, 16);
    Output(text);
}
