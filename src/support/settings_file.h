// INI-style settings files (Project.Set, Device.Set, Tarvik.SET, ...): typed
// reads with defaults that can be written back, and writes that change only the
// one line they concern and replace the file atomically.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace tarvik {

// The user's local settings folder, filled once at start; the default settings
// file lies in it.
void SetLocalSettingsFolder(std::string_view folder);
std::string LocalSettingsFolder();

// The key=value lines of one section, every one of them in the order of the
// file: two lines with the same key are both there. A single key's look-up
// follows the rule of a single key's read (the key ignoring case, the first of
// its lines); the section as a map of keys (compared exactly) to values, which
// is what a caller that fills a map line by line gets, keeps of lines with the
// same key the last.
class SettingsSection {
public:
    struct Entry {
        std::string strKey;
        std::string strValue;
    };

    // Appends the line.
    void Add(std::string key, std::string value);
    // The value of the first line whose key is `key` ignoring case, or nullptr.
    const std::string* Lookup(std::string_view key) const;
    // The value of the last line whose key is exactly `key`, or nullptr.
    const std::string* MappedValue(std::string_view key) const;
    // The section as a map: the lines that no later line of exactly the same key
    // replaces, in the order of the file.
    std::vector<Entry> Mapping() const;
    void Clear();

    bool empty() const { return m_entries.empty(); }
    std::size_t size() const { return m_entries.size(); }
    const Entry& operator[](std::size_t i) const { return m_entries[i]; }
    std::vector<Entry>::const_iterator begin() const { return m_entries.begin(); }
    std::vector<Entry>::const_iterator end() const { return m_entries.end(); }

private:
    std::vector<Entry> m_entries;
    std::unordered_map<std::string, std::size_t> m_index;  // folded key -> its first line
};

class CSettingsFile {
public:
    // An empty path selects the tool's own file, Tarvik.SET in the local
    // settings folder.
    explicit CSettingsFile(std::string_view path = {});

    const std::string& GetPath() const { return m_strPath; }

    // The value (at most 259 characters), or `def` when the key is missing;
    // with `writeBack`, a result equal to `def` is written to the file.
    std::string GetString(std::string_view section, std::string_view key, std::string_view def, bool writeBack);
    bool WriteString(std::string_view section, std::string_view key, std::string_view value);

    // Leading decimal digits (after an optional sign), 0 for a value that is not
    // a number, `def` for a missing key or an empty value; with `writeBack`, a
    // result equal to `def` is written as "%d".
    std::int32_t GetInt(std::string_view section, std::string_view key, std::int32_t def, bool writeBack);
    bool WriteInt(std::string_view section, std::string_view key, std::int32_t value);

    // The value read as "%f" (0 when it is not a number); `def` for a missing
    // key, which `writeBack` writes as "%f".
    float GetFloat(std::string_view section, std::string_view key, float def, bool writeBack);
    bool WriteFloat(std::string_view section, std::string_view key, float value);

    // A value "0x" followed by hexadecimal digits; a value of 3 or more
    // characters that does not start with "0x" gives `def` and is left alone; a
    // missing key or a shorter value gives `def`, written back as "0x%X".
    std::uint32_t GetHex(std::string_view section, std::string_view key, std::uint32_t def, bool writeBack);
    bool WriteHex(std::string_view section, std::string_view key, std::uint32_t value);

    // Every key=value line of the section, in file order, lines with the same
    // key included. A line without "=" empties the map and gives false; a
    // missing section gives an empty map.
    bool ReadSection(std::string_view section, SettingsSection& map);

    // From BeginWriteBacks() on, the defaults that reads write back are gathered;
    // EndWriteBacks() writes them all in one replacement of the file under its
    // lock, in the order of the reads (the file then reads as after one write
    // per key), a key that another writer has set since its read left alone.
    // A read of a gathered key writes what is gathered first, so that every read
    // finds what it finds after one write per key. False when a write-back
    // failed or was left alone.
    void BeginWriteBacks();
    bool EndWriteBacks();

private:
    struct WriteBack {
        std::string strSection;
        std::string strKey;
        std::string strValue;
        std::optional<std::string> read;  // the key's value as its read found it
    };

    // Writes the value under the file's lock. With `read` (the key's value as a
    // read found it, nothing for a missing key), a write-back: the key is left
    // alone when another writer has changed it since.
    bool Write(std::string_view section, std::string_view key, std::string_view value,
               const std::optional<std::string>* read);
    // The key's value in the file (a gathered key written first); nothing for a missing key.
    std::optional<std::string> Read(std::string_view section, std::string_view key);
    // The lines set in one replacement of the file under its lock; `bWriteBacks`: each only where its key
    // still has the value its read found.
    bool WriteLines(const std::vector<WriteBack>& writes, bool bWriteBacks);

    std::string m_strPath;
    bool m_bDefaultFile = false;
    std::optional<std::vector<WriteBack>> m_writeBacks;  // the gathered write-backs, while they are gathered
    std::unordered_set<std::string> m_writeBackIndex;  // the gathered keys: folded section, "\n", folded key
};

}  // namespace tarvik
