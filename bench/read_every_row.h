// The floor of a run: every row of every table of a project database read through
// SQLite's C API in one read transaction, each column's value fetched. No run can
// read the project with less. Used by bench_whole_run in its own process and by the
// floor program of the whole-process benchmark (bench/floor/).
#pragma once

#include <fmt/format.h>
#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace tarvik::bench {

// The floor: every row of every table of the database, each column's value fetched.
inline std::uint64_t ReadEveryRow(const std::filesystem::path& database) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        throw std::runtime_error("cannot open " + database.string());
    }
    std::vector<std::string> tables;
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT name FROM sqlite_master WHERE type = 'table'", -1, &st, nullptr);
    while (sqlite3_step(st) == SQLITE_ROW) {
        tables.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    }
    sqlite3_finalize(st);
    std::uint64_t sum = 0;
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    for (const std::string& table : tables) {
        const std::string sql = fmt::format("SELECT * FROM \"{}\"", table);
        sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr);
        const int columns = sqlite3_column_count(st);
        while (sqlite3_step(st) == SQLITE_ROW) {
            for (int c = 0; c < columns; ++c) {
                if (sqlite3_column_type(st, c) == SQLITE_INTEGER) {
                    sum += static_cast<std::uint64_t>(sqlite3_column_int64(st, c));
                } else {
                    const void* p = sqlite3_column_blob(st, c);
                    sum += static_cast<std::uint64_t>(sqlite3_column_bytes(st, c)) + (p != nullptr ? 1 : 0);
                }
            }
        }
        sqlite3_finalize(st);
    }
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return sum;
}

}  // namespace tarvik::bench
