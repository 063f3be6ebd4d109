/*
 * Tests reading and writing trace files on a real file system: file names and which names stay in
 * the current folder, the CR LF hex layout, binary and hex reads into a preset buffer, and how
 * WriteTraceFileContents replaces a file. The fixture gives each test its own temporary folder,
 * and most tests end by listing that folder to show no temporary file was left. The write tests
 * cover keeping mode and owner, symbolic and hard links, read-only files and folders, a failure
 * part-way through and a directory in the way. Some of them run as user 65534 in a child process
 * when the tests run as root.
 */
#include "panels/trace/trace_file.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include <fcntl.h>
#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Bytes = std::vector<unsigned char>;
namespace fs = std::filesystem;

class TraceFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the XXXXXX in place, so pattern then names the new folder.
        std::string pattern = (fs::temp_directory_path() / "trace_file_test.XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_dir = pattern;
    }
    void TearDown() override {
        std::error_code ignored;
        // Some tests leave the folder at mode 0555, so owner rights are added back first to let
        // remove_all delete the entries.
        fs::permissions(m_dir, fs::perms::owner_all, fs::perm_options::add, ignored);
        fs::remove_all(m_dir, ignored);
    }
    std::string Path(const std::string& name) const { return (m_dir / name).string(); }
    void Put(const std::string& name, const std::string& contents) const {
        std::ofstream(Path(name), std::ios::binary) << contents;
    }
    std::string Get(const std::string& name) const {
        std::ifstream in(Path(name), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    std::vector<std::string> Entries() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(m_dir))
            names.push_back(e.path().filename().string());
        return names;
    }
    fs::path m_dir;
};

TEST(TraceFileNames, AppendTheExtensionOfTheType) {
    EXPECT_EQ(TraceFileName("TEST", kTraceFileBinary), "TEST.bin");
    EXPECT_EQ(TraceFileName("TEST", kTraceFileHex), "TEST.hex");
    EXPECT_EQ(TraceFileName("TEST", 7), "TEST.hex");
    EXPECT_EQ(TraceFileName("A.BIN", kTraceFileBinary), "A.BIN.bin");
}

TEST(TraceFileNames, NamesThatLeaveTheDirectoryAreRefused) {
    EXPECT_TRUE(TraceNameStaysLocal("TEST"));
    // Leading dots in a longer name are accepted. The bare "." and ".." and names holding a slash
    // are refused.
    EXPECT_TRUE(TraceNameStaysLocal("..A"));
    EXPECT_TRUE(TraceNameStaysLocal("A B"));
    EXPECT_FALSE(TraceNameStaysLocal("."));
    EXPECT_FALSE(TraceNameStaysLocal(".."));
    EXPECT_FALSE(TraceNameStaysLocal("../ETC"));
    EXPECT_FALSE(TraceNameStaysLocal("/TMP/X"));
    EXPECT_FALSE(TraceNameStaysLocal("A/B"));
}

TEST(HexTraceText, OneLinePerEntryWithCrLf) {
    EXPECT_EQ(FormatHexTraceText(Bytes{0x00, 0x7F, 0x80}, 1), "00\r\n7F\r\n80\r\n");
    // A last entry shorter than the width is written as a shorter line, not padded.
    EXPECT_EQ(FormatHexTraceText(Bytes{0x01, 0x02, 0xA0, 0xFF, 0x7F}, 2), "0102\r\nA0FF\r\n7F\r\n");
    EXPECT_EQ(FormatHexTraceText(Bytes{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 4),
              "01020304\r\n05060708\r\n090A\r\n");
    EXPECT_EQ(FormatHexTraceText(Bytes{0xAB}, 12), "AB\r\n");
}

TEST_F(TraceFileTest, BinaryRoundTrip) {
    // The CR and LF bytes are included so any newline translation would change the size or the
    // bytes read back.
    const Bytes trace{0x00, 0xFF, 0x0D, 0x0A};
    const std::string text(trace.begin(), trace.end());
    ASSERT_EQ(WriteTraceFileContents(Path("TEST.bin"), text), TraceWriteResult::written);
    EXPECT_EQ(fs::file_size(Path("TEST.bin")), 4u);
    // The buffer is prefilled with 0xEE so bytes the reader leaves alone can be told from bytes it
    // wrote. The same is done throughout.
    Bytes back(4, 0xEE);
    ASSERT_TRUE(ReadBinaryTraceFile(Path("TEST.bin"), back));
    EXPECT_EQ(back, trace);
    EXPECT_EQ(Entries(), std::vector<std::string>{"TEST.bin"});  // no temporary left behind
}

TEST_F(TraceFileTest, BinaryShortAndLongFiles) {
    Put("S.bin", "\x01\x02");
    Bytes trace(4, 0xEE);
    ASSERT_TRUE(ReadBinaryTraceFile(Path("S.bin"), trace));
    // A short file fills only its own length. A long file is cut off at the trace size.
    EXPECT_EQ(trace, (Bytes{0x01, 0x02, 0xEE, 0xEE}));
    Put("L.bin", "ABCDEFG");
    ASSERT_TRUE(ReadBinaryTraceFile(Path("L.bin"), trace));
    EXPECT_EQ(trace, (Bytes{'A', 'B', 'C', 'D'}));
}

TEST_F(TraceFileTest, HexRoundTripForEveryWidth) {
    Bytes trace;
    // 37 is a multiple of none of the widths above 1, so every layout except width 1 ends with a
    // partial line. Each pass also replaces the T.hex written by the pass before.
    for (int i = 0; i < 37; ++i) trace.push_back(static_cast<unsigned char>(i * 7 + 3));
    for (int w : {1, 2, 4, 8, 12}) {
        ASSERT_EQ(WriteTraceFileContents(Path("T.hex"), FormatHexTraceText(trace, w)),
                  TraceWriteResult::written);
        Bytes back(trace.size(), 0);
        ASSERT_TRUE(ReadHexTraceFile(Path("T.hex"), back));
        EXPECT_EQ(back, trace) << "width " << w;
    }
}

TEST_F(TraceFileTest, HexReaderSkipsNonDigitsAndPairsDigits) {
    struct Case {
        std::string text;
        Bytes expected;
    };
    // A NUL byte is skipped like any other non-digit. In "12345" the lone fifth digit becomes the
    // high half of a third byte.
    const Case cases[] = {
        {"0x1F", {0x01, 0xF0, 0xEE, 0xEE}},  // x skipped, lone last digit is a high half
        {"de ad,BE-ef", {0xDE, 0xAD, 0xBE, 0xEF}},
        {"01\n02\r\n03", {0x01, 0x02, 0x03, 0xEE}},  // LF or CR LF line ends alike
        {"12345", {0x12, 0x34, 0x50, 0xEE}},
        {"no digits here? zz", {0xDE, 0xE0, 0xEE, 0xEE}},  // d of "digits", e and e of "here"
        {"", {0xEE, 0xEE, 0xEE, 0xEE}},
        {"0102030405060708", {0x01, 0x02, 0x03, 0x04}},  // more pairs than the trace holds
        {std::string("A\0B", 3), {0xAB, 0xEE, 0xEE, 0xEE}},
    };
    for (const Case& c : cases) {
        Put("H.hex", c.text);
        Bytes trace(4, 0xEE);
        ASSERT_TRUE(ReadHexTraceFile(Path("H.hex"), trace));
        EXPECT_EQ(trace, c.expected) << c.text;
    }
}

TEST_F(TraceFileTest, HexReaderCrossesChunkBoundaries) {
    // The run of commas is longer than a whole 4096-byte read, so the lone "C" is found in the
    // third read and has no digit to pair with.
    std::string text(4095, ' ');
    text += "AB";  // the pair straddles the first 4096-byte read
    text += std::string(5000, ',') + "C";
    Put("B.hex", text);
    Bytes trace(3, 0xEE);
    ASSERT_TRUE(ReadHexTraceFile(Path("B.hex"), trace));
    EXPECT_EQ(trace, (Bytes{0xAB, 0xC0, 0xEE}));
}

TEST_F(TraceFileTest, MissingFilesAndDirectoriesCannotBeRead) {
    Bytes trace(2, 0xEE);
    EXPECT_FALSE(ReadBinaryTraceFile(Path("NONE.bin"), trace));
    EXPECT_FALSE(ReadHexTraceFile(Path("NONE.hex"), trace));
    fs::create_directory(Path("DIR.bin"));
    EXPECT_FALSE(ReadBinaryTraceFile(Path("DIR.bin"), trace));
    EXPECT_EQ(trace, (Bytes{0xEE, 0xEE}));
}

TEST_F(TraceFileTest, HexReaderGivesUpAfterAMebibyteWithoutADigit) {
    // Sparse files: "12", a run of zero bytes, then "34" just before or just after the limit.
    struct Case {
        off_t secondPair;
        Bytes expected;
    };
    // Count the bytes after the "2" at offset 1. In the first case "3" is byte number limit, and
    // in the second it is byte number limit + 1. There the reader stops with only 0x12 stored, yet
    // it still returns true. The holes left by pwrite and ftruncate read as zero bytes, which are
    // not digits.
    const off_t limit = static_cast<off_t>(kHexReadWithoutDigitLimit);
    const Case cases[] = {
        {2 + limit - 1, {0x12, 0x34, 0xEE}},  // the last byte allowed without a digit is one
        {2 + limit, {0x12, 0xEE, 0xEE}},
        {3 * limit, {0x12, 0xEE, 0xEE}},
    };
    for (const Case& c : cases) {
        const int fd = ::open(Path("S.hex").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::pwrite(fd, "12", 2, 0), 2);
        ASSERT_EQ(::pwrite(fd, "34", 2, c.secondPair), 2);
        ASSERT_EQ(::ftruncate(fd, 4 * limit), 0);
        ::close(fd);
        Bytes trace(3, 0xEE);
        ASSERT_TRUE(ReadHexTraceFile(Path("S.hex"), trace));
        EXPECT_EQ(trace, c.expected) << "second pair at " << c.secondPair;
    }
}

TEST_F(TraceFileTest, ReplacingKeepsModeOwnerAndGroupButNeverTheSetIdBits) {
    Put("P.bin", "old contents");
    ::chmod(Path("P.bin").c_str(), 06750);
    // Only root may hand the file to user 65534, so the owner and group checks run only in that
    // case.
    const bool root = ::geteuid() == 0;
    if (root) {
        ASSERT_EQ(::chown(Path("P.bin").c_str(), 65534, 65534), 0);
    }
    ASSERT_EQ(WriteTraceFileContents(Path("P.bin"), "new"), TraceWriteResult::written);
    EXPECT_EQ(Get("P.bin"), "new");
    struct stat info {};
    ASSERT_EQ(::stat(Path("P.bin").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0750u);
    if (root) {
        EXPECT_EQ(info.st_uid, 65534u);
        EXPECT_EQ(info.st_gid, 65534u);
    }
    EXPECT_EQ(Entries(), std::vector<std::string>{"P.bin"});
}

TEST_F(TraceFileTest, SymbolicLinksAreWrittenThroughAndHardLinksInPlace) {
    fs::create_directory(Path("real"));
    Put("real/T.bin", "old");
    fs::create_symlink("real/T.bin", Path("L.bin"));
    ASSERT_EQ(WriteTraceFileContents(Path("L.bin"), "through the link"), TraceWriteResult::written);
    // The link itself is kept, and its target receives the new bytes.
    EXPECT_TRUE(fs::is_symlink(Path("L.bin")));
    EXPECT_EQ(Get("real/T.bin"), "through the link");
    // The temporary file was made beside the target, so none is left in either folder.
    EXPECT_EQ(fs::file_size(Path("real/T.bin")), 16u);
    EXPECT_EQ(std::distance(fs::directory_iterator(Path("real")), fs::directory_iterator()), 1);

    fs::create_symlink("NEW.bin", Path("D.bin"));  // a link to a file not there yet
    ASSERT_EQ(WriteTraceFileContents(Path("D.bin"), "created"), TraceWriteResult::written);
    EXPECT_TRUE(fs::is_symlink(Path("D.bin")));
    EXPECT_EQ(Get("NEW.bin"), "created");

    // A link that points at itself cannot be resolved, and the writer reports this as cannotOpen.
    fs::create_symlink("LOOP.bin", Path("LOOP.bin"));
    EXPECT_EQ(WriteTraceFileContents(Path("LOOP.bin"), "x"), TraceWriteResult::cannotOpen);

    Put("H.bin", "old hard-linked contents");
    fs::create_hard_link(Path("H.bin"), Path("H2.bin"));
    ASSERT_EQ(WriteTraceFileContents(Path("H.bin"), "new"), TraceWriteResult::written);
    EXPECT_EQ(Get("H.bin"), "new");
    EXPECT_EQ(Get("H2.bin"), "new");
    // Both names still share one file that holds the new contents, so H.bin was rewritten in
    // place. Replacing it with a new file would have left H2.bin with the old bytes.
    EXPECT_EQ(fs::hard_link_count(Path("H.bin")), 2u);
}

// Runs `body` in a child process as the unprivileged user 65534 when this process is root (a
// root process ignores permission bits), else in this process. True when it returned true.
bool RunUnprivileged(const std::function<bool()>& body) {
    if (::geteuid() != 0) return body();
    const pid_t child = ::fork();
    if (child == 0) {
        // Supplementary groups and the group are dropped before the user, because after setuid the
        // process could no longer change them.
        const bool dropped =
            ::setgroups(0, nullptr) == 0 && ::setgid(65534) == 0 && ::setuid(65534) == 0;
        ::_exit(dropped && body() ? 0 : 1);
    }
    // _exit in the child skips the exit handlers it inherited, and its exit status carries the
    // result. A failed fork (child < 0) counts as false.
    int status = 0;
    return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

TEST_F(TraceFileTest, AWriteProtectedFileIsRefusedAndKeptAlthoughTheFolderIsWritable) {
    ::chmod(m_dir.c_str(), 0777);  // the unprivileged user could make and rename files here
    Put("RO.bin", "precious-data");
    ::chmod(Path("RO.bin").c_str(), 0444);
    const std::string path = Path("RO.bin");
    const std::string probe = Path("probe");
    // With the folder open to everyone, this user could make a file and rename it over RO.bin. The
    // expected cannotOpen shows the writer refuses because the file itself is read-only.
    EXPECT_TRUE(RunUnprivileged([&] {
        // The folder must be usable for this user, or the refusal would prove nothing.
        const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        if (fd < 0 || ::close(fd) != 0 || ::unlink(probe.c_str()) != 0) return false;
        return WriteTraceFileContents(path, "trace bytes") == TraceWriteResult::cannotOpen;
    }));
    EXPECT_EQ(Get("RO.bin"), "precious-data");
    EXPECT_EQ(Entries(), std::vector<std::string>{"RO.bin"});
}

TEST_F(TraceFileTest, FailedWriteKeepsTheOldFile) {
    Put("K.bin", "precious");
    // As root, the file is given to user 65534 so the child may write it, while the 0555 folder
    // still forbids new files.
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(Path("K.bin").c_str(), 65534, 65534), 0);
    }
    ::chmod(m_dir.c_str(), 0555);  // the file may be written, but no new file made beside it
    const std::string path = Path("K.bin");
    EXPECT_TRUE(RunUnprivileged([&] {
        // The access check shows the file itself is writable, so the cannotOpen result here
        // follows from the 0555 folder.
        return ::access(path.c_str(), W_OK) == 0 &&
               WriteTraceFileContents(path, "replacement") == TraceWriteResult::cannotOpen;
    }));
    ::chmod(m_dir.c_str(), 0700);
    EXPECT_EQ(Get("K.bin"), "precious");
    EXPECT_EQ(Entries(), std::vector<std::string>{"K.bin"});
}

TEST_F(TraceFileTest, WriteFailurePartWayIsReportedAndKeepsTheOldFile) {
    Put("F.bin", "precious");
    // A file size limit makes the write fail after 16 bytes, as a full disk would.
    std::signal(SIGXFSZ, SIG_IGN);
    // SIGXFSZ is ignored above, so going past the limit makes the write return an error instead of
    // ending the process. The saved limit is restored right after the call so that later file
    // writes are not cut short.
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit small = saved;
    small.rlim_cur = 16;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const TraceWriteResult result = WriteTraceFileContents(Path("F.bin"), std::string(1000, 'x'));
    ::setrlimit(RLIMIT_FSIZE, &saved);
    EXPECT_EQ(result, TraceWriteResult::writeFailed);
    EXPECT_EQ(Get("F.bin"), "precious");
    EXPECT_EQ(Entries(), std::vector<std::string>{"F.bin"});
}

TEST_F(TraceFileTest, ADirectoryIsNotReplaced) {
    fs::create_directory(Path("D.hex"));
    EXPECT_EQ(WriteTraceFileContents(Path("D.hex"), "00\r\n"), TraceWriteResult::cannotOpen);
    EXPECT_TRUE(fs::is_directory(Path("D.hex")));
}

}  // namespace
