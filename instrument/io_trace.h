#pragma once

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>

#include "instrument/driver_library.h"

// The driver-call log: when SFP_IO_TRACE names a file, each driver call of the live instrument
// is appended to it as one line
//   <UTC time> <entry>(<arguments>) status=0x<hex> <name> time=<n>us reply=<outputs>
// Arguments are the call's inputs (session and numbers in decimal, strings quoted and escaped,
// data buffers as their size); the reply lists what the driver wrote back through the output
// arguments ("-" when there are none). Each line is flushed when written, so a crash keeps
// everything logged before it.
class CIoTrace {
public:
    static constexpr const char* kEnvironmentVariable = "SFP_IO_TRACE";

    // The trace on the file SFP_IO_TRACE names; null when the variable is unset or empty, or
    // when the file cannot be opened (said once on stderr: the caller works on untraced).
    static std::unique_ptr<CIoTrace> FromEnvironment();
    // The trace appending to `path`; null, with the reason on stderr, when it cannot be opened.
    static std::unique_ptr<CIoTrace> Open(const std::string& path);

private:
    struct SKey {
        explicit SKey() = default;
    };

public:
    // Built by Open only (the key is private); takes over the open file.
    CIoTrace(SKey, std::FILE* file) : m_file(file) {}

    // Makes the call and logs it. `name` is the driver's C name of the entry point.
    template <typename... P>
    ViStatus Call(const char* name, ViStatus (*fn)(P...), std::type_identity_t<P>... args) {
        const auto when = std::chrono::system_clock::now();
        const auto start = std::chrono::steady_clock::now();
        const ViStatus status = fn(args...);
        const auto elapsed = std::chrono::steady_clock::now() - start;
        CLine line;
        (line.Add(args), ...);
        Write(when, name, line, status,
              std::chrono::duration_cast<std::chrono::microseconds>(elapsed).count());
        return status;
    }

    // The driver's C name of the entry point stored at `member` within `entries`, or
    // "tqt5150_?" when it is none of them.
    static const char* EntryName(const SDriverEntryPoints& entries, const void* member);

    // "0x0000ABCD NAME", or the hex alone for a status without a name.
    static std::string StatusText(ViStatus status);
    // The text in double quotes, with quotes, backslashes and non-printable bytes escaped.
    static std::string Quote(std::string_view text);
    // "YYYY-MM-DDTHH:MM:SS.uuuuuuZ".
    static std::string TimeStamp(std::chrono::system_clock::time_point when);

    // Arguments and reply of one call, as text.
    class CLine {
    public:
        void Add(ViUInt32 session);
        void Add(ViInt32 value);
        void Add(ViInt16 value);
        void Add(ViUInt16 value);
        void Add(ViReal64 value);
        void Add(const char* text);
        void Add(const ViByte* data);
        void Add(ViPInt16 out);
        void Add(ViPInt32 out);
        void Add(ViPReal64 out);
        void Add(char* out);
        void Add(ViByte* out);

        const std::string& Arguments() const { return m_arguments; }
        const std::string& Reply() const { return m_reply; }

    private:
        void Argument(const std::string& text);
        void Output(const std::string& text);

        std::string m_arguments;
        std::string m_reply;
        // The size of the buffer argument that follows: the last count passed before it.
        ViInt32 m_size = TQT5150_TEXT_BUFFER;
    };

private:
    struct SFileCloser {
        void operator()(std::FILE* file) const { std::fclose(file); }
    };

    void Write(std::chrono::system_clock::time_point when, const char* name, const CLine& line,
               ViStatus status, long long microseconds);

    std::unique_ptr<std::FILE, SFileCloser> m_file;
};
