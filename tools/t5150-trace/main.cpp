// t5150-trace: converts a trace between the panel's trace files (.bin, .hex) and the VCD and
// CSV files of logic-analyser tools, and describes a trace file.
//
// Exit status: 0 done, 1 usage error (bad options, unknown extension, an existing output file
// without --force), 2 bad input or a file that cannot be read or written. On any error no
// output file is written and one line on standard error names the file (and the line).
#include <sys/stat.h>

#include <cctype>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "panels/trace/exchange/trace_exchange.h"
#include "panels/trace/trace_file.h"

namespace tx = trace_exchange;

namespace {

// Exit statuses returned by main; a usage error also prints kUsage after its message.
constexpr int kUsageError = 1;
constexpr int kInputError = 2;

constexpr const char* kUsage =
    "usage: t5150-trace convert IN OUT [--width W] [--period TIME] [--force]\n"
    "       t5150-trace info FILE [--width W]\n"
    "Formats by extension: .bin, .hex (the panel's trace files), .vcd, .csv.\n"
    "W: 1, 2, 4, 8 or 12 bytes per entry (default 1; a VCD's wires give it).\n"
    "TIME: 1, 10 or 100 of ns, us or ms, e.g. 10us (default 1us, or the VCD's timescale).\n";

// An error that ends the program with its status, after its one line is printed.
struct Failure {
    int status;
    std::string message;
};

// Failures are thrown rather than returned, so the helpers below can end the program from any
// depth; main catches the Failure, prints its message and returns its status.
[[noreturn]] void Fail(int status, std::string message) {
    throw Failure{status, std::move(message)};
}

[[noreturn]] void FailInput(const std::string& file, int line, const std::string& message) {
    Fail(kInputError,
         file + (line > 0 ? ":" + std::to_string(line) : std::string()) + ": " + message);
}

struct Options {
    std::vector<std::string> files;
    int width = 0;  // 0: not given
    std::optional<tx::SamplePeriod> period;
    bool force = false;
};

Options ParseOptions(int argc, char** argv, int first) {
    Options options;
    for (int i = first; i < argc; ++i) {
        const std::string arg = argv[i];
        // Takes the argument after an option and moves i past it, so the value is never read again
        // as a file or option; a missing value is a usage error.
        auto value = [&](const std::string& name) {
            if (i + 1 >= argc) Fail(kUsageError, name + " needs a value");
            return std::string(argv[++i]);
        };
        if (arg == "--force") {
            options.force = true;
        } else if (arg == "--width") {
            const std::string w = value(arg);
            // Only one or two decimal digits reach stoi, so it cannot throw; anything else becomes
            // -1, which IsTraceWidth rejects. "08" is read as 8, while "123" or "x" become -1.
            options.width = w.size() <= 2 && !w.empty() &&
                                    w.find_first_not_of("0123456789") == std::string::npos
                                ? std::stoi(w)
                                : -1;
            if (!tx::IsTraceWidth(options.width))
                Fail(kUsageError, "--width " + w + ": the width is 1, 2, 4, 8 or 12");
        } else if (arg == "--period") {
            const std::string p = value(arg);
            options.period = tx::ParseSamplePeriod(p);
            if (!options.period)
                Fail(kUsageError, "--period " + p + ": the period is 1, 10 or 100 of ns, us or ms");
        } else if (arg.size() > 1 && arg[0] == '-') {
            Fail(kUsageError, "unknown option " + arg);
        } else {
            options.files.push_back(arg);
        }
    }
    return options;
}

tx::Format FormatOf(const std::string& path) {
    const auto format = tx::FormatOfPath(path);
    if (!format) Fail(kUsageError, path + ": unknown extension; use .bin, .hex, .vcd or .csv");
    return *format;
}

std::string ReadWholeFile(const std::string& path) {
    std::string contents;
    // FailInput never returns, so no case falls into the next; the return after the switch is
    // reached only for a value outside the enumeration.
    switch (tx::ReadExchangeFile(path, contents)) {
        case tx::FileReadResult::ok:
            return contents;
        case tx::FileReadResult::cannotOpen:
            FailInput(path, 0, "cannot open the file");
        case tx::FileReadResult::notRegular:
            FailInput(path, 0, "not a regular file");
        case tx::FileReadResult::tooLarge:
            FailInput(path, 0, "too large for a trace file");
        case tx::FileReadResult::readFailed:
            FailInput(path, 0, "cannot read the file");
    }
    return contents;
}

struct Trace {
    std::vector<unsigned char> bytes;
    int width = 1;
    std::optional<tx::SamplePeriod> period;
    int paddedBytes = 0;  // zero bytes added to complete a partial last entry
};

std::string TooLong(std::size_t bytes) {
    return std::to_string(bytes) + " bytes of trace; a trace holds at most " +
           std::to_string(tx::kMaxTraceBytes);
}

// The line of the text on which hexadecimal digit number `digit` (from 0) stands.
int LineOfHexDigit(const std::string& text, std::size_t digit) {
    int line = 1;
    std::size_t seen = 0;
    for (char c : text) {
        if (std::isxdigit(static_cast<unsigned char>(c))) {
            if (seen++ == digit) return line;
        } else if (c == '\n') {
            ++line;
        }
    }
    return line;
}

Trace ReadTrace(const std::string& path, const Options& options) {
    const tx::Format format = FormatOf(path);
    const std::string text = ReadWholeFile(path);
    Trace trace;
    // Binary and hex files carry no width, so they take --width or 1. VCD gets the raw option,
    // where 0 lets its wires decide, and CSV gets the resolved width.
    trace.width = options.width > 0 ? options.width : 1;
    switch (format) {
        case tx::Format::binary:
            trace.bytes.assign(text.begin(), text.end());
            if (trace.bytes.empty()) FailInput(path, 0, "empty file: a trace has at least 1 byte");
            if (trace.bytes.size() > static_cast<std::size_t>(tx::kMaxTraceBytes))
                FailInput(path, 0, TooLong(trace.bytes.size()));
            break;
        case tx::Format::hex:
            trace.bytes = tx::ParseHexText(text);
            if (trace.bytes.empty()) FailInput(path, 1, "no hexadecimal digits");
            if (trace.bytes.size() > static_cast<std::size_t>(tx::kMaxTraceBytes)) {
                // Counting two digits to a byte, digit 2 * kMaxTraceBytes begins the first byte
                // past the limit, so the error names the line where the trace became too long.
                FailInput(path, LineOfHexDigit(text, 2 * tx::kMaxTraceBytes),
                          TooLong(trace.bytes.size()));
            }
            break;
        case tx::Format::vcd:
        case tx::Format::csv: {
            const tx::ParsedTrace parsed =
                format == tx::Format::vcd ? tx::ParseVcd(text, options.width, tx::kMaxTraceBytes)
                                          : tx::ParseCsv(text, trace.width, tx::kMaxTraceBytes);
            if (!parsed.ok) FailInput(path, parsed.errorLine, parsed.error);
            // Width and period from the parsed file replace the defaults. The size check
            // multiplies entries by width, so a parse that succeeds with no entries still fails.
            const auto total =
                static_cast<std::size_t>(parsed.entries) * static_cast<std::size_t>(parsed.width);
            if (total == 0) FailInput(path, 0, "no entries");
            if (total > static_cast<std::size_t>(tx::kMaxTraceBytes))
                FailInput(path, 0, TooLong(total));
            trace.bytes = parsed.bytes;
            trace.width = parsed.width;
            trace.period = parsed.period;
            break;
        }
    }
    return trace;
}

std::string Render(const Trace& trace, tx::Format format, tx::SamplePeriod period) {
    switch (format) {
        case tx::Format::binary:
            return std::string(trace.bytes.begin(), trace.bytes.end());
        case tx::Format::hex:
            return FormatHexTraceText(trace.bytes, trace.width);
        case tx::Format::vcd:
            return tx::FormatVcd(trace.bytes, trace.width, period);
        case tx::Format::csv:
            return tx::FormatCsv(trace.bytes, trace.width);
    }
    return {};
}

int Convert(const Options& options) {
    if (options.files.size() != 2) Fail(kUsageError, "convert takes IN and OUT");
    const std::string& in = options.files[0];
    const std::string& out = options.files[1];
    // Both extensions are checked before the input is read, so a bad output name fails without
    // reading anything.
    FormatOf(in);
    const tx::Format outFormat = FormatOf(out);
    struct stat info {};
    // lstat does not follow links, so a symbolic link at OUT, even a dangling one, counts as an
    // existing file.
    if (!options.force && ::lstat(out.c_str(), &info) == 0)
        Fail(kUsageError, out + ": exists; add --force to replace it");

    Trace trace = ReadTrace(in, options);
    const bool partial = trace.bytes.size() % static_cast<std::size_t>(trace.width) != 0;
    // Only VCD and CSV output pad a short last entry, while .bin and .hex keep the bytes as read,
    // so only the first two get this warning. For 10 bytes at width 4 the message reads 2 of 4
    // bytes.
    if (partial && (outFormat == tx::Format::vcd || outFormat == tx::Format::csv)) {
        std::cerr << "t5150-trace: " << in << ": the last entry has only "
                  << trace.bytes.size() % static_cast<std::size_t>(trace.width) << " of "
                  << trace.width << " bytes; it is completed with zero bytes\n";
    }
    // The period comes from --period first, then from the input file, then from a
    // default-constructed SamplePeriod; in Render, only VCD output uses it.
    const tx::SamplePeriod period = options.period ? *options.period
                                    : trace.period ? *trace.period
                                                   : tx::SamplePeriod{};
    const std::string contents = Render(trace, outFormat, period);
    switch (WriteTraceFileContents(out, contents)) {
        case TraceWriteResult::written:
            return 0;
        case TraceWriteResult::cannotOpen:
            FailInput(out, 0, "cannot create the file");
        case TraceWriteResult::writeFailed:
            FailInput(out, 0, "cannot write the file");
    }
    return 0;
}

int Info(const Options& options) {
    if (options.files.size() != 1) Fail(kUsageError, "info takes one FILE");
    // info writes nothing, so the options that concern output are refused rather than ignored;
    // --width still applies to reading.
    if (options.period) Fail(kUsageError, "info takes no --period");
    if (options.force) Fail(kUsageError, "info takes no --force");
    const std::string& path = options.files[0];
    const tx::Format format = FormatOf(path);
    const Trace trace = ReadTrace(path, options);
    const int entries = tx::EntryCount(trace.bytes.size(), trace.width);
    std::cout << "file:    " << path << " (" << tx::FormatName(format) << ")\n";
    // Singular and plural follow the count. The data-line count is eight per byte, so width 12
    // shows 96 data lines.
    std::cout << "size:    " << trace.bytes.size()
              << (trace.bytes.size() == 1 ? " byte\n" : " bytes\n");
    std::cout << "width:   " << trace.width << (trace.width == 1 ? " byte" : " bytes") << " ("
              << 8 * trace.width << " data lines)\n";
    std::cout << "entries: " << entries;
    if (trace.bytes.size() % static_cast<std::size_t>(trace.width) != 0)
        std::cout << " (the last one partial)";
    std::cout << "\n";
    if (trace.period) std::cout << "period:  " << tx::FormatSamplePeriod(*trace.period) << "\n";
    // At most eight entries are printed, each through EntryHex, with an ellipsis when more exist.
    constexpr int kShown = 8;
    std::cout << "first:  ";
    for (int i = 0; i < entries && i < kShown; ++i)
        std::cout << ' ' << tx::EntryHex(trace.bytes, trace.width, i);
    if (entries > kShown) std::cout << " ...";
    std::cout << "\n";
    return 0;
}

// The commands, by the first argument.
struct SCommand {
    const char* name;
    int (*run)(const Options& options);
};
constexpr SCommand kCommands[] = {{"convert", &Convert}, {"info", &Info}};

}  // namespace

int main(int argc, char** argv) {
    try {
        // With no command, the message is empty, so only the usage is printed and the status is 1.
        if (argc < 2) Fail(kUsageError, "");
        const std::string command = argv[1];
        if (command == "--help" || command == "-h" || command == "help") {
            std::cout << kUsage;
            return 0;
        }
        // A command is matched by exact, case-sensitive name, and its options from argv[2] on are
        // parsed only after the match. An unknown command is therefore reported before any option
        // problem.
        for (const SCommand& known : kCommands) {
            if (command == known.name) return known.run(ParseOptions(argc, argv, 2));
        }
        Fail(kUsageError, "unknown command " + command);
    } catch (const Failure& failure) {
        if (!failure.message.empty()) std::cerr << "t5150-trace: " << failure.message << "\n";
        if (failure.status == kUsageError) std::cerr << kUsage;
        return failure.status;
    } catch (const std::exception& e) {
        std::cerr << "t5150-trace: " << e.what() << "\n";
        return kInputError;
    }
}
