#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Traces in the formats other tools read: VCD (Value Change Dump, one 1-bit wire per data line
// named d0, d1, ...) and CSV (index and hexadecimal value), beside the panel's own trace files
// (raw ".bin" bytes and ".hex" text). The trace view and the t5150-trace tool both use these
// functions, so a file one of them writes is exactly what the other reads.
//
// A trace is a run of bytes seen as entries of `width` bytes (1, 2, 4, 8 or 12), each stored
// most significant byte first. Data line N is bit N of the entry read as a big-endian number.

namespace trace_exchange {

constexpr int kMaxTraceBytes = 32000;

enum class Format { binary, hex, vcd, csv };

// The format named by the file name's extension (".bin", ".hex", ".vcd", ".csv", any case).
std::optional<Format> FormatOfPath(std::string_view path);
const char* FormatName(Format format);

// The entry widths a port group can have.
bool IsTraceWidth(int width);

// The time between two entries: 1, 10 or 100 of a unit.
enum class TimeUnit { ns, us, ms };
struct SamplePeriod {
    int count = 1;  // 1, 10 or 100
    TimeUnit unit = TimeUnit::us;
    bool operator==(const SamplePeriod&) const = default;
};
// Every period the exchange formats offer, shortest first.
std::vector<SamplePeriod> AllSamplePeriods();
// "1us", "10 ms", "100ns": a count of 1, 10 or 100 and a unit, with or without a blank.
std::optional<SamplePeriod> ParseSamplePeriod(std::string_view text);
// "1 us", as a VCD timescale writes it.
std::string FormatSamplePeriod(SamplePeriod period);

// The value of entry `entry` as hexadecimal digits (2 x width, upper case); a partial last
// entry reads the missing bytes as 0.
std::string EntryHex(std::span<const unsigned char> trace, int width, int entry);
// Number of entries of a trace, a partial last entry included.
int EntryCount(std::size_t bytes, int width);

// The VCD text: a header with the timescale (the period), one wire per data line d0..d(8w-1),
// every line's value at time 0, then value changes only, one time step per entry, and a closing
// timestamp one period after the last entry.
std::string FormatVcd(std::span<const unsigned char> trace, int width, SamplePeriod period);
// The CSV text: "index,value", then one row per entry: index in decimal, value in hexadecimal
// without prefix, 2 x width digits. Lines end with LF.
std::string FormatCsv(std::span<const unsigned char> trace, int width);
// The panel's ASCII-Hex reading: every hexadecimal digit counts, other characters are skipped,
// digits pair into bytes (first digit high), a lone last digit becomes the high half of a byte.
std::vector<unsigned char> ParseHexText(std::string_view text);

// Reads a whole exchange file (a regular file of at most 64 MiB, far more than any trace needs).
enum class FileReadResult { ok, cannotOpen, notRegular, tooLarge, readFailed };
FileReadResult ReadExchangeFile(const std::string& path, std::string& contents);

// What reading a VCD or CSV file gave.
struct ParsedTrace {
    bool ok = false;
    int errorLine = 0;  // 1-based; 0 when the error belongs to no line
    std::string error;  // one line, without the file name
    int width = 0;      // entry width in bytes
    int entries = 0;    // entries the file holds
    // The bytes of the first min(entries, maxEntries) entries.
    std::vector<unsigned char> bytes;
    std::optional<SamplePeriod> period;  // VCD: the timescale, when it is one of ours
};

// Reads a VCD. `width` 0 takes the width from the wires (8 per byte; the count must make a
// trace width); otherwise the file's wires must fit that width. Entry k holds the lines' values
// at time k (in timescale units); the number of entries is the last timestamp (the closing one),
// or one more when the last timestamp still changes a value. Values x and z read as 0; wires
// not named d<N> are ignored. At most `maxEntries` entries are kept.
ParsedTrace ParseVcd(std::string_view text, int width, int maxEntries);
// Reads a CSV: an optional header line, then rows "index,value" with the indexes 0, 1, 2, ...
// in order and hexadecimal values (an optional 0x prefix) that fit `width` bytes.
ParsedTrace ParseCsv(std::string_view text, int width, int maxEntries);

}  // namespace trace_exchange
