// The device font section: Read (the mapping of Device.Set through the font
// list, sorted insertion), Size and Write of the one record. See lang_font.h.
#include "texts/lang_font.h"

#include "app/tarvik_app.h"
#include "graphics/font_section.h"
#include "plant/plant_record.h"
#include "platform/fs.h"
#include "platform/text.h"
#include "services/localisation.h"
#include "support/settings_file.h"
#include "ui/log_model.h"

#include <algorithm>
#include <cctype>

namespace tarvik {

namespace {

constexpr int kGeneratedDeviceFonts = 10264;  // "Generierte DeviceFonts :"
constexpr int kUnknownFont = 10267;           // "'%s' - unbekannte Schriftart!"
constexpr int kDeviceFontLine = 10269;        // " ...  (LangID=%d;Font=%s) DeviceFont=%s"

constexpr std::int32_t kUnknownFontCode = 30;

// Where the device's settings file maps a language's font: the file, the line of the
// key (its first line, the key ignoring case and blanks), the device font named.
MessageContext MappingWhere(const std::string& settingsFile, const std::string& key, const std::string& fontName) {
    const std::string file = PathAsOnDisk(settingsFile);
    std::uint32_t nLine = 0;
    if (const std::optional<std::string> text = FileSystem::instance().readFile(file)) {
        const std::string_view all = *text;
        std::uint32_t n = 0;
        for (std::size_t at = 0; at < all.size();) {
            const std::size_t end = std::min(all.find('\n', at), all.size());
            const std::string_view line = all.substr(at, end - at);
            at = end + 1;
            ++n;
            const std::size_t eq = line.find('=');
            if (eq != std::string_view::npos && equalsIgnoreCase(trim(line.substr(0, eq)), key)) {
                nLine = n;
                break;
            }
        }
    }
    MessageContext where = FileContext(file, nLine);
    where.strObjectKind = "font";
    where.strObjectName = fontName;
    return where;
}

// The leading decimal digits of the text, kept in 16 bits; 0 without digits.
std::uint16_t LanguageId(std::string_view text) {
    std::uint16_t n = 0;
    for (const char c : text) {
        // The cast is needed because isdigit is undefined for negative values, which a plain char
        // can have for non-ASCII text.
        if (std::isdigit(static_cast<unsigned char>(c)) == 0) {
            break;
        }
        // "1031" builds up as 1, 10, 103, 1031.
        n = static_cast<std::uint16_t>(n * 10 + (c - '0'));
    }
    return n;
}

// One 12-byte entry of the record.
void WriteEntry(LeWriter& w, std::size_t p, const CLangFont& e) {
    w.u32(p + 0, e.m_nFontId);        // font ID
    w.u16(p + 4, e.m_wLanguageId);    // language ID
    w.u16(p + 6, 0);                  // 0
    w.u32(p + 8, e.m_nDeviceFontId);  // device font ID
}

}  // namespace

int CLangFontReader::Read(const CResFontList& fonts) {
    m_aEntries.clear();
    m_nCount = 0;
    AddProgressLine(LocalString(kGeneratedDeviceFonts));
    SettingsSection mapping;
    if (!ReadDeviceFontMapping(m_app, mapping)) {
        return 1;
    }
    SettingsSection languages;
    if (!ReadEnabledLanguages(m_app, languages)) {
        return 0;
    }
    CLangFont entry;
    // In the file's order, a repeated key by its last line; of two keys for one
    // language and font (the font names differing in case) the later line wins.
    for (const SettingsSection::Entry& line : mapping.Mapping()) {
        const std::size_t dash = line.strKey.find('-');
        if (dash == std::string::npos) {
            continue;
        }
        const std::string language = line.strKey.substr(0, dash);
        if (!IsLanguageEnabled(languages, language)) {
            continue;
        }
        entry.m_wLanguageId = LanguageId(language);
        const std::string fontName = toUpperText(line.strKey.substr(dash + 1));
        entry.m_nFontId = fonts.FindFontIdByName(fontName);
        if (entry.m_nFontId == 0) {
            continue;
        }
        const std::string deviceFontName = toUpperText(line.strValue);
        entry.m_nDeviceFontId = fonts.FindFontIdByName(deviceFontName);
        if (entry.m_nDeviceFontId == 0) {
            AddMessage(LocalFormat(kUnknownFont, deviceFontName), kUnknownFontCode,
                       MappingWhere(m_app.m_strDeviceSet, line.strKey, deviceFontName));
        } else {
            AddProgressLine(
                LocalFormat(kDeviceFontLine, static_cast<int>(entry.m_wLanguageId), fontName, deviceFontName));
        }
        Insert(entry);
    }
    m_nCount = static_cast<std::uint16_t>(m_aEntries.size());
    return 1;
}

// Keeps the order by language and then font while inserting. With (7,100), (7,300) and (9,100) in
// the list, (7,200) goes before (7,300). A second (7,100) only replaces the device font, so the
// later line of the mapping wins.
void CLangFontReader::Insert(const CLangFont& entry) {
    for (auto it = m_aEntries.begin(); it != m_aEntries.end(); ++it) {
        if (it->m_wLanguageId > entry.m_wLanguageId) {
            // The insertion invalidates the iterator, so the loop must be left at once.
            m_aEntries.insert(it, entry);
            return;
        }
        if (it->m_wLanguageId == entry.m_wLanguageId) {
            if (it->m_nFontId == entry.m_nFontId) {
                it->m_nDeviceFontId = entry.m_nDeviceFontId;
                return;
            }
            if (it->m_nFontId > entry.m_nFontId) {
                m_aEntries.insert(it, entry);
                return;
            }
        }
    }
    m_aEntries.push_back(entry);
}

std::uint32_t CLangFontReader::Size() const {
    if (m_aEntries.empty()) {
        return 0;
    }
    return kHeaderSize + kEntrySize * static_cast<std::uint32_t>(m_aEntries.size());
}

std::uint32_t CLangFontReader::Write(LeWriter& destination, std::uint32_t nOffset) {
    const std::uint32_t nSize = Size();
    if (nSize == 0) {
        return nOffset;
    }
    WriteRecordHeader(destination, 0, m_app.m_HdrTemplate, kRecordId, kTypeCode, nSize);  // 0: header
    destination.u16(12, m_nCount);                                                        // 12: n
    destination.u16(14, 0);                                                               // 14: 0
    for (std::size_t i = 0; i < m_aEntries.size(); ++i) {
        WriteEntry(destination, kHeaderSize + kEntrySize * i, m_aEntries[i]);  // 16: the entries
    }
    return nOffset + nSize;
}

}  // namespace tarvik
