// Damage done to a real project database file, as a failing disk or a careless
// copy does it: one page of a table overwritten, a table dropped.
#pragma once

#include <filesystem>
#include <string_view>

namespace tarvik::test {

// Writes every change of the write-ahead log into the database file, then
// overwrites one leaf page of `table` (the middle one of its leaves) with
// bytes that are no page. Returns the page number, 0 when the table has no leaf.
unsigned DamageTablePage(const std::filesystem::path& databaseFile, std::string_view table);

// Runs one statement on the database file (for example "DROP TABLE texts"); false when it fails.
bool ExecuteOn(const std::filesystem::path& databaseFile, std::string_view sql);

}  // namespace tarvik::test
