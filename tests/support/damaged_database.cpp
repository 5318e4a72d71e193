// DamageTablePage and ExecuteOn; see damaged_database.h.
#include "support/damaged_database.h"

#include <sqlite3.h>

#include <fstream>
#include <string>
#include <vector>

namespace tarvik::test {

// Changes a database file behind the program's back, either by SQL on a connection of its own or
// by overwriting bytes. DamageTablePage uses SQLite to find the table's leaf pages and the page
// size, closes the connection and only then writes to the file.
bool ExecuteOn(const std::filesystem::path& databaseFile, std::string_view sql) {
    sqlite3* db = nullptr;
    bool ok = sqlite3_open_v2(databaseFile.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK;
    ok = ok && sqlite3_exec(db, std::string(sql).c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

unsigned DamageTablePage(const std::filesystem::path& databaseFile, std::string_view table) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(databaseFile.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return 0;
    }
    // Without this, a newer copy of the page in the write-ahead log could hide the damage.
    sqlite3_exec(db, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr);
    std::vector<unsigned> leaves;
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT pageno FROM dbstat WHERE name = ?1 AND pagetype = 'leaf' ORDER BY pageno", -1, &st,
                       nullptr);
    sqlite3_bind_text(st, 1, table.data(), static_cast<int>(table.size()), SQLITE_TRANSIENT);
    while (sqlite3_step(st) == SQLITE_ROW) {
        leaves.push_back(static_cast<unsigned>(sqlite3_column_int64(st, 0)));
    }
    sqlite3_finalize(st);
    sqlite3_prepare_v2(db, "PRAGMA page_size", -1, &st, nullptr);
    const long pageSize = sqlite3_step(st) == SQLITE_ROW ? static_cast<long>(sqlite3_column_int64(st, 0)) : 0;
    sqlite3_finalize(st);
    sqlite3_close(db);
    if (leaves.empty() || pageSize == 0) {
        return 0;
    }
    // Leaves 3, 7 and 9 give index 1, so page 7.
    const unsigned page = leaves[leaves.size() / 2];
    std::fstream file(databaseFile, std::ios::in | std::ios::out | std::ios::binary);
    // SQLite counts pages from 1, so page 7 starts after six pages.
    file.seekp(static_cast<std::streamoff>(page - 1) * pageSize);
    const std::string garbage(static_cast<std::size_t>(pageSize), '\xA5');
    file.write(garbage.data(), static_cast<std::streamsize>(garbage.size()));
    return file.good() ? page : 0;
}

}  // namespace tarvik::test
