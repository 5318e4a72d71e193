// The lock of a file that is replaced whole; see file_lock.h.
#include "platform/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>

namespace tarvik {

namespace {

// Opened for reading and writing where that is allowed (an exclusive lock on a
// network file system needs it), else for reading; created when missing.
// O_NONBLOCK: a FIFO in the file's place is never waited on.
int openForLock(const std::filesystem::path& path) {
    const int flags = O_CREAT | O_CLOEXEC | O_NONBLOCK;
    int fd = ::open(path.c_str(), O_RDWR | flags, 0666);
    if (fd < 0 && (errno == EACCES || errno == EROFS || errno == EISDIR)) {
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    }
    return fd;
}

bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace

ReplacedFileLock::ReplacedFileLock(const std::filesystem::path& path) {
    // Each round that finds the file replaced follows a writer that finished its
    // replacement, so the rounds end.
    for (;;) {
        const int fd = openForLock(path);
        if (fd < 0) {
            return;
        }
        struct stat locked {};
        if (::fstat(fd, &locked) != 0 || !S_ISREG(locked.st_mode)) {
            ::close(fd);
            return;
        }
        int rc = 0;
        while ((rc = ::flock(fd, LOCK_EX)) != 0 && errno == EINTR) {
        }
        if (rc != 0) {
            m_fd = fd;  // no locks on this file system: the file is used unlocked
            return;
        }
        struct stat now {};
        if (::stat(path.c_str(), &now) == 0 && sameFile(now, locked)) {
            m_fd = fd;
            m_bLocked = true;
            return;
        }
        ::close(fd);  // replaced (or removed) while waiting: lock what is there now
    }
}

ReplacedFileLock::~ReplacedFileLock() {
    if (m_fd >= 0) {
        ::close(m_fd);  // releases the lock
    }
}

std::optional<std::string> ReplacedFileLock::Read() const {
    if (m_fd < 0) {
        return std::nullopt;
    }
    std::string out;
    char buf[65536];
    for (off_t at = 0;;) {
        const ssize_t n = ::pread(m_fd, buf, sizeof buf, at);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return std::nullopt;
        }
        if (n == 0) {
            return out;
        }
        out.append(buf, static_cast<std::size_t>(n));
        at += n;
    }
}

}  // namespace tarvik
