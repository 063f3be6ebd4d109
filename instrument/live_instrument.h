#pragma once

#include <memory>
#include <string>

#include "instrument/driver_library.h"
#include "instrument/instrument.h"
#include "instrument/io_trace.h"

// Messages of the live instrument.
inline constexpr const char* kMsgTimeOut = "Time Out !";                      // string 8
inline constexpr const char* kMsgOutOfCatalogSpace = "Out of catalog space";  // string 23
inline constexpr const char* kMsgCautionSizeMismatch =
    "Caution: Errors will occur if you attempt to read/write trace to instrument";
inline constexpr const char* kMsgCautionCannotAgree =
    "Caution: Cannot get instrument and computer memory size to agree";
inline constexpr const char* kMsgErrorsMayOccur =
    "Errors may occur if read/write to instrument trace attempted";
inline constexpr const char* kMsgCannotSendInternal =
    "Cannot send internal trace name to instrument";
inline constexpr const char* kMsgCannotGetInternal = "Cannot get internal trace from instrument";
inline constexpr const char* kMsgSetTraceNameFirst = "Please set the Trace Name first";

// The driver session time-out set when the session opens, and the longest name-plus-catalogue
// length for which a new trace is still defined.
inline constexpr int kDriverTimeOutMs = 5000;
inline constexpr int kCatalogSpace = 252;

// CLiveInstrument: the instrument over the module's driver library. Every operation turns into
// driver calls on the session that the instrument search opened, each inside the guarded I/O
// step: refuse re-entry (busy), switch the driver's automatic error query back on after a data
// or trace transfer, call, record the status and throw CUserException on a negative one. Shadow
// values are stored only after the calls that produce them succeed.
//
// The instrument owns the driver library: destruction closes the session, then unloads it.
class CLiveInstrument : public CInstrument {
public:
    // `session` was opened with tqt5150_init on `driver`, whose time-out and error detection
    // have been set. `driver` must hold every entry point (CDriverLibrary::IsComplete); a
    // missing one fails its operations with VI_ERROR_NSUP_OPER rather than being called.
    CLiveInstrument(CInstrumentHost& host, ViSession session,
                    std::unique_ptr<CDriverLibrary> driver);
    ~CLiveInstrument() override;

    void Reset() override;                                          // 1
    void SelfTest(std::string& result) override;                    // 2
    short QueryOperationComplete() override;                        // 6
    void DeviceClear() override;                                    // 7
    void Close() override;                                          // 8
    short ReadStatusByte() override;                                // 9
    void ErrorQuery(int& code, std::string& message) override;      // 13
    int GetLastStatus() override;                                   // 14
    int GetSlot() override;                                         // 15
    int GetLogicalAddress() override;                               // 16
    std::string GetResourceName() override;                         // 17
    short GetInterfaceType() override;                              // 19
    short GetPortDirection(int refresh) override;                   // 21
    void ReadPortData(std::string& text) override;                  // 22
    void GetPortDataText(std::string& text, int ignored) override;  // 23
    void WritePortData(const std::string& text) override;           // 24
    int MeasureBit() override;                                      // 25
    int GetBit(int refresh) override;                               // 26
    void SetBit(int value) override;                                // 27
    void MonitorPortData(std::string& text, int refresh) override;  // 28
    void MonitorBit(std::string& text, int refresh) override;       // 29
    void SetDataPolarity(short polarity) override;                  // 30
    short GetDataPolarity(int refresh) override;                    // 31
    void SetFlagPolarity(short polarity) override;                  // 32
    short GetFlagPolarity(int refresh) override;                    // 33
    void SetControlPolarity(short polarity) override;               // 34
    short GetControlPolarity(int refresh) override;                 // 35
    void SetControlLine(short state) override;                      // 36
    short GetControlLine(int refresh) override;                     // 37
    int MeasureFlag() override;                                     // 38
    void SetHandshake(short mode) override;                         // 39
    short GetHandshake(int refresh) override;                       // 40
    void SetHandshakeDelay(double seconds) override;                // 41
    double GetHandshakeDelay(int refresh) override;                 // 42
    void SetTraceName(const std::string& name) override;            // 43
    void SetTraceSize(int size) override;                           // 44
    int GetTraceSize(int refresh) override;                         // 45
    void SendTrace() override;                                      // 46
    void FetchTrace() override;                                     // 47
    void TransferTrace() override;                                  // 48
    void DeleteAllTraces() override;                                // 49
    void DeleteTrace() override;                                    // 50
    int GetTraceCatalog(std::string& catalog) override;             // 51
    int IsBusy() override;                                          // 52

    // Decodes a handshake query reply into a mode (0..5).
    static short DecodeHandshake(const std::string& reply);
    // 1 when the first or second character of a polarity reply is 'N', else 0.
    static short DecodePolarity(const std::string& reply);

    const CDriverLibrary& Driver() const { return *driverLibrary; }

private:
    // The guarded I/O step.
    void BeginIo();
    void RestoreErrorDetection();
    void Check(ViStatus status);
    // currentPort when it names one of the 12 ports; otherwise records VI_ERROR_INV_PARAMETER
    // and throws, so that no operation indexes the shadow state outside its ports.
    int Port();

    bool QueriesModule() { return Traits().answersQueries; }
    const SDriverEntryPoints& Entry() const { return driverLibrary->Entries(); }

    // Calls the entry point `fn`, a member of Entry(), or reports an operation the library does
    // not support when it is missing, so that a partial library never leads to a call through
    // null. With the I/O trace on, the call is logged under the entry point's name.
    template <typename... P, typename... A>
    ViStatus Call(ViStatus (*const& fn)(P...), A... args);
    // The guarded I/O step around one call of `fn` on the session: BeginIo,
    // RestoreErrorDetection, the call, Check.
    template <typename... P, typename... A>
    void GuardedCall(ViStatus (*const& fn)(P...), A... args);

    // Query helpers: one guarded call each.
    short QueryInt16(const std::string& query);
    int QueryInt32(const std::string& query);
    std::string QueryString(const std::string& query);
    void Command(const std::string& command);
    void CommandInt(const std::string& command, int value);

    // "DIG:DATA<p>:<KW>:BIT<b>" for the current port's group and currentBit.
    std::string BitHeader();
    // The per-port polarity of a flag or control line ("DIG:FLAG" or "DIG:CONT" as `line`):
    // one command per port of the group, each port's `shadow` value stored as its command
    // succeeds; the query reads the current port.
    void SetLinePolarity(const char* line, PortShorts& shadow, short polarity);
    short GetLinePolarity(const char* line, PortShorts& shadow, int refresh);

    // False, after the message box saying why, when traceName cannot go to or come from the
    // module: an internal pattern (`internalMessage`) or no name at all.
    bool TraceNameMovable(const char* internalMessage);
    // tqt5150_traceDef_Q on traceName, checked: the module's size of the trace.
    int QueryTraceSize();
    // tqt5150_traceDef on traceName with traceSize and traceFill, checked.
    void DefineTrace();
    // Deletes the module's trace and keeps traceName.
    void DeleteTraceKeepName();
    // SetTraceSize's steps; SetTraceSize repairs the host's size when one of them fails.
    void ResizeTrace(int size);
    // AllocateTraceBuffer for a size the module reported; a caution when the host could not
    // match it. Returns true when the sizes agree.
    bool AdoptModuleSize(int moduleSize);

    int busy = 0;
    std::unique_ptr<CDriverLibrary> driverLibrary;
    int lastStatus = 0;
    std::string resourceName;
    // The driver-call log; null when tracing is off.
    std::unique_ptr<CIoTrace> m_ioTrace;
};
