// Settings files with the semantics of the original platform's profile files:
// section and key names ignore case, the first occurrence wins, values are
// trimmed and lose one pair of enclosing quotes. Every operation reads the file
// afresh; a write changes one line (or adds one) and replaces the file whole,
// reading and replacing it under the file's lock.
#include "support/settings_file.h"

#include "platform/file_cache.h"
#include "platform/file_lock.h"
#include "platform/fs.h"
#include "platform/text.h"

#include <fmt/printf.h>

#include <algorithm>
#include <charconv>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <unordered_set>

namespace tarvik {

namespace {

std::mutex& folderMutex() {
    static std::mutex m;
    return m;
}

std::string& folderValue() {
    static std::string folder;
    return folder;
}

// The longest value GetString returns, as the platform's buffer of 260.
constexpr std::size_t kMaxValueChars = 259;

// One line of the file: its text and its line end ("", "\n", "\r\n" or "\r").
struct Line {
    std::string text;
    std::string eol;
};

enum class LineKind { Blank, Comment, Header, Pair, Bare };

struct Parsed {
    LineKind kind = LineKind::Blank;
    std::string_view name;   // Header: the section name; Pair/Bare: the key
    std::string_view value;  // Pair: the value, trimmed
};

Parsed parseLine(std::string_view text) {
    Parsed p;
    const std::string_view t = trim(text);
    if (t.empty()) {
        return p;
    }
    if (t.front() == ';') {
        p.kind = LineKind::Comment;
        return p;
    }
    if (t.front() == '[') {
        p.kind = LineKind::Header;
        const std::size_t close = t.rfind(']');
        p.name = trim(t.substr(1, close == std::string_view::npos || close == 0 ? std::string_view::npos : close - 1));
        return p;
    }
    const std::size_t eq = t.find('=');
    if (eq == std::string_view::npos) {
        p.kind = LineKind::Bare;
        p.name = t;
        return p;
    }
    p.kind = LineKind::Pair;
    p.name = trim(t.substr(0, eq));
    p.value = trim(t.substr(eq + 1));
    return p;
}

// A settings file in memory: its lines as they are on disk (in UTF-8 for a
// UTF-16 file), and how new text is written into it. Each name and value of an
// 8-bit file is decoded on its own (UTF-8 when it is valid UTF-8, else the code
// page), so that writing one key never changes how another reads.
class IniText {
public:
    explicit IniText(std::string_view bytes) {
        std::string utf16Text;
        if (auto text = utf16FileText(bytes, &m_bBigEndian, &m_bWritable)) {
            m_bUtf16 = true;
            utf16Text = std::move(*text);
            bytes = utf16Text;
        } else if (bytes.starts_with("\xEF\xBB\xBF")) {
            m_strBom = "\xEF\xBB\xBF";
            bytes.remove_prefix(3);
        }
        m_bCodePage = !m_bUtf16 && !isValidUtf8(bytes);
        std::size_t pos = 0;
        while (pos < bytes.size()) {
            const std::size_t end = bytes.find_first_of("\r\n", pos);
            Line line;
            if (end == std::string_view::npos) {
                line.text.assign(bytes.substr(pos));
                pos = bytes.size();
            } else {
                line.text.assign(bytes.substr(pos, end - pos));
                const std::size_t eolLen = bytes.substr(end, 2) == "\r\n" ? 2 : 1;
                line.eol.assign(bytes.substr(end, eolLen));
                pos = end + eolLen;
            }
            m_lines.push_back(std::move(line));
        }
        buildIndex();
    }

    // False for a UTF-16 file that would not be written back byte for byte (an
    // odd last byte, an unpaired surrogate): it is read, never rewritten.
    bool writable() const { return m_bWritable; }

    // Lines handed out for a change: the index no longer holds, the look-ups read the lines.
    std::vector<Line>& lines() {
        m_sections.clear();
        m_bIndexed = false;
        return m_lines;
    }
    const std::vector<Line>& lines() const { return m_lines; }

    // Text of the file to UTF-8 and back. New text goes into a file from an
    // older tool in its code page where it reads back the same.
    std::string decode(std::string_view raw) const { return m_bUtf16 ? std::string(raw) : fileTextToUtf8(raw); }
    std::string encode(std::string_view utf8) const {
        return m_bUtf16 ? std::string(utf8) : utf8ToFileText(utf8, m_bCodePage);
    }

    // The line end of new lines: that of the file's first line end, else "\n".
    std::string eol() const {
        for (const Line& l : m_lines) {
            if (!l.eol.empty()) {
                return l.eol;
            }
        }
        return "\n";
    }

    // The lines of the first section of that name: [begin, end), after its header.
    // Whether the stored name `raw` is `name`, ignoring case; an ASCII name reads the
    // same in every encoding of the file, so it is compared as it stands.
    bool nameIs(std::string_view raw, std::string_view name) const {
        if (isAscii(raw)) {
            return equalsIgnoreCase(raw, name);
        }
        return equalsIgnoreCase(decode(raw), name);
    }

    struct Range {
        std::size_t header;
        std::size_t begin;
        std::size_t end;
    };
    std::optional<Range> findSection(std::string_view section) const {
        if (m_bIndexed) {
            for (std::size_t s = 0; s < m_sections.size(); ++s) {
                const std::size_t i = m_sections[s].nHeader;
                if (nameIs(parseLine(m_lines[i].text).name, section)) {
                    return Range{i, i + 1, s + 1 < m_sections.size() ? m_sections[s + 1].nHeader : m_lines.size()};
                }
            }
            return std::nullopt;
        }
        for (std::size_t i = 0; i < m_lines.size(); ++i) {
            const Parsed p = parseLine(m_lines[i].text);
            if (p.kind == LineKind::Header && nameIs(p.name, section)) {
                std::size_t end = i + 1;
                while (end < m_lines.size() && parseLine(m_lines[end].text).kind != LineKind::Header) {
                    ++end;
                }
                return Range{i, i + 1, end};
            }
        }
        return std::nullopt;
    }

    // The first line of the range that sets `key`.
    std::optional<std::size_t> findKey(const Range& r, std::string_view key) const {
        const auto section = std::lower_bound(m_sections.begin(), m_sections.end(), r.header,
                                              [](const SectionIndex& x, std::size_t h) { return x.nHeader < h; });
        if (m_bIndexed && section != m_sections.end() && section->nHeader == r.header) {
            // The first line of an ASCII key of that folded name; a line of another key before it is
            // compared as the text decodes now.
            const auto ascii = section->asciiKeys.find(foldCase(key));
            const std::size_t limit = ascii == section->asciiKeys.end() ? r.end : ascii->second;
            for (const std::size_t i : section->otherKeys) {
                if (i >= limit) {
                    break;
                }
                if (nameIs(parseLine(m_lines[i].text).name, key)) {
                    return i;
                }
            }
            if (ascii != section->asciiKeys.end()) {
                return ascii->second;
            }
            return std::nullopt;
        }
        for (std::size_t i = r.begin; i < r.end; ++i) {
            const Parsed p = parseLine(m_lines[i].text);
            if (p.kind == LineKind::Pair && nameIs(p.name, key)) {
                return i;
            }
        }
        return std::nullopt;
    }

    std::string bytes() const {
        std::string out = m_strBom;
        for (const Line& l : m_lines) {
            out += l.text;
            out += l.eol;
        }
        return m_bUtf16 ? utf16FileBytes(out, m_bBigEndian) : out;
    }

private:
    // The sections in the order of their headers; in each, the first line of every key in ASCII by its
    // folded name (an ASCII name reads the same in every encoding), and the lines of the other keys.
    struct SectionIndex {
        std::size_t nHeader = 0;
        std::unordered_map<std::string, std::size_t> asciiKeys;
        std::vector<std::size_t> otherKeys;
    };
    void buildIndex() {
        for (std::size_t i = 0; i < m_lines.size(); ++i) {
            const Parsed p = parseLine(m_lines[i].text);
            if (p.kind == LineKind::Header) {
                m_sections.push_back(SectionIndex{i, {}, {}});
            } else if (p.kind == LineKind::Pair && !m_sections.empty()) {
                SectionIndex& section = m_sections.back();
                if (isAscii(p.name)) {
                    section.asciiKeys.try_emplace(foldCase(p.name), i);
                } else {
                    section.otherKeys.push_back(i);
                }
            }
        }
        m_bIndexed = true;
    }

    std::vector<SectionIndex> m_sections;
    bool m_bIndexed = false;
    std::string m_strBom;
    bool m_bCodePage = false;  // the file has bytes that are not UTF-8
    bool m_bUtf16 = false;
    bool m_bBigEndian = false;
    bool m_bWritable = true;
    std::vector<Line> m_lines;
};

// One pair of enclosing single or double quotes is dropped, as the platform's
// profile reader does.
std::string_view unquote(std::string_view v) {
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) {
        return v.substr(1, v.size() - 2);
    }
    return v;
}

// Leading decimal digits after an optional sign; the low 32 bits of a longer number.
std::int32_t parseDecimal(std::string_view s) {
    s = trimLeft(s);
    bool negative = false;
    if (!s.empty() && (s.front() == '-' || s.front() == '+')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    std::uint32_t v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') {
            break;
        }
        v = v * 10u + static_cast<std::uint32_t>(c - '0');
    }
    if (negative) {
        v = 0u - v;
    }
    return static_cast<std::int32_t>(v);
}

// Leading hexadecimal digits; the low 32 bits of a longer number, 0 for none.
std::uint32_t parseHexDigits(std::string_view s) {
    std::uint32_t v = 0;
    for (char c : s) {
        int d = 0;
        if (c >= '0' && c <= '9') {
            d = c - '0';
        } else if (c >= 'a' && c <= 'f') {
            d = c - 'a' + 10;
        } else if (c >= 'A' && c <= 'F') {
            d = c - 'A' + 10;
        } else {
            break;
        }
        v = (v << 4) | static_cast<std::uint32_t>(d);
    }
    return v;
}

// The number at the start of the text, as "%f" reads it; 0 when there is none.
float parseFloat(std::string_view s) {
    s = trimLeft(s);
    if (s.starts_with('+')) {
        s.remove_prefix(1);
    }
    float v = 0.0f;
    const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    if (r.ec != std::errc()) {
        return 0.0f;
    }
    return v;
}

bool hasLineBreak(std::string_view s) {
    return s.find_first_of("\r\n") != std::string_view::npos;
}

}  // namespace

void SetLocalSettingsFolder(std::string_view folder) {
    std::lock_guard lock(folderMutex());
    folderValue().assign(folder);
}

std::string LocalSettingsFolder() {
    std::lock_guard lock(folderMutex());
    return folderValue();
}

// ---- SettingsSection --------------------------------------------------------

void SettingsSection::Add(std::string key, std::string value) {
    m_index.try_emplace(foldCase(key), m_entries.size());  // the first line of the key stays
    m_entries.push_back(Entry{std::move(key), std::move(value)});
}

const std::string* SettingsSection::Lookup(std::string_view key) const {
    auto it = m_index.find(foldCase(key));
    return it == m_index.end() ? nullptr : &m_entries[it->second].strValue;
}

const std::string* SettingsSection::MappedValue(std::string_view key) const {
    for (auto it = m_entries.rbegin(); it != m_entries.rend(); ++it) {
        if (it->strKey == key) {
            return &it->strValue;
        }
    }
    return nullptr;
}

std::vector<SettingsSection::Entry> SettingsSection::Mapping() const {
    std::vector<Entry> out;
    std::unordered_set<std::string_view> later;
    for (auto it = m_entries.rbegin(); it != m_entries.rend(); ++it) {
        if (later.insert(it->strKey).second) {
            out.push_back(*it);
        }
    }
    std::reverse(out.begin(), out.end());
    return out;
}

void SettingsSection::Clear() {
    m_entries.clear();
    m_index.clear();
}

// ---- CSettingsFile ------------------------------------------------------------

namespace {

// Every settings file is parsed once and again only when it changed; a write of
// this process enters what it wrote.
FileCache<IniText>& ParsedFiles() {
    static FileCache<IniText> cache;
    return cache;
}

std::shared_ptr<const IniText> ParsedFile(const std::string& path) {
    return ParsedFiles().Get(path, [](std::string_view bytes) { return IniText(bytes); });
}

// The value of a key in the file as the platform's profile reader returns it:
// trimmed, unquoted; nothing when the section or the key is missing.
std::optional<std::string> valueIn(const IniText& ini, std::string_view section, std::string_view key) {
    auto range = ini.findSection(section);
    if (!range) {
        return std::nullopt;
    }
    auto at = ini.findKey(*range, key);
    if (!at) {
        return std::nullopt;
    }
    return ini.decode(unquote(parseLine(ini.lines()[*at].text).value));
}

// The same of the file at `path`; nothing also when the file is missing.
std::optional<std::string> readValue(const std::string& path, std::string_view section, std::string_view key) {
    if (path.empty()) {
        return std::nullopt;
    }
    const std::shared_ptr<const IniText> ini = ParsedFile(path);
    if (!ini) {
        return std::nullopt;
    }
    return valueIn(*ini, section, key);
}

}  // namespace

CSettingsFile::CSettingsFile(std::string_view path) {
    if (!path.empty()) {
        m_strPath.assign(path);
        return;
    }
    m_bDefaultFile = true;
    std::string folder = LocalSettingsFolder();
    if (folder.empty()) {
        return;  // no folder known: reads give the defaults, writes fail
    }
    if (folder.back() != '/') {
        folder += '/';
    }
    m_strPath = folder + "Tarvik" + ".SET";
}

std::string CSettingsFile::GetString(std::string_view section, std::string_view key, std::string_view def,
                                     bool writeBack) {
    const std::optional<std::string> value = Read(section, key);
    const std::string result = cutToChars(value ? std::string_view(*value) : def, kMaxValueChars);
    if (writeBack && result == def) {
        Write(section, key, def, &value);
    }
    return result;
}

bool CSettingsFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
    return Write(section, key, value, nullptr);
}

namespace {

// Names and values that would change the shape of the file are refused.
bool WritableLine(std::string_view section, std::string_view key, std::string_view value) {
    const std::string_view k = trim(key);
    return !hasLineBreak(section) && section.find(']') == std::string_view::npos && !hasLineBreak(key) &&
           !k.empty() && k == key && key.find('=') == std::string_view::npos && key.front() != '[' &&
           key.front() != ';' && !hasLineBreak(value);
}

// Sets the key's line in the text: the value replaced in its first line (the key as written and the blanks
// around "=" kept), else a new line after the section's last line that is not blank, else a new section at
// the end.
void SetLine(IniText& ini, std::string_view section, std::string_view key, std::string_view value) {
    std::vector<Line>& lines = ini.lines();
    const std::string eol = ini.eol();
    if (auto range = ini.findSection(section)) {
        if (auto at = ini.findKey(*range, key)) {
            Line& line = lines[*at];
            std::size_t valueStart = line.text.find('=') + 1;
            while (valueStart < line.text.size() && (line.text[valueStart] == ' ' || line.text[valueStart] == '\t')) {
                ++valueStart;
            }
            line.text = line.text.substr(0, valueStart) + ini.encode(value);
        } else {
            std::size_t insert = range->end;
            while (insert > range->begin && parseLine(lines[insert - 1].text).kind == LineKind::Blank) {
                --insert;
            }
            if (lines[insert - 1].eol.empty()) {
                lines[insert - 1].eol = eol;
            }
            lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(insert),
                         Line{ini.encode(std::string(key) + "=" + std::string(value)), eol});
        }
    } else {
        if (!lines.empty() && lines.back().eol.empty()) {
            lines.back().eol = eol;
        }
        lines.push_back(Line{ini.encode("[" + std::string(section) + "]"), eol});
        lines.push_back(Line{ini.encode(std::string(key) + "=" + std::string(value)), eol});
    }
}

}  // namespace

bool CSettingsFile::Write(std::string_view section, std::string_view key, std::string_view value,
                          const std::optional<std::string>* read) {
    if (m_strPath.empty() || !WritableLine(section, key, value)) {
        return false;
    }
    if (read != nullptr && m_writeBacks) {
        // Gathered: written with the others by EndWriteBacks().
        m_writeBackIndex.insert(foldCase(section) + '\n' + foldCase(key));
        m_writeBacks->push_back(WriteBack{std::string(section), std::string(key), std::string(value), *read});
        return true;
    }
    return WriteLines({WriteBack{std::string(section), std::string(key), std::string(value),
                                 read != nullptr ? *read : std::nullopt}},
                      read != nullptr);
}

bool CSettingsFile::WriteLines(const std::vector<WriteBack>& writes, bool bWriteBacks) {
    FileSystem& fs = FileSystem::instance();
    const std::shared_ptr<const IniText> parsed = ParsedFile(m_strPath);
    if (parsed && parsed->writable() && std::all_of(writes.begin(), writes.end(), [&](const WriteBack& w) {
            return valueIn(*parsed, w.strSection, w.strKey) == w.strValue;
        })) {
        return true;  // the file holds the values already: no lock, no write
    }
    if (m_bDefaultFile) {
        const std::string folder = std::filesystem::path(m_strPath).parent_path().string();
        if (!fs.createDirectories(folder)) {
            return false;
        }
    }

    // The file is read again and replaced under its lock, so that no other
    // writer's line is lost between the read and the replacement.
    const std::filesystem::path target = fs.resolvePartial(m_strPath);
    const ReplacedFileLock lock(target);
    const std::optional<std::string> now = lock.Read();
    if (!now) {
        return false;  // there but unreadable (or no file that can be made): never overwrite it
    }
    IniText ini(*now);
    if (!ini.writable()) {
        return false;
    }
    bool ok = true;
    bool changed = false;
    for (const WriteBack& w : writes) {
        const std::optional<std::string> current = valueIn(ini, w.strSection, w.strKey);
        if (bWriteBacks && current != w.read) {
            ok = false;  // another writer set the key since it was read: its value stays
            continue;
        }
        if (current != w.strValue) {
            SetLine(ini, w.strSection, w.strKey, w.strValue);
            changed = true;
        }
    }
    if (!changed) {
        return ok;
    }
    const std::string written = ini.bytes();
    if (!fs.replaceFile(target, written)) {
        ParsedFiles().Forget(m_strPath);
        return false;
    }
    ParsedFiles().Stored(m_strPath, std::make_shared<const IniText>(IniText(written)));
    return ok;
}

std::optional<std::string> CSettingsFile::Read(std::string_view section, std::string_view key) {
    if (m_writeBacks && m_writeBackIndex.contains(foldCase(section) + '\n' + foldCase(key))) {
        // A key read again after its write-back was gathered: what is gathered is written first, so that
        // the read finds what it finds after a write of its own (the value, or nothing where it failed).
        std::vector<WriteBack> writes = std::move(*m_writeBacks);
        m_writeBacks->clear();
        m_writeBackIndex.clear();
        WriteLines(writes, true);
    }
    return readValue(m_strPath, section, key);
}

void CSettingsFile::BeginWriteBacks() {
    if (!m_writeBacks) {
        m_writeBacks.emplace();
    }
}

bool CSettingsFile::EndWriteBacks() {
    if (!m_writeBacks) {
        return true;
    }
    const std::vector<WriteBack> writes = std::move(*m_writeBacks);
    m_writeBacks.reset();
    m_writeBackIndex.clear();
    return writes.empty() || WriteLines(writes, true);
}

std::int32_t CSettingsFile::GetInt(std::string_view section, std::string_view key, std::int32_t def, bool writeBack) {
    const std::optional<std::string> value = Read(section, key);
    const std::int32_t result = value && !value->empty() ? parseDecimal(*value) : def;
    if (writeBack && result == def) {
        Write(section, key, fmt::sprintf("%d", def), &value);
    }
    return result;
}

bool CSettingsFile::WriteInt(std::string_view section, std::string_view key, std::int32_t value) {
    return WriteString(section, key, fmt::sprintf("%d", value));
}

float CSettingsFile::GetFloat(std::string_view section, std::string_view key, float def, bool writeBack) {
    const std::optional<std::string> value = Read(section, key);
    const std::string text = cutToChars(value ? std::string_view(*value) : "#", kMaxValueChars);
    if (text == "#") {
        if (writeBack) {
            Write(section, key, fmt::sprintf("%f", def), &value);
        }
        return def;
    }
    return parseFloat(text);
}

bool CSettingsFile::WriteFloat(std::string_view section, std::string_view key, float value) {
    return WriteString(section, key, fmt::sprintf("%f", value));
}

std::uint32_t CSettingsFile::GetHex(std::string_view section, std::string_view key, std::uint32_t def, bool writeBack) {
    const std::optional<std::string> value = Read(section, key);
    const std::string text = cutToChars(value ? std::string_view(*value) : "#", kMaxValueChars);
    if (text != "#" && text.size() >= 3) {
        if (!text.starts_with("0x")) {
            return def;
        }
        return parseHexDigits(std::string_view(text).substr(2));
    }
    if (writeBack) {
        Write(section, key, fmt::sprintf("0x%X", def), &value);
    }
    return def;
}

bool CSettingsFile::WriteHex(std::string_view section, std::string_view key, std::uint32_t value) {
    return WriteString(section, key, fmt::sprintf("0x%X", value));
}

bool CSettingsFile::ReadSection(std::string_view section, SettingsSection& map) {
    map.Clear();
    if (m_strPath.empty()) {
        return true;
    }
    const std::shared_ptr<const IniText> parsed = ParsedFile(m_strPath);
    if (!parsed) {
        return true;
    }
    const IniText& ini = *parsed;
    auto range = ini.findSection(section);
    if (!range) {
        return true;
    }
    for (std::size_t i = range->begin; i < range->end; ++i) {
        const Parsed p = parseLine(ini.lines()[i].text);
        if (p.kind == LineKind::Bare) {
            map.Clear();
            return false;
        }
        if (p.kind == LineKind::Pair) {
            map.Add(ini.decode(p.name), ini.decode(p.value));
        }
    }
    return true;
}

}  // namespace tarvik
