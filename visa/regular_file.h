#pragma once

// Files named from outside the program (environment variables) are opened without ever waiting:
// a FIFO without a writer or reader, or a device, would otherwise block start-up for ever. Only
// regular files are taken.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace sfpvisa {

// Opens `path` with `flags` (O_NONBLOCK and O_CLOEXEC added) and keeps it only when it is a
// regular file; the descriptor, blocking again, or -1 with `reason` set.
inline int OpenRegularFile(const char* path, int flags, std::string& reason, mode_t mode = 0666) {
    const int fd = open(path, flags | O_NONBLOCK | O_CLOEXEC, mode);
    if (fd < 0) {
        reason = std::strerror(errno);
        return -1;
    }
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        reason = "not a regular file";
        return -1;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

// Whether `path` names a regular file that can be read; `reason` tells why not.
inline bool IsReadableRegularFile(const char* path, std::string& reason) {
    const int fd = OpenRegularFile(path, O_RDONLY, reason);
    if (fd < 0) {
        return false;
    }
    close(fd);
    return true;
}

}  // namespace sfpvisa
