// A write lock on a real project database, held by a connection of its own as
// another process holds it while it changes the database: taken with
// "BEGIN IMMEDIATE" (or "BEGIN EXCLUSIVE"), given back by Release or at the end.
#pragma once

#include <filesystem>
#include <string_view>

struct sqlite3;

namespace tarvik::test {

class HeldWriteLock {
public:
    // Opens the database file and begins the transaction; Held() tells whether it was taken.
    explicit HeldWriteLock(const std::filesystem::path& databaseFile, std::string_view begin = "BEGIN IMMEDIATE");
    ~HeldWriteLock();
    HeldWriteLock(const HeldWriteLock&) = delete;
    HeldWriteLock& operator=(const HeldWriteLock&) = delete;

    bool Held() const { return m_bHeld; }
    // Ends the transaction (nothing was changed) and closes the connection.
    void Release();

private:
    sqlite3* m_db = nullptr;
    bool m_bHeld = false;
};

}  // namespace tarvik::test
