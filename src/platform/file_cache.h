// What a program makes of a file (its parsed text), kept while the file stays as
// it was: each use compares the file's stamp and makes the value afresh only when
// the file changed. A value made from a reading that was racy (the file changed
// just before) is made afresh at its next use; so is one the program wrote itself
// (entered with `Stored`) while its stamp is that young: another writer within the
// same tick of the file system's clock could leave the same stamp behind.
#pragma once

#include "platform/fs.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace tarvik {

template <typename T>
class FileCache {
public:
    using Make = std::function<T(std::string_view bytes)>;

    // The value made of the file's bytes; nothing when the file cannot be read.
    std::shared_ptr<const T> Get(const std::filesystem::path& path, const Make& make) {
        FileSystem& fs = FileSystem::instance();
        const std::string key = path.string();
        {
            std::lock_guard lock(m_mutex);
            const auto it = m_entries.find(key);
            if (it != m_entries.end() && !it->second.bRacy) {
                const std::optional<FileStamp> now = fs.stampOf(path);
                if (now && *now == it->second.stamp) {
                    return it->second.value;
                }
            }
        }
        std::optional<StampedFile> file = fs.readFileStamped(path);
        std::lock_guard lock(m_mutex);
        if (!file) {
            m_entries.erase(key);
            return nullptr;
        }
        auto value = std::make_shared<const T>(make(file->bytes));
        m_entries[key] = Entry{file->stamp, file->bRacy, value};
        return value;
    }

    // After the program replaced the file with the bytes `value` was made of.
    void Stored(const std::filesystem::path& path, std::shared_ptr<const T> value) {
        const std::optional<FileStamp> now = FileSystem::instance().stampOf(path);
        std::lock_guard lock(m_mutex);
        if (!now) {
            m_entries.erase(path.string());
            return;
        }
        m_entries[path.string()] = Entry{*now, FileSystem::IsRecent(*now), std::move(value)};
    }

    void Forget(const std::filesystem::path& path) {
        std::lock_guard lock(m_mutex);
        m_entries.erase(path.string());
    }

private:
    struct Entry {
        FileStamp stamp;
        bool bRacy = false;
        std::shared_ptr<const T> value;
    };
    std::mutex m_mutex;
    std::unordered_map<std::string, Entry> m_entries;
};

}  // namespace tarvik
