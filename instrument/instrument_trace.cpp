// The instrument's trace helpers: the trace name, size, buffer and bytes, and reading the
// module's trace catalogue.
#include <algorithm>
#include <cstring>
#include <new>

#include "instrument/instrument.h"
#include "instrument/instrument_detail.h"

using namespace instrument_detail;

void CInstrument::StoreTraceName(const std::string& text) {
    std::string s(text.c_str());  // up to the first NUL, as a C string would be
    for (char& c : s) c = ToUpperAscii(c);
    std::size_t first = 0;
    while (s.size() - first > 1 && s[first] == ' ') ++first;
    s.erase(0, first);
    if (s == " ") s.clear();
    while (s.size() > 1 && s.back() == ' ') s.pop_back();
    if (s.size() > static_cast<std::size_t>(kTraceNameMax)) {
        s.resize(kTraceNameMax);
        while (s.size() > 1 && s.back() == ' ') s.pop_back();
    }
    std::memcpy(traceName, s.data(), s.size());
    traceName[s.size()] = '\0';
}

int CInstrument::ClampTraceSize(int size) {
    if (size < kTraceSizeMin) return kTraceSizeMin;
    if (size > kTraceSizeMax) return kTraceSizeMax;
    return size;
}

void CInstrument::AllocateTraceBuffer() {
    CTraceBuffer& buffer = TraceData();
    if (traceSize < 1) traceSize = 1;
    std::unique_ptr<unsigned char[]> bytes = m_host->AllocateTraceBytes(traceSize);
    if (!bytes) {
        m_host->MessageBox(kMsgInsufficientMemory);
        int entry = IsPort(currentPort) ? width[currentPort] : 1;
        entry = std::clamp(entry, 1, kPortCount);
        traceSize = entry;
        bytes = m_host->AllocateTraceBytes(traceSize);
        if (!bytes) {
            // Keep the previous buffer and make traceSize describe it again, so that nothing
            // touches bytes that do not exist; then report the out-of-memory failure.
            traceSize = buffer.Size();
            throw std::bad_alloc();
        }
    }
    // The host hands out bytes of undefined contents; the trace shows only defined ones.
    std::fill_n(bytes.get(), traceSize, static_cast<unsigned char>(0));
    buffer.Adopt(std::move(bytes), traceSize);
}

void CInstrument::FillTrace() {
    CTraceBuffer& buffer = TraceData();
    const int n = std::min(traceSize, buffer.Size());
    if (n <= 0) return;
    std::memset(buffer.Data(), traceFill & 0xFF, static_cast<std::size_t>(n));
}

short CInstrument::GetTraceByte(int offset) const {
    const long long pos = static_cast<long long>(traceIndex) + offset;
    if (pos < 0 || pos >= traceSize) return 0;
    return static_cast<short>(static_cast<signed char>(TraceData().Get(pos)));
}

void CInstrument::SetTraceByte(int value, int offset) {
    if (value < -128) value = -128;
    const long long pos = static_cast<long long>(traceIndex) + offset;
    if (pos < 0 || pos >= traceSize) return;
    value = std::min(value, 255);
    TraceData().Set(pos, static_cast<unsigned char>(value & 0xFF));
}

int CInstrument::ParseDecimal(const std::string& text) {
    bool started = false;
    bool negative = false;
    std::uint32_t value = 0;
    for (const char c : text) {
        if (IsDecimalDigit(c)) {
            started = true;
            value = value * 10u + static_cast<std::uint32_t>(c - '0');
        } else if (started) {
            break;
        } else if (c == '-') {
            started = true;
            negative = true;
        }
    }
    return static_cast<int>(negative ? 0u - value : value);
}

int CInstrument::ParseHexDigits(const std::string& text) {
    std::uint32_t value = 0;
    for (const char c : text) {
        const int d = HexDigitValue(c);
        if (d >= 0) value = value * 16u + static_cast<std::uint32_t>(d);
    }
    return static_cast<int>(value);
}

void CInstrument::NextCatalogEntry(std::string& catalog, std::string& name) {
    name.clear();
    // At most 255 characters of the reply are considered (the original 256-character buffer).
    const std::string s = catalog.substr(0, kCatalogSize - 1);
    if (s.empty() || s[0] != '"') {
        catalog.clear();
        return;
    }
    std::size_t i = 1;
    while (i < s.size() && s[i] != '"' && name.size() < static_cast<std::size_t>(kTraceNameMax)) {
        name += s[i++];
    }
    const std::size_t next = (i < s.size() && s[i] == '"') ? i + 1 : i;
    if (next < s.size() && s[next] == ',') {
        catalog = s.substr(next + 1);
    } else {
        catalog.clear();
    }
}

bool CInstrument::CatalogListsName(const std::string& catalog, const std::string& name) {
    std::string rest = catalog;
    // Every entry taken shortens the text by at least its opening quote, so this ends.
    while (!rest.empty()) {
        std::string entry;
        NextCatalogEntry(rest, entry);
        if (!entry.empty() && entry == name) return true;
    }
    return false;
}
