// Case-insensitive path resolution and atomic file replacement; see fs.h.
#include "platform/fs.h"

#include "platform/file_reads.h"

#include "platform/text.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

#include <ctime>
#include <mutex>
#include <optional>
#include <random>
#include <set>

namespace tarvik {

namespace stdfs = std::filesystem;

namespace {

// Finds files whatever the case of the letters in their paths, reads them with a stamp for
// caching, and replaces them so that readers meet either the old or the new content. Lookups try
// the path as written and otherwise match each component against folder listings, which are kept
// under m_mutex and reused while the folder's time and inode stay the same. A replacement collects
// its content in a temporary file in the target's own folder, and commit flushes it, names it if
// need be and renames it over the target. Its first error sticks and is reported by commit.
bool statPath(const stdfs::path& p, struct stat& st) {
    return ::stat(p.c_str(), &st) == 0;
}

std::int64_t mtimeNs(const struct stat& st) {
    return static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

std::string errnoText(int err) {
    return std::strerror(err);
}

// One write may take only part of the bytes, so the rest is offered again until nothing is left;
// an interrupted call is simply repeated. On failure part of the content may already be written.
bool writeAll(int fd, std::string_view bytes, int& err) {
    const char* p = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            err = errno;
            return false;
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

FileSystem& FileSystem::instance() {
    static FileSystem fs;
    return fs;
}

// The caller has to hold m_mutex for as long as it uses the result, which points into m_listings
// and changes when the folder is read again or the listings are cleared. A path that is not a
// folder gives null.
const FileSystem::Listing* FileSystem::listing(const stdfs::path& dir) {
    struct stat st {};
    if (!statPath(dir, st) || !S_ISDIR(st.st_mode)) {
        return nullptr;
    }
    auto key = dir.string();
    auto it = m_listings.find(key);
    if (it != m_listings.end() && it->second.mtimeNs == mtimeNs(st) && it->second.inode == st.st_ino) {
        return &it->second;
    }
    Listing l;
    l.mtimeNs = mtimeNs(st);
    l.inode = st.st_ino;
    std::error_code ec;
    for (stdfs::directory_iterator d(dir, ec), end; !ec && d != end; d.increment(ec)) {
        l.names.push_back(d->path().filename().string());
    }
    // Sorting fixes which name wins when several differ only in case: emplace keeps the first, so
    // "README" is found before "Readme", as capitals sort lower. It also gives findFiles its
    // order.
    std::sort(l.names.begin(), l.names.end());
    for (const auto& n : l.names) {
        l.firstFolded.emplace(foldCase(n), n);
    }
    auto& slot = m_listings[key];
    slot = std::move(l);
    return &slot;
}

// Needs m_mutex held, since it reads a listing. The exact name is tried with a single stat, so a
// folder is listed only when the case differs or the entry is missing.
std::optional<std::string> FileSystem::matchEntry(const stdfs::path& dir, const std::string& name) {
    struct stat st {};
    if (statPath(dir / name, st)) {
        return name;  // the exact name wins
    }
    const Listing* l = listing(dir);
    if (!l) {
        return std::nullopt;
    }
    auto it = l->firstFolded.find(foldCase(name));
    if (it == l->firstFolded.end()) {
        return std::nullopt;
    }
    return it->second;
}

// Gives the path as it is spelled on disk, or nothing when a component is missing.
// "/data/device.set" can thus come back as "/Data/Device.Set".
std::optional<stdfs::path> FileSystem::resolve(const stdfs::path& path) {
    std::error_code ec;
    stdfs::path abs = path.is_absolute() ? path : stdfs::absolute(path, ec);
    if (ec) {
        return std::nullopt;
    }
    abs = abs.lexically_normal();
    struct stat st {};
    // This case needs neither the lock nor a listing.
    if (statPath(abs, st)) {
        return abs;  // every component exists as written
    }
    std::lock_guard lock(m_mutex);
    stdfs::path cur = abs.root_path();
    for (const auto& part : abs.relative_path()) {
        const std::string name = part.string();
        if (name.empty() || name == ".") {
            continue;
        }
        if (name == "..") {
            cur = cur.parent_path();
            continue;
        }
        auto found = matchEntry(cur, name);
        if (!found) {
            return std::nullopt;
        }
        cur /= *found;
    }
    return cur;
}

// Like resolve, but for paths that may not exist yet: existing components take their spelling on
// disk, and from the first missing one on the rest is kept as given. With only "/Data" present,
// "/data/New/x" becomes "/Data/New/x".
stdfs::path FileSystem::resolvePartial(const stdfs::path& path) {
    std::error_code ec;
    stdfs::path abs = path.is_absolute() ? path : stdfs::absolute(path, ec);
    abs = abs.lexically_normal();
    std::lock_guard lock(m_mutex);
    stdfs::path cur = abs.root_path();
    bool missing = false;
    for (const auto& part : abs.relative_path()) {
        const std::string name = part.string();
        if (name.empty() || name == ".") {
            continue;
        }
        // Nothing can exist below a missing folder, so the remaining names are added without a
        // lookup.
        if (missing) {
            cur /= name;
            continue;
        }
        if (name == "..") {
            cur = cur.parent_path();
            continue;
        }
        auto found = matchEntry(cur, name);
        if (found) {
            cur /= *found;
        } else {
            missing = true;
            cur /= name;
        }
    }
    return cur;
}

bool FileSystem::exists(const stdfs::path& path) {
    return resolve(path).has_value();
}

bool FileSystem::isDirectory(const stdfs::path& path) {
    auto p = resolve(path);
    struct stat st {};
    return p && statPath(*p, st) && S_ISDIR(st.st_mode);
}

bool FileSystem::isFile(const stdfs::path& path) {
    auto p = resolve(path);
    struct stat st {};
    return p && statPath(*p, st) && S_ISREG(st.st_mode);
}

std::optional<FileSystem::Status> FileSystem::status(const stdfs::path& path) {
    auto p = resolve(path);
    struct stat st {};
    if (!p || !statPath(*p, st)) {
        return std::nullopt;
    }
    return Status{S_ISREG(st.st_mode), static_cast<std::uint64_t>(st.st_size)};
}

std::optional<std::string> FileSystem::readFile(const stdfs::path& path) {
    auto p = resolve(path);
    if (!p) {
        return std::nullopt;
    }
    // Without O_NONBLOCK, opening a FIFO would wait for a writer.
    int fd = ::open(p->c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        return std::nullopt;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return std::nullopt;
    }
    RecordFileRead(*p);
    std::string out;
    out.reserve(static_cast<std::size_t>(st.st_size));
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0) {
            break;
        }
        out.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return out;
}

namespace {

// Size and both times are taken together with device and inode, so a file put in place by a rename
// differs from its predecessor even with equal size and modification time.
FileStamp StampOfStat(const struct stat& st) {
    FileStamp s;
    s.nDevice = static_cast<std::uint64_t>(st.st_dev);
    s.nInode = static_cast<std::uint64_t>(st.st_ino);
    s.nSize = static_cast<std::int64_t>(st.st_size);
    s.nModifiedNs = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    s.nChangedNs = static_cast<std::int64_t>(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    return s;
}

// The file system stamps changes with a clock that runs in ticks of up to 10 ms
// (and may lag the real time by one): a change this close before a read may be
// followed by one that keeps the stamp.
constexpr std::int64_t kRacyWindowNs = 50'000'000;

std::int64_t NowNs() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

}  // namespace

std::optional<StampedFile> FileSystem::readFileStamped(const stdfs::path& path) {
    // Taken before anything else, so that time spent reading cannot make a recent change look old.
    const std::int64_t before = NowNs();
    const auto p = resolve(path);
    if (!p) {
        return std::nullopt;
    }
    // The stamp is taken before the bytes are read and compared with a second one afterwards; a
    // change during the reading shows as a difference. A file changed 30 ms before the call also
    // counts as racy, one changed 100 ms before does not.
    struct stat st {};
    if (::stat(p->c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        return std::nullopt;
    }
    std::optional<std::string> bytes = readFile(*p);
    struct stat after {};
    if (!bytes || ::stat(p->c_str(), &after) != 0) {
        return std::nullopt;
    }
    StampedFile f;
    f.bytes = std::move(*bytes);
    f.stamp = StampOfStat(st);
    // Changed while it was read, or just before: not to be trusted later.
    f.bRacy = !(StampOfStat(after) == f.stamp) || f.stamp.nModifiedNs + kRacyWindowNs >= before ||
              f.stamp.nChangedNs + kRacyWindowNs >= before;
    return f;
}

// Either time counts, as a rename or a change of mode moves only the change time. A stamp that
// lies in the future is recent too.
bool FileSystem::IsRecent(const FileStamp& stamp) {
    const std::int64_t now = NowNs();
    return stamp.nModifiedNs + kRacyWindowNs >= now || stamp.nChangedNs + kRacyWindowNs >= now;
}

std::optional<FileStamp> FileSystem::stampOf(const stdfs::path& path) {
    const auto p = resolve(path);
    struct stat st {};
    if (!p || ::stat(p->c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        return std::nullopt;
    }
    return StampOfStat(st);
}

// Works on the partly resolved path, so an existing folder in another case is used and not created
// a second time beside it. Folders made before a failure stay.
bool FileSystem::createDirectories(const stdfs::path& path, std::string* error) {
    const stdfs::path target = resolvePartial(path);
    stdfs::path cur = target.root_path();
    for (const auto& part : target.relative_path()) {
        cur /= part;
        struct stat st {};
        if (statPath(cur, st)) {
            if (!S_ISDIR(st.st_mode)) {
                if (error) {
                    *error = fmt::format("'{}' is not a folder", cur.string());
                }
                return false;
            }
            continue;
        }
        // EEXIST is accepted because another process may have made the folder after the test
        // above; the check at the end confirms that the target is a folder.
        if (::mkdir(cur.c_str(), 0777) != 0 && errno != EEXIST) {
            if (error) {
                *error = errnoText(errno);
            }
            return false;
        }
    }
    return isDirectory(target);
}

// Returns the regular files in the sorted order of the listing; a missing folder gives an empty
// list.
std::vector<stdfs::path> FileSystem::findFiles(const stdfs::path& folder, std::string_view pattern) {
    std::vector<stdfs::path> out;
    auto dir = resolve(folder);
    if (!dir) {
        return out;
    }
    std::vector<std::string> names;
    {
        std::lock_guard lock(m_mutex);
        const Listing* l = listing(*dir);
        if (!l) {
            return out;
        }
        // The names are copied so that the lock is released before the files are examined one by
        // one.
        names = l->names;
    }
    for (const auto& n : names) {
        struct stat st {};
        if (wildcardMatch(pattern, n) && statPath(*dir / n, st) && S_ISREG(st.st_mode)) {
            out.push_back(*dir / n);
        }
    }
    return out;
}

namespace {

constexpr std::string_view kTempLetters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr std::size_t kTempSuffix = 6;
// A temporary file older than this is a leftover of a run that was killed.
constexpr std::int64_t kLeftoverAgeNs = std::int64_t{24} * 3600 * 1000000000;

// The temporary name of a replace: ".<name>." and six letters.
std::string tempName(const std::string& name) {
    // The process number is mixed in so that processes running at the same time draw different
    // names. The generator is shared, hence the mutex; the callers still try again when a name is
    // taken.
    static std::mt19937_64 random{std::random_device{}() ^ static_cast<std::uint64_t>(::getpid())};
    static std::mutex mutex;
    std::lock_guard lock(mutex);
    std::string out = "." + name + ".";
    for (std::size_t i = 0; i < kTempSuffix; ++i) {
        out += kTempLetters[random() % kTempLetters.size()];
    }
    return out;
}

// For "a.set" this accepts ".a.set.Ab3xY9": the prefix and exactly six characters of the alphabet.
// The strict form keeps the sweep away from other hidden files.
bool isTempNameOf(const std::string& entry, const std::string& name) {
    const std::string prefix = "." + name + ".";
    return entry.size() == prefix.size() + kTempSuffix && entry.starts_with(prefix) &&
           entry.find_first_not_of(kTempLetters, prefix.size()) == std::string::npos;
}

// Removes the temporary files of `name` in `dir` that a killed run left: older
// than a day and not locked, since a run holds a lock on its temporary file
// while it writes. Once per folder and name in a process.
void removeLeftovers(const stdfs::path& dir, const std::string& name) {
    static std::mutex mutex;
    static std::set<std::string> swept;
    {
        std::lock_guard lock(mutex);
        if (!swept.insert((dir / name).string()).second) {
            return;
        }
    }
    std::error_code ec;
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    const std::int64_t nowNs = static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
    for (stdfs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string entry = it->path().filename().string();
        if (!isTempNameOf(entry, name)) {
            continue;
        }
        // Links are not followed and a FIFO does not block the open. The descriptor is needed for
        // the lock test below.
        const int fd = ::open(it->path().c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) {
            continue;
        }
        struct stat st {};
        // The lock attempt comes last and does not wait, so a file that a running replacement
        // holds is passed over. Closing the descriptor gives the lock back.
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && nowNs - mtimeNs(st) > kLeftoverAgeNs &&
            ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            ::unlink(it->path().c_str());
        }
        ::close(fd);
    }
}

// Flushes the folder's entries, so that the rename survives a crash.
bool syncFolder(const stdfs::path& dir, int& err) {
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        err = errno;
        return false;
    }
    // Some file systems cannot sync a folder (EINVAL): there is nothing more to do.
    const bool ok = ::fsync(fd) == 0 || errno == EINVAL;
    err = errno;
    ::close(fd);
    return ok;
}

}  // namespace

// The result of write needs no check here, because a failed write is remembered and makes commit
// fail with its error.
bool FileSystem::replaceFile(const stdfs::path& path, std::string_view bytes, std::string* error) {
    FileReplacement replacement(path);
    replacement.write(bytes);
    return replacement.commit(error);
}

namespace {

// Symbolic links followed without an end: as the system counts it.
constexpr int kMaxLinkHops = 40;

// A link of /proc: an open file of a process (/dev/stdout, /dev/fd/N and
// /proc/self/fd/N lead there), whose text is no path to rename over.
bool isProcessLink(const stdfs::path& path) {
    return path.string().starts_with("/proc/");
}

// The path that a chain of symbolic links starting at `path` ends in (a path
// that is no link is its own end); a relative link counts from its own folder.
// `processLink`: the link of /proc that the chain passes through, if any.
bool followLinks(stdfs::path& path, stdfs::path& processLink, int& err) {
    processLink.clear();
    for (int hop = 0; hop < kMaxLinkHops; ++hop) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
            return true;
        }
        if (isProcessLink(path)) {
            processLink = path;
            return true;
        }
        std::string link(4096, '\0');
        const ssize_t n = ::readlink(path.c_str(), link.data(), link.size());
        if (n < 0 || static_cast<std::size_t>(n) >= link.size()) {
            err = n < 0 ? errno : ENAMETOOLONG;
            return false;
        }
        link.resize(static_cast<std::size_t>(n));
        const stdfs::path next(link);
        path = next.is_absolute() ? next : path.parent_path() / next;
    }
    err = ELOOP;
    return false;
}

// The descriptor N of "/proc/self/fd/N" (or the same through this process's
// ID); -1 for any other path.
int OwnDescriptor(const stdfs::path& path) {
    const std::string text = path.string();
    for (const std::string& prefix : {std::string("/proc/self/fd/"), std::string("/proc/thread-self/fd/"),
                                      fmt::format("/proc/{}/fd/", ::getpid())}) {
        if (text.starts_with(prefix) && text.size() > prefix.size() && text.size() - prefix.size() < 10 &&
            text.find_first_not_of("0123456789", prefix.size()) == std::string::npos) {
            return std::stoi(text.substr(prefix.size()));
        }
    }
    return -1;
}

// Why a target of this kind is not written (a folder gives the system's own reason).
std::string refusedKind(mode_t mode) {
    const char* kind = S_ISBLK(mode) ? "a block device" : S_ISSOCK(mode) ? "a socket" : "of an unknown kind";
    return fmt::format("the target is {}: only a regular file, a FIFO or a character device is written", kind);
}

// writeAll for a FIFO or a device: a reader that went away gives EPIPE, never
// the signal that would end the program.
bool writeAllDirect(int fd, std::string_view bytes, int& err) {
    sigset_t pipe{};
    sigset_t old{};
    sigset_t pending{};
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    ::pthread_sigmask(SIG_BLOCK, &pipe, &old);
    sigpending(&pending);
    const bool wasPending = sigismember(&pending, SIGPIPE) == 1;
    const bool ok = writeAll(fd, bytes, err);
    if (!ok && err == EPIPE && !wasPending) {
        const struct timespec zero {};
        while (::sigtimedwait(&pipe, nullptr, &zero) < 0 && errno == EINTR) {
        }
    }
    ::pthread_sigmask(SIG_SETMASK, &old, nullptr);
    return ok;
}

}  // namespace

// What the path names is looked at first: a FIFO or a character device is
// opened and written directly, a folder or another kind refused, a symbolic
// link followed to the file it names. The new content of a file goes to an
// unnamed file (O_TMPFILE), which a killed run leaves nowhere, named through
// /proc/self/fd only when it is complete; where the file system or the system
// refuses that, to a named temporary file that the run keeps locked.
FileReplacement::FileReplacement(const stdfs::path& path) : m_target(FileSystem::instance().resolvePartial(path)) {
    struct stat st {};
    const bool exists = ::stat(m_target.c_str(), &st) == 0;
    if (!exists && errno != ENOENT) {
        fail(errno);  // a component that is no folder, a loop of links, no permission
        return;
    }
    if (exists && (S_ISFIFO(st.st_mode) || S_ISCHR(st.st_mode))) {
        openTarget(m_target, false);
        return;
    }
    if (exists && S_ISDIR(st.st_mode)) {
        fail(EISDIR);
        return;
    }
    if (exists && !S_ISREG(st.st_mode)) {
        refuse(refusedKind(st.st_mode));
        return;
    }
    int err = 0;
    stdfs::path processLink;
    if (!followLinks(m_target, processLink, err)) {
        fail(err);
        return;
    }
    if (!processLink.empty() && exists) {
        // A file that a process holds open (a redirected standard output) is
        // written through the open file, never renamed over.
        m_target = processLink;
        openTarget(m_target, true);
        return;
    }
    m_dir = m_target.parent_path().empty() ? stdfs::path(".") : m_target.parent_path();
    m_strName = m_target.filename().string();
    removeLeftovers(m_dir, m_strName);
    if (exists) {
        m_nMode = st.st_mode & 07777;
        m_fdPrevious = ::open(m_target.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        struct stat opened {};
        if (m_fdPrevious >= 0 && (::fstat(m_fdPrevious, &opened) != 0 || !S_ISREG(opened.st_mode))) {
            dropPrevious();
        }
        m_nPreviousSize = m_fdPrevious >= 0 ? static_cast<std::uint64_t>(opened.st_size) : 0;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        m_nMode &= ~mask;
    }
    m_fd = ::open(m_dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    m_bUnnamed = m_fd >= 0;
    if (!m_bUnnamed) {
        openNamed();
    }
}

FileReplacement::~FileReplacement() {
    dropPrevious();
    if (m_fd >= 0) {
        ::close(m_fd);
    }
    if (!m_bDone && !m_temp.empty()) {
        ::unlink(m_temp.c_str());
    }
}

// A FIFO (which waits here for its reader) or a character device, opened to be
// written as it is, or a process's open regular file (`bOpenFile`), appended
// to; what it turned into between the look and the open is checked.
bool FileReplacement::openTarget(const stdfs::path& path, bool bOpenFile) {
    m_bDirect = true;
    int fd = -1;
    // One of this process's own descriptors: written through a copy of it, so that
    // the bytes go where the descriptor stands and it stands after them (as a
    // shell's "> file" expects of its later output).
    const int own = bOpenFile ? OwnDescriptor(path) : -1;
    if (own >= 0) {
        fd = ::fcntl(own, F_DUPFD_CLOEXEC, 0);
        if (fd < 0) {
            return fail(errno);
        }
    }
    while (fd < 0) {
        fd = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC | (bOpenFile ? O_APPEND : 0));
        if (fd < 0 && errno != EINTR) {
            break;
        }
    }
    if (fd < 0) {
        return fail(errno);
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !(S_ISFIFO(st.st_mode) || S_ISCHR(st.st_mode) || (bOpenFile && S_ISREG(st.st_mode)))) {
        ::close(fd);
        return refuse("the target changed while it was opened");
    }
    m_fd = fd;
    return true;
}

bool FileReplacement::refuse(std::string reason) {
    if (m_nErr == 0) {
        m_strRefusal = std::move(reason);
    }
    return fail(EINVAL);
}

std::string FileReplacement::reason() const {
    return m_strRefusal.empty() ? errnoText(m_nErr) : m_strRefusal;
}

bool FileReplacement::fail(int err) {
    // Only the first error is kept, since later ones tend to follow from it. An error number of 0
    // becomes EIO so that the failure is not lost.
    if (m_nErr == 0) {
        m_nErr = err != 0 ? err : EIO;
    }
    return false;
}

// A new named temporary file, locked so that a concurrent run's sweep leaves it alone.
bool FileReplacement::openNamed() {
    for (int attempt = 0; attempt < 100; ++attempt) {
        const stdfs::path temp = m_dir / tempName(m_strName);
        // O_EXCL makes the creation fail if the name exists, so another run's temporary file is
        // never opened; a new name is drawn then, up to 100 times.
        const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0 && errno == EEXIST) {
            continue;
        }
        if (fd < 0) {
            return fail(errno);
        }
        ::flock(fd, LOCK_EX);
        m_fd = fd;
        m_temp = temp;
        return true;
    }
    return fail(EEXIST);
}

void FileReplacement::dropPrevious() {
    if (m_fdPrevious >= 0) {
        ::close(m_fdPrevious);
        m_fdPrevious = -1;
    }
}

// Reads the previous file's bytes where the new ones go; at the first
// difference (or past its end) the previous file is no longer looked at.
void FileReplacement::compareWithPrevious(std::string_view bytes) {
    if (m_fdPrevious < 0) {
        return;
    }
    if (m_nCompared + bytes.size() > m_nPreviousSize) {
        dropPrevious();
        return;
    }
    char buf[65536];
    while (!bytes.empty()) {
        const std::size_t want = std::min(bytes.size(), sizeof buf);
        const ssize_t n = ::pread(m_fdPrevious, buf, want, static_cast<off_t>(m_nCompared));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0 || std::memcmp(buf, bytes.data(), static_cast<std::size_t>(n)) != 0) {
            dropPrevious();
            return;
        }
        m_nCompared += static_cast<std::uint64_t>(n);
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

bool FileReplacement::write(std::string_view bytes) {
    if (m_nErr != 0 || m_fd < 0 || m_bDone) {
        return false;
    }
    if (!m_bDirect) {
        compareWithPrevious(bytes);
    }
    int err = 0;
    return (m_bDirect ? writeAllDirect(m_fd, bytes, err) : writeAll(m_fd, bytes, err)) || fail(err);
}

// Gives the complete unnamed file its temporary name; where it cannot be linked
// (no /proc, a file system that cannot), its content is copied into a named one.
bool FileReplacement::nameTemp() {
    const std::string self = fmt::format("/proc/self/fd/{}", m_fd);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const stdfs::path temp = m_dir / tempName(m_strName);
        // The /proc entry is a symbolic link, so following it is what links the open file itself.
        // Only a name that is taken is worth another try; other errors lead to the copy below.
        if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, temp.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            m_temp = temp;
            return true;
        }
        if (errno != EEXIST) {
            break;
        }
    }
    // The unnamed descriptor is set aside because openNamed puts the new file into m_fd. It stays
    // open as the source of the copy and is closed after the loop.
    const int unnamed = m_fd;
    m_fd = -1;
    m_bUnnamed = false;
    const bool opened = openNamed();
    char buf[65536];
    off_t at = 0;
    int err = 0;
    while (opened && m_nErr == 0) {
        // Reads by explicit offset, since the descriptor's own position is at the end after the
        // writes.
        const ssize_t n = ::pread(unnamed, buf, sizeof buf, at);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            if (n < 0) {
                fail(errno);
            }
            break;
        }
        at += n;
        if (!writeAll(m_fd, std::string_view(buf, static_cast<std::size_t>(n)), err)) {
            fail(err);
        }
    }
    ::close(unnamed);
    // The flush and the mode set in commit applied to the unnamed file, so the copy needs both
    // again.
    if (m_nErr == 0 && (::fsync(m_fd) != 0 || ::fchmod(m_fd, m_nMode) != 0)) {
        fail(errno);
    }
    return m_nErr == 0;
}

bool FileReplacement::prepare(std::string* error) {
    if (m_nErr == 0 && !m_bDirect && !m_bDone && !m_bPrepared && m_fdPrevious >= 0 &&
        m_nCompared == m_nPreviousSize) {
        // The file holds the new content already: it stays, the new copy goes.
        dropPrevious();
        if (m_fd >= 0) {
            ::close(m_fd);
            m_fd = -1;
        }
        if (!m_temp.empty()) {
            ::unlink(m_temp.c_str());
            m_temp.clear();
        }
        m_bUnchanged = true;
        m_bPrepared = true;
    }
    if (m_nErr == 0 && !m_bDirect && !m_bDone && !m_bPrepared) {
        dropPrevious();
        if (m_fd < 0) {
            fail(EBADF);
        } else if (::fsync(m_fd) != 0 || ::fchmod(m_fd, m_nMode) != 0) {
            fail(errno);
        }
        if (m_nErr == 0 && m_bUnnamed) {
            nameTemp();
        }
        if (m_fd >= 0) {
            if (::close(m_fd) != 0 && !m_bUnnamed) {
                fail(errno);  // a named file's last write may only fail here
            }
            m_fd = -1;
        }
        m_bPrepared = m_nErr == 0;
    }
    return endStep(error);
}

// The end of a step: on a failure the temporary file goes (unless the new file is in place already) and the
// reason is given.
bool FileReplacement::endStep(std::string* error) {
    if (m_nErr != 0 && !m_bDone && !m_temp.empty()) {
        ::unlink(m_temp.c_str());
        m_temp.clear();
    }
    if (m_nErr != 0 && error) {
        *error = reason();
    }
    return m_nErr == 0;
}

bool FileReplacement::removePrevious(std::string* error) {
    if (m_nErr == 0 && !m_bDirect && !m_bDone && !m_bUnchanged) {
        int err = 0;
        if (::unlink(m_target.c_str()) != 0 && errno != ENOENT) {
            fail(errno);
        } else if (!syncFolder(m_dir, err)) {
            fail(err);
        }
    }
    return endStep(error);
}

bool FileReplacement::commit(std::string* error) {
    if (m_bDirect) {
        // Nothing to put in place: the bytes went to the target as they came.
        if (m_fd >= 0) {
            if (::close(m_fd) != 0) {
                fail(errno);
            }
            m_fd = -1;
        }
        m_bDone = m_nErr == 0;
    } else {
        prepare();
        if (m_nErr == 0 && !m_bDone && m_bUnchanged) {
            m_bDone = true;  // the file holds the new content already
        } else if (m_nErr == 0 && !m_bDone) {
            if (::rename(m_temp.c_str(), m_target.c_str()) != 0) {
                fail(errno);
            } else {
                m_bDone = true;  // the new file is in place; next it is made safe on disk
                int err = 0;
                if (!syncFolder(m_dir, err)) {
                    fail(err);
                }
            }
        }
    }
    return endStep(error);
}

// Adds to the file in place, creating it if needed, but does not create missing folders. A failure
// can leave part of the bytes appended.
bool FileSystem::appendFile(const stdfs::path& path, std::string_view bytes, std::string* error) {
    const stdfs::path target = resolvePartial(path);
    int fd = ::open(target.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) {
        if (error) {
            *error = errnoText(errno);
        }
        return false;
    }
    int err = 0;
    bool ok = writeAll(fd, bytes, err);
    // A close error is taken only when the writes succeeded, so that it does not hide an earlier
    // one.
    if (::close(fd) != 0 && ok) {
        err = errno;
        ok = false;
    }
    if (!ok && error) {
        *error = errnoText(err);
    }
    return ok;
}

// A file that does not exist counts as removed, also when it disappears between the lookup and the
// unlink.
bool FileSystem::removeFile(const stdfs::path& path) {
    auto p = resolve(path);
    if (!p) {
        return true;
    }
    return ::unlink(p->c_str()) == 0 || errno == ENOENT;
}

// The next lookup that needs a listing reads the folder again, even if its time and inode are
// unchanged.
void FileSystem::invalidate() {
    std::lock_guard lock(m_mutex);
    m_listings.clear();
}

namespace {

// Comparing code points and not bytes lets "?" stand for one whole character, so "?.txt" matches a
// name whose first letter takes two bytes.
std::u32string foldedCodePoints(std::string_view text) {
    std::u32string out;
    const std::string folded = foldCase(text);
    for (std::size_t i = 0; i < folded.size();) {
        out.push_back(decodeUtf8(folded, i));
    }
    return out;
}

}  // namespace

bool IsPlainFileName(std::string_view name) {
    const std::string_view trimmed = trim(name);
    return name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos && trimmed != "." &&
           trimmed != "..";
}

// Ignores case and has to cover the whole name. A dot is an ordinary character, so "*.*" does not
// match a name without one.
bool wildcardMatch(std::string_view pattern, std::string_view name) {
    const std::u32string p = foldedCodePoints(pattern);
    const std::u32string n = foldedCodePoints(name);
    // Iterative match with one back-track point for the last "*".
    std::size_t pi = 0, ni = 0, star = std::u32string::npos, mark = 0;
    while (ni < n.size()) {
        if (pi < p.size() && (p[pi] == U'?' || p[pi] == n[ni])) {
            ++pi;
            ++ni;
        } else if (pi < p.size() && p[pi] == U'*') {
            star = pi++;
            mark = ni;
        } else if (star != std::u32string::npos) {
            // On a mismatch the last "*" takes one more character and matching resumes behind it.
            // For "*.set" and "a.b.set", the first dot matches but "b" does not fit "s"; the star
            // then grows to "a.b" and the rest fits.
            pi = star + 1;
            ni = ++mark;
        } else {
            return false;
        }
    }
    // Stars left at the end match nothing, so "a*" matches "a".
    while (pi < p.size() && p[pi] == U'*') {
        ++pi;
    }
    return pi == p.size();
}

// Parts of the path that do not exist come back as they were given.
std::string PathAsOnDisk(const std::filesystem::path& path) {
    return FileSystem::instance().resolvePartial(path).string();
}

bool WriteOutputFile(const std::string& path, std::string_view text, std::string* reason) {
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    if (!parent.empty() && !FileSystem::instance().createDirectories(parent, reason)) {
        return false;
    }
    return FileSystem::instance().replaceFile(path, text, reason);
}

}  // namespace tarvik
