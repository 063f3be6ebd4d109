#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "sim/error_queue.h"
#include "sim/module.h"
#include "sim/port_bank.h"
#include "sim/scpi_lexer.h"
#include "sim/trace_memory.h"

namespace sim {

struct HeaderMatch;

// Everything the module knows, and the execution of one message against it. Not thread-safe:
// Module serialises access.
class ModuleState {
public:
    struct Result {
        std::string reply;  // the joined replies of the message's queries, without '\n'
        bool hasReply = false;
        bool consumesFaults = false;  // the message held a unit that is not a SIM command
        bool deviceClear = false;     // SIM:DCL was executed
    };

    explicit ModuleState(Identity identity);

    // Executes one complete message; out is overwritten.
    void Execute(std::string_view message, Result& out);

    // Queues an error and sets its event status bit.
    void PushError(int code);

    // The error queue and event status as they stand, and a return to such a mark (for set-up
    // messages whose refusal must leave no trace).
    struct ErrorMark {
        std::size_t count = 0;
        unsigned esr = 0;
    };
    ErrorMark MarkErrors() const { return {m_errors.Count(), m_esr}; }
    void RollBackErrors(const ErrorMark& mark) {
        m_errors.KeepFirst(mark.count);
        m_esr = mark.esr;
    }

    Identity identity;
    Faults faults;

    struct Call;
    using Handler = void (ModuleState::*)(Call&);

private:
    // Common commands and the SYSTem subsystem (status_commands.cpp).
    void Idn(Call& c);
    void Rst(Call& c);
    void Tst(Call& c);
    void Cls(Call& c);
    void EsrQuery(Call& c);
    void Ese(Call& c);
    void EseQuery(Call& c);
    void Sre(Call& c);
    void SreQuery(Call& c);
    void StbQuery(Call& c);
    void Opc(Call& c);
    void OpcQuery(Call& c);
    void Wai(Call& c);
    void Trg(Call& c);
    void ErrorQuery(Call& c);
    void ErrorCountQuery(Call& c);
    void VersionQuery(Call& c);
    // Port data and bits, polarity, control, flag, handshake (port_commands.cpp).
    void SourceData(Call& c);
    void LatchQuery(Call& c);
    void MeasureData(Call& c);
    void MonitorData(Call& c);
    void SetIo(Call& c);
    void IoQuery(Call& c);
    void SetBit(Call& c);
    void BitQuery(Call& c);
    void MonitorBit(Call& c);
    void MeasureBit(Call& c);
    void SetDataPolarity(Call& c);
    void DataPolarityQuery(Call& c);
    void SetFlagPolarity(Call& c);
    void FlagPolarityQuery(Call& c);
    void SetControlPolarity(Call& c);
    void ControlPolarityQuery(Call& c);
    void SetControl(Call& c);
    void ControlQuery(Call& c);
    void MeasureFlag(Call& c);
    void SetHandshake(Call& c);
    void HandshakeQuery(Call& c);
    void SetDelay(Call& c);
    void DelayQuery(Call& c);
    // Traces (trace_commands.cpp).
    void DefineTrace(Call& c);
    void TraceSizeQuery(Call& c);
    void CatalogQuery(Call& c);
    void FreeQuery(Call& c);
    void TraceData(Call& c);
    void TraceDataQuery(Call& c);
    void DeleteTrace(Call& c);
    void DeleteAllTraces(Call& c);
    void PlayTrace(Call& c);
    void RecordTrace(Call& c);
    // Simulation (simulation_commands.cpp).
    void SetFault(Call& c);
    void FaultQuery(Call& c);
    void SetInput(Call& c);
    void SetFlagLine(Call& c);
    void SetSelfTest(Call& c);
    void DeviceClear(Call& c);
    void PowerOn(Call& c);
    void SetReportedTraceSize(Call& c);

    // The shared bodies of the handlers that differ only in what they read or set.
    enum class Reading { Latch, Measure, Monitor };
    using LinePolarity = bool PortBank::Port::*;
    void ReadGroup(Reading reading, int port, int width, std::uint8_t* bytes);
    void DataQuery(Call& c, Reading reading);
    void BitReply(Call& c, Reading reading);
    void SetLinePolarity(Call& c, LinePolarity negativeOf);
    void LinePolarityQuery(Call& c, LinePolarity negativeOf);
    void TransferTrace(Call& c, bool record);

    bool Group(Call& c, int& port, int& width);
    // Group and the bit suffix of the header, which must lie inside the group.
    bool GroupBit(Call& c, int& port, int& width, long& bit);
    bool SinglePort(Call& c, int& port);
    bool PolarityArgument(Call& c, bool& negative);
    TraceMemory::Trace* TraceArgument(Call& c, std::size_t index);
    std::uint8_t StatusByte() const;

    // Every command header with its handler, one row each (module_state.cpp): the one place a
    // unit finds what executes it.
    struct Entry;
    static const std::vector<Entry>& Table();

    PortBank m_ports;
    TraceMemory m_traces;
    ErrorQueue m_errors;
    unsigned m_esr = 0x80;  // power on
    unsigned m_ese = 0;
    unsigned m_sre = 0;
    int m_selfTestResult = 0;
    bool m_deviceClearRequested = false;
    bool m_powerOnRequested = false;
    long long m_reportedTraceSize = 0;  // SIM:TRAC:SIZ: what TRAC:DEF? answers; 0 = the real size
    ProgramUnit m_unit;                 // reused between units to save allocations
    std::string m_unitReply;            // likewise
};

}  // namespace sim
