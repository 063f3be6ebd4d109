#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "framework/user_exception.h"
#include "instrument/instrument_host.h"
#include "instrument/model_traits.h"
#include "instrument/trace_buffer.h"
// Longest trace name kept in traceName (the buffer is char[16]).
inline constexpr int kTraceNameMax = 12;
// Trace sizes accepted by ClampTraceSize.
inline constexpr int kTraceSizeMin = 1;
inline constexpr int kTraceSizeMax = 32000;
// Highest fill value kept in traceFill (a byte).
inline constexpr int kTraceFillMax = 255;
// The caller buffer sizes the interface was designed with; the text operations here use std::string
// and keep their results within these lengths (including the terminator of the original buffers).
inline constexpr int kSelfTestResultSize = 264;
inline constexpr int kErrorMessageSize = 256;
inline constexpr int kCatalogSize = 256;
inline constexpr int kDataTextSize = 33;  // 32 characters of a 12-byte group + terminator

// Status codes the program acts on (VISA convention: negative = error).
inline constexpr int kStatusBusy = static_cast<int>(0xBFFC0008u);
inline constexpr int kStatusTimeout = static_cast<int>(0xBFFF0015u);
inline constexpr int kStatusSystemError = static_cast<int>(0xBFFF0000u);
inline constexpr int kStatusErrorsQueued = static_cast<int>(0xBFFC0D07u);

// Fixed message texts used by the instrument classes (string table ids in brackets).
inline constexpr const char* kMsgSelfTestPassed = "Self Test Passed.";         // string 3
inline constexpr const char* kMsgInsufficientMemory = "Insuffiecient Memory";  // string 24

// Handshake modes.
enum EHandshakeMode : short {
    kHandshakeNone = 0,
    kHandshakeLead = 1,
    kHandshakeTrail = 2,
    kHandshakePulse = 3,
    kHandshakePart = 4,
    kHandshakeStrobe = 5,
};

// CInstrument: the one interface through which every panel and command reaches the
// T5150 module, with a default for each of its 53 virtual operations (declared below in slot
// order) and the public shadow state of the module. Implemented by CNonLiveInstrument
// and CLiveInstrument. No object of the plain class is created: the
// constructor is protected.
//
// Text results: where the interface was designed with a caller's fixed char buffer (char* text),
// the operation takes a std::string& instead and writes the whole result there; nothing can
// overrun. The lengths stay those of the original buffers (see the k...Size constants).
//
// Failure: an implementation that fails records a status code (GetLastStatus) and throws
// CUserException (framework/user_exception.h). The base defaults never fail.
class CInstrument {
public:
    CInstrument(const CInstrument&) = delete;
    CInstrument& operator=(const CInstrument&) = delete;

    // ---- The 53 virtual operations, in slot order -------------------------------------------
    /* 0 */ virtual ~CInstrument();
    /* 1 */ virtual void Reset();
    /* 2 */ virtual void SelfTest(std::string& result);
    /* 3 */ virtual void Spare3();
    /* 4 */ virtual void Spare4();
    /* 5 */ virtual void Spare5();
    /* 6 */ virtual short QueryOperationComplete();
    /* 7 */ virtual void DeviceClear();
    /* 8 */ virtual void Close();
    /* 9 */ virtual short ReadStatusByte();
    /* 10 */ virtual void Spare10();
    /* 11 */ virtual void Spare11(int);
    /* 12 */ virtual int GetDefaultTimeOut();
    /* 13 */ virtual void ErrorQuery(int& code, std::string& message);
    /* 14 */ virtual int GetLastStatus();
    /* 15 */ virtual int GetSlot();
    /* 16 */ virtual int GetLogicalAddress();
    /* 17 */ virtual std::string GetResourceName();
    /* 18 */ virtual short GetModelNumber();
    /* 19 */ virtual short GetInterfaceType();
    /* 20 */ virtual void Spare20();
    /* 21 */ virtual short GetPortDirection(int refresh);
    /* 22 */ virtual void ReadPortData(std::string& text);
    /* 23 */ virtual void GetPortDataText(std::string& text, int ignored);
    /* 24 */ virtual void WritePortData(const std::string& text);
    /* 25 */ virtual int MeasureBit();
    /* 26 */ virtual int GetBit(int refresh);
    /* 27 */ virtual void SetBit(int value);
    /* 28 */ virtual void MonitorPortData(std::string& text, int refresh);
    /* 29 */ virtual void MonitorBit(std::string& text, int refresh);
    /* 30 */ virtual void SetDataPolarity(short polarity);
    /* 31 */ virtual short GetDataPolarity(int refresh);
    /* 32 */ virtual void SetFlagPolarity(short polarity);
    /* 33 */ virtual short GetFlagPolarity(int refresh);
    /* 34 */ virtual void SetControlPolarity(short polarity);
    /* 35 */ virtual short GetControlPolarity(int refresh);
    /* 36 */ virtual void SetControlLine(short state);
    /* 37 */ virtual short GetControlLine(int refresh);
    /* 38 */ virtual int MeasureFlag();
    /* 39 */ virtual void SetHandshake(short mode);
    /* 40 */ virtual short GetHandshake(int refresh);
    /* 41 */ virtual void SetHandshakeDelay(double seconds);
    /* 42 */ virtual double GetHandshakeDelay(int refresh);
    /* 43 */ virtual void SetTraceName(const std::string& name);
    /* 44 */ virtual void SetTraceSize(int size);
    /* 45 */ virtual int GetTraceSize(int refresh);
    /* 46 */ virtual void SendTrace();
    /* 47 */ virtual void FetchTrace();
    /* 48 */ virtual void TransferTrace();
    /* 49 */ virtual void DeleteAllTraces();
    /* 50 */ virtual void DeleteTrace();
    /* 51 */ virtual int GetTraceCatalog(std::string& catalog);
    /* 52 */ virtual int IsBusy();

    // ---- Helpers (non-virtual) --------------------------------------------
    // Every helper stays within the 12 ports: a group that would run past port 11 is cut there,
    // and a currentPort outside 0..11 addresses no port at all.

    // Sets every member to its reset value and allocates a 1-byte trace buffer.
    void ResetState();
    // Data text of the current group from `data` (fromMonitor 0) or `monitor` (nonzero).
    void FormatData(std::string& text, int fromMonitor) const;
    // Clears `data` of the current group and parses text (hexadecimal or decimal) into it.
    void ParseData(const std::string& text);
    // Stores up to three 32-bit words into the current group; target 0 data, 1 monitor, 2 both.
    void StoreValue(int first, int second, int third, int target);
    // Stores the low `count` bytes of value into ports startPort.., least significant byte last.
    void StoreBytes(int value, int startPort, int count, int toMonitor);
    // The current bit from data or monitor; -1 when its byte is unknown and ignoreUnknown is 0.
    int GetStoredBit(int fromMonitor, int ignoreUnknown) const;
    // Sets (value nonzero) or clears the current bit; target 0 data, 1 monitor, 2 both.
    void SetStoredBit(int value, int target);
    // The port whose group contains currentPort.
    int FindGroupStart() const;
    // Writes direction into `direction` of every port of the current group.
    void SetPortDirection(short newDirection);
    // Writes -128 into `data` and `monitor` of every port of the current group.
    void InvalidateData();

    // Trace helpers.
    // Upper-cases and trims text and stores it (at most kTraceNameMax characters) in traceName.
    void StoreTraceName(const std::string& text);
    // 1 for a request below 1, 32000 above 32000, else the request.
    static int ClampTraceSize(int size);
    // Replaces traceData by traceSize bytes (see instrument.cpp for the failure paths);
    // throws std::bad_alloc when even the fallback allocation fails.
    void AllocateTraceBuffer();
    // Sets every byte of traceData to the low 8 bits of traceFill.
    void FillTrace();
    // Byte at traceIndex + offset as a signed 8-bit value, or 0 beyond traceSize.
    short GetTraceByte(int offset) const;
    // Stores min(max(value, -128), 255) at traceIndex + offset; dropped beyond traceSize.
    void SetTraceByte(int value, int offset);
    // Decimal number in text ("abc-12x5" gives -12); 0 without digits.
    static int ParseDecimal(const std::string& text);
    // Hexadecimal digits of text, others skipped; 0 without digits.
    static int ParseHexDigits(const std::string& text);
    // Takes the first quoted name (at most 12 characters) off a catalogue reply.
    static void NextCatalogEntry(std::string& catalog, std::string& name);
    // Whether the catalogue reply lists `name` as one of its entries (a whole entry, never a
    // part of a longer name).
    static bool CatalogListsName(const std::string& catalog, const std::string& name);

    // ---- Small shared helpers (additions for the implementations and the panels) -------------
    // Number of ports of the group starting at `start`: width[start] cut at port 11; 0 when
    // start is not a port or the width is not positive.
    int GroupLength(int start) const;
    // The width of the current port as a group length (GroupLength(currentPort)).
    int CurrentGroupLength() const { return GroupLength(currentPort); }
    // Module keywords: width ("BYTE", "WORD", "LWOR", "LW64", "LW96"; anything else BYTE),
    // polarity ("POS" for 0, "NEG" otherwise), handshake mode ("NONE" outside 1..5).
    static const char* WidthKeyword(int width);
    static const char* PolarityKeyword(int polarity);
    static const char* HandshakeKeyword(int mode);
    // Trace name tests: empty; internal pattern (leading '&'); sendable (neither).
    bool TraceNameEmpty() const { return traceName[0] == '\0'; }
    bool TraceNameInternal() const { return traceName[0] == '&'; }
    bool TraceNameSendable() const { return !TraceNameEmpty() && !TraceNameInternal(); }
    // traceName = "".
    void ClearTraceName() { traceName[0] = '\0'; }

    // ---- Model and selection ----------------------------------------------------------------
    // The panels change the selection and the settings they own through these, never by writing
    // the fields, so that each field's range rule holds in one place.

    // The rules of the application's model (GetModelNumber).
    const SModelTraits& Traits() { return ModelTraitsOf(GetModelNumber()); }
    // currentPort = port; a number that names none of the 12 ports leaves the selection as it is.
    void SelectPort(int port);
    // Highest bit number of the current port's group: 8 x its width - 1 (a width below 1, or no
    // current port, counts as 1 byte).
    int MaxBit() const;
    // currentBit = bit kept within 0 .. MaxBit().
    void SelectBit(int bit);
    // Stores `bytes` as the width of the current port when the model offers such a group there
    // (SModelTraits::OffersWidth); returns whether it did.
    bool SetPortWidth(int bytes);
    // traceFill = fill kept within 0..255.
    void SetTraceFill(int fill);
    // traceIndex = index, or 0 for a negative index.
    void SetTraceIndex(int index);
    // traceFileType = 0 (binary) for 0, 1 (ASCII-hex) for any other type.
    void SetTraceFileType(int type);

    // The application side (trace buffer, message box, discovery results).
    CInstrumentHost& Host() const { return *m_host; }
    CTraceBuffer& TraceData() const { return m_host->GetTraceBuffer(); }

    // ---- Shadow state, in declaration order ---------------------------------------
    using PortShorts = std::array<short, kPortCount>;
    using PortDoubles = std::array<double, kPortCount>;

    std::uint32_t session = 0;  // driver-library session (live only)
    int sessionValid = 0;       // 1 once the live instrument has set session
    short currentPort = 0;      // 0..11
    short currentBit = 0;       // 0 .. 8 x width - 1
    PortShorts direction{};     // 1 = drives (Apply), 0 = samples (Measure)
    PortShorts width{};         // 1, 2, 4, 8 or 12
    PortShorts data{};          // 0..255, negative = unknown
    PortShorts monitor{};       // 0..255, negative = unknown
    PortShorts dataPolarity{};
    PortShorts flagPolarity{};
    PortShorts controlPolarity{};
    PortShorts controlState{};
    PortShorts handshake{};
    PortDoubles handshakeDelay{};  // seconds
    char traceName[16] = {};       // upper case, NUL-terminated, at most 12 characters
    int traceSize = 1;             // 1..32000
    short traceFill = 0;           // 0..255 (kTraceFillMax)
    int traceIndex = 0;            // first trace byte shown by the trace panel
    short traceFileType = 0;       // 0 binary, nonzero ASCII-hex
    short detectionSuspended = 0;  // live only; ResetState leaves it

protected:
    // The host must outlive the instrument. Construction does not run ResetState (
    // the start-up sequence calls Reset); it only gives the members their reset values without
    // touching the trace buffer.
    explicit CInstrument(CInstrumentHost& host);

private:
    // The byte of the current bit: its port, or -1 when that is not one of the 12 ports.
    int CurrentBitPort() const;
    void StoreByte(int port, int value, int toMonitor);

    CInstrumentHost* m_host;
};

static_assert(sizeof(short) == 2 && sizeof(int) == 4, "the shadow state needs 16/32-bit types");
