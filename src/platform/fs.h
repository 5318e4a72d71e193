// The one path resolver of the system. Project files come from a platform
// whose file names ignore case; every path is resolved here component by
// component against what exists on disk, and every write of an output file is
// an atomic replacement.
#pragma once

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tarvik {

// What the file system tells of a file's content: it is the same content as long
// as device, inode, size and the times of the last change are the same.
struct FileStamp {
    std::uint64_t nDevice = 0;
    std::uint64_t nInode = 0;
    std::int64_t nSize = 0;
    std::int64_t nModifiedNs = 0;
    std::int64_t nChangedNs = 0;
    bool operator==(const FileStamp&) const = default;
};

// A file's bytes with its stamp. `bRacy`: the file changed so shortly before it
// was read that a further change within the same tick of the file system's
// clock could keep the stamp; such a reading is not trusted for long.
struct StampedFile {
    std::string bytes;
    FileStamp stamp;
    bool bRacy = false;
};

class FileSystem {
public:
    // The process-wide resolver (directory listings are cached for the run).
    static FileSystem& instance();

    // The path on disk that `path` names, each component found ignoring case:
    // the exact name when it exists, else the first name in sorted order that
    // equals it ignoring case. Nothing when a component does not exist.
    std::optional<std::filesystem::path> resolve(const std::filesystem::path& path);
    // As far as `path` exists it is resolved; the missing tail is appended as
    // given. Used to create folders and files.
    std::filesystem::path resolvePartial(const std::filesystem::path& path);

    bool exists(const std::filesystem::path& path);
    bool isDirectory(const std::filesystem::path& path);
    bool isFile(const std::filesystem::path& path);

    // The kind and size of what `path` names, without opening it; nothing when it does not exist.
    struct Status {
        bool bRegular = false;  // a regular file (not a folder, FIFO, device or socket)
        std::uint64_t nSize = 0;
    };
    std::optional<Status> status(const std::filesystem::path& path);

    // The whole file as bytes; nothing when it cannot be found or read, or is
    // no regular file (a FIFO is refused at once, never waited on).
    std::optional<std::string> readFile(const std::filesystem::path& path);
    // The same with the file's stamp (for caches of what is made of a file).
    std::optional<StampedFile> readFileStamped(const std::filesystem::path& path);
    // The stamp of the file (resolved); nothing when it is missing or no regular file.
    std::optional<FileStamp> stampOf(const std::filesystem::path& path);
    // The stamp's last change lies so close to now that a further change could keep it.
    static bool IsRecent(const FileStamp& stamp);

    // Creates the folder with every missing parent, one level after the other,
    // after resolving the part that exists. True when the folder exists after.
    bool createDirectories(const std::filesystem::path& path, std::string* error = nullptr);

    // Regular files in `folder` whose names match `pattern` ("*" any run of
    // characters, "?" one character) ignoring case, in sorted order of name.
    std::vector<std::filesystem::path> findFiles(const std::filesystem::path& folder, std::string_view pattern);

    // Replaces the file with `bytes`: written to a temporary file in the same
    // folder, flushed to disk, then renamed over the target, so that a failed
    // write leaves the previous file as it was. The folder must exist. A file
    // that holds exactly these bytes already is left as it is, its time stamps
    // too. (FileReplacement in one write.)
    bool replaceFile(const std::filesystem::path& path, std::string_view bytes, std::string* error = nullptr);
    // Appends `bytes` to the file, creating it when missing.
    bool appendFile(const std::filesystem::path& path, std::string_view bytes, std::string* error = nullptr);
    // Removes the file; true when it is gone afterwards (a missing file too).
    bool removeFile(const std::filesystem::path& path);

    // Drops every cached listing.
    void invalidate();

private:
    struct Listing {
        std::int64_t mtimeNs = 0;
        std::uint64_t inode = 0;
        std::vector<std::string> names;                            // sorted
        std::unordered_map<std::string, std::string> firstFolded;  // folded name -> first in sorted order
    };
    const Listing* listing(const std::filesystem::path& dir);
    std::optional<std::string> matchEntry(const std::filesystem::path& dir, const std::string& name);

    std::mutex m_mutex;
    std::unordered_map<std::string, Listing> m_listings;
};

// The atomic replacement of a file written in chunks, for content that is
// produced as it goes: the bytes go to a temporary file in the file's folder
// (unnamed while it is written where the file system allows, else named and
// locked), and only commit() puts it in the file's place: flushed to disk,
// given the previous file's mode (a new file the default one), renamed over
// it, the folder flushed. A replacement dropped without commit(), or one whose
// write failed, leaves the previous file as it was and no temporary file.
//
// What the path names decides how it is written: a symbolic link is followed
// (through a chain of them) and the file it names is replaced, the link stays
// a link; a dangling link gets the file it names created. A FIFO or a
// character device (/dev/stdout, /dev/null) is no file to replace: it is
// opened for writing at once (a FIFO waits for its reader) and the bytes go
// to it as they are written; commit() only closes it. So is a regular file
// that a process holds open, named through a link of /proc (/dev/stdout
// redirected to a file, /dev/fd/N): this process's own descriptor is written
// through a copy of it (where it stands), another process's file appended to. A folder, a
// block device or a socket is refused: every write and commit() fail with the reason.
//
// A regular file that already holds exactly the new bytes is not replaced:
// commit() leaves it as it is (inode, mode and time stamps), removePrevious()
// keeps it, and unchanged() says so; a build tool that compares time stamps
// then sees no change where there is none.
class FileReplacement {
public:
    // Starts replacing `path` (resolved ignoring case as far as it exists).
    explicit FileReplacement(const std::filesystem::path& path);
    ~FileReplacement();
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;

    // Appends `bytes` to the new content; false once anything failed (nothing more is written then).
    bool write(std::string_view bytes);
    // Everything of commit() but the rename: the content flushed to disk and
    // given its temporary name. False with the reason when anything failed.
    bool prepare(std::string* error = nullptr);
    // Takes the previous file out of the way before commit(), so that a run
    // killed in between leaves no file rather than the previous one (the
    // download list before its image is replaced). A file written directly
    // stays. False with the system's reason when it cannot be removed.
    bool removePrevious(std::string* error = nullptr);
    // Puts the new content in place; false with the system's reason when
    // anything failed since the start (the previous file then stays).
    bool commit(std::string* error = nullptr);

    // The path written in the end: the file a symbolic link names, else the path as resolved.
    const std::filesystem::path& target() const { return m_target; }
    // The target is a FIFO, a character device or a process's open file, written directly.
    bool direct() const { return m_bDirect; }
    // After prepare() or commit(): the file held these bytes already and is left as it was.
    bool unchanged() const { return m_bUnchanged; }

private:
    bool fail(int err);
    bool endStep(std::string* error);
    bool refuse(std::string reason);
    bool openNamed();
    bool nameTemp();
    bool openTarget(const std::filesystem::path& path, bool bOpenFile);
    void compareWithPrevious(std::string_view bytes);
    void dropPrevious();
    std::string reason() const;

    std::filesystem::path m_target;
    std::filesystem::path m_dir;
    std::string m_strName;
    unsigned m_nMode = 0666;
    int m_fd = -1;
    bool m_bUnnamed = false;       // an unnamed file, named only at commit()
    bool m_bDirect = false;        // m_fd is the target itself (a FIFO or a character device)
    bool m_bPrepared = false;      // flushed and named: only the rename is left
    std::filesystem::path m_temp;  // the named temporary file, empty while there is none
    int m_nErr = 0;                // the first failure's errno, 0 while none
    std::string m_strRefusal;      // why the target is not written, when it is of a kind that is refused
    bool m_bDone = false;
    int m_fdPrevious = -1;             // the previous file, read while its bytes equal the new ones, else -1
    std::uint64_t m_nPreviousSize = 0;
    std::uint64_t m_nCompared = 0;     // bytes of the new content compared so far
    bool m_bUnchanged = false;         // prepared: the previous file holds the new content, it stays
};

// A path as a user finds it on disk: the part that exists in its real case,
// the missing tail as given. What messages and lines show of a file whose path
// the system lower-cased or upper-cased.
std::string PathAsOnDisk(const std::filesystem::path& path);

// Case-insensitive wildcard match ("*" and "?"), as the platform's file search does.
bool wildcardMatch(std::string_view pattern, std::string_view name);

// Whether a file name from the project (its database, its settings or its own
// files) names a file in the folder it is looked for in: no folder part ("/" or
// "\\", so no absolute path either), not "." or ".." (blanks around them
// included), no NUL. Every such name is checked with this before it is joined
// to a folder; one that fails would lead outside the project.
bool IsPlainFileName(std::string_view name);

// Writes an output file whole (a report, a SARIF log, an exported file),
// creating its missing folders first; false with the reason when it cannot.
bool WriteOutputFile(const std::string& path, std::string_view text, std::string* reason);

}  // namespace tarvik
