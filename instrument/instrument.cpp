/*
 * Gives the instrument its fixed answers when no module is behind it, and keeps the shadow state
 * of ports and traces that subclasses share. Per-port arrays are indexed by port number and
 * currentPort picks the one the calls act on. A port group starts at currentPort, spans width
 * bytes cut at kPortCount, and has its most significant byte at the lowest port. Data and monitor
 * bytes are 0 to 255, or negative when unknown; ParseData fills the group from text, FormatData
 * shows it, and the bit calls reach it through currentBit.
 */
#include "instrument/instrument.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "instrument/instrument_detail.h"

using namespace instrument_detail;

// Same defaults ResetState gives these four arrays: one-byte ports, every data and monitor byte
// unknown (-1, shown as "**"), and a 2 µs handshake delay.
CInstrument::CInstrument(CInstrumentHost& host) : m_host(&host) {
    width.fill(1);
    data.fill(-1);
    monitor.fill(-1);
    handshakeDelay.fill(2e-6);
}

// ---- Base defaults ---------------------------------------------------------------

CInstrument::~CInstrument() = default;
void CInstrument::Reset() {}
void CInstrument::SelfTest(std::string& result) {
    result = "0";
}
void CInstrument::Spare3() {}
void CInstrument::Spare4() {}
void CInstrument::Spare5() {}
short CInstrument::QueryOperationComplete() {
    return 0;
}
void CInstrument::DeviceClear() {}
void CInstrument::Close() {}
short CInstrument::ReadStatusByte() {
    return 0;
}
void CInstrument::Spare10() {}
void CInstrument::Spare11(int) {}
int CInstrument::GetDefaultTimeOut() {
    return 2000;
}

void CInstrument::ErrorQuery(int& code, std::string& message) {
    code = 0;
    message = "None";
}

int CInstrument::GetLastStatus() {
    return 0;
}
int CInstrument::GetSlot() {
    return -1;
}
int CInstrument::GetLogicalAddress() {
    return -1;
}
std::string CInstrument::GetResourceName() {
    return "Addr Unknown";
}
short CInstrument::GetModelNumber() {
    return m_host->GetInstrumentModel();
}
short CInstrument::GetInterfaceType() {
    return 0;
}
void CInstrument::Spare20() {}

// The port getters ignore their int argument and read currentPort; an out-of-range currentPort
// reads 0.
short CInstrument::GetPortDirection(int) {
    return IsPort(currentPort) ? direction[currentPort] : short{0};
}

void CInstrument::ReadPortData(std::string& text) {
    text = "FF";
}
void CInstrument::GetPortDataText(std::string& text, int) {
    text = "FF";
}
void CInstrument::WritePortData(const std::string&) {}
int CInstrument::MeasureBit() {
    return 1;
}
int CInstrument::GetBit(int) {
    return 1;
}
void CInstrument::SetBit(int) {}
void CInstrument::MonitorPortData(std::string& text, int) {
    text = "FF";
}
void CInstrument::MonitorBit(std::string& text, int) {
    text = "1";
}

void CInstrument::SetDataPolarity(short polarity) {
    if (IsPort(currentPort)) dataPolarity[currentPort] = polarity;
}
short CInstrument::GetDataPolarity(int) {
    return IsPort(currentPort) ? dataPolarity[currentPort] : short{0};
}
void CInstrument::SetFlagPolarity(short polarity) {
    if (IsPort(currentPort)) flagPolarity[currentPort] = polarity;
}
short CInstrument::GetFlagPolarity(int) {
    return IsPort(currentPort) ? flagPolarity[currentPort] : short{0};
}
void CInstrument::SetControlPolarity(short polarity) {
    if (IsPort(currentPort)) controlPolarity[currentPort] = polarity;
}
short CInstrument::GetControlPolarity(int) {
    return IsPort(currentPort) ? controlPolarity[currentPort] : short{0};
}
void CInstrument::SetControlLine(short state) {
    if (IsPort(currentPort)) controlState[currentPort] = state;
}
short CInstrument::GetControlLine(int) {
    return IsPort(currentPort) ? controlState[currentPort] : short{0};
}
// With no hardware, the flag reads 0 on a port whose flag polarity is nonzero and 1 otherwise,
// including when currentPort is out of range.
int CInstrument::MeasureFlag() {
    return (IsPort(currentPort) && flagPolarity[currentPort] != 0) ? 0 : 1;
}
void CInstrument::SetHandshake(short mode) {
    if (IsPort(currentPort)) handshake[currentPort] = mode;
}
short CInstrument::GetHandshake(int) {
    return IsPort(currentPort) ? handshake[currentPort] : short{0};
}
void CInstrument::SetHandshakeDelay(double seconds) {
    if (IsPort(currentPort)) handshakeDelay[currentPort] = seconds;
}
double CInstrument::GetHandshakeDelay(int) {
    return IsPort(currentPort) ? handshakeDelay[currentPort] : 0.0;
}

// traceName must hold kTraceNameMax + 1 chars, since the terminator lands at index n.
void CInstrument::SetTraceName(const std::string& name) {
    // A plain bounded copy (no normalising), up to the first NUL.
    const std::size_t n = std::min(std::strlen(name.c_str()), std::size_t{kTraceNameMax});
    std::memcpy(traceName, name.data(), n);
    traceName[n] = '\0';
}

void CInstrument::SetTraceSize(int size) {
    traceSize = size;
}
int CInstrument::GetTraceSize(int) {
    return traceSize;
}
void CInstrument::SendTrace() {}
void CInstrument::FetchTrace() {}
void CInstrument::TransferTrace() {}
// In the base class deleting traces only clears the stored name.
void CInstrument::DeleteAllTraces() {
    ClearTraceName();
}
void CInstrument::DeleteTrace() {
    ClearTraceName();
}

int CInstrument::GetTraceCatalog(std::string& catalog) {
    catalog.clear();
    return 0;
}

int CInstrument::IsBusy() {
    return 0;
}

// ---- Shadow-state helpers --------------------------------------------------------

void CInstrument::ResetState() {
    currentPort = 0;
    currentBit = 0;
    traceSize = 1;
    traceIndex = 0;
    AllocateTraceBuffer();
    traceFill = 0;
    ClearTraceName();
    traceFileType = 0;
    direction.fill(0);
    width.fill(1);
    data.fill(-1);
    monitor.fill(-1);
    dataPolarity.fill(0);
    flagPolarity.fill(0);
    controlPolarity.fill(0);
    controlState.fill(0);
    handshake.fill(0);
    handshakeDelay.fill(2e-6);
}

void CInstrument::SelectPort(int port) {
    if (IsPort(port)) currentPort = static_cast<short>(port);
}

// Highest bit number of the current group, e.g. width 4 gives 31; a width of 0 or a bad port
// counts as one byte, giving 7, so the clamp in SelectBit always has a non-negative upper bound.
int CInstrument::MaxBit() const {
    const int w = IsPort(currentPort) ? width[currentPort] : 1;
    return 8 * std::max(w, 1) - 1;
}

void CInstrument::SelectBit(int bit) {
    // Out-of-range bits are pulled to the nearest end, e.g. bit 40 on a two-byte port becomes 15
    // and -3 becomes 0.
    currentBit = static_cast<short>(std::clamp(bit, 0, MaxBit()));
}

bool CInstrument::SetPortWidth(int bytes) {
    // A width the model's traits don't offer for this port leaves the width unchanged and returns
    // false.
    if (!IsPort(currentPort) || !Traits().OffersWidth(currentPort, bytes)) return false;
    width[currentPort] = static_cast<short>(bytes);
    return true;
}

void CInstrument::SetTraceFill(int fill) {
    traceFill = static_cast<short>(std::clamp(fill, 0, kTraceFillMax));
}

void CInstrument::SetTraceIndex(int index) {
    traceIndex = std::max(index, 0);
}

void CInstrument::SetTraceFileType(int type) {
    // Any nonzero type is stored as 1.
    traceFileType = static_cast<short>(type != 0 ? 1 : 0);
}

// Width cut at the last port, e.g. width 4 starting two ports before kPortCount gives 2; a
// non-positive width gives 0.
int CInstrument::GroupLength(int start) const {
    if (!IsPort(start)) return 0;
    const int w = width[start];
    if (w <= 0) return 0;
    return std::min(w, kPortCount - start);
}

// Bytes go out most significant first as two hex digits each, with " 0x" after every fourth byte
// but the last, e.g. eight ports holding 01 to 08 give "0x01020304 0x05060708". Any negative byte,
// -1 or -128, shows as "**".
void CInstrument::FormatData(std::string& text, int fromMonitor) const {
    const PortShorts& source = fromMonitor ? monitor : data;
    const int n = CurrentGroupLength();
    text = "0x";
    for (int i = 0; i < n; ++i) {
        const int v = source[currentPort + i];
        if (v < 0) {
            text += "**";
        } else {
            text += kHexDigits[(v >> 4) & 0xF];
            text += kHexDigits[v & 0xF];
        }
        if (i % 4 == 3 && i + 1 < n) text += " 0x";
    }
}

namespace {

// ParseData's hexadecimal form into the n ports of the group starting at p: pairs of digits
// from the least significant end, a "0x" closing a 32-bit word.
void ParseHexData(CInstrument& in, const std::string& text, int p, int n) {
    // Reads the text from its end, filling pos from n - 1 down: the rightmost digit of a pair is
    // the low nibble. A "0x" flushes a lone nibble as its own byte, then aligns pos to a 32-bit
    // word, so with n = 8, "0x12 0x3456" gives 0x56 at pos 7 and 0x34 at 6, jumps from 5 to 3, and
    // stores 0x12 there, leaving ports 4 and 5 at 0. Characters that are not hex digits are
    // skipped.
    CInstrument::PortShorts& data = in.data;
    int pos = n - 1;
    int pending = -1;  // a low nibble waiting for its high nibble
    long long i = static_cast<long long>(text.size()) - 1;
    while (i >= 0 && pos >= 0) {
        const char c = text[static_cast<std::size_t>(i)];
        if (c == 'x' && i > 0 && text[static_cast<std::size_t>(i - 1)] == '0') {
            if (pending >= 0) {
                data[p + pos] = static_cast<short>(pending);
                --pos;
                pending = -1;
            }
            if (pos > 7) {
                pos = 7;
            } else if (pos >= 4 && pos <= 6) {
                pos = 3;
            }
            i -= 2;
            continue;
        }
        const int d = HexDigitValue(c);
        if (d >= 0) {
            if (pending < 0) {
                pending = d;
            } else {
                data[p + pos] = static_cast<short>(d * 16 + pending);
                --pos;
                pending = -1;
            }
        }
        --i;
    }
    // A leading odd nibble with no "0x" before it becomes a byte of its own, e.g. "ABC" gives 0x0A
    // and 0xBC.
    if (pending >= 0 && pos >= 0) data[p + pos] = static_cast<short>(pending);
}

// ParseData's decimal form into the n ports of the group starting at p.
void ParseDecimalData(CInstrument& in, const std::string& text, int p, int n) {
    // Chunks of c bytes from the most significant end; the last chunk of a group cut at port 11
    // may be shorter (it then takes the number's low bytes).
    const int c = std::min(n, 4);
    // Each number fills the next c bytes, its low byte at the highest port, e.g. n = 12 takes
    // three numbers for ports 0–3, 4–7 and 8–11. A '-' right after a digit ends the number and is
    // not a sign, so "5-3" reads 5 and 3; a '-' with no digits after it still stores 0. Negative
    // values are kept modulo 2^32, so "-1" on a two-byte group gives FF FF, and numbers past the
    // group are ignored.
    int filled = 0;
    bool open = false;  // a number has been started
    bool negative = false;
    bool prevDigit = false;   // the previous character was a digit
    std::uint32_t value = 0;  // accumulates modulo 2^32: only the low bytes are kept
    auto store = [&] {
        const std::uint32_t v = negative ? 0u - value : value;
        in.StoreBytes(static_cast<int>(v), p + filled, std::min(c, n - filled), 0);
        filled += c;
        open = false;
        negative = false;
        value = 0;
    };
    for (const char ch : text) {
        if (filled >= n) break;
        if (IsDecimalDigit(ch)) {
            open = true;
            value = value * 10u + static_cast<std::uint32_t>(ch - '0');
            prevDigit = true;
            continue;
        }
        if (open) store();
        if (filled >= n) break;
        if (ch == '-' && !prevDigit) {
            open = true;
            negative = true;
        }
        prevDigit = false;
    }
    if (open && filled < n) store();
}

}  // namespace

void CInstrument::ParseData(const std::string& text) {
    const int n = CurrentGroupLength();
    const int p = currentPort;
    // Ports the text doesn't reach read 0, not unknown; n is 0 when currentPort is out of range or
    // its width is not positive.
    for (int i = 0; i < n; ++i) data[p + i] = 0;
    if (n == 0) return;
    if (LooksHexadecimal(text)) {
        ParseHexData(*this, text, p, n);
    } else {
        ParseDecimalData(*this, text, p, n);
    }
}

// Only the low 8 bits are kept, and ports outside the range are dropped silently.
void CInstrument::StoreByte(int port, int value, int toMonitor) {
    if (!IsPort(port)) return;
    (toMonitor ? monitor : data)[port] = static_cast<short>(value & 0xFF);
}

// Fills from the highest port down, e.g. 0x1234 with count 2 at port 3 puts 0x12 in port 3 and
// 0x34 in port 4; a count of 0 or less stores nothing.
void CInstrument::StoreBytes(int value, int startPort, int count, int toMonitor) {
    for (int k = count - 1; k >= 0; --k) {
        StoreByte(startPort + k, value, toMonitor);
        value >>= 8;
    }
}

// Splits the width into 32-bit words. Width 12 puts third in ports p+8 to p+11, second in p+4 to
// p+7 and first in p to p+3; width 8 skips third; widths up to 5 take first alone. Target 0 writes
// data, 1 writes monitor, any other value writes both.
void CInstrument::StoreValue(int first, int second, int third, int target) {
    if (!IsPort(currentPort)) return;
    const int p = currentPort;
    int w = std::min<int>(width[p], kPortCount);
    auto put = [&](int value, int start, int count) {
        if (target != 1) StoreBytes(value, start, count, 0);
        if (target != 0) StoreBytes(value, start, count, 1);
    };
    if (w > 9) {
        put(third, p + 8, 4);
        w -= 4;
    }
    if (w > 5) {
        put(second, p + 4, 4);
        w -= 4;
    }
    put(first, p, w);
}

// Bit 0 is the low bit of the last port in the group, e.g. width 2 at port 4 maps bits 0–7 to port
// 5 and 8–15 to port 4; bit 16 and above give -1.
int CInstrument::CurrentBitPort() const {
    const int b = currentBit;
    const int n = CurrentGroupLength();
    if (b < 0 || b >= 8 * n) return -1;
    return currentPort + n - 1 - b / 8;
}

int CInstrument::GetStoredBit(int fromMonitor, int ignoreUnknown) const {
    const int port = CurrentBitPort();
    // A bit outside the group reads 0 when unknowns are ignored and -1 otherwise; with
    // ignoreUnknown set, a negative byte is read as stored, so -1 yields 1 for every bit.
    if (port < 0) return ignoreUnknown ? 0 : -1;
    const int v = (fromMonitor ? monitor : data)[port];
    if (v < 0 && ignoreUnknown == 0) return -1;
    return (v >> (currentBit % 8)) & 1;
}

void CInstrument::SetStoredBit(int value, int target) {
    const int port = CurrentBitPort();
    if (port < 0) return;
    const int mask = 1 << (currentBit % 8);
    // Writing both takes data as the source, so monitor receives data's byte with the bit changed.
    // An unknown byte stays negative, and so stays unknown, e.g. -1 with bit 0 cleared becomes -2.
    const int source = (target == 1) ? monitor[port] : data[port];
    const short result = static_cast<short>(value ? (source | mask) : (source & ~mask));
    if (target != 1) data[port] = result;
    if (target != 0) monitor[port] = result;
}

// The first port whose width reaches past currentPort, e.g. width 4 at port 0 with currentPort 2
// gives 0; with every width 1 it returns currentPort, and 0 when nothing reaches it.
int CInstrument::FindGroupStart() const {
    for (int i = 0; i < kPortCount; ++i) {
        if (i + width[i] > currentPort) return i;
    }
    return 0;
}

void CInstrument::SetPortDirection(short newDirection) {
    const int n = CurrentGroupLength();
    for (int i = 0; i < n; ++i) direction[currentPort + i] = newDirection;
}

void CInstrument::InvalidateData() {
    const int n = CurrentGroupLength();
    for (int i = 0; i < n; ++i) {
        // -128 is negative, so FormatData and GetStoredBit treat these bytes as unknown just like
        // -1.
        data[currentPort + i] = -128;
        monitor[currentPort + i] = -128;
    }
}

// Any width outside 2, 4, 8 and 12 is named BYTE.
const char* CInstrument::WidthKeyword(int w) {
    switch (w) {
        case 2:
            return "WORD";
        case 4:
            return "LWOR";
        case 8:
            return "LW64";
        case 12:
            return "LW96";
        default:
            return "BYTE";
    }
}

const char* CInstrument::PolarityKeyword(int polarity) {
    // Any nonzero polarity is NEG.
    return polarity ? "NEG" : "POS";
}

const char* CInstrument::HandshakeKeyword(int mode) {
    switch (mode) {
        case kHandshakeLead:
            return "LEAD";
        case kHandshakeTrail:
            return "TRA";
        case kHandshakePulse:
            return "PULS";
        case kHandshakePart:
            return "PART";
        case kHandshakeStrobe:
            return "STR";
        default:
            return "NONE";
    }
}
