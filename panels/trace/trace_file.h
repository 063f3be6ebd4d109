#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

// Trace files: the host trace saved as raw bytes (".bin") or as ASCII-Hex text (".hex", one
// line of upper-case digit pairs per entry, each line ended by CR LF). The file is named after
// the trace and lives in the current directory.

// The file type values of traceFileType: 0 binary, anything else ASCII-Hex.
constexpr short kTraceFileBinary = 0;
constexpr short kTraceFileHex = 1;

// The trace name followed by ".bin" or ".hex" (appended also when the name ends in one).
std::string TraceFileName(std::string_view traceName, short fileType);

// False for a name that would leave the current directory: one holding '/', or "." or "..".
// Such names, which may come from the module's catalogue, are never used as file names.
bool TraceNameStaysLocal(std::string_view traceName);

// The message shown when a file operation finds no trace name.
constexpr const char* kMsgSetNameFirst = "Please set the Trace Name first";

// The message that refuses to save the trace `traceName` as the file `fileName`, or empty when
// it may be saved: the trace needs a name, an internal ("&...") trace is never written, and the
// name must keep the file in the current directory.
std::string TraceWriteRefusal(std::string_view traceName, std::string_view fileName);

// The ASCII-Hex text of a trace with entries of `width` bytes; a partial last entry makes a
// shorter last line.
std::string FormatHexTraceText(std::span<const unsigned char> trace, int width);

enum class TraceWriteResult {
    written,
    cannotOpen,   // the file (or its temporary companion) could not be created
    writeFailed,  // writing failed part-way; the old file, if any, is untouched
};

// Replaces the file `path` with `contents`. The bytes go to a temporary file in the same
// directory, which is renamed over the old file only once it is complete, so a failure never
// leaves a truncated file behind. A new file gets the usual permissions (0666 less the umask).
// An existing file this user may not write is refused (cannotOpen, file untouched), as opening
// it for writing would be; a symbolic link is followed and its target replaced (the temporary
// file beside the target); the replaced file keeps its permission bits, and its owner and group
// where this user may set them, but never the set-user-id, set-group-id or sticky bits. A file
// with other hard links is written in place, so that every link sees the new bytes.
TraceWriteResult WriteTraceFileContents(const std::string& path, std::string_view contents);

// Reads up to trace.size() bytes from the start of a binary file into the trace; a shorter file
// fills only the first bytes. False when the file cannot be opened (or is not a regular file).
bool ReadBinaryTraceFile(const std::string& path, std::span<unsigned char> trace);

// How much text without a single hexadecimal digit the ASCII-Hex reader goes through before it
// takes the file as ended (a huge sparse or binary file would otherwise block the panel).
constexpr std::size_t kHexReadWithoutDigitLimit = std::size_t{1} << 20;

// Reads an ASCII-Hex file into the trace: every hexadecimal digit counts, every other character
// is skipped, digits pair into bytes (first digit high), a lone last digit becomes the high half
// of a byte. Reading stops when the trace is full, or after kHexReadWithoutDigitLimit bytes in a
// row without a digit; what was read until then stays, as for a short file. False when the file
// cannot be opened.
bool ReadHexTraceFile(const std::string& path, std::span<unsigned char> trace);
