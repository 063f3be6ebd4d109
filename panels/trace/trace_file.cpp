#include "panels/trace/trace_file.h"

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <random>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Owns one POSIX file descriptor.
class CFileDescriptor {
public:
    explicit CFileDescriptor(int fd) : m_fd(fd) {}
    CFileDescriptor(const CFileDescriptor&) = delete;
    CFileDescriptor& operator=(const CFileDescriptor&) = delete;
    CFileDescriptor(CFileDescriptor&& other) noexcept : m_fd(other.m_fd) { other.m_fd = -1; }
    CFileDescriptor& operator=(CFileDescriptor&&) = delete;
    ~CFileDescriptor() { Close(); }

    int Get() const { return m_fd; }
    bool Valid() const { return m_fd >= 0; }
    // Closes now and tells whether the close succeeded (a deferred write error shows up here).
    bool Close() {
        if (m_fd < 0) return true;
        const int rc = ::close(m_fd);
        m_fd = -1;
        return rc == 0;
    }

private:
    int m_fd;
};

// Opens a regular file for reading; refuses directories, devices and pipes, which would give
// nothing or block.
CFileDescriptor OpenRegularFileForReading(const std::string& path) {
    CFileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!file.Valid()) return file;
    struct stat info {};
    if (::fstat(file.Get(), &info) != 0 || !S_ISREG(info.st_mode)) return CFileDescriptor(-1);
    const int flags = ::fcntl(file.Get(), F_GETFL);
    if (flags >= 0) ::fcntl(file.Get(), F_SETFL, flags & ~O_NONBLOCK);
    return file;
}

// Reads up to `size` bytes; stops early at the end of the file or at a read error.
std::size_t ReadSome(int fd, unsigned char* buffer, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t got = ::read(fd, buffer + done, size - done);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        done += static_cast<std::size_t>(got);
    }
    return done;
}

bool WriteAll(int fd, std::string_view contents) {
    std::size_t done = 0;
    while (done < contents.size()) {
        const ssize_t put = ::write(fd, contents.data() + done, contents.size() - done);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return false;
        done += static_cast<std::size_t>(put);
    }
    return true;
}

int HexDigitValue(unsigned char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Splits "dir/name" into "dir/" and "name"; a bare name has an empty directory part.
std::string DirectoryPart(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string NamePart(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Creates a new temporary file next to `path`, named after it with a random suffix.
CFileDescriptor CreateCompanionFile(const std::string& path, std::string& tempPath) {
    std::random_device entropy;
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string suffix;
        for (int i = 0; i < 8; ++i) suffix.push_back(kLetters[entropy() % (sizeof kLetters - 1)]);
        tempPath = DirectoryPart(path) + "." + NamePart(path) + "." + suffix + ".tmp";
        CFileDescriptor file(
            ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
        if (file.Valid() || errno != EEXIST) return file;
    }
    return CFileDescriptor(-1);
}

// The file a path names once every symbolic link along its last component is followed, as
// opening it would; a link to a file not there yet names the file to create. False for a loop
// of links.
bool FollowSymbolicLinks(const std::string& path, std::string& target) {
    target = path;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat info {};
        if (::lstat(target.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return true;
        std::string link(static_cast<std::size_t>(info.st_size > 0 ? info.st_size : 0) + 256, '\0');
        const ssize_t n = ::readlink(target.c_str(), link.data(), link.size());
        if (n < 0 || static_cast<std::size_t>(n) >= link.size()) return false;
        link.resize(static_cast<std::size_t>(n));
        target = !link.empty() && link[0] == '/' ? link : DirectoryPart(target) + link;
    }
    return false;
}

// Writes over a file that has other hard links, so that every name of it sees the new bytes
// (a rename would give only this name a new file). The old bytes cannot be kept here.
TraceWriteResult WriteInPlace(const std::string& target, std::string_view contents) {
    CFileDescriptor file(::open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW));
    if (!file.Valid()) return TraceWriteResult::cannotOpen;
    struct stat info {};
    bool ok = ::fstat(file.Get(), &info) == 0;
    if (ok && (info.st_mode & 07000) != 0) ok = ::fchmod(file.Get(), info.st_mode & 0777) == 0;
    if (ok) ok = WriteAll(file.Get(), contents);
    if (ok) ok = ::ftruncate(file.Get(), static_cast<off_t>(contents.size())) == 0;
    if (ok) ok = ::fsync(file.Get()) == 0;
    ok = file.Close() && ok;
    return ok ? TraceWriteResult::written : TraceWriteResult::writeFailed;
}

}  // namespace

std::string TraceFileName(std::string_view traceName, short fileType) {
    std::string name(traceName);
    name += fileType == kTraceFileBinary ? ".bin" : ".hex";
    return name;
}

bool TraceNameStaysLocal(std::string_view traceName) {
    if (traceName.find('/') != std::string_view::npos) return false;
    return traceName != "." && traceName != "..";
}

std::string TraceWriteRefusal(std::string_view traceName, std::string_view fileName) {
    if (traceName.empty()) return kMsgSetNameFirst;
    if (traceName[0] == '&') return "Cannot write to internal file.";
    if (!TraceNameStaysLocal(traceName))
        return "Cannot open File " + std::string(fileName) + " for writing.";
    return {};
}

std::string FormatHexTraceText(std::span<const unsigned char> trace, int width) {
    if (width < 1) width = 1;
    std::string text;
    text.reserve(trace.size() * 2 + (trace.size() / static_cast<std::size_t>(width) + 1) * 2);
    static constexpr char kDigits[] = "0123456789ABCDEF";
    for (std::size_t i = 0; i < trace.size(); ++i) {
        text.push_back(kDigits[trace[i] >> 4]);
        text.push_back(kDigits[trace[i] & 0x0F]);
        if ((i + 1) % static_cast<std::size_t>(width) == 0 || i + 1 == trace.size()) {
            text += "\r\n";
        }
    }
    return text;
}

TraceWriteResult WriteTraceFileContents(const std::string& path, std::string_view contents) {
    std::string target;
    if (!FollowSymbolicLinks(path, target)) return TraceWriteResult::cannotOpen;
    struct stat old {};
    const bool replacing = ::stat(target.c_str(), &old) == 0;
    if (replacing) {
        // Saving must not get past what opening the file for writing would refuse: a
        // write-protected file stays as it is, although the directory would allow a rename.
        if (!S_ISREG(old.st_mode) || ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) {
            return TraceWriteResult::cannotOpen;
        }
        if (old.st_nlink > 1) return WriteInPlace(target, contents);
    }

    std::string tempPath;
    CFileDescriptor file = CreateCompanionFile(target, tempPath);
    if (!file.Valid()) return TraceWriteResult::cannotOpen;

    bool ok = WriteAll(file.Get(), contents);
    if (ok && replacing) {
        // Owner and group first (a change of owner clears the set-id bits anyway); where this
        // user may not give the file away, it keeps what it may.
        if (::fchown(file.Get(), old.st_uid, old.st_gid) != 0) {
            [[maybe_unused]] const int groupOnly =
                ::fchown(file.Get(), static_cast<uid_t>(-1), old.st_gid);
        }
        // The permission bits, never set-user-id, set-group-id or sticky: a file someone
        // else planted must not turn into a privileged program with our bytes.
        ok = ::fchmod(file.Get(), old.st_mode & 0777) == 0;
    }
    if (ok) ok = ::fsync(file.Get()) == 0;
    ok = file.Close() && ok;
    if (!ok) {
        ::unlink(tempPath.c_str());
        return TraceWriteResult::writeFailed;
    }
    if (::rename(tempPath.c_str(), target.c_str()) != 0) {
        ::unlink(tempPath.c_str());
        return TraceWriteResult::cannotOpen;
    }
    return TraceWriteResult::written;
}

bool ReadBinaryTraceFile(const std::string& path, std::span<unsigned char> trace) {
    CFileDescriptor file = OpenRegularFileForReading(path);
    if (!file.Valid()) return false;
    ReadSome(file.Get(), trace.data(), trace.size());
    return true;
}

bool ReadHexTraceFile(const std::string& path, std::span<unsigned char> trace) {
    CFileDescriptor file = OpenRegularFileForReading(path);
    if (!file.Valid()) return false;
    unsigned char chunk[4096];
    int pending = 0;  // digits waiting for their pair
    int value = 0;
    std::size_t next = 0;        // next trace byte
    std::size_t sinceDigit = 0;  // bytes read since the last digit
    while (next < trace.size() && sinceDigit < kHexReadWithoutDigitLimit) {
        const std::size_t got = ReadSome(file.Get(), chunk, sizeof chunk);
        for (std::size_t k = 0; k < got && next < trace.size(); ++k) {
            const int digit = HexDigitValue(chunk[k]);
            if (digit < 0) {
                if (++sinceDigit == kHexReadWithoutDigitLimit) break;
                continue;
            }
            sinceDigit = 0;
            value = value * 16 + digit;
            if (++pending == 2) {
                trace[next++] = static_cast<unsigned char>(value & 0xFF);
                pending = 0;
                value = 0;
            }
        }
        if (got < sizeof chunk) break;
    }
    if (pending == 1 && next < trace.size()) {
        trace[next] = static_cast<unsigned char>((value & 0x0F) * 16);
    }
    return true;
}
