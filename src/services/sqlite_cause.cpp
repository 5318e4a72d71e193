// Why SQLite failed; see sqlite_cause.h.
#include "services/sqlite_cause.h"

#include <fmt/format.h>
#include <sqlite3.h>

#include <cerrno>
#include <cstring>

namespace tarvik {

namespace {

// The operation of an I/O error, by its extended result code.
struct IoOperation {
    int nCode;
    const char* pszWhile;
};
// Matched on the whole extended code, since the low byte is SQLITE_IOERR in every row; a code
// without a row still gets the general text.
constexpr IoOperation kIoOperations[] = {
    {SQLITE_IOERR_READ, "reading the file"},
    {SQLITE_IOERR_SHORT_READ, "reading the file"},
    {SQLITE_IOERR_WRITE, "writing the file"},
    {SQLITE_IOERR_FSYNC, "syncing the file to disk"},
    {SQLITE_IOERR_DIR_FSYNC, "syncing the folder to disk"},
    {SQLITE_IOERR_TRUNCATE, "truncating the file"},
    {SQLITE_IOERR_FSTAT, "reading the file's status"},
    {SQLITE_IOERR_UNLOCK, "unlocking the file"},
    {SQLITE_IOERR_RDLOCK, "locking the file"},
    {SQLITE_IOERR_LOCK, "locking the file"},
    {SQLITE_IOERR_CHECKRESERVEDLOCK, "checking the file's lock"},
    {SQLITE_IOERR_DELETE, "deleting a journal file"},
    {SQLITE_IOERR_ACCESS, "checking a journal file"},
    {SQLITE_IOERR_CLOSE, "closing the file"},
    {SQLITE_IOERR_SHMOPEN, "opening the shared-memory file"},
    {SQLITE_IOERR_SHMSIZE, "growing the shared-memory file"},
    {SQLITE_IOERR_SHMLOCK, "locking the shared-memory file"},
    {SQLITE_IOERR_SHMMAP, "mapping the shared-memory file"},
    {SQLITE_IOERR_SEEK, "seeking in the file"},
    {SQLITE_IOERR_MMAP, "mapping the file"},
    {SQLITE_IOERR_NOMEM, "allocating memory"},
};

}  // namespace

bool IsDamage(int extendedCode) {
    // The low byte of an extended code is its primary code, so variants such as
    // SQLITE_CORRUPT_VTAB (267, 267 & 0xFF = 11) count as damage too.
    const int primary = extendedCode & 0xFF;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

std::string SqliteFailureCause(int extendedCode, int systemErrno, std::string_view sqliteMessage) {
    const int primary = extendedCode & 0xFF;
    // The errno is consulted only for these two codes; any other failure keeps SQLite's own
    // message.
    if (primary != SQLITE_IOERR && primary != SQLITE_FULL) {
        return std::string(sqliteMessage);
    }
    // The system's reason says more than the code where it is one of space.
    if (primary == SQLITE_FULL || systemErrno == ENOSPC) {
        return "disk full";
    }
    if (systemErrno == EFBIG) {
        return "file too large: the file-size limit of the process (RLIMIT_FSIZE) was reached";
    }
    if (systemErrno == EDQUOT) {
        return "disk quota exceeded";
    }
    std::string cause = "I/O error";
    // A bare SQLITE_IOERR (10) matches no row, so the text stays "I/O error".
    for (const IoOperation& op : kIoOperations) {
        if (op.nCode == extendedCode) {
            cause += fmt::format(" while {}", op.pszWhile);
            break;
        }
    }
    // Zero means no system reason is known. SQLITE_IOERR_READ (266) with EIO gives "I/O error
    // while reading the file: " and the system's text for EIO.
    if (systemErrno != 0) {
        cause += fmt::format(": {}", std::strerror(systemErrno));
    }
    return cause;
}

std::string SqliteFailureCause(sqlite3* db) {
    if (db == nullptr) {
        return "not open";
    }
    // Call this before any other use of the connection, which may overwrite the error state. The
    // message belongs to SQLite; the result holds its own copy.
    return SqliteFailureCause(sqlite3_extended_errcode(db), sqlite3_system_errno(db), sqlite3_errmsg(db));
}

}  // namespace tarvik
