// The driver's C entry points: each builds the module's command text, sends it on the driver
// session and decodes the reply. No C++ exception crosses this boundary.
#include "driver/tqt5150.h"

#include "driver/scpi_reply.h"
#include "driver/session_table.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <new>
#include <string>

using tqt5150::DriverSession;
using tqt5150::SessionTable;

namespace {

// The enumerators index kWidthKeyword, so both lists must stay in the same order.
enum Width { kByte, kWord, kLword, kLw64, kLw96 };
constexpr const char* kWidthKeyword[] = {"BYTE", "WORD", "LWOR", "LW64", "LW96"};

// The session's mutex is held for the whole call, so calls on one session never interleave. The
// shared pointer keeps the session alive even if Close removes it meanwhile. Exceptions become
// VISA statuses here, so none escape through the C entry points.
template <typename F>
ViStatus WithSession(ViSession vi, F&& call) {
    try {
        const auto session = SessionTable::Instance().Find(vi);
        if (!session) {
            return VI_ERROR_INV_OBJECT;
        }
        std::lock_guard lock(session->Mutex());
        return call(*session);
    } catch (const std::bad_alloc&) {
        return VI_ERROR_ALLOC;
    } catch (...) {
        return VI_ERROR_SYSTEM_ERROR;
    }
}

// Command text from a caller: one message, so no line feed or other control character.
bool IsOneMessage(const char* text) {
    if (text == nullptr) {
        return false;
    }
    // Tab is the only control character let through; DEL and bytes from 0x80 up pass as well.
    for (const char* p = text; *p != '\0'; ++p) {
        const auto c = static_cast<unsigned char>(*p);
        if (c < 0x20 && c != '\t') {
            return false;
        }
    }
    return true;
}

// The command with one blank before the value, unless the command already ends with a blank.
std::string WithValue(const char* command, const std::string& value) {
    std::string text(command);
    // "VOLT" and "VOLT " both become "VOLT 5" for the value "5"; an empty command gives " 5".
    if (text.empty() || text.back() != ' ') {
        text += ' ';
    }
    return text + value;
}

std::string DataHeader(ViInt16 port, Width width) {
    // Port 2 with kLw64 gives "DIG:DATA2:LW64".
    return "DIG:DATA" + std::to_string(port) + ":" + kWidthKeyword[width];
}

void CopyText(ViChar* out, std::size_t capacity, std::string_view text) {
    // Capacity must be at least 1, because capacity - 1 is the room for text. Longer text is cut
    // without any error status.
    const std::size_t n = std::min(text.size(), capacity - 1);
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
}

ViStatus QueryInteger(DriverSession& session, const std::string& query, long long min,
                      long long max, long long& value) {
    std::string reply;
    // A warning status from the query is kept and returned on success.
    const ViStatus status = session.Query(query, reply);
    if (status < VI_SUCCESS) {
        return status;
    }
    const auto number = tqt5150::ParseInteger(reply);
    // A value out of range counts as a bad reply, and the output is left untouched.
    if (!number || *number < min || *number > max) {
        return VI_ERROR_INV_RESPONSE;
    }
    value = *number;
    return status;
}

// Reads `count` comma-separated 32-bit fields of a data query (a field may come back unsigned).
ViStatus QueryFields(DriverSession& session, const std::string& query, std::size_t count,
                     long long min, long long max, long long* fields) {
    std::string reply;
    const ViStatus status = session.Query(query, reply);
    if (status < VI_SUCCESS) {
        return status;
    }
    // A reply with more or fewer than count fields is refused as a whole.
    const auto values = tqt5150::ParseIntegerList(reply, count);
    if (!values) {
        return VI_ERROR_INV_RESPONSE;
    }
    for (std::size_t i = 0; i < count; ++i) {
        if ((*values)[i] < min || (*values)[i] > max) {
            return VI_ERROR_INV_RESPONSE;
        }
        // Callers pass a local array, so a field that fails partway leaves the caller's outputs
        // untouched.
        fields[i] = (*values)[i];
    }
    return status;
}

// Together with kUInt32Max, this accepts a 32-bit field written as either signed or unsigned.
constexpr long long kInt32Min = -2147483647LL - 1;
constexpr long long kUInt32Max = 4294967295LL;

ViInt32 ToInt32(long long value) {
    // Keeps the low 32 bits as two's complement: 4294967295 and -1 both become -1, and 2147483648
    // becomes -2147483648.
    return static_cast<ViInt32>(static_cast<ViUInt32>(value & 0xFFFFFFFFLL));
}

std::string MeasureQuery(ViInt16 port, Width width) {
    // Port 1 with kByte gives "MEAS:DIG:DATA1:BYTE?".
    return "MEAS:" + DataHeader(port, width) + "?";
}

ViStatus Measure16(ViSession vi, ViInt16 port, Width width, ViPInt16 value) {
    if (value == nullptr) {
        return VI_ERROR_PARAMETER3;
    }
    return WithSession(vi, [&](DriverSession& s) {
        long long field = 0;
        // The range takes a 16-bit value written as signed or unsigned; masking maps 65535 to -1.
        // Byte groups use the same range.
        const ViStatus status = QueryFields(s, MeasureQuery(port, width), 1, -32768, 65535, &field);
        if (status >= VI_SUCCESS) {
            *value = static_cast<ViInt16>(static_cast<ViUInt16>(field & 0xFFFF));
        }
        return status;
    });
}

// The 32-bit fields of a 4-, 8- or 12-byte group, most significant first, into `outputs` (the
// entry point's parameters 3 to 5). No output is written unless the whole reply is good.
ViStatus Measure32(ViSession vi, ViInt16 port, Width width,
                   std::initializer_list<ViPInt32> outputs) {
    // The first missing output reports parameter 3, the second parameter 4 and the third parameter
    // 5. Callers pass at most three outputs, which also sizes fields.
    constexpr ViStatus kMissingOutput[] = {VI_ERROR_PARAMETER3, VI_ERROR_PARAMETER4,
                                           VI_ERROR_PARAMETER5};
    const ViStatus* missing = kMissingOutput;
    for (const ViPInt32 output : outputs) {
        if (output == nullptr) {
            return *missing;
        }
        ++missing;
    }
    return WithSession(vi, [&](DriverSession& s) {
        long long fields[3] = {};
        // One field is asked for per output, in the same most-significant-first order.
        const ViStatus status = QueryFields(s, MeasureQuery(port, width), outputs.size(), kInt32Min,
                                            kUInt32Max, fields);
        if (status >= VI_SUCCESS) {
            const long long* field = fields;
            // Reached only when every field was in range, so either all outputs are written or
            // none.
            for (const ViPInt32 output : outputs) {
                *output = ToInt32(*field++);
            }
        }
        return status;
    });
}

// "DIG:DATA<p>:<KW> <field>[,<field>...]".
ViStatus Source(ViSession vi, ViInt16 port, Width width, std::initializer_list<ViInt32> fields) {
    return WithSession(vi, [&](DriverSession& s) {
        // Port 0, kLw64 with {1, -2} gives "DIG:DATA0:LW64 1,-2"; fields go out as signed decimal.
        std::string command = DataHeader(port, width);
        char separator = ' ';
        for (const ViInt32 field : fields) {
            command += separator;
            command += std::to_string(field);
            separator = ',';
        }
        return s.Command(command);
    });
}

// "[SENS:]DIG:DATA<p>:<KW>:TRAC <name>": the module plays the trace out of the group, or
// records the group into it.
ViStatus TraceTransfer(ViSession vi, ViInt16 port, Width width, ViConstString name, bool record) {
    // The name is checked before the session lookup, so a bad name reports parameter 3 even with
    // an unknown handle.
    if (!tqt5150::IsSendableTraceName(name)) {
        return VI_ERROR_PARAMETER3;
    }
    return WithSession(vi, [&](DriverSession& s) {
        // Recording into a word group on port 1 sends "SENS:DIG:DATA1:WORD:TRAC " followed by the
        // quoted name; playing sends the same text without "SENS:".
        return s.Command(std::string(record ? "SENS:" : "") + DataHeader(port, width) + ":TRAC " +
                         tqt5150::QuoteTraceName(name));
    });
}

ViStatus RecordTrace(ViSession vi, ViInt16 port, Width width, ViConstString name) {
    return TraceTransfer(vi, port, width, name, true);
}

ViStatus PlayTrace(ViSession vi, ViInt16 port, Width width, ViConstString name) {
    return TraceTransfer(vi, port, width, name, false);
}

// A caller's query with one output: the query must be one message and the output present.
ViStatus CheckQuery(ViConstString query, const void* output) {
    // The status numbers fit entry points where the query is parameter 2 and the output parameter
    // 3.
    if (!IsOneMessage(query)) {
        return VI_ERROR_PARAMETER2;
    }
    if (output == nullptr) {
        return VI_ERROR_PARAMETER3;
    }
    return VI_SUCCESS;
}

// A caller's integer query whose reply must lie in min..max; stored as the output's type
// (a 32-bit output takes an unsigned reply as its two's complement).
template <typename Output>
ViStatus QueryIntegerOutput(ViSession vi, ViConstString query, long long min, long long max,
                            Output* value) {
    // Arguments are checked before the session is looked up.
    if (const ViStatus bad = CheckQuery(query, value); bad != VI_SUCCESS) {
        return bad;
    }
    return WithSession(vi, [&](DriverSession& s) {
        long long number = 0;
        const ViStatus status = QueryInteger(s, query, min, max, number);
        if (status >= VI_SUCCESS) {
            *value = static_cast<Output>(ToInt32(number));
        }
        return status;
    });
}

// A trace name, size and data buffer from a caller.
ViStatus CheckTraceBlock(ViConstString name, ViInt32 size, const void* data) {
    // The status numbers follow the entry points' order: name, size, data. Null data is allowed
    // only when size is 0.
    if (!tqt5150::IsSendableTraceName(name)) {
        return VI_ERROR_PARAMETER2;
    }
    if (size < 0) {
        return VI_ERROR_PARAMETER3;
    }
    if (data == nullptr && size > 0) {
        return VI_ERROR_PARAMETER4;
    }
    return VI_SUCCESS;
}

}  // namespace

extern "C" {

// Open is not wrapped by WithSession, so exceptions are converted here.
ViStatus tqt5150_init(ViConstRsrc resourceName, ViBoolean idQuery, ViBoolean reset, ViPSession vi) {
    try {
        return SessionTable::Instance().Open(resourceName, idQuery != VI_FALSE, reset != VI_FALSE,
                                             vi);
    } catch (const std::bad_alloc&) {
        return VI_ERROR_ALLOC;
    } catch (...) {
        return VI_ERROR_SYSTEM_ERROR;
    }
}

ViStatus tqt5150_timeOut(ViSession vi, ViInt32 milliseconds) {
    // Zero is passed on as a timeout of 0; only negative values are refused.
    if (milliseconds < 0) {
        return VI_ERROR_PARAMETER2;
    }
    return WithSession(
        vi, [&](DriverSession& s) { return s.SetTimeout(static_cast<ViUInt32>(milliseconds)); });
}

ViStatus tqt5150_errorQueryDetect(ViSession vi, ViBoolean on) {
    return WithSession(vi, [&](DriverSession& s) {
        // Changed under the session mutex, so the setting never flips halfway through another call
        // on the session.
        s.SetErrorDetection(on != VI_FALSE);
        return VI_SUCCESS;
    });
}

ViStatus tqt5150_close(ViSession vi) {
    try {
        // Not wrapped by WithSession: Close itself locks the session's mutex to wait for running
        // calls, and std::mutex cannot be locked twice by one thread.
        return SessionTable::Instance().Close(vi);
    } catch (...) {
        return VI_ERROR_SYSTEM_ERROR;
    }
}

ViStatus tqt5150_dcl(ViSession vi) {
    // Goes through WithSession, so it waits for any call already running on the session.
    return WithSession(vi, [](DriverSession& s) { return s.DeviceClear(); });
}

ViStatus tqt5150_reset(ViSession vi) {
    return WithSession(vi, [](DriverSession& s) { return s.Command("*RST"); });
}

ViStatus tqt5150_traceDelAll(ViSession vi) {
    return WithSession(vi, [](DriverSession& s) { return s.Command("TRAC:DEL:ALL"); });
}

ViStatus tqt5150_self_test(ViSession vi, ViPInt16 code, ViChar message[]) {
    if (code == nullptr) {
        return VI_ERROR_PARAMETER2;
    }
    if (message == nullptr) {
        return VI_ERROR_PARAMETER3;
    }
    return WithSession(vi, [&](DriverSession& s) {
        long long result = 0;
        // A reply of 0 means passed and any other value means failed; the message buffer is
        // assumed to hold TQT5150_TEXT_BUFFER characters.
        const ViStatus status = QueryInteger(s, "*TST?", -32768, 32767, result);
        if (status >= VI_SUCCESS) {
            *code = static_cast<ViInt16>(result);
            CopyText(message, TQT5150_TEXT_BUFFER,
                     result == 0 ? "Self test passed" : "Self test failed");
        }
        return status;
    });
}

ViStatus tqt5150_error_query(ViSession vi, ViPInt32 code, ViChar message[]) {
    if (code == nullptr) {
        return VI_ERROR_PARAMETER2;
    }
    if (message == nullptr) {
        return VI_ERROR_PARAMETER3;
    }
    return WithSession(vi, [&](DriverSession& s) {
        std::string reply;
        // Sent with PlainQuery, like *IDN? in Open and *STB? below, not through Query.
        ViStatus status = s.PlainQuery("SYST:ERR?", reply);
        if (status < VI_SUCCESS) {
            return status;
        }
        int number = 0;
        std::string text;
        // Code and message are written only when the whole reply parses; the text is cut to the
        // buffer size.
        if (!tqt5150::ParseErrorReply(reply, number, text)) {
            return VI_ERROR_INV_RESPONSE;
        }
        *code = number;
        CopyText(message, TQT5150_TEXT_BUFFER, text);
        return status;
    });
}

ViStatus tqt5150_readStatusByte_Q(ViSession vi, ViPInt16 statusByte) {
    if (statusByte == nullptr) {
        return VI_ERROR_PARAMETER2;
    }
    return WithSession(vi, [&](DriverSession& s) {
        std::string reply;
        const ViStatus status = s.PlainQuery("*STB?", reply);
        if (status < VI_SUCCESS) {
            return status;
        }
        const auto value = tqt5150::ParseInteger(reply);
        // A status byte must lie in 0..255; anything else is a bad reply.
        if (!value || *value < 0 || *value > 255) {
            return VI_ERROR_INV_RESPONSE;
        }
        *statusByte = static_cast<ViInt16>(*value);
        return status;
    });
}

ViStatus tqt5150_cmd(ViSession vi, ViConstString command) {
    // A null command or one with a line feed is refused before any I/O.
    if (!IsOneMessage(command)) {
        return VI_ERROR_PARAMETER2;
    }
    return WithSession(vi, [&](DriverSession& s) { return s.Command(command); });
}

ViStatus tqt5150_cmdInt(ViSession vi, ViConstString command, ViInt32 value) {
    if (!IsOneMessage(command)) {
        return VI_ERROR_PARAMETER2;
    }
    // The value goes out as plain decimal, so "SOUR:VOLT" with -5 becomes "SOUR:VOLT -5".
    return WithSession(
        vi, [&](DriverSession& s) { return s.Command(WithValue(command, std::to_string(value))); });
}

ViStatus tqt5150_cmdReal(ViSession vi, ViConstString command, ViReal64 value) {
    if (!IsOneMessage(command)) {
        return VI_ERROR_PARAMETER2;
    }
    // Formatted before the session lookup; NaN and infinities are refused as parameter 3.
    const auto text = tqt5150::FormatReal(value);
    if (!text) {
        return VI_ERROR_PARAMETER3;
    }
    return WithSession(vi, [&](DriverSession& s) { return s.Command(WithValue(command, *text)); });
}

ViStatus tqt5150_cmdInt16_Q(ViSession vi, ViConstString query, ViPInt16 value) {
    // A 16-bit output accepts only the signed range, so a reply of 40000 is a bad reply.
    return QueryIntegerOutput(vi, query, -32768, 32767, value);
}

ViStatus tqt5150_cmdInt32_Q(ViSession vi, ViConstString query, ViPInt32 value) {
    // Accepts both spellings of a 32-bit value; a reply of 4294967295 is stored as -1.
    return QueryIntegerOutput(vi, query, kInt32Min, kUInt32Max, value);
}

ViStatus tqt5150_cmdReal64_Q(ViSession vi, ViConstString query, ViPReal64 value) {
    if (const ViStatus bad = CheckQuery(query, value); bad != VI_SUCCESS) {
        return bad;
    }
    return WithSession(vi, [&](DriverSession& s) {
        std::string reply;
        const ViStatus status = s.Query(query, reply);
        if (status < VI_SUCCESS) {
            return status;
        }
        // Parsed in the C locale, whatever the process locale is.
        const auto number = tqt5150::ParseReal(reply);
        if (!number) {
            return VI_ERROR_INV_RESPONSE;
        }
        *value = *number;
        return status;
    });
}

ViStatus tqt5150_cmdString_Q(ViSession vi, ViConstString query, ViInt32 bufferSize,
                             ViChar reply[]) {
    if (!IsOneMessage(query)) {
        return VI_ERROR_PARAMETER2;
    }
    if (bufferSize <= 0) {
        return VI_ERROR_PARAMETER3;
    }
    if (reply == nullptr) {
        return VI_ERROR_PARAMETER4;
    }
    // Cleared first so the caller gets an empty string on any failure, including an unknown
    // session; bufferSize > 0 makes this write valid.
    reply[0] = '\0';
    return WithSession(vi, [&](DriverSession& s) {
        std::string text;
        const ViStatus status = s.Query(query, text);
        if (status >= VI_SUCCESS) {
            // The reply is cut to bufferSize - 1 characters without any error status.
            CopyText(reply, static_cast<std::size_t>(bufferSize), text);
        }
        return status;
    });
}

ViStatus tqt5150_measByte_Q(ViSession vi, ViInt16 port, ViPInt16 value) {
    // Byte and word groups both read into a 16-bit output; a byte group goes through the same
    // 16-bit range and mask.
    return Measure16(vi, port, kByte, value);
}

ViStatus tqt5150_measWord_Q(ViSession vi, ViInt16 port, ViPInt16 value) {
    return Measure16(vi, port, kWord, value);
}

ViStatus tqt5150_measLword_Q(ViSession vi, ViInt16 port, ViPInt32 value) {
    return Measure32(vi, port, kLword, {value});
}

ViStatus tqt5150_measLw64_Q(ViSession vi, ViInt16 port, ViPInt32 high, ViPInt32 low) {
    return Measure32(vi, port, kLw64, {high, low});
}

ViStatus tqt5150_measLw96_Q(ViSession vi, ViInt16 port, ViPInt32 bits95to64, ViPInt32 bits63to32,
                            ViPInt32 bits31to0) {
    return Measure32(vi, port, kLw96, {bits95to64, bits63to32, bits31to0});
}

ViStatus tqt5150_sourByte(ViSession vi, ViInt16 port, ViInt16 value) {
    // The 16-bit value widens to ViInt32 and goes out as signed decimal, so -1 is sent as "-1".
    return Source(vi, port, kByte, {value});
}

ViStatus tqt5150_sourWord(ViSession vi, ViInt16 port, ViInt16 value) {
    return Source(vi, port, kWord, {value});
}

ViStatus tqt5150_sourLword(ViSession vi, ViInt16 port, ViInt32 value) {
    return Source(vi, port, kLword, {value});
}

ViStatus tqt5150_sourLw64(ViSession vi, ViInt16 port, ViInt32 high, ViInt32 low) {
    return Source(vi, port, kLw64, {high, low});
}

ViStatus tqt5150_sourLw96(ViSession vi, ViInt16 port, ViInt32 bits95to64, ViInt32 bits63to32,
                          ViInt32 bits31to0) {
    return Source(vi, port, kLw96, {bits95to64, bits63to32, bits31to0});
}

ViStatus tqt5150_traceDef(ViSession vi, ViConstString name, ViInt32 size, ViInt16 fill) {
    if (!tqt5150::IsSendableTraceName(name)) {
        return VI_ERROR_PARAMETER2;
    }
    return WithSession(vi, [&](DriverSession& s) {
        // Size and fill are not checked here and are sent as decimal: size 1024 with fill 0 gives
        // "TRAC:DEF " followed by the quoted name, then ",1024,0".
        return s.Command("TRAC:DEF " + tqt5150::QuoteTraceName(name) + "," + std::to_string(size) +
                         "," + std::to_string(fill));
    });
}

ViStatus tqt5150_traceDef_Q(ViSession vi, ViConstString name, ViPInt32 size) {
    if (!tqt5150::IsSendableTraceName(name)) {
        return VI_ERROR_PARAMETER2;
    }
    if (size == nullptr) {
        return VI_ERROR_PARAMETER3;
    }
    return WithSession(vi, [&](DriverSession& s) {
        long long value = 0;
        const ViStatus status =
            QueryInteger(s, "TRAC:DEF? " + tqt5150::QuoteTraceName(name), 0, 2147483647LL, value);
        if (status >= VI_SUCCESS) {
            *size = static_cast<ViInt32>(value);
        }
        return status;
    });
}

ViStatus tqt5150_traceDel(ViSession vi, ViConstString name) {
    if (!tqt5150::IsSendableTraceName(name)) {
        return VI_ERROR_PARAMETER2;
    }
    return WithSession(vi, [&](DriverSession& s) {
        return s.Command("TRAC:DEL " + tqt5150::QuoteTraceName(name));
    });
}

ViStatus tqt5150_traceCat_Q(ViSession vi, ViChar catalog[]) {
    if (catalog == nullptr) {
        return VI_ERROR_PARAMETER2;
    }
    // Cleared first so the caller gets an empty catalog on any failure; a long catalog is cut to
    // TQT5150_TEXT_BUFFER.
    catalog[0] = '\0';
    return WithSession(vi, [&](DriverSession& s) {
        std::string reply;
        const ViStatus status = s.Query("TRAC:CAT?", reply);
        if (status >= VI_SUCCESS) {
            CopyText(catalog, TQT5150_TEXT_BUFFER, reply);
        }
        return status;
    });
}

ViStatus tqt5150_traceData(ViSession vi, ViConstString name, ViInt32 size, ViConstBuf data) {
    if (const ViStatus bad = CheckTraceBlock(name, size, data); bad != VI_SUCCESS) {
        return bad;
    }
    return WithSession(vi, [&](DriverSession& s) {
        // With size 0, data may be null; the payload is then empty and an empty block is sent.
        const std::string_view payload(reinterpret_cast<const char*>(data),
                                       static_cast<std::size_t>(size));
        return s.Command("TRAC:DATA " + tqt5150::QuoteTraceName(name) + "," +
                         tqt5150::MakeDefiniteBlock(payload));
    });
}

ViStatus tqt5150_traceData_Q(ViSession vi, ViConstString name, ViInt32 size, ViBuf data) {
    if (const ViStatus bad = CheckTraceBlock(name, size, data); bad != VI_SUCCESS) {
        return bad;
    }
    return WithSession(vi, [&](DriverSession& s) {
        std::string reply;
        // A block announcing more than the trace asked for is refused from its header.
        const ViStatus status = s.Query("TRAC:DATA? " + tqt5150::QuoteTraceName(name), reply,
                                        static_cast<std::size_t>(size));
        if (status < VI_SUCCESS) {
            return status;
        }
        const auto payload = tqt5150::ParseDefiniteBlock(reply);
        // The block must match size exactly, so a shorter block is refused too and nothing is
        // copied.
        if (!payload || payload->size() != static_cast<std::size_t>(size)) {
            return VI_ERROR_INV_RESPONSE;
        }
        // Skipped for size 0, so null data never reaches memcpy.
        if (size > 0) {
            std::memcpy(data, payload->data(), payload->size());
        }
        return status;
    });
}

ViStatus tqt5150_measByteTrace(ViSession vi, ViInt16 port, ViConstString name) {
    // The meas entry points record a group into a trace and the sour entry points play a trace out
    // of it, one for each group width.
    return RecordTrace(vi, port, kByte, name);
}
ViStatus tqt5150_measWordTrace(ViSession vi, ViInt16 port, ViConstString name) {
    return RecordTrace(vi, port, kWord, name);
}
ViStatus tqt5150_measLwordTrace(ViSession vi, ViInt16 port, ViConstString name) {
    return RecordTrace(vi, port, kLword, name);
}
ViStatus tqt5150_measLw64Trace(ViSession vi, ViInt16 port, ViConstString name) {
    return RecordTrace(vi, port, kLw64, name);
}
ViStatus tqt5150_measLw96Trace(ViSession vi, ViInt16 port, ViConstString name) {
    return RecordTrace(vi, port, kLw96, name);
}
ViStatus tqt5150_sourByteTrace(ViSession vi, ViInt16 port, ViConstString name) {
    return PlayTrace(vi, port, kByte, name);
}
ViStatus tqt5150_sourWordTrace(ViSession vi, ViInt16 port, ViConstString name) {
    return PlayTrace(vi, port, kWord, name);
}
ViStatus tqt5150_sourLwordTrace(ViSession vi, ViInt16 port, ViConstString name) {
    return PlayTrace(vi, port, kLword, name);
}
ViStatus tqt5150_sourLw64Trace(ViSession vi, ViInt16 port, ViConstString name) {
    return PlayTrace(vi, port, kLw64, name);
}
ViStatus tqt5150_sourLw96Trace(ViSession vi, ViInt16 port, ViConstString name) {
    return PlayTrace(vi, port, kLw96, name);
}

}  // extern "C"
