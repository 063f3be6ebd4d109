// The live instrument's guarded I/O step, system operations and port settings (its trace
// operations are in live_trace.cpp).
#include "instrument/live_instrument.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <utility>

#include "instrument/live_instrument_calls.h"

namespace {

std::string PortText(int port) {
    return std::to_string(port);
}

// "DIG:DATA<p>:<KW>" for the width of a group.
std::string DataPrefix(int port, int width) {
    return "DIG:DATA" + PortText(port) + ":" + CInstrument::WidthKeyword(width);
}

// The 32-bit value of four consecutive data bytes, the first one most significant.
std::int32_t Word32(const CInstrument::PortShorts& data, int start) {
    // Builds the word big-endian from the low byte of each shadow short. For example, data[0..3] =
    // 0x12, 0x34, 0x56, 0x78 gives 0x12345678.
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i) {
        const int port = start + i;
        // Ports past the last one read as zero. A group that runs off the end of the port table is
        // therefore padded with low-order zero bytes instead of indexing outside `data`.
        const int byte = (port >= 0 && port < kPortCount) ? (data[port] & 0xFF) : 0;
        value = (value << 8) | static_cast<std::uint32_t>(byte);
    }
    // A first byte of 0x80 or more gives a negative value. The driver receives the bit pattern
    // unchanged.
    return static_cast<std::int32_t>(value);
}

}  // namespace

CLiveInstrument::CLiveInstrument(CInstrumentHost& host, ViSession newSession,
                                 std::unique_ptr<CDriverLibrary> driver)
    : CInstrument(host), driverLibrary(std::move(driver)), m_ioTrace(CIoTrace::FromEnvironment()) {
    // Without a driver, an empty entry table is installed. Every Call then returns
    // VI_ERROR_NSUP_OPER instead of calling through null.
    if (!driverLibrary) driverLibrary = std::make_unique<CDriverLibrary>(SDriverEntryPoints{});
    session = newSession;
    // Marks the session as open, so GetSlot, GetLogicalAddress, GetResourceName and
    // GetInterfaceType ask the host instead of returning their fallbacks.
    sessionValid = 1;
    busy = 0;
    detectionSuspended = 0;
}

CLiveInstrument::~CLiveInstrument() {
    // Close goes through Entry(), which dereferences driverLibrary, so it must run before the
    // library is released.
    Close();
    driverLibrary.reset();
    resourceName.clear();
}

// ---- The guarded I/O step ------------------------------------------------------------------

void CLiveInstrument::BeginIo() {
    // A refused re-entry leaves busy set, so the operation already running keeps its claim.
    if (busy != 0) {
        lastStatus = kStatusBusy;
        throw CUserException();
    }
    busy = 1;
}

void CLiveInstrument::RestoreErrorDetection() {
    // Only WritePortData and TransferTrace set detectionSuspended, after a successful transfer.
    // Every other call returns here at once.
    if (detectionSuspended == 0) return;
    // The device clear ends whatever the module was still doing after the transfer. It clears
    // busy as well; the operation that is running keeps its claim on the instrument, so busy is
    // put back until its own call has finished.
    const int wasBusy = busy;
    // DeviceClear's status is neither checked nor recorded, so a failed clear still re-enables the
    // error query.
    DeviceClear();
    Call(Entry().errorQueryDetect, session, static_cast<ViBoolean>(1));
    detectionSuspended = 0;
    busy = wasBusy;
}

int CLiveInstrument::Port() {
    if (currentPort < 0 || currentPort >= kPortCount) {
        lastStatus = VI_ERROR_INV_PARAMETER;
        throw CUserException();
    }
    return currentPort;
}

void CLiveInstrument::Check(ViStatus status) {
    // busy is cleared before any throw, so a failed call never leaves the instrument claimed.
    // lastStatus keeps positive warning codes as well.
    busy = 0;
    lastStatus = status;
    if (status < 0) throw CUserException();
}

short CLiveInstrument::QueryInt16(const std::string& query) {
    ViInt16 reply = 0;
    GuardedCall(Entry().cmdInt16Q, query.c_str(), &reply);
    return reply;
}

int CLiveInstrument::QueryInt32(const std::string& query) {
    ViInt32 reply = 0;
    GuardedCall(Entry().cmdInt32Q, query.c_str(), &reply);
    return reply;
}

std::string CLiveInstrument::QueryString(const std::string& query) {
    std::array<char, 32> reply{};
    // The driver is told 31 bytes, which keeps the last of the 32 free for the terminator written
    // below.
    GuardedCall(Entry().cmdStringQ, query.c_str(), static_cast<ViInt32>(31), reply.data());
    reply.back() = '\0';
    return BufferText(reply);
}

void CLiveInstrument::Command(const std::string& command) {
    GuardedCall(Entry().cmd, command.c_str());
}

void CLiveInstrument::CommandInt(const std::string& command, int value) {
    GuardedCall(Entry().cmdInt, command.c_str(), static_cast<ViInt32>(value));
}

// ---- System operations ---------------------------------------------------------------------

void CLiveInstrument::Reset() {
    BeginIo();
    // Check throws on failure, so ResetState runs only after the module has actually reset. Its
    // shadow state is otherwise left alone.
    Check(Call(Entry().reset, session));
    RestoreErrorDetection();
    ResetState();
}

void CLiveInstrument::SelfTest(std::string& result) {
    // Cleared first, so a refused or failed self-test leaves an empty result.
    result.clear();
    RestoreErrorDetection();
    BeginIo();
    ViInt16 code = 0;
    std::array<char, TQT5150_TEXT_BUFFER + 1> message{};
    Check(Call(Entry().selfTest, session, &code, message.data()));
    message.back() = '\0';
    // For example, code 0 and message "OK" give "0, OK". The text is then cut to
    // kSelfTestResultSize - 1 characters.
    result = std::to_string(code) + ", " + BufferText(message);
    if (result.size() > kSelfTestResultSize - 1) result.resize(kSelfTestResultSize - 1);
}

short CLiveInstrument::QueryOperationComplete() {
    return QueryInt16("*OPC?");
}

void CLiveInstrument::DeviceClear() {
    // Not guarded: it runs even while busy, ignores the driver status and always ends the claim.
    Call(Entry().dcl, session);
    busy = 0;
}

void CLiveInstrument::Close() {
    // The status is ignored, so closing never throws; it also runs from the destructor.
    Call(Entry().close, session);
}

short CLiveInstrument::ReadStatusByte() {
    ViInt16 value = 0;
    BeginIo();
    Check(Call(Entry().readStatusByte, session, &value));
    return value;
}

void CLiveInstrument::ErrorQuery(int& code, std::string& message) {
    code = 0;
    message.clear();
    // Never raises: the status panel and the error report call it without a handler. While
    // another operation is in progress it reports the busy status and an empty queue.
    if (busy != 0) {
        lastStatus = kStatusBusy;
        return;
    }
    RestoreErrorDetection();
    busy = 1;
    ViInt32 number = 0;
    std::array<char, TQT5150_TEXT_BUFFER + 1> text{};
    // Unlike the guarded step, the status is recorded but never raised.
    const ViStatus status = Call(Entry().errorQuery, session, &number, text.data());
    lastStatus = status;
    busy = 0;
    text.back() = '\0';
    code = number;
    message = BufferText(text);
    if (message.size() > kErrorMessageSize - 1) message.resize(kErrorMessageSize - 1);
    // After a time-out the module is cleared and the user told. DeviceClear leaves busy at 0.
    if (status == kStatusTimeout) {
        DeviceClear();
        Host().MessageBox(kMsgTimeOut);
    }
}

int CLiveInstrument::GetLastStatus() {
    return lastStatus;
}

int CLiveInstrument::GetSlot() {
    return sessionValid ? Host().GetInstrumentSlot() : -1;
}

int CLiveInstrument::GetLogicalAddress() {
    return sessionValid ? Host().GetInstrumentLogicalAddress() : -1;
}

std::string CLiveInstrument::GetResourceName() {
    // Cached in resourceName; "Addr Unknown" when no session is open.
    resourceName = sessionValid ? Host().GetInstrumentResourceName() : std::string("Addr Unknown");
    return resourceName;
}

short CLiveInstrument::GetInterfaceType() {
    return sessionValid ? Host().GetInstrumentIntfType() : static_cast<short>(0);
}

int CLiveInstrument::IsBusy() {
    return busy;
}

// ---- Port data -----------------------------------------------------------------------------

short CLiveInstrument::GetPortDirection(int refresh) {
    const int p = Port();
    // When the module does not answer queries, or refresh is 0, the shadow direction is returned
    // unchanged.
    if (refresh != 0 && QueriesModule()) {
        const short reply = QueryInt16("DIG:IO" + PortText(p) + "?");
        // The shadow is the inverse of the reply: a reply of 0 stores 1, and any other reply
        // stores 0.
        direction[p] = reply == 0 ? 1 : 0;
    }
    return direction[p];
}

void CLiveInstrument::ReadPortData(std::string& text) {
    const ViInt16 port = static_cast<ViInt16>(Port());
    const SDriverEntryPoints& e = Entry();
    ViInt32 first = 0;
    ViInt32 second = 0;
    ViInt32 third = 0;
    ViInt16 shortValue = 0;
    // The width index picks the entry point: 1 word, 2 longword, 3 two words, 4 three words,
    // anything else a byte. Byte and word replies are widened into `first`, and the unused words
    // stay 0.
    switch (CDriverLibrary::WidthIndex(width[port])) {
        case 1:
            GuardedCall(e.measWordQ, port, &shortValue);
            first = shortValue;
            break;
        case 2:
            GuardedCall(e.measLwordQ, port, &first);
            break;
        case 3:
            GuardedCall(e.measLw64Q, port, &first, &second);
            break;
        case 4:
            GuardedCall(e.measLw96Q, port, &first, &second, &third);
            break;
        default:
            GuardedCall(e.measByteQ, port, &shortValue);
            first = shortValue;
            break;
    }
    // Reached only when the query succeeded, because GuardedCall throws otherwise. The 0 here
    // matches the one passed to FormatData.
    StoreValue(first, second, third, 0);
    FormatData(text, 0);
}

void CLiveInstrument::GetPortDataText(std::string& text, int) {
    // Formats the shadow data without any driver call; the second argument is not used.
    FormatData(text, 0);
}

void CLiveInstrument::WritePortData(const std::string& text) {
    // The port is checked before anything changes, so a bad one leaves the instrument idle and
    // its shadow data as it was.
    const int p = Port();
    // BeginIo throws before ParseData, so a refused re-entry leaves `data` untouched.
    BeginIo();
    const PortShorts saved = data;
    ParseData(text);
    // This runs after BeginIo, and RestoreErrorDetection puts busy back after its device clear, so
    // the claim survives.
    RestoreErrorDetection();
    const SDriverEntryPoints& e = Entry();
    // The driver's automatic error query stays off for the transfer. The status of this switch is
    // not checked.
    Call(e.errorQueryDetect, session, static_cast<ViBoolean>(0));

    const auto byteAt = [this](int port) { return (port < kPortCount) ? (data[port] & 0xFF) : 0; };
    ViStatus status = 0;
    switch (CDriverLibrary::WidthIndex(width[p])) {
        case 1:
            status = Call(
                e.sourWord, session, static_cast<ViInt16>(p),
                static_cast<ViInt16>(static_cast<std::uint16_t>(byteAt(p) * 256 + byteAt(p + 1))));
            break;
        case 2:
            status = Call(e.sourLword, session, static_cast<ViInt16>(p), Word32(data, p));
            break;
        case 3:
            status = Call(e.sourLw64, session, static_cast<ViInt16>(p), Word32(data, p),
                          Word32(data, p + 4));
            break;
        case 4:
            status = Call(e.sourLw96, session, static_cast<ViInt16>(p), Word32(data, p),
                          Word32(data, p + 4), Word32(data, p + 8));
            break;
        default:
            status =
                Call(e.sourByte, session, static_cast<ViInt16>(p), static_cast<ViInt16>(byteAt(p)));
            break;
    }
    // Check is not used here, because a failure must also switch detection back on and restore the
    // shadow data before throwing.
    busy = 0;
    lastStatus = status;
    if (status < 0) {
        Call(e.errorQueryDetect, session, static_cast<ViBoolean>(1));
        data = saved;
        throw CUserException();
    }
    // Detection stays off until the next guarded step, where RestoreErrorDetection clears the
    // device and switches it back on.
    detectionSuspended = 1;
}

void CLiveInstrument::MonitorPortData(std::string& text, int refresh) {
    if (refresh != 0 && QueriesModule()) {
        const int p = Port();
        int first = 0;
        int second = 0;
        int third = 0;
        // For the 64- and 96-bit groups the higher ports are read first. `first` always holds the
        // port-0 word.
        switch (CDriverLibrary::WidthIndex(width[p])) {
            case 1:
                first = QueryInt16(DataPrefix(p, 2) + ":MON?");
                break;
            case 2:
                first = QueryInt32(DataPrefix(p, 4) + ":MON?");
                break;
            case 3:
                // Such groups exist only at port 0, so the words are those of ports 0 and 4.
                second = QueryInt32("DIG:DATA4:LWOR:MON?");
                first = QueryInt32("DIG:DATA0:LWOR:MON?");
                break;
            case 4:
                third = QueryInt32("DIG:DATA8:LWOR:MON?");
                second = QueryInt32("DIG:DATA4:LWOR:MON?");
                first = QueryInt32("DIG:DATA0:LWOR:MON?");
                break;
            default:
                first = QueryInt16(DataPrefix(p, 1) + ":MON?");
                break;
        }
        // Stored only when the module was queried; otherwise FormatData shows the shadow monitor
        // value.
        StoreValue(first, second, third, 1);
    }
    FormatData(text, 1);
}

// ---- Bits ----------------------------------------------------------------------------------

std::string CLiveInstrument::BitHeader() {
    const int p = Port();
    return DataPrefix(p, width[p]) + ":BIT" + std::to_string(currentBit);
}

int CLiveInstrument::MeasureBit() {
    // Queries the module even when QueriesModule is false, and stores the reply in the shadow.
    const int reply = QueryInt16("MEAS:" + BitHeader() + "?");
    SetStoredBit(reply, 0);
    return reply;
}

int CLiveInstrument::GetBit(int refresh) {
    if (refresh == 1 && QueriesModule()) SetStoredBit(QueryInt16(BitHeader() + "?"), 0);
    // A refresh of -1 passes 1 as GetStoredBit's second argument. Values other than 1 and -1 read
    // the shadow only.
    return GetStoredBit(0, refresh == -1 ? 1 : 0);
}

void CLiveInstrument::SetBit(int value) {
    CommandInt(BitHeader(), value);
    SetStoredBit(value, 0);
}

void CLiveInstrument::MonitorBit(std::string& text, int refresh) {
    if (refresh != 0 && QueriesModule()) {
        const int reply = QueryInt16(BitHeader() + ":MON?");
        SetStoredBit(reply, 1);
        // A reply of 0 or 1 becomes the single character '0' or '1'.
        text.assign(1, static_cast<char>('0' + reply));
        return;
    }
    const int bit = GetStoredBit(1, 0);
    // A negative stored bit is shown as '*'.
    text.assign(1, bit < 0 ? '*' : static_cast<char>('0' + bit));
}

// ---- Polarity, control line, flag ----------------------------------------------------------

short CLiveInstrument::DecodePolarity(const std::string& reply) {
    const bool negative =
        (!reply.empty() && reply[0] == 'N') || (reply.size() > 1 && reply[1] == 'N');
    return negative ? 1 : 0;
}

void CLiveInstrument::SetDataPolarity(short polarity) {
    const int p = Port();
    Command(DataPrefix(p, width[p]) + ":POL " + PolarityKeyword(polarity));
    // The whole group's shadow, CurrentGroupLength ports from p, is filled only after the command
    // succeeded.
    std::fill_n(dataPolarity.begin() + p, CurrentGroupLength(), polarity);
}

short CLiveInstrument::GetDataPolarity(int refresh) {
    const int p = Port();
    // The query uses the single-port prefix, and only port p's shadow is updated.
    if (refresh != 0) dataPolarity[p] = DecodePolarity(QueryString(DataPrefix(p, 1) + ":POL?"));
    return dataPolarity[p];
}

void CLiveInstrument::SetLinePolarity(const char* line, PortShorts& shadow, short polarity) {
    const int p = Port();
    const int n = CurrentGroupLength();
    for (int i = 0; i < n; ++i) {
        Command(line + PortText(p + i) + ":POL " + PolarityKeyword(polarity));
        // Each port's shadow follows its own command. A failure partway through leaves the earlier
        // ports updated and the rest unchanged.
        shadow[p + i] = polarity;
    }
}

short CLiveInstrument::GetLinePolarity(const char* line, PortShorts& shadow, int refresh) {
    const int p = Port();
    if (refresh != 0) shadow[p] = DecodePolarity(QueryString(line + PortText(p) + ":POL?"));
    return shadow[p];
}

void CLiveInstrument::SetFlagPolarity(short polarity) {
    SetLinePolarity("DIG:FLAG", flagPolarity, polarity);
}

short CLiveInstrument::GetFlagPolarity(int refresh) {
    return GetLinePolarity("DIG:FLAG", flagPolarity, refresh);
}

void CLiveInstrument::SetControlPolarity(short polarity) {
    SetLinePolarity("DIG:CONT", controlPolarity, polarity);
}

short CLiveInstrument::GetControlPolarity(int refresh) {
    return GetLinePolarity("DIG:CONT", controlPolarity, refresh);
}

void CLiveInstrument::SetControlLine(short state) {
    const int p = Port();
    // Returns without any command or shadow change while this port's handshake shadow is anything
    // but kHandshakeNone.
    if (handshake[p] != kHandshakeNone) return;
    const int n = CurrentGroupLength();
    for (int i = 0; i < n; ++i) {
        // For example, port 3 and state 1 send "DIG:CONT3 " with the value 1 as the integer
        // argument.
        CommandInt("DIG:CONT" + PortText(p + i) + " ", state);
        controlState[p + i] = state;
    }
}

short CLiveInstrument::GetControlLine(int refresh) {
    const int p = Port();
    if (refresh != 0 && QueriesModule())
        controlState[p] = QueryInt16("DIG:CONT" + PortText(p) + "?");
    return controlState[p];
}

int CLiveInstrument::MeasureFlag() {
    // The measured flag is returned only; no shadow keeps it.
    return QueryInt16("MEAS:DIG:FLAG" + PortText(Port()) + "?");
}

// ---- Handshake -----------------------------------------------------------------------------

short CLiveInstrument::DecodeHandshake(const std::string& reply) {
    std::string_view text(reply);
    // A quoted reply is read from its first letter. For example, "\"PULS" gives kHandshakePulse
    // and "PART" gives kHandshakePart.
    if (!text.empty() && text[0] == '"') text.remove_prefix(1);
    if (text.empty()) return kHandshakeNone;
    switch (text[0]) {
        case 'L':
            return kHandshakeLead;
        case 'T':
            return kHandshakeTrail;
        case 'P':
            return (text.size() > 1 && text[1] == 'U') ? kHandshakePulse : kHandshakePart;
        case 'S':
            return kHandshakeStrobe;
        default:
            return kHandshakeNone;
    }
}

void CLiveInstrument::SetHandshake(short mode) {
    // Called only to validate currentPort. The command and shadow fill start at the group's first
    // port, which may lie below currentPort.
    Port();
    const int s = FindGroupStart();
    Command(DataPrefix(s, width[s]) + ":HAND " + HandshakeKeyword(mode));
    std::fill_n(handshake.begin() + s, GroupLength(s), mode);
}

short CLiveInstrument::GetHandshake(int refresh) {
    const int p = Port();
    if (refresh != 0) handshake[p] = DecodeHandshake(QueryString(DataPrefix(p, 1) + ":HAND?"));
    return handshake[p];
}

void CLiveInstrument::SetHandshakeDelay(double seconds) {
    const int p = Port();
    const std::string command = DataPrefix(p, width[p]) + ":HAND:DEL ";
    // The delay goes as a real through cmdReal. The shadow is filled over the group only if the
    // call did not throw.
    GuardedCall(Entry().cmdReal, command.c_str(), static_cast<ViReal64>(seconds));
    std::fill_n(handshakeDelay.begin() + p, CurrentGroupLength(), seconds);
}

double CLiveInstrument::GetHandshakeDelay(int refresh) {
    const int p = Port();
    if (refresh != 0) {
        const std::string query = DataPrefix(p, 1) + ":HAND:DEL?";
        ViReal64 reply = 0.0;
        GuardedCall(Entry().cmdReal64Q, query.c_str(), &reply);
        // Stored only after the guarded query succeeded, so a failed query leaves the previous
        // delay.
        handshakeDelay[p] = reply;
    }
    return handshakeDelay[p];
}
