// The multilanguage section: the ID table record (type 5) that maps every text
// ID to the offset of its text in each language, followed by one language text
// table record per language. CMultilanguageidtableReader reads the project's
// texts, fills the tables, registers the texts' logical IDs and writes the
// section; the mask compiler asks it whether a text exists.
#pragma once

#include "graphics/font_name_map.h"

#include "image/container.h"
#include "image/section.h"
#include "texts/multilanguage_text_table.h"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace tarvik {

class CLogIDTableReader;
class CTarvikApp;
class ProjectModel;

// A text as the project delivers it: project text ID (without the text ID
// offset), language code, the text and its logical ID.
struct LangText {
    std::uint32_t nTextId = 0;
    std::uint16_t wLanguage = 0;
    std::u16string strText;
    std::uint16_t nLogicalId = 0;
};

// Text preparation: the text up to its first zero unit, cut to 255 UTF-16 units
// (never between the halves of a surrogate pair), then the line-break escapes:
// backslash n becomes a line feed, backslash backslash n becomes backslash n,
// every other backslash stays.
std::u16string PrepareText(std::u16string_view raw);
// The same into `out`, whose storage is reused.
void PrepareText(std::u16string_view raw, std::u16string& out);

class CMultilanguageidtableReader : public CSectionGenerator {
public:
    static constexpr std::size_t kHeaderSize = 28;
    static constexpr std::size_t kMaxLanguages = 255;  // the count is one byte
    static constexpr std::size_t kMaxIds = 65534;      // rows (IDs + closing row) are counted in 16 bits
    static constexpr std::size_t kMaxTextUnits = 255;

    // The texts come from `project` (the device selected); `logIds` receives the
    // logical IDs of the default-language texts; `app` gives the text ID offset and
    // the header template, and draws the system IDs of the records. None is owned.
    CMultilanguageidtableReader(CTarvikApp& app, ProjectModel& project, CLogIDTableReader& logIds,
                                bool unicodeResource);
    ~CMultilanguageidtableReader() override;

    // The font generator's font-name map, handed over by the pipeline before Generate.
    void SetFontNames(const FontNameMap& fontNames) { m_mapFontNames = fontNames; }

    // Reads every text of the project (default language first, then the other
    // languages) into the tables. 1 when the section was built, 0 when the
    // project has no default-language text (the section is then empty).
    int Generate() override;
    // The same with the texts at hand instead of the project's, in the order
    // the project delivers them (each language by ascending ID).
    int Generate(const std::vector<LangText>& defaultTexts, const std::vector<LangText>& otherTexts);

    // The section: ID table record and text tables; 0 when nothing is written.
    std::uint32_t Size() const override;
    std::uint32_t Write(LeWriter& destination, std::uint32_t nOffset) override;

    // Every distinct text ID (text ID offset applied), ascending after Generate.
    const std::vector<std::uint32_t>& IdList() const { return m_aIds; }
    // Whether the project text ID (without offset) has a row in the table.
    bool TextExists(std::uint32_t projectTextId) const;

    // The tables in language-index order (index 0 is the default language).
    std::size_t TableCount() const { return m_aTables.size(); }
    const CMultilanguagetexttableBase& Table(std::size_t index) const { return *m_aTables[index]; }
    std::uint32_t ResourceId() const { return m_nResourceId; }

private:
    // Delivers the next text (valid until the next call), or nullptr when there is none (more).
    using TextSource = std::function<const LangText*(bool first)>;
    int Run(const TextSource& defaultTexts, const TextSource& otherTexts);

    // One text through preparation into its table; the default language adds
    // the character check, the duplicate check and the logical ID.
    void AddDefaultText(const LangText& text);
    void AddOtherText(const LangText& text);
    void StartTable(std::uint16_t languageCode);
    // Adds the text prepared into m_strPrepared.
    void AddToTable(CMultilanguagetexttableBase& table, std::uint32_t id);
    // Enters the ID in the ID set; true when it had been seen before.
    bool EnterId(std::uint32_t id);
    void ApplyLimits();

    std::uint32_t RowSize() const;
    std::uint32_t IdTableLength() const;
    bool WritesNothing() const;
    void WriteIdTableHeader(LeWriter& w, std::uint32_t recordLength) const;

    CTarvikApp& m_app;
    ProjectModel& m_Project;
    CLogIDTableReader& m_LogIds;
    bool m_bUnicodeResource;
    FontNameMap m_mapFontNames;
    std::uint32_t m_nTextOffset = 0;
    std::size_t m_nTextCount = 0;  // the text rows of the project, for the window's progress

    std::vector<std::unique_ptr<CMultilanguagetexttableBase>> m_aTables;
    std::u16string m_strPrepared;  // the text being added, prepared (its storage reused)
    // Every distinct ID in the order first seen, sorted at the end. While the
    // IDs arrive ascending they are a sorted prefix; an ID that arrives out of
    // order behind it is also kept in m_setLateIds, for the look-up.
    std::vector<std::uint32_t> m_aIds;
    std::size_t m_nSortedIds = 0;
    std::unordered_set<std::uint32_t> m_setLateIds;
    std::uint16_t m_wCurrentLanguage = 0xFFFF;

    // The ID table header fields.
    std::array<std::uint8_t, 12> m_abTemplate{};
    RES_HEADER m_Header;  // ID and type set at the start, length when written
    std::uint32_t m_nResourceId = 0;
    std::uint8_t m_nLanguages = 0;
    std::uint32_t m_nFirstId = 0;
    std::uint32_t m_nLastId = 0;
    std::uint16_t m_nRows = 0;
    std::uint16_t m_nRowSize = 0;
    std::size_t m_nWrittenTables = 0;  // tables that go into the image (at most 255)
};

}  // namespace tarvik
