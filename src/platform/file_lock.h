// An exclusive advisory lock (flock) on a file that is only ever replaced whole
// by renaming a new file over it, held for one read-modify-write of the file.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace tarvik {

// The lock is taken on the file itself. A replacement by rename gives the path a
// new inode, so a lock on the inode that was there before excludes nobody who
// opens the path afterwards: after the lock is granted, the path must still name
// the locked inode, else the file in its place is opened and locked in turn. A
// missing file is created empty, so that there is an inode to lock; no lock file
// is left beside it. Every writer that locks this way and replaces the file only
// while it holds the lock excludes every other one, in one process (each lock
// has its own open file description) and across processes.
class ReplacedFileLock {
public:
    // Blocks until the lock is held. `path` is the file's path on disk (resolved).
    explicit ReplacedFileLock(const std::filesystem::path& path);
    ~ReplacedFileLock();
    ReplacedFileLock(const ReplacedFileLock&) = delete;
    ReplacedFileLock& operator=(const ReplacedFileLock&) = delete;

    // False when the file could not be opened or created (or is no regular file).
    bool opened() const { return m_fd >= 0; }
    // False also where the file system gives no locks (opened, but not locked).
    bool locked() const { return m_bLocked; }
    // The file's bytes as they are now; nothing when it cannot be read.
    std::optional<std::string> Read() const;

private:
    int m_fd = -1;
    bool m_bLocked = false;
};

}  // namespace tarvik
