// HeldWriteLock; see held_lock.h.
#include "support/held_lock.h"

#include <sqlite3.h>

#include <string>

namespace tarvik::test {

// Opens an existing file for reading and writing and runs the begin statement on that connection;
// if either step fails, Held() stays false and any handle left in m_db is closed by Release.
HeldWriteLock::HeldWriteLock(const std::filesystem::path& databaseFile, std::string_view begin) {
    if (sqlite3_open_v2(databaseFile.c_str(), &m_db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        return;
    }
    m_bHeld = sqlite3_exec(m_db, std::string(begin).c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
}

HeldWriteLock::~HeldWriteLock() {
    Release();
}

void HeldWriteLock::Release() {
    if (m_bHeld) {
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        m_bHeld = false;
    }
    // Closes also when no transaction was begun; the null then makes a second Release, such as the
    // destructor's, do nothing.
    if (m_db != nullptr) {
        sqlite3_close(m_db);
        m_db = nullptr;
    }
}

}  // namespace tarvik::test
