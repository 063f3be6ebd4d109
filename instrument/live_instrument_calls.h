#pragma once

// The live instrument's driver-call templates and reply helper, shared by its source files
// (live_instrument.cpp and live_trace.cpp).

#include <algorithm>
#include <array>
#include <cstddef>
#include <string>

#include "instrument/live_instrument.h"

// A NUL-terminated reply in a fixed buffer as a string, never reading past the buffer.
template <std::size_t N>
std::string BufferText(const std::array<char, N>& buffer) {
    const auto end = std::find(buffer.begin(), buffer.end(), '\0');
    return std::string(buffer.begin(), end);
}

template <typename... P, typename... A>
ViStatus CLiveInstrument::Call(ViStatus (*const& fn)(P...), A... args) {
    if (fn == nullptr) return VI_ERROR_NSUP_OPER;
    if (!m_ioTrace) return fn(args...);
    return m_ioTrace->Call<P...>(CIoTrace::EntryName(Entry(), &fn), fn, args...);
}

template <typename... P, typename... A>
void CLiveInstrument::GuardedCall(ViStatus (*const& fn)(P...), A... args) {
    BeginIo();
    RestoreErrorDetection();
    Check(Call(fn, session, args...));
}
