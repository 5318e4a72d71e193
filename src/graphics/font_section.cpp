// The font section: the font record's layout, Generate (project fonts, the
// default font, the device fonts), Size and Write. See font_section.h.
#include "graphics/font_section.h"

#include "app/command_line.h"
#include "app/tarvik_app.h"
#include "app/xref.h"
#include "plant/logid_table.h"
#include "plant/plant_record.h"
#include "platform/fs.h"
#include "platform/text.h"
#include "services/font_face.h"
#include "services/localisation.h"
#include "services/project_model.h"
#include "services/registry.h"
#include "support/fixed_field.h"
#include "ui/log_model.h"

#include <fmt/printf.h>

#include <algorithm>
#include <iterator>

namespace tarvik {

namespace {

// Builds the list of fonts an image carries and writes them as records. Generate collects project
// fonts, then the default font, then the fonts that enabled languages need; a candidate gets its
// ID and kind, is loaded, and joins the list if loading succeeds. The name map filled from the
// project fonts is what the device step searches, so that order matters. Size and Write then walk
// the finished list and share RecordLength, which keeps the space reserved and the space used
// equal.
constexpr int kGeneratedFonts = 10112;      // "Generierte Fonts :"
constexpr int kCannotLoadFont = 10124;      // "Die Font Datei %s kann nicht geladen werden !"
constexpr int kFontLargerThan64KB = 10002;  // "Der Font %s ist größer als 64KB !"
constexpr int kFontNotInDatabase = 10256;   // "Der Font '%s' konnte nicht in die Datenbank eingefügt werden!"
constexpr int kRuntimeNoTrueType = 10288;   // "Die Runtimeversion unterstützt keine TrueType Font (%s)!"
constexpr int kDeviceNoTrueType = 10289;    // "Das Gerät unterstützt keine TrueType Font (%s)!"

// These codes go with the messages above; kTooLargeCode also accompanies the message for a font
// the database did not take.
constexpr std::int32_t kCannotLoadCode = 13;
constexpr std::int32_t kTooLargeCode = 14;
constexpr std::int32_t kNoTrueTypeCode = 36;

constexpr std::uint32_t kMaxPayload = 0xFFFF;
constexpr std::size_t kNameChars = 31;

// The raster payload: the 72-byte font header (cleared first), then the glyphs.
// The payload length counts 63 bytes beyond the glyphs; those past the header
// keep the image's fill value.
void WriteRasterPayload(LeWriter& w, std::size_t p, const CResFont& f) {
    // Dereferenced without a test: LoadFile lets a font of raster kind into the list only with
    // m_Raster set.
    const RasterFont& r = *f.m_Raster;
    // Has to precede the other writes, since it also clears the start of the glyph area at p + 8.
    w.fill(p, 72, 0);
    // The narrowing casts lose nothing, because ParseRasterFont refuses a width, height or glyph
    // size above 255.
    w.u8(p + 0, static_cast<std::uint8_t>(r.nWidth));           // character width in pixels
    w.u8(p + 1, static_cast<std::uint8_t>(r.nHeight));          // character height in pixels
    w.u8(p + 2, r.nFirstChar);                                  // first character code
    w.u8(p + 3, r.nLastChar);                                   // last character code
    w.u8(p + 4, static_cast<std::uint8_t>(r.nGlyphBytes));      // bytes per glyph
    w.u8(p + 5, f.m_nKind);                                     // kind (0xFF)
    w.u16(p + 6, 0);                                            // zero
    w.bytes(p + 8, std::span<const std::uint8_t>(r.abGlyphs));  // glyphs first..last, rows top first
}

// The TrueType payload: 72 bytes, cleared first.
void WriteTrueTypePayload(LeWriter& w, std::size_t p, const CResFont& f) {
    w.fill(p, 72, 0);
    w.fill(p + 0, 5, 0);     // zero
    w.u8(p + 5, f.m_nKind);  // kind (0x11, 0x21, 0x01)
    w.u16(p + 6, 0);         // zero
    // m_strPath is already upper case, so the record holds the file name in upper case. The two
    // 32-byte fields at 8 and 40 end exactly at byte 72.
    CopyFixedField(w, p + 8, std::filesystem::path(f.m_strPath).filename().string(), 32, false);  // file name
    CopyFixedField(w, p + 40, f.m_strFaceName, 32, false);                                        // face name
}

// Splits at either kind of slash on every platform; a path without one is returned whole.
std::string FileNamePart(std::string_view path) {
    const std::size_t slash = path.find_last_of("/\\");
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

// Cuts at the last dot only: "A.B.FNT" becomes "A.B".
std::string WithoutExtension(const std::string& fileName) {
    const std::size_t dot = fileName.rfind('.');
    return dot == std::string::npos ? fileName : fileName.substr(0, dot);
}

// The length test comes first, as the subtraction would wrap for a text shorter than the tail.
bool EndsWithIgnoringCase(std::string_view text, std::string_view tail) {
    return text.size() >= tail.size() && equalsIgnoreCase(text.substr(text.size() - tail.size()), tail);
}

bool Exists(const std::string& path) {
    return FileSystem::instance().isFile(path);
}

// Where a message of a font points: the font and its file.
MessageContext FontFileWhere(std::string file, std::optional<std::uint32_t> id, std::string name) {
    MessageContext where = FileContext(std::move(file));
    where.strObjectKind = "font";
    where.nObjectId = id;
    where.strObjectName = std::move(name);
    return where;
}
MessageContext FontWhere(const CResFont& font, std::uint32_t nFontOffset) {
    return FontFileWhere(PathAsOnDisk(font.m_strPath), font.m_nId - nFontOffset, font.m_strName);
}

}  // namespace

// The kind decides before m_Raster is looked at, so a TrueType record has its fixed length even if
// a raster was parsed. A raster font not yet loaded counts as 0.
std::uint32_t CResFont::PayloadLength() const {
    if (IsTrueType()) {
        return kTrueTypePayload;
    }
    if (!m_Raster) {
        return 0;
    }
    return m_Raster->CharCount() * m_Raster->nGlyphBytes + kRasterPayloadBase;
}

// Header, payload and padding: 96 glyphs of 8 bytes give 12 + 831 = 843, padded to 844. A TrueType
// record needs no padding at 12 + 72 = 84.
std::uint32_t CResFont::RecordLength() const {
    const std::uint32_t n = 12 + PayloadLength();
    return n + PadTo4(static_cast<std::int32_t>(n));
}

bool ReadDeviceFontMapping(const CTarvikApp& app, SettingsSection& map) {
    return CSettingsFile(app.m_strDeviceSet).ReadSection("Fonts", map);
}

bool ReadEnabledLanguages(const CTarvikApp& app, SettingsSection& map) {
    return CSettingsFile(app.m_strProjectSet).ReadSection("Languages/Fonts", map);
}

bool IsLanguageEnabled(const SettingsSection& languages, std::string_view language) {
    const std::string* value = languages.MappedValue(language);  // of two lines of the language the later
    return value != nullptr && *value == "1";
}

CResFontList::CResFontList(CTarvikApp& app, CLogIDTableReader& logIds, ProjectModel& project)
    : m_app(app), m_LogIds(logIds), m_Project(project), m_nFontOffset(app.Offset(ResKind::Font)) {}

std::string CResFontList::FontFolder() const {
    return m_app.m_strDevicePath + kPathSeparator + "FONTS" + kPathSeparator;
}

std::string CResFontList::HardwareFolder() const {
    return m_app.m_strDevicePath + kPathSeparator + "hardware" + kPathSeparator;
}

int CResFontList::Generate() {
    m_aFonts.clear();
    m_mapFontNames.clear();
    m_nFontOffset = m_app.Offset(ResKind::Font);
    AddProgressLine(LocalString(kGeneratedFonts));
    AddProjectFonts();
    AddDefaultFont();
    const std::size_t nDeviceFonts = m_aFonts.size();
    AddDeviceFonts();
    PlaceDeviceFonts(nDeviceFonts);
    return 1;
}

void CResFontList::PlaceDeviceFonts(std::size_t nFirst) {
    std::vector<CResFont> deviceFonts(std::make_move_iterator(m_aFonts.begin() + static_cast<std::ptrdiff_t>(nFirst)),
                                      std::make_move_iterator(m_aFonts.end()));
    m_aFonts.resize(nFirst);
    const std::uint32_t nDefaultId = m_nFontOffset + kDefaultFontNumber;
    for (CResFont& font : deviceFonts) {
        const auto projectEnd = std::find_if(m_aFonts.begin(), m_aFonts.end(),
                                             [&](const CResFont& f) { return f.m_nId == nDefaultId; });
        const auto at = std::upper_bound(m_aFonts.begin(), projectEnd, font.m_nId,
                                         [](std::uint32_t id, const CResFont& f) { return id < f.m_nId; });
        m_aFonts.insert(at, std::move(font));
    }
}

void CResFontList::AddProjectFonts() {
    const CTarvikApp& app = m_app;
    FontRecord record;
    for (int first = 1; m_Project.UsrGetFont(first, record) == kDelivered; first = 0) {
        const std::string fileName = record.fileName();
        const std::string trimmed(trim(fileName));
        CResFont font;
        std::string path;
        if (EndsWithIgnoringCase(fileName, ".fnt")) {
            font.m_nKind = CResFont::kRaster;
            path = FontFolder() + fileName;
        } else if (app.m_bUnicodeCapable) {
            font.m_nKind = CResFont::kTrueTypeElsewhere;
            path = FontFolder() + fileName;
            if (!Exists(path)) {
                path = HardwareFolder() + fileName;
                if (Exists(path)) {
                    font.m_nKind = CResFont::kTrueTypeInHardware;
                }
            } else {
                font.m_nKind = CResFont::kTrueTypeInFonts;
            }
        } else {
            AddMessage(LocalFormat(app.m_bCapability1 ? kRuntimeNoTrueType : kDeviceNoTrueType, fileName),
                       kNoTrueTypeCode,
                       FontFileWhere(PathAsOnDisk(FontFolder() + trimmed), record.id(),
                                     toUpperText(trimRight(WithoutExtension(FileNamePart(trimmed))))));
            continue;
        }
        const bool plainName = IsPlainFileName(trimmed);
        if (font.m_nKind == CResFont::kTrueTypeInFonts && plainName) {
            AddDownloadFontFile(m_app, path);
        }
        font.m_strPath = toUpperText(trim(path));
        font.m_strName = cutToChars(trimRight(WithoutExtension(FileNamePart(font.m_strPath))), kNameChars);
        font.m_nId = record.id() + m_nFontOffset;
        if (record.logicalId() != 0) {
            RecordFontUse(m_app, "", 0, record.id());
        }
        std::string name = toUpperText(trimmed);
        if (EndsWithIgnoringCase(name, ".FNT") || EndsWithIgnoringCase(name, ".TTF")) {
            name.resize(name.size() - 4);
        }
        m_mapFontNames[name] = font.m_nId;  // also for a font refused below

        if (!plainName) {
            AddMessage(LocalFormat(kCannotLoadFont, font.m_strPath), kCannotLoadCode, FontWhere(font, m_nFontOffset));
            continue;
        }
        if (!LoadFile(font)) {
            continue;
        }
        if (m_LogIds.Add(kTypeCode, record.id(), record.logicalId()) == 0) {
            continue;  // the logical ID table has reported the refusal
        }
        Append(std::move(font));
    }
}

void CResFontList::AddDefaultFont() {
    const CTarvikApp& app = m_app;
    const std::string path = app.m_strRemoteHardwarePath.empty()
                                 ? app.m_strDevicePath + kPathSeparator + "Hardware" + kPathSeparator + "Default.fnt"
                                 : app.m_strRemoteHardwarePath + kPathSeparator + "Default.fnt";
    FileSystem& fs = FileSystem::instance();
    if (!Exists(path)) {
        const std::string type = CSettingsFile(app.m_strDeviceSet).GetString("Config", "Type", "", false);
        const std::optional<std::string> install = GetRegistryKestaSoftString("PATH");
        if (install && IsPlainFileName(type)) {
            const std::string source =
                fmt::format("{0}{1}Orbelle{1}Default{1}Hardware{1}{2}{1}Default.fnt", *install, kPathSeparator, type);
            if (const std::optional<std::string> bytes = fs.readFile(source)) {
                fs.replaceFile(path, *bytes);  // the result is not used: the file is looked for again
            }
        }
        if (!Exists(path)) {
            return;
        }
    }
    CResFont font;
    font.m_strPath = toUpperText(trim(path));
    font.m_strName = cutToChars(WithoutExtension(FileNamePart(font.m_strPath)), kNameChars);
    font.m_nId = m_nFontOffset + kDefaultFontNumber;
    font.m_nKind = CResFont::kRaster;
    RecordFontUse(m_app, "", 0, font.m_nId);
    if (LoadFile(font)) {
        Append(std::move(font));
    }
}

void CResFontList::AddDeviceFonts() {
    m_Project.dbank_open();
    SettingsSection mapping;
    SettingsSection languages;
    ReadDeviceFontMapping(m_app, mapping);
    ReadEnabledLanguages(m_app, languages);
    for (const SettingsSection::Entry& e : mapping.Mapping()) {  // in the file's order, a repeated key by its last line
        const std::size_t dash = e.strKey.find('-');
        if (dash == std::string::npos || !IsLanguageEnabled(languages, e.strKey.substr(0, dash)) ||
            FindFontIdByName(toUpperText(e.strKey.substr(dash + 1))) == 0) {
            continue;
        }
        const std::string name = toUpperText(e.strValue);
        if (const std::uint32_t known = FindFontIdByName(name); known != 0) {
            RecordFontUse(m_app, "", 0, known);
            continue;
        }
        if (!IsPlainFileName(name) || name.empty()) {
            continue;  // names no file of the device's folders
        }
        CResFont font;
        std::string extension = ".fnt";
        std::string path = FontFolder() + name + extension;
        font.m_nKind = CResFont::kRaster;
        if (!Exists(path)) {
            extension = ".ttf";
            path = FontFolder() + name + extension;
            font.m_nKind = CResFont::kTrueTypeInFonts;
            if (!Exists(path)) {
                path = HardwareFolder() + name + extension;
                font.m_nKind = CResFont::kTrueTypeInHardware;
                if (!Exists(path)) {
                    continue;  // no file: skipped without a message
                }
            }
        }
        const std::int32_t nProjectId = m_Project.font_add(name + extension);
        if (nProjectId == 0 || nProjectId == -1) {
            AddMessage(LocalFormat(kFontNotInDatabase, path), kTooLargeCode,
                       FontFileWhere(PathAsOnDisk(path), std::nullopt, name));
            continue;
        }
        font.m_strPath = toUpperText(trim(path));
        font.m_strName = cutToChars(name, kNameChars);
        font.m_nId = static_cast<std::uint32_t>(nProjectId) + m_nFontOffset;
        RecordFontUse(m_app, "", 0, font.m_nId);
        m_mapFontNames[name] = font.m_nId;
        if (font.m_nKind == CResFont::kTrueTypeInFonts) {
            AddDownloadFontFile(m_app, path);
        }
        if (LoadFile(font)) {
            Append(std::move(font));
        }
    }
    m_Project.dbank_close();
}

bool CResFontList::LoadFile(CResFont& font) {
    if (font.IsTrueType()) {
        // Payload 72 whatever the file holds; the face name when it can be read.
        if (Exists(font.m_strPath)) {
            font.m_strFaceName = GetFontFaceName(font.m_strPath).value_or("");
        }
        if (EndsWithIgnoringCase(font.m_strPath, ".TTF")) {
            return true;
        }
    }
    // A file read as a raster font: read once, kept parsed for Size and Write.
    if (const std::optional<std::string> bytes = FileSystem::instance().readFile(font.m_strPath)) {
        font.m_Raster = ParseRasterFont(*bytes);
    }
    if (!font.m_Raster) {
        AddMessage(LocalFormat(kCannotLoadFont, font.m_strPath), kCannotLoadCode, FontWhere(font, m_nFontOffset));
        return false;
    }
    return true;
}

void CResFontList::Append(CResFont font) {
    if (font.PayloadLength() > kMaxPayload) {
        AddMessage(LocalFormat(kFontLargerThan64KB, font.m_strPath), kTooLargeCode,
                   FontWhere(font, m_nFontOffset));  // still accepted
    }
    AddProgressLine(fmt::sprintf(" ...  (%d) %s", font.m_nId, font.m_strPath));
    m_aFonts.push_back(std::move(font));
}

// The map is asked first, so a project font named DEFAULT takes precedence over the built-in
// number. 0 means unknown.
std::uint32_t CResFontList::FindFontIdByName(std::string_view name) const {
    const std::string upper = toUpperText(name);
    if (const auto it = m_mapFontNames.find(upper); it != m_mapFontNames.end()) {
        return it->second;
    }
    if (upper == "DEFAULT") {
        return m_nFontOffset + kDefaultFontNumber;
    }
    return 0;
}

std::uint32_t CResFontList::Size() const {
    std::uint32_t n = 0;
    for (const CResFont& f : m_aFonts) {
        n += f.RecordLength();
    }
    return n;
}

std::uint32_t CResFontList::Write(LeWriter& destination, std::uint32_t nOffset) {
    std::size_t pos = 0;
    for (const CResFont& f : m_aFonts) {
        const std::uint32_t nLength = f.RecordLength();
        WriteRecordHeader(destination, pos, m_app.m_HdrTemplate, f.m_nId, kTypeCode, nLength);
        if (f.IsTrueType()) {
            WriteTrueTypePayload(destination, pos + 12, f);
        } else {
            WriteRasterPayload(destination, pos + 12, f);
        }
        pos += nLength;
    }
    return nOffset + static_cast<std::uint32_t>(pos);
}

}  // namespace tarvik
