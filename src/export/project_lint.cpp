// The project linter; see project_lint.h.
#include "export/project_lint.h"

#include "graphics/dib.h"
#include "graphics/font_file.h"
#include "graphics/font_section.h"
#include "graphics/palette.h"
#include "masks/default_reader.h"
#include "masks/element_references.h"
#include "platform/fs.h"
#include "platform/text.h"
#include "services/device_config.h"
#include "services/project_model.h"
#include "services/project_records.h"
#include "support/settings_file.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <map>
#include <optional>
#include <tuple>
#include <unordered_map>

namespace tarvik {

namespace {

using json = nlohmann::ordered_json;

constexpr LintRule kRules[] = {
    {"unknown-data-point", LintLevel::Error, "an element refers to a data point the project does not have"},
    {"unknown-font", LintLevel::Error, "an element refers to a font the project does not have"},
    {"unknown-bitmap", LintLevel::Error, "an element refers to a bitmap the project does not have"},
    {"unknown-text", LintLevel::Error, "an element refers to a text the project does not have"},
    {"unknown-mask", LintLevel::Error, "a key's follow-up mask or a base mask does not exist"},
    {"unknown-menu", LintLevel::Error, "a mask refers to a menu the project does not have"},
    {"outside-display", LintLevel::Error, "an element lies wholly outside the display"},
    {"display-edge", LintLevel::Warning, "an element reaches beyond the display's edge"},
    {"duplicate-eeprom-address", LintLevel::Error, "an EEPROM address is given to a second data point"},
    {"duplicate-element-id", LintLevel::Error, "two elements of one mask have the same element ID"},
    {"missing-translation", LintLevel::Warning, "a text has no text in an enabled language"},
    {"text-too-long", LintLevel::Warning, "a text is longer than the 255 UTF-16 units the panel keeps"},
    {"missing-glyph", LintLevel::Warning, "a text holds characters its raster font has no glyph for"},
    {"bitmap-colours", LintLevel::Warning,
     "a 1- or 4-bit bitmap's colour table differs from the device palette's first entries, which the panel shows"},
    {"unused-bitmap", LintLevel::Note, "no element refers to the bitmap"},
    {"unused-font", LintLevel::Note, "no element refers to the font"},
    {"unused-text", LintLevel::Note, "no element refers to the text"},
    {"unused-menu", LintLevel::Note, "no mask refers to the menu"},
    {"unused-data-point", LintLevel::Note, "no element refers to the data point"},
};

constexpr std::size_t kPanelTextUnits = ProjectLimits::kPanelTextUnits;
constexpr std::uint32_t kDefaultFontId = CResFontList::kDefaultFontNumber;  // the device's default font

// Serves as the key of the known and used id sets as well as of kRefKinds, so a new value needs a
// row there and, to count as known, a loop in Run that fills its set.
enum class Ref { DataPoint, Font, Bitmap, Text, Mask, Menu };

// What each kind of reference names, and the rule of a reference that points nowhere.
struct RefRule {
    Ref ref;
    const char* pszRule;
    const char* pszNoun;
};
constexpr RefRule kRefRules[] = {
    {Ref::DataPoint, "unknown-data-point", "data point"},
    {Ref::Font, "unknown-font", "font"},
    {Ref::Bitmap, "unknown-bitmap", "bitmap"},
    {Ref::Text, "unknown-text", "text"},
    {Ref::Mask, "unknown-mask", "mask"},
    {Ref::Menu, "unknown-menu", "menu"},
};
const RefRule& KindOf(Ref ref) {
    return *std::find_if(std::begin(kRefRules), std::end(kRefRules), [ref](const RefRule& k) { return k.ref == ref; });
}
const char* RuleOf(Ref ref) {
    return KindOf(ref).pszRule;
}
const char* NounOf(Ref ref) {
    return KindOf(ref).pszNoun;
}
// What a row of the reference table names, for the rules here; nothing for the rows that
// are no reference (the EEPROM check, a refusal). A format text is a text.
std::optional<Ref> LintRef(RefKind kind) {
    switch (kind) {
        case RefKind::DataPoint:
            return Ref::DataPoint;
        case RefKind::Font:
            return Ref::Font;
        case RefKind::Bitmap:
            return Ref::Bitmap;
        case RefKind::Text:
        case RefKind::FormatText:
            return Ref::Text;
        case RefKind::Mask:
            return Ref::Mask;
        case RefKind::Menu:
            return Ref::Menu;
        case RefKind::EepromAddress:
        case RefKind::Refusal:
            break;
    }
    return std::nullopt;
}

// A named field's value (its entry `index` for an array); 0 when the element leaves it out.
std::int64_t Field(const ProjectMaskElement& e, std::string_view name, std::size_t index = 0) {
    // A field the element lacks and an array entry past the stored ones both read as 0. The
    // conditions in kReferences rely on this: a switch that was left out counts as off, and a
    // missing optional reference counts as none.
    const auto it = e.fields.find(std::string(name));
    return it == e.fields.end() || index >= it->second.size() ? 0 : it->second[index];
}

// The text fields an element shows in its own font (the font field beside them).
struct ShownText {
    std::uint32_t nType;
    const char* pszText;
    const char* pszFont;
    std::size_t nEntries = 1;
};
// Row by row, the text field is paired with the font field that CheckGlyphs tests it against. The
// entry counts are upper bounds: entries the element does not store read as 0 and are skipped.
const ShownText kShownTexts[] = {
    {0, "caption", "titleFont"},    {2, "text1", "font"},  {2, "text2", "font"},
    {2, "errorText", "font"},       {9, "text1", "font"},  {9, "text2", "font"},
    {11, "entryTexts", "font", 20}, {12, "text1", "font"}, {13, "columnTexts", "font", 10},
    {16, "entryTexts", "font", 30},
};

// The size an element covers on the display; nothing when its records give none.
std::optional<std::pair<std::int64_t, std::int64_t>> ElementSize(const ProjectMaskElement& e) {
    // The result feeds the display-edge check, so a type belongs in the group whose fields really
    // hold its extent. Types 11, 14 and 15 keep theirs elsewhere than in width and height.
    switch (e.nType) {
        case 0:
        case 2:
        case 5:
        case 9:
        case 10:
        case 12:
        case 13:
        case 16:
            return std::pair(Field(e, "width"), Field(e, "height"));
        case 3:
            // With a height of 0 only the right edge can be exceeded: CheckDisplay has already
            // returned for a Y at or below the bottom edge.
            return std::pair(Field(e, "width"), std::int64_t{0});
        case 11:
            return std::pair(Field(e, "width"), Field(e, "comboHeight"));
        case 14:
            // The common kind field packs both sizes, width in the low 16 bits and height in the
            // high 16: 0x00500064 is 100 wide and 80 high.
            return std::pair<std::int64_t, std::int64_t>(e.nKind & 0xffff, e.nKind >> 16);
        case 15: {
            // A line from (X, Y) to (x2, y2): the box around it.
            const std::int64_t x2 = e.nKind & 0xffff, y2 = e.nKind >> 16;
            // Both end points belong to the line, hence the + 1: from X 10 to x2 239 gives 230,
            // and 10 + 230 = 240 still fits a display 240 wide. An end point left of or above the
            // start counts as a size of 1 instead of a negative one.
            return std::pair(std::max<std::int64_t>(x2 - e.nX, 0) + 1, std::max<std::int64_t>(y2 - e.nY, 0) + 1);
        }
        default:
            // Without a size only the element's position is checked, as for types 1 and 4.
            return std::nullopt;
    }
}

// The first entries of the device palette (Palette.pal in the device's hardware folder: a
// 24-byte header, then red, green, blue, flags per entry); nothing without a complete file.
std::optional<std::vector<RgbColour>> ReadDevicePalette(const std::filesystem::path& deviceFolder, std::size_t count) {
    constexpr std::size_t kHeader = 24;
    constexpr std::size_t kEntry = 4;
    FileSystem& fs = FileSystem::instance();
    const auto file = fs.resolve(deviceFolder / "Hardware" / "Palette.pal");
    const std::optional<std::string> bytes = file && fs.isFile(*file) ? fs.readFile(*file) : std::nullopt;
    if (!bytes || bytes->size() < kHeader + 256 * kEntry) {
        return std::nullopt;
    }
    std::vector<RgbColour> colours(count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t at = kHeader + kEntry * i;
        colours[i] = {static_cast<std::uint8_t>((*bytes)[at]), static_cast<std::uint8_t>((*bytes)[at + 1]),
                      static_cast<std::uint8_t>((*bytes)[at + 2])};
    }
    return colours;
}

// The pixel values a 1- or 4-bit image uses, as flags by value.
std::vector<bool> UsedIndices(const DecodedImage& image) {
    const unsigned bits = image.nBitsPerPixel;
    std::vector<bool> used(std::size_t{1} << bits, false);
    const std::uint64_t rowBytes = image.RowBytes();
    for (std::uint32_t y = 0; y < image.nHeight; ++y) {
        for (std::uint32_t x = 0; x < image.nWidth; ++x) {
            const std::uint64_t bit = static_cast<std::uint64_t>(x) * bits;
            const std::uint8_t byte = image.abBits[y * rowBytes + bit / 8];
            used[(byte >> (8 - bits - bit % 8)) & ((1u << bits) - 1)] = true;
        }
    }
    return used;
}

std::string Hex(const RgbColour& c) {
    return fmt::format("#{:02X}{:02X}{:02X}", c.red, c.green, c.blue);
}

// The linter takes the records as the database reads them (every table before the mask rows, the
// mask rows grouped by mask) and keeps of the mask rows only what the rules need across masks: the
// sets of IDs, the EEPROM addresses, the findings. One mask row is in memory at a time.
class Linter final : public ProjectRecordReceiver {
public:
    explicit Linter(const LintOptions& options) : m_options(options) {}

    void add(const ProjectDriver&) override {}
    void add(const ProjectDevice&) override {}
    void add(const ProjectDataPoint& p) override { m_dataPoints.push_back(p.nId); }
    void add(const ProjectText& t) override { m_texts.push_back(t); }
    void add(ProjectSection files, const ProjectFileEntry& entry) override {
        (files == ProjectSection::Bitmaps ? m_bitmaps : files == ProjectSection::Fonts ? m_fonts : m_menus)
            .push_back(entry);
    }
    void add(const ProjectCalendar&) override {}
    void setDefaultLanguage(std::uint16_t) override {}

    void add(const ProjectMaskElement& e) override {
        Begin();
        if (e.nField == 0)
            m_known[Ref::Mask].insert(e.nId);
        if (e.strMask != m_strMask) {
            m_strMask = e.strMask;
            m_elementIds.clear();
        }
        CheckElementId(e);  // in every mask, as import refuses them in every mask
        if (e.strMask == kDefaultComponentsMask) {
            return;  // the patterns of new elements, no part of a mask the panel shows
        }
        CheckReferences(e);
        CheckDisplay(e);
        CheckEeprom(e);
        CheckGlyphs(e);
    }

    std::vector<LintFinding> Finish() {
        Begin();
        // A mask named before its background was read: known now or never.
        std::vector<bool> drop(m_findings.size(), false);
        for (const auto& [index, id] : m_maskFindings) {
            drop[index] = Known(Ref::Mask, id);
        }
        std::size_t index = 0;
        std::erase_if(m_findings, [&](const LintFinding&) { return drop[index++]; });
        CheckTexts();
        CheckBitmapColours();
        CheckUnused();
        std::stable_sort(m_findings.begin(), m_findings.end(), [](const LintFinding& a, const LintFinding& b) {
            return std::tie(a.strTable, a.nRow, a.strMask, a.nField) <
                   std::tie(b.strTable, b.nRow, b.strMask, b.nField);
        });
        return std::move(m_findings);
    }

private:
    // Once, before the first mask row: the tables' IDs and what the device folder says.
    void Begin() {
        if (m_bBegun) {
            return;
        }
        m_bBegun = true;
        for (const std::uint32_t id : m_dataPoints)
            m_known[Ref::DataPoint].insert(id);
        for (const ProjectFileEntry& f : m_fonts)
            m_known[Ref::Font].insert(f.nId);
        for (const ProjectFileEntry& b : m_bitmaps)
            m_known[Ref::Bitmap].insert(b.nId);
        for (const ProjectFileEntry& m : m_menus)
            m_known[Ref::Menu].insert(m.nId);
        for (const ProjectText& t : m_texts) {
            m_known[Ref::Text].insert(t.nId);
            m_textById.try_emplace(t.nId, &t);  // of two rows of an ID the first, as a search finds it
        }
        for (const ProjectFileEntry& f : m_fonts)
            m_fontById.try_emplace(f.nId, &f);
        ReadDisplay();
        m_languages = EnabledLanguages();
        ReadDeviceFonts(m_languages);
    }

    // A reference to a mask: its finding is given now and taken back at the end when the mask's
    // background comes later in the database's order.
    void AddMaskFinding(const ProjectMaskElement& e, std::uint32_t id, std::string message) {
        if (Known(Ref::Mask, id)) {
            return;
        }
        const std::size_t before = m_findings.size();
        Add("unknown-mask", &e, std::move(message));
        if (m_findings.size() != before)
            m_maskFindings.emplace_back(before, id);
    }

    // Takes either an element or a table with a row. The table name decides later how the place is
    // written, so a finding without an element must pass one.
    void Add(const char* rule, const ProjectMaskElement* e, std::string message, std::string table = {},
             std::uint32_t row = 0) {
        // Disabled rules are dropped here and not in the checks, so the checks still do their
        // other work, such as recording used ids, whatever is switched off.
        if (m_options.disabled.count(rule) != 0) {
            return;
        }
        LintFinding f;
        f.strRule = rule;
        // The lookup is used without a null test: a rule name passed to this function must stand
        // in kRules, spelt the same.
        f.level = FindLintRule(rule)->level;
        if (e != nullptr) {
            f.strMask = e->strMask;
            f.nField = e->nField;
            f.nElementId = e->nId;
        }
        f.strTable = std::move(table);
        f.nRow = row;
        f.strMessage = std::move(message);
        m_findings.push_back(std::move(f));
    }

    bool Known(Ref ref, std::uint32_t id) const {
        if (ref == Ref::Font && id == kDefaultFontId) {
            return true;  // the device's default font
        }
        // The range ends before kGeneratedTextFirst: a generated text is not taken for granted and
        // has to be among the project's texts.
        if (ref == Ref::Text && id >= kBuiltinTextFirst && id < kGeneratedTextFirst) {
            return true;  // the built-in formats: entered by every run
        }
        // Uses find because the function is const and operator[] would insert. A kind the project
        // has no records of has no set at all, and then any such id is unknown, apart from the
        // exceptions above.
        const auto it = m_known.find(ref);
        return it != m_known.end() && it->second.count(id) != 0;
    }

    // The rows of the reference table that the compiler follows, in its order, whatever the firmware.
    void CheckReferences(const ProjectMaskElement& e) {
        const RowView view(e);
        ForEachReference(view, kEveryFirmware, [&](const ElementReference& r, std::size_t i, std::uint32_t id) {
            const std::optional<Ref> ref = LintRef(r.kind);
            if (!ref) {
                return;
            }
            m_used[*ref].insert(id);
            if (!Known(*ref, id)) {
                const std::string field = r.nEntries > 1 ? fmt::format("{}[{}]", r.pszField, i) : r.pszField;
                std::string message =
                    fmt::format("{} names {} {}, which the project does not have", field, NounOf(*ref), id);
                if (*ref == Ref::Mask) {
                    AddMaskFinding(e, id, std::move(message));
                } else {
                    Add(RuleOf(*ref), &e, std::move(message));
                }
            }
        });
        if (e.nField == 0 && e.nType == 0 && Field(e, "baseMask") > 0) {
            const auto base = static_cast<std::uint32_t>(Field(e, "baseMask"));
            AddMaskFinding(e, base, fmt::format("baseMask names mask {}, which the project does not have", base));
        }
    }

    void ReadDisplay() {
        CSettingsFile deviceSet((m_options.deviceFolder / "Device.Set").string());
        const double version = deviceSet.GetInt("Config", "FWVersion", 0, false) / 100.0;
        const auto hardware = FileSystem::instance().resolve(m_options.deviceFolder / "Hardware");
        if (!hardware) {
            return;
        }
        const std::shared_ptr<const DeviceConfig> config = GetDeviceConfig(*hardware, version);
        m_nColorDepth = config && config->Display() != nullptr ? config->Display()->nColorDepth : 0;
        if (config && config->Display() != nullptr && config->Display()->bGraphic) {
            m_display = std::pair<std::int64_t, std::int64_t>(config->Display()->nWidth, config->Display()->nHeight);
        }
    }

    void CheckDisplay(const ProjectMaskElement& e) {
        // Field 0 is the mask's background, whose position is not checked.
        if (!m_display || e.nField == 0) {
            return;
        }
        const auto [width, height] = *m_display;
        // Coordinates count from 0, so on a display 240 wide X 239 is the last column and X 240 is
        // already outside.
        if (e.nX >= width || e.nY >= height) {
            Add("outside-display", &e,
                fmt::format("at ({}, {}), outside the display of {} x {}", e.nX, e.nY, width, height));
            // Ends here so that an element wholly outside is not reported a second time for
            // crossing the edge.
            return;
        }
        const auto size = ElementSize(e);
        // Compares the first column and row after the element, so one that ends exactly at the
        // edge passes: X 200 with width 40 on a display 240 wide gives 240, which is not greater.
        if (size && (e.nX + size->first > width || e.nY + size->second > height)) {
            Add("display-edge", &e,
                fmt::format("at ({}, {}) with {} x {} reaches beyond the display of {} x {}", e.nX, e.nY, size->first,
                            size->second, width, height));
        }
    }

    void CheckEeprom(const ProjectMaskElement& e) {
        auto& eeprom = m_eeprom;
        if ((e.nType != 3 && e.nType != 9) || Field(e, "eepromSwitch") != 1) {
            return;
        }
        const std::int64_t address = static_cast<std::int32_t>(Field(e, "eepromAddress"));
        if (address == -1) {
            return;
        }
        const auto dataPoint = static_cast<std::uint32_t>(Field(e, "dataPoint"));
        const auto it = eeprom.find(address);
        if (it == eeprom.end()) {
            eeprom.emplace(address, std::pair(dataPoint, e.nType == 9));
            return;
        }
        // An input field may share the address of its own data point; a soft key never.
        if (e.nType == 9 || it->second.first != dataPoint) {
            Add("duplicate-eeprom-address", &e,
                fmt::format("EEPROM address 0x{:X} was given to data point {} before", address, it->second.first));
        }
    }

    // A database written by another program may give two elements of a mask one
    // ID, which import refuses: the second one (in field order) is reported.
    void CheckElementId(const ProjectMaskElement& e) {
        if (e.nField == 0) {
            return;
        }
        const auto [it, added] = m_elementIds.try_emplace(e.nId, e.nField);
        if (!added) {
            Add("duplicate-element-id", &e,
                fmt::format("element ID {} was given to field {} before", e.nId, it->second));
        }
    }

    // The raster font in the device's FONTS folder; nothing for a file that is missing or no raster font,
    // and for a name with a folder part, which would name a file outside that folder.
    const RasterFont* FontFile(const std::string& fileName) {
        const auto [it, added] = m_fontFiles.try_emplace(toUpperAscii(fileName));
        if (added && IsPlainFileName(fileName)) {
            const auto file = FileSystem::instance().resolve(m_options.deviceFolder / "FONTS" / fileName);
            if (file) {
                if (const auto bytes = FileSystem::instance().readFile(*file))
                    it->second = ParseRasterFont(*bytes);
            }
        }
        return it->second ? &*it->second : nullptr;
    }

    // The raster font a language shows the project font in: the device font that Device.Set [Fonts]
    // maps it onto for an enabled language ("LANGUAGE-FONT=DEVICEFONT"), else the project font's file.
    // Nothing for a TrueType font or a file that is not there: no glyphs to check against.
    // The answer is the same for every element of the font and language: looked up once.
    const RasterFont* FontOf(std::uint32_t id, std::uint16_t language) {
        const auto [it, added] = m_fontOf.try_emplace({id, language}, nullptr);
        if (added) {
            it->second = FindFontOf(id, language);
        }
        return it->second;
    }

    const RasterFont* FindFontOf(std::uint32_t id, std::uint16_t language) {
        const auto found = m_fontById.find(id);
        if (found == m_fontById.end()) {
            return nullptr;
        }
        const ProjectFileEntry* entry = found->second;
        const std::string stem = toUpperAscii(std::filesystem::path(entry->strFile).stem().string());
        if (const auto mapped = m_deviceFonts.find({language, stem}); mapped != m_deviceFonts.end()) {
            return FontFile(mapped->second + ".fnt");
        }
        if (!equalsIgnoreCase(std::filesystem::path(entry->strFile).extension().string(), ".fnt")) {
            return nullptr;
        }
        return FontFile(entry->strFile);
    }

    void ReadDeviceFonts(const std::vector<std::uint16_t>& enabled) {
        SettingsSection section;
        CSettingsFile((m_options.deviceFolder / "Device.Set").string()).ReadSection("Fonts", section);
        for (const SettingsSection::Entry& entry : section) {
            const std::string_view key = trim(entry.strKey);
            const std::size_t dash = key.find('-');
            int code = 0;
            // Without a dash the range is empty, the conversion fails and the line is skipped.
            // With one, the number must reach exactly to the dash: "7-BIG" gives 7, "7x-BIG" is
            // skipped.
            const auto [end, ec] = std::from_chars(key.data(), key.data() + (dash == key.npos ? 0 : dash), code);
            if (dash == key.npos || ec != std::errc() || end != key.data() + dash ||
                std::find(enabled.begin(), enabled.end(), code) == enabled.end()) {
                continue;
            }
            // The name is stored in upper case because FontOf looks up the upper-case stem of the
            // font file. It starts after the first dash, so a font name may itself contain dashes.
            m_deviceFonts[{static_cast<std::uint16_t>(code), toUpperAscii(key.substr(dash + 1))}] =
                std::string(trim(entry.strValue));
        }
    }

    const ProjectText* TextOf(std::uint32_t id) const {
        const auto it = m_textById.find(id);
        return it == m_textById.end() ? nullptr : it->second;
    }

    void CheckGlyphs(const ProjectMaskElement& e) {
        for (const ShownText& s : kShownTexts) {
            if (s.nType != e.nType) {
                continue;
            }
            // An id that is not among the project's font records, 0 or the default font included,
            // gives no RasterFont in FontOf, and the text then goes unchecked here; unknown ids
            // are the business of CheckReferences.
            const auto fontId = static_cast<std::uint32_t>(Field(e, s.pszFont));
            for (std::size_t i = 0; i < s.nEntries; ++i) {
                const auto textId = static_cast<std::uint32_t>(Field(e, s.pszText, i));
                const ProjectText* text = textId == 0 ? nullptr : TextOf(textId);
                if (text == nullptr) {
                    continue;
                }
                // Goes through every language the text holds, enabled or not, because each may be
                // shown in a different device font.
                for (const auto& [language, utf8] : text->mapTexts) {
                    const RasterFont* font = FontOf(fontId, language);
                    if (font == nullptr) {
                        continue;
                    }
                    std::string missing;
                    // The loop has no step of its own: decodeUtf8 moves `pos` past the character
                    // it read.
                    for (std::size_t pos = 0; pos < utf8.size();) {
                        const char32_t cp = decodeUtf8(utf8, pos);
                        bool mapped = false;
                        const std::uint8_t byte = CodePage::active().fromUnicode(cp, &mapped);
                        // Raster fonts are indexed by code page bytes, so a character needs both a
                        // place in the active code page and a byte within the font's range. For a
                        // font from 32 to 126, a character mapped to 0xE4 (228) is missing. A line
                        // feed needs no glyph.
                        if (cp == U'\n' || (mapped && byte >= font->nFirstChar && byte <= font->nLastChar)) {
                            continue;
                        }
                        std::string one;
                        appendUtf8(one, cp);
                        // Keeps each missing character once, in order of appearance. Searching for
                        // the encoded character is exact, since in UTF-8 one character's bytes
                        // cannot match across the border of two others.
                        if (missing.find(one) == std::string::npos)
                            missing += one;
                    }
                    if (!missing.empty()) {
                        Add("missing-glyph", &e,
                            fmt::format("text {} (language {}) holds \"{}\", which its font (characters {} to {}) "
                                        "has no glyph for",
                                        textId, language, missing, font->nFirstChar, font->nLastChar));
                    }
                }
            }
        }
    }

    std::vector<std::uint16_t> EnabledLanguages() const {
        const std::filesystem::path file =
            m_options.projectSet.empty() ? m_options.deviceFolder.parent_path() / "Project.Set" : m_options.projectSet;
        std::vector<std::uint16_t> languages;
        if (!FileSystem::instance().resolve(file)) {
            return languages;
        }
        SettingsSection section;
        CSettingsFile(file.string()).ReadSection("Languages/Fonts", section);
        for (const SettingsSection::Entry& entry : section.Mapping()) {  // of two lines of a language the later
            const std::string_view key = trim(entry.strKey);
            int code = 0;
            const auto [end, ec] = std::from_chars(key.data(), key.data() + key.size(), code);
            if (ec == std::errc() && end == key.data() + key.size() && code > 0 && code <= 0xffff &&
                trim(entry.strValue) == "1") {
                languages.push_back(static_cast<std::uint16_t>(code));
            }
        }
        return languages;
    }

    void CheckTexts() {
        const std::vector<std::uint16_t>& languages = m_languages;
        for (const ProjectText& t : m_texts) {
            for (const auto& [language, utf8] : t.mapTexts) {
                const std::size_t units = utf8ToUtf16(utf8).size();
                if (units > kPanelTextUnits) {
                    Add("text-too-long", nullptr,
                        fmt::format("text {} (language {}) has {} UTF-16 units; the panel keeps {}", t.nId, language,
                                    units, kPanelTextUnits),
                        "TEXT", t.nId);
                }
            }
            if (t.nId >= kBuiltinTextFirst) {
                continue;  // built-in and generated texts come in the default language only
            }
            for (const std::uint16_t language : languages) {
                const auto it = t.mapTexts.find(language);
                if (it == t.mapTexts.end() || it->second.empty()) {
                    Add("missing-translation", nullptr,
                        fmt::format("text {} has no text in language {}", t.nId, language), "TEXT", t.nId);
                }
            }
        }
    }

    // A 1- or 4-bit image keeps its pixel values in the image, and a device with a palette shows
    // them as its palette's first entries: each value the picture uses whose colour in the file
    // differs from that entry is named. Nothing for a device without a palette or without its file,
    // for a bitmap file that is not there or no BMP, and for 8 bits and more (the run maps those).
    void CheckBitmapColours() {
        if (!IsPaletteCapable(m_nColorDepth) || m_bitmaps.empty()) {
            return;
        }
        const std::optional<std::vector<RgbColour>> palette = ReadDevicePalette(m_options.deviceFolder, 16);
        if (!palette) {
            return;
        }
        FileSystem& fs = FileSystem::instance();
        for (const ProjectFileEntry& b : m_bitmaps) {
            if (!IsPlainFileName(b.strFile) || ImageFileKindOf(b.strFile) != ImageFileKind::Bmp) {
                continue;
            }
            std::optional<std::filesystem::path> file;
            for (const char* folder : {"BITMAPS", "KEYPADS", "HARDWARE"}) {
                file = fs.resolve(m_options.deviceFolder / folder / b.strFile);
                if (file && fs.isFile(*file))
                    break;
                file.reset();
            }
            const std::optional<std::string> bytes = file ? fs.readFile(*file) : std::nullopt;
            const std::optional<DecodedImage> image =
                bytes ? DecodeBmp(std::span(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size()))
                      : std::nullopt;
            if (!image || (image->nBitsPerPixel != 1 && image->nBitsPerPixel != 4)) {
                continue;
            }
            const std::vector<bool> used = UsedIndices(*image);
            std::string differences;
            for (std::size_t i = 0; i < used.size() && i < image->aColours.size(); ++i) {
                if (used[i] && image->aColours[i] != (*palette)[i]) {
                    differences +=
                        fmt::format("{}colour {} is {} in the file and {} on the panel",
                                    differences.empty() ? "" : "; ", i, Hex(image->aColours[i]), Hex((*palette)[i]));
                }
            }
            if (!differences.empty()) {
                Add("bitmap-colours", nullptr,
                    fmt::format("bitmap {} '{}' ({} bit{} per pixel) keeps its pixel values, which the panel shows "
                                "in the device palette's first colours: {}",
                                b.nId, b.strFile, image->nBitsPerPixel, image->nBitsPerPixel == 1 ? "" : "s",
                                differences),
                    "BITMAP", b.nId);
            }
        }
    }

    void CheckUnused() {
        const auto unused = [this](const char* rule, Ref ref, const char* table, std::uint32_t id) {
            if (m_used[ref].count(id) == 0) {
                Add(rule, nullptr, fmt::format("no element refers to {} {}", NounOf(ref), id), table, id);
            }
        };
        for (const ProjectFileEntry& b : m_bitmaps)
            unused("unused-bitmap", Ref::Bitmap, "BITMAP", b.nId);
        for (const ProjectFileEntry& f : m_fonts)
            unused("unused-font", Ref::Font, "FONT", f.nId);
        for (const ProjectFileEntry& m : m_menus)
            unused("unused-menu", Ref::Menu, "MENU", m.nId);
        for (const std::uint32_t id : m_dataPoints) {
            unused("unused-data-point", Ref::DataPoint, "DATAPOINT", id);
        }
        for (const ProjectText& t : m_texts) {
            if (t.nId < kBuiltinTextFirst)
                unused("unused-text", Ref::Text, "TEXT", t.nId);
        }
    }

    const LintOptions& m_options;
    // The tables the rules look at, read before the mask rows.
    std::vector<std::uint32_t> m_dataPoints;
    std::vector<ProjectText> m_texts;
    std::vector<ProjectFileEntry> m_bitmaps, m_fonts, m_menus;
    bool m_bBegun = false;
    std::string m_strMask;                                              // the mask of the rows now
    std::unordered_map<std::uint32_t, std::int32_t> m_elementIds;       // its element IDs -> field
    std::map<std::int64_t, std::pair<std::uint32_t, bool>> m_eeprom;    // address -> data point, by a soft key
    std::vector<std::pair<std::size_t, std::uint32_t>> m_maskFindings;  // finding -> the mask it names
    std::map<Ref, std::set<std::uint32_t>> m_known, m_used;
    std::map<std::string, std::optional<RasterFont>> m_fontFiles;                // by upper-case file name
    std::unordered_map<std::uint32_t, const ProjectText*> m_textById;            // the texts by ID
    std::unordered_map<std::uint32_t, const ProjectFileEntry*> m_fontById;       // the font entries by ID
    std::map<std::pair<std::uint32_t, std::uint16_t>, const RasterFont*> m_fontOf;  // (font, language) -> FontOf
    std::map<std::pair<std::uint16_t, std::string>, std::string> m_deviceFonts;  // (language, FONT) -> device font
    std::vector<std::uint16_t> m_languages;                                      // the enabled languages
    std::optional<std::pair<std::int64_t, std::int64_t>> m_display;
    std::uint32_t m_nColorDepth = 0;  // the display's bits per pixel, 0 when unknown
    std::vector<LintFinding> m_findings;
};

}  // namespace

std::span<const LintRule> LintRules() {
    return kRules;
}

// Compares the exact spelling, case included, and gives null for an unknown name. The pointer
// leads into the constant table, so it stays valid and must not be freed.
const LintRule* FindLintRule(std::string_view name) {
    for (const LintRule& r : kRules) {
        if (name == r.pszName)
            return &r;
    }
    return nullptr;
}

std::string LintFinding::Place() const {
    // A table name takes precedence over the element data, which are left at their defaults in
    // such a finding. Results look like "table TEXT, row 12" or "mask 'Main', element 3 (ID 40)".
    if (!strTable.empty()) {
        return fmt::format("table {}, row {}", strTable, nRow);
    }
    if (nField == 0) {
        return fmt::format("mask '{}', background (ID {})", strMask, nElementId);
    }
    return fmt::format("mask '{}', element {} (ID {})", strMask, nField, nElementId);
}

std::string LintFinding::LogicalName() const {
    // The short form of the place for use as an identifier: "TEXT/12" for a row, "Main/3" for an
    // element, "Main/0" for a mask's background.
    return strTable.empty() ? fmt::format("{}/{}", strMask, nField) : fmt::format("{}/{}", strTable, nRow);
}

std::vector<LintFinding> LintProject(const ProjectData& data, const LintOptions& options) {
    Linter linter(options);
    for (const ProjectDataPoint& p : data.dataPoints)
        linter.add(p);
    for (const ProjectText& t : data.texts)
        linter.add(t);
    for (const ProjectFileEntry& b : data.bitmaps)
        linter.add(ProjectSection::Bitmaps, b);
    for (const ProjectFileEntry& f : data.fonts)
        linter.add(ProjectSection::Fonts, f);
    for (const ProjectFileEntry& m : data.menus)
        linter.add(ProjectSection::Menus, m);
    for (const ProjectMaskElement& e : data.maskElements)
        linter.add(e);
    return linter.Finish();
}

std::optional<std::vector<LintFinding>> LintProject(ProjectModel& model, const LintOptions& options) {
    Linter linter(options);
    if (!model.ReadModelTo(linter)) {
        return std::nullopt;
    }
    return linter.Finish();
}

// The words go unchanged into the JSON and the SARIF output. SARIF prescribes these spellings for
// its level values, so they cannot be reworded freely.
std::string_view LintLevelName(LintLevel level) {
    switch (level) {
        case LintLevel::Note:
            return "note";
        case LintLevel::Warning:
            return "warning";
        case LintLevel::Error:
            return "error";
    }
    return "note";
}

// The worst finding decides: 2 with at least one error, 1 with warnings but no error, 0 with notes
// only or with no findings.
int LintExitCode(const std::vector<LintFinding>& findings) {
    int code = 0;
    for (const LintFinding& f : findings) {
        code = std::max(code, f.level == LintLevel::Error ? 2 : f.level == LintLevel::Warning ? 1 : 0);
    }
    return code;
}

json LintJson(const std::vector<LintFinding>& findings) {
    json out = json::array();
    for (const LintFinding& f : findings) {
        json item = {{"rule", f.strRule}, {"level", LintLevelName(f.level)}, {"place", f.Place()}};
        // A reader can tell the two shapes apart by their keys: an element finding has "mask",
        // "element" and "elementId", a table finding has "table" and "row".
        if (f.strTable.empty()) {
            item["mask"] = f.strMask;
            item["element"] = f.nField;
            item["elementId"] = f.nElementId;
        } else {
            item["table"] = f.strTable;
            item["row"] = f.nRow;
        }
        item["message"] = f.strMessage;
        out.push_back(std::move(item));
    }
    return out;
}

json LintSarif(const std::vector<LintFinding>& findings, const std::filesystem::path& database,
               std::string_view toolVersion) {
    json rules = json::array();
    std::map<std::string, std::size_t> ruleIndex;
    for (const LintRule& r : kRules) {
        ruleIndex[r.pszName] = rules.size();
        rules.push_back({{"id", r.pszName},
                         {"shortDescription", {{"text", r.pszDescription}}},
                         {"defaultConfiguration", {{"level", LintLevelName(r.level)}}}});
    }
    json results = json::array();
    const std::string uri = "file://" + std::filesystem::absolute(database).lexically_normal().string();
    for (const LintFinding& f : findings) {
        json logical = {{"name", f.strTable.empty() ? f.strMask : f.strTable},
                        {"fullyQualifiedName", f.LogicalName()},
                        {"kind", f.strTable.empty() ? "element" : "row"}};
        // A finding concerns a row of the database, which has no lines: line 1 stands for the file, as code
        // scanning asks every result for a line; the fingerprint tells the same finding apart from run to run.
        results.push_back(
            {{"ruleId", f.strRule},
             {"ruleIndex", ruleIndex[f.strRule]},
             {"level", LintLevelName(f.level)},
             {"message", {{"text", f.Place() + ": " + f.strMessage}}},
             {"locations",
              {{{"physicalLocation", {{"artifactLocation", {{"uri", uri}}}, {"region", {{"startLine", 1}}}}},
                {"logicalLocations", json::array({logical})}}}},
             {"partialFingerprints", {{"tarvikLint/v1", f.strRule + ":" + f.LogicalName() + ":" + f.strMessage}}}});
    }
    return {{"$schema", "https://json.schemastore.org/sarif-2.1.0.json"},
            {"version", "2.1.0"},
            {"runs",
             {{{"tool", {{"driver", {{"name", "tarvik-project lint"}, {"version", toolVersion}, {"rules", rules}}}}},
               {"results", results}}}}};
}

}  // namespace tarvik
