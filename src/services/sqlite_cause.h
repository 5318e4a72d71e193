// Why SQLite failed, in words that name the real cause: a full disk, a file-size
// limit, an I/O error of a named operation, damage; from SQLite's extended
// result code and the system's error number of the failing call.
#pragma once

#include <string>
#include <string_view>

struct sqlite3;

namespace tarvik {

// The cause of a failure with the extended result code `extendedCode`, the
// system's `systemErrno` (0 when none) and SQLite's own text `sqliteMessage`.
std::string SqliteFailureCause(int extendedCode, int systemErrno, std::string_view sqliteMessage);

// The cause of the last failure on the connection ("not open" without one).
std::string SqliteFailureCause(sqlite3* db);

// The failure damages or is no database (corrupt file, not a database file):
// the file itself is at fault, not the disk or the system.
bool IsDamage(int extendedCode);

}  // namespace tarvik
