// The SIM commands, which a real module does not have: faults, the outside world of the lines,
// the self-test result, device clear, power-on and the reported trace size.
#include <chrono>
#include <cstdint>

#include "sim/module_call.h"

namespace sim {

// The first parameter picks the fault by its index in the keyword list (0 NONE to 4 DROP). Each
// case then narrows the parameter count again, so "NONE,5" passes the outer 1-3 check but sets
// nothing. Apart from NONE, which resets every field, a fault leaves the other fields as they are,
// so several faults can be active together.
void ModuleState::SetFault(Call& c) {
    if (!c.Count(1, 3)) return;
    int kind = 0;
    if (!c.Keyword(0, {"NONE", "NOREPly", "DELay", "ERRor", "DROP"}, kind)) return;
    // An optional count: default 1, 0 = until cleared (kept as -1).
    auto count = [&](std::size_t index, int& out) {
        long long n = 1;
        // A count outside 0..1000000 makes the lambda return false, and the case then writes
        // nothing.
        if (c.params.size() > index && !c.Int(index, 0, 1000000, n)) return false;
        out = n == 0 ? -1 : static_cast<int>(n);
        return true;
    };
    switch (kind) {
        case 0:
            if (c.Count(1, 1)) faults = Faults{};
            break;
        case 1: {
            int n = 0;
            if (c.Count(1, 2) && count(1, n)) faults.noReplyCount = n;
            break;
        }
        case 2: {
            long long ms = 0;
            int n = 0;
            // DELay needs a delay of 0..60000 ms and takes an optional count. Both fields are
            // written only after every check passes, so a bad count keeps the old delay.
            if (!c.Count(2, 3) || !c.Int(1, 0, 60000, ms) || !count(2, n)) break;
            faults.replyDelay = std::chrono::milliseconds(ms);
            faults.delayCount = n;
            break;
        }
        case 3: {
            long long code = 0;
            if (!c.Count(2, 2) || !c.Int(1, -32768, 32767, code)) break;
            // Zero lies within Int's range but is refused here with -222.
            if (code == 0) {
                c.Fail(-222);
                break;
            }
            faults.queuedError = static_cast<int>(code);
            break;
        }
        case 4:
            if (c.Count(1, 1)) faults.dropConnection = true;
            break;
        default:
            break;
    }
}

// Replies with five comma-separated fields: no-reply count, delay in ms, delay count, queued
// error, then 1 or 0 for dropping. A count of -1 means the fault lasts until cleared.
void ModuleState::FaultQuery(Call& c) {
    if (!c.Count(0, 0)) return;
    AppendInt(c.reply, faults.noReplyCount);
    c.reply += ',';
    AppendInt(c.reply, static_cast<long long>(faults.replyDelay.count()));
    c.reply += ',';
    AppendInt(c.reply, faults.delayCount);
    c.reply += ',';
    AppendInt(c.reply, faults.queuedError);
    c.reply += faults.dropConnection ? ",1" : ",0";
}

void ModuleState::SetInput(Call& c) {
    int port = 0;
    if (!SinglePort(c, port) || !c.Count(1, 1)) return;
    PortBank::Port& p = m_ports.At(port);
    // A character parameter is accepted only as AUTO, which empties fixedInput. A number from 0 to
    // 255 fixes the byte the port reads.
    if (c.params[0].kind == Parameter::Kind::Character) {
        int k = 0;
        if (c.Keyword(0, {"AUTO"}, k)) p.fixedInput.reset();
        return;
    }
    long long v = 0;
    if (c.Int(0, 0, 255, v)) p.fixedInput = static_cast<std::uint8_t>(v);
}

void ModuleState::SetFlagLine(Call& c) {
    int port = 0;
    bool line = false;
    if (!SinglePort(c, port) || !c.Count(1, 1) || !c.Bool(0, line)) return;
    m_ports.At(port).flagLine = line;
}

void ModuleState::SetSelfTest(Call& c) {
    long long v = 0;
    if (!c.Count(1, 1) || !c.Int(0, -32768, 32767, v)) return;
    m_selfTestResult = static_cast<int>(v);
}

void ModuleState::DeviceClear(Call& c) {
    if (c.Count(0, 0)) m_deviceClearRequested = true;
}

void ModuleState::PowerOn(Call& c) {
    if (c.Count(0, 0)) m_powerOnRequested = true;
}

// AUTO stores 0, which TraceSizeQuery takes to mean the real size. An explicit number must be at
// least 1, so 0 can only be set through AUTO.
void ModuleState::SetReportedTraceSize(Call& c) {
    if (!c.Count(1, 1)) return;
    if (c.params[0].kind == Parameter::Kind::Character) {
        int k = 0;
        if (c.Keyword(0, {"AUTO"}, k)) m_reportedTraceSize = 0;
        return;
    }
    long long v = 0;
    if (c.Int(0, 1, 0x7FFFFFFF, v)) m_reportedTraceSize = v;
}

}  // namespace sim
