// The font section: one font record (type 4) per font the panel needs, the
// project's fonts, the device's default font and the device fonts that replace
// project fonts for enabled languages. CResFontList collects them, answers the
// name lookups of the masks and the language fonts, and writes the section.
#pragma once

#include "graphics/font_file.h"
#include "graphics/font_name_map.h"
#include "image/container.h"
#include "image/section.h"
#include "support/settings_file.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvik {

class CLogIDTableReader;
class CTarvikApp;
class ProjectModel;

// One font of the section.
class CResFont {
public:
    static constexpr std::uint8_t kRaster = 0xFF;
    static constexpr std::uint8_t kTrueTypeInFonts = 0x11;     // in the device's font folder
    static constexpr std::uint8_t kTrueTypeInHardware = 0x21;  // in the device's hardware folder
    static constexpr std::uint8_t kTrueTypeElsewhere = 0x01;   // in neither
    static constexpr std::uint32_t kTrueTypePayload = 72;
    static constexpr std::uint32_t kRasterPayloadBase = 71;  // the 72-byte font header less one

    std::string m_strPath;  // trimmed and upper-cased
    std::string m_strName;  // file name without folder and extension, at most 31 characters
    std::uint32_t m_nId = 0;
    std::uint8_t m_nKind = kRaster;
    // The file's content, read once when the font is taken in: the glyphs of a
    // raster font, the face name of a TrueType font.
    std::optional<RasterFont> m_Raster;
    std::string m_strFaceName;

    bool IsTrueType() const { return m_nKind != kRaster; }
    // The payload length: 72 for TrueType, 71 + glyph bytes for a raster font.
    std::uint32_t PayloadLength() const;
    // 12 + payload length, rounded up to a multiple of 4.
    std::uint32_t RecordLength() const;
};

// The device font mapping (Device.Set [Fonts]: "language-FONT" = device font)
// and the enabled languages (Project.Set [Languages/Fonts]: language = "1"),
// each read whole; false when the section holds a line without "=".
// The files are those of the application object given.
bool ReadDeviceFontMapping(const CTarvikApp& app, SettingsSection& map);
bool ReadEnabledLanguages(const CTarvikApp& app, SettingsSection& map);
// Whether `language` is a key of the enabled languages (exact, case-sensitive) whose value is exactly "1"; of
// two lines of the language the later holds.
bool IsLanguageEnabled(const SettingsSection& languages, std::string_view language);

// The font list of the run.
class CResFontList : public CSectionGenerator {
public:
    static constexpr std::uint16_t kTypeCode = RES_TYPE_FONT;
    static constexpr std::uint32_t kDefaultFontNumber = 999999;  // added to the font ID offset

    // The fonts come from `project`; `app` gives the header template, the font ID
    // offset, the device's folders and capabilities, and records the fonts used and
    // the font files to download.
    CResFontList(CTarvikApp& app, CLogIDTableReader& logIds, ProjectModel& project);

    // Collects the project fonts, the default font and the device fonts. Always 1.
    // A device font entered into the project's font table is a project font from
    // the next run on, which the table delivers by its ID before the default
    // font: its record takes that place in this run already (the progress lines
    // keep the order of collection), so that the next run writes the same section.
    int Generate() override;
    // The sum of the fonts' record lengths.
    std::uint32_t Size() const override;
    // One record per font in list order.
    std::uint32_t Write(LeWriter& destination, std::uint32_t nOffset) override;

    // Upper-case font name to font ID (offset included); a refused font keeps its name here.
    const FontNameMap& FontNames() const { return m_mapFontNames; }
    // The font ID of the name (compared in upper case); the default font's ID
    // for "Default" (any case) unless a font has that name; else 0.
    std::uint32_t FindFontIdByName(std::string_view name) const;

    const std::vector<CResFont>& Fonts() const { return m_aFonts; }

private:
    void AddProjectFonts();
    void AddDefaultFont();
    void AddDeviceFonts();
    // The device fonts from `nFirst` on, each put among the project fonts before the default font in the order
    // of the IDs.
    void PlaceDeviceFonts(std::size_t nFirst);
    // Reads the font's file once: the face name of a TrueType font, the glyphs
    // of a raster font; false with message 13 when the file cannot be carried.
    bool LoadFile(CResFont& font);
    // Message 14 above 64KB (the font is still taken), the progress line, the list.
    void Append(CResFont font);
    // The font and hardware folders of the device.
    std::string FontFolder() const;
    std::string HardwareFolder() const;

    CTarvikApp& m_app;
    CLogIDTableReader& m_LogIds;
    ProjectModel& m_Project;
    std::uint32_t m_nFontOffset;
    std::vector<CResFont> m_aFonts;
    FontNameMap m_mapFontNames;
};

}  // namespace tarvik
