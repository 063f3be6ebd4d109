#pragma once

#include "visa/visa.h"

#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace sfpvisa {

// A log of every message written and every reply read, with the time and how long the reply
// took, for finding out what went wrong between the program and a module. Switched on by naming
// a file (or "-" for standard error) in SFP_VISA_TRACE.
class IoTrace {
public:
    // The trace SFP_VISA_TRACE asks for, or nothing.
    static std::shared_ptr<IoTrace> FromEnvironment();
    // Writes to the file; closes it at the end when `owned`.
    IoTrace(std::FILE* file, bool owned) : m_file(file), m_owned(owned) {}
    ~IoTrace();
    IoTrace(const IoTrace&) = delete;
    IoTrace& operator=(const IoTrace&) = delete;

    void Written(ViSession vi, std::string_view message, ViStatus status);
    void Received(ViSession vi, std::string_view reply, ViStatus status, long long microseconds);
    void Event(ViSession vi, std::string_view what, ViStatus status);

    // Printable text of a message: control and non-ASCII bytes as \xNN, long ones shortened.
    static std::string Printable(std::string_view bytes);

private:
    void Line(ViSession vi, const char* direction, std::string_view text, ViStatus status,
              long long microseconds);

    std::mutex m_mutex;
    std::FILE* m_file;
    bool m_owned;
};

}  // namespace sfpvisa
