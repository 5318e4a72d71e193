// The multilanguage section: text preparation, the default-language and the
// other-language pass, the ID table record and the section write.
#include "texts/multilanguage_id_table.h"

#include "app/tarvik_app.h"
#include "plant/logid_table.h"
#include "platform/text.h"
#include "services/localisation.h"
#include "services/project_model.h"
#include "ui/log_model.h"

#include <fmt/printf.h>

#include <algorithm>

namespace tarvik {

namespace {

constexpr int kGeneratedMultilanguage = 10139;  // "Generierte Multisprachen :"
constexpr int kNoMultilanguageTexts = 10004;    // "  ... es wurden keine mehrsprachigen Texte verwendet !"
constexpr int kOk = 10092;                      // "  ... OK"
constexpr int kTextHasUnicode = 10287;          // "Der Text ID Eintrag '%d' enthält Unicode-Zeichnen!"
constexpr int kIdTwiceInDefaultLanguage =
    10018;  // "Der ID Eintrag '%d' ist in der default Sprache mehrfach vorhanden !"
constexpr std::int32_t kTextHasUnicodeCode = 37;
constexpr std::int32_t kIdTwiceInDefaultLanguageCode = 15;

constexpr std::uint8_t kTextKind = RES_TYPE_TEXT_TABLE;  // logical ID kind and record type of texts
constexpr std::uint32_t kNoText = 0xFFFFFFFF;

// Our own messages for counts the record cannot hold (general code, no help topic).
constexpr int kLimitCode = 9999;
constexpr int kTooManyLanguages = 20001;  // "Zu viele Sprachen: %u Texttabellen, höchstens %u möglich! Die..."
constexpr int kTooManyIds = 20002;        // "Zu viele Text IDs: %u verschiedene IDs, höchstens %u möglich!..."

bool HasCharAboveLatin1(std::u16string_view text) {
    return std::any_of(text.begin(), text.end(), [](char16_t c) { return c > 0xFF; });
}

}  // namespace

std::u16string PrepareText(std::u16string_view raw) {
    std::u16string out;
    PrepareText(raw, out);
    return out;
}

void PrepareText(std::u16string_view raw, std::u16string& out) {
    const std::size_t end = raw.find(u'\0');
    const std::u16string_view cut = cutToUnitsView(raw.substr(0, end == std::u16string_view::npos ? raw.size() : end),
                                                   CMultilanguageidtableReader::kMaxTextUnits);
    // Up to the first backslash the text is taken as it is.
    const std::size_t plain = std::min(cut.find(u'\\'), cut.size());
    out.assign(cut.substr(0, plain));
    for (std::size_t i = plain; i < cut.size(); ++i) {
        if (cut[i] == u'\\' && i + 1 < cut.size() && cut[i + 1] == u'n') {
            if (i > 0 && cut[i - 1] == u'\\') {
                out.push_back(u'n');  // backslash backslash n: one backslash goes, the n stays
            } else {
                out.push_back(u'\n');
            }
            ++i;
            continue;
        }
        out.push_back(cut[i]);
    }
}

CMultilanguageidtableReader::CMultilanguageidtableReader(CTarvikApp& app, ProjectModel& project,
                                                         CLogIDTableReader& logIds, bool unicodeResource)
    : m_app(app), m_Project(project), m_LogIds(logIds), m_bUnicodeResource(unicodeResource) {}

CMultilanguageidtableReader::~CMultilanguageidtableReader() = default;

// ---- Generate ------------------------------------------------------------

int CMultilanguageidtableReader::Generate() {
    // The record that the project data services fill, one text at a time, and
    // the text made of it (both reused from text to text).
    auto fromProject = [](auto get) {
        return [get, record = LangTextRecord{}, text = LangText{}](bool first) mutable -> const LangText* {
            if (get(first ? 1 : 0, record) != kDelivered) {
                return nullptr;
            }
            text.nTextId = record.textId();
            text.wLanguage = record.language();
            record.textW(text.strText);
            text.nLogicalId = record.logicalId();
            return &text;
        };
    };
    ProjectModel& project = m_Project;
    m_nTextCount = static_cast<std::size_t>(std::max(project.GetLangTextCount(), 0));
    return Run(fromProject([&project](int first, LangTextRecord& r) { return project.GetDefaultLangText(first, r); }),
               fromProject([&project](int first, LangTextRecord& r) { return project.GetLangText(first, r); }));
}

int CMultilanguageidtableReader::Generate(const std::vector<LangText>& defaultTexts,
                                          const std::vector<LangText>& otherTexts) {
    m_nTextCount = defaultTexts.size() + otherTexts.size();
    auto fromVector = [](const std::vector<LangText>& texts) {
        return [&texts, next = std::size_t{0}](bool first) mutable -> const LangText* {
            next = first ? 0 : next;
            return next < texts.size() ? &texts[next++] : nullptr;
        };
    };
    return Run(fromVector(defaultTexts), fromVector(otherTexts));
}

int CMultilanguageidtableReader::Run(const TextSource& defaultTexts, const TextSource& otherTexts) {
    m_nTextOffset = m_app.Offset(ResKind::Text);
    m_abTemplate = m_app.m_HdrTemplate;
    m_nResourceId = m_app.NextSystemId();
    m_Header = ReadResHeader(LeReader(std::span<const std::uint8_t>(m_abTemplate)), 0);
    m_Header.nResID = m_nResourceId;
    m_Header.nTyp = RES_TYPE_MULTILANGUAGE_ID_TABLE;
    AddProgressLine(LocalString(kGeneratedMultilanguage));

    const LangText* text = defaultTexts(true);
    if (text == nullptr) {
        AddProgressLine(LocalString(kNoMultilanguageTexts));
        return 0;
    }

    // Default language: every text goes into table 0, whatever language code it carries.
    // The first and the last default-language text delivered are the table's
    // bounds (texts come in ascending ID order).
    StartTable(text->wLanguage);
    m_nFirstId = text->nTextId + m_nTextOffset;
    std::size_t nTexts = 0;
    do {
        AddDefaultText(*text);
        m_nLastId = text->nTextId + m_nTextOffset;
        ReportItemProgress(++nTexts, m_nTextCount);
    } while ((text = defaultTexts(false)) != nullptr);

    // Other languages: a new table at the first text and at each change of the language code.
    for (bool first = true; (text = otherTexts(first)) != nullptr; first = false) {
        if (first || text->wLanguage != m_wCurrentLanguage) {
            StartTable(text->wLanguage);
            // A language has about as many texts as the default language, but
            // never more than the rows still to come.
            const CMultilanguagetexttableBase& base = *m_aTables.front();
            const std::size_t expected = std::min(base.TextCount(), m_nTextCount - std::min(m_nTextCount, nTexts));
            if (base.TextCount() > 0) {
                m_aTables.back()->Reserve(expected, base.BlockSize() * expected / base.TextCount());
            }
        }
        AddOtherText(*text);
        ReportItemProgress(++nTexts, m_nTextCount);
    }

    m_aTables.back()->ReleaseSpare();
    std::sort(m_aIds.begin(), m_aIds.end());
    ApplyLimits();
    AddProgressLine(LocalString(kOk));
    return 1;
}

void CMultilanguageidtableReader::StartTable(std::uint16_t languageCode) {
    if (!m_aTables.empty()) {
        m_aTables.back()->ReleaseSpare();  // the texts of a language come together: that table is complete
    }
    std::unique_ptr<CMultilanguagetexttableBase> table;
    if (m_bUnicodeResource) {
        table = std::make_unique<CMultilanguagetexttableW>();
    } else {
        table = std::make_unique<CMultilanguagetexttable>();
    }
    m_wCurrentLanguage = languageCode;
    table->SetHeader(m_abTemplate, m_app.NextSystemId());
    table->SetLanguageIndex(static_cast<std::uint8_t>(m_aTables.size()));
    table->SetLanguageCode(languageCode);
    table->SetFontId(0);
    m_aTables.push_back(std::move(table));
}

void CMultilanguageidtableReader::AddToTable(CMultilanguagetexttableBase& table, std::uint32_t id) {
    if (m_bUnicodeResource) {
        static_cast<CMultilanguagetexttableW&>(table).AddText(id, m_strPrepared);
    } else {
        static_cast<CMultilanguagetexttable&>(table).AddTextUtf16(id, m_strPrepared);
    }
}

void CMultilanguageidtableReader::AddDefaultText(const LangText& text) {
    const std::uint32_t id = text.nTextId + m_nTextOffset;
    PrepareText(text.strText, m_strPrepared);
    if (!m_bUnicodeResource && HasCharAboveLatin1(m_strPrepared)) {
        AddMessage(LocalFormat(kTextHasUnicode, static_cast<std::int32_t>(id)), kTextHasUnicodeCode,
                   ObjectContext("text", text.nTextId));
    }
    AddToTable(*m_aTables.front(), id);
    if (EnterId(id)) {
        AddMessage(LocalFormat(kIdTwiceInDefaultLanguage, static_cast<std::int32_t>(id)), kIdTwiceInDefaultLanguageCode,
                   ObjectContext("text", text.nTextId));
    }
    // A refusal (logical ID given twice) is reported by the table; the text stays.
    m_LogIds.Add(kTextKind, text.nTextId, text.nLogicalId);
}

void CMultilanguageidtableReader::AddOtherText(const LangText& text) {
    const std::uint32_t id = text.nTextId + m_nTextOffset;
    PrepareText(text.strText, m_strPrepared);
    AddToTable(*m_aTables.back(), id);
    EnterId(id);
}

bool CMultilanguageidtableReader::EnterId(std::uint32_t id) {
    if (id == 0 || id == kNoText) {
        return false;
    }
    if (m_nSortedIds == m_aIds.size() && (m_aIds.empty() || id > m_aIds.back())) {
        m_aIds.push_back(id);
        ++m_nSortedIds;
        return false;
    }
    const auto sortedEnd = m_aIds.begin() + static_cast<std::ptrdiff_t>(m_nSortedIds);
    if (std::binary_search(m_aIds.begin(), sortedEnd, id) || !m_setLateIds.insert(id).second) {
        return true;
    }
    m_aIds.push_back(id);
    return false;
}

// The record counts languages in one byte and rows in 16 bits: beyond that
// the section keeps the first 255 languages and the lowest 65534 IDs, and the
// user is told, instead of a wrapped count that the panel would misread.
void CMultilanguageidtableReader::ApplyLimits() {
    m_nWrittenTables = m_aTables.size();
    if (m_nWrittenTables > kMaxLanguages) {
        AddMessage(LocalFormat(kTooManyLanguages, m_aTables.size(), kMaxLanguages, kMaxLanguages), kLimitCode, "", 0);
        m_nWrittenTables = kMaxLanguages;
    }
    if (m_aIds.size() > kMaxIds) {
        AddMessage(LocalFormat(kTooManyIds, m_aIds.size(), kMaxIds, m_aIds[kMaxIds]), kLimitCode, "", 0);
        m_aIds.resize(kMaxIds);
    }
    m_nLanguages = static_cast<std::uint8_t>(m_nWrittenTables);
    m_nRowSize = static_cast<std::uint16_t>(4 + 4 * m_nWrittenTables);
    m_nRows = static_cast<std::uint16_t>(m_aIds.size() + 1);
}

bool CMultilanguageidtableReader::TextExists(std::uint32_t projectTextId) const {
    return std::binary_search(m_aIds.begin(), m_aIds.end(), projectTextId + m_nTextOffset);
}

// ---- Size and Write --------------------------------------------------------

bool CMultilanguageidtableReader::WritesNothing() const {
    return m_nWrittenTables == 0 || m_aIds.empty();
}

std::uint32_t CMultilanguageidtableReader::RowSize() const {
    return m_nRowSize;
}

std::uint32_t CMultilanguageidtableReader::IdTableLength() const {
    const std::uint32_t length = static_cast<std::uint32_t>(kHeaderSize) + m_nRows * RowSize();
    return (length + 3u) & ~3u;
}

std::uint32_t CMultilanguageidtableReader::Size() const {
    if (WritesNothing()) {
        return 0;
    }
    std::uint32_t size = IdTableLength();
    for (std::size_t i = 0; i < m_nWrittenTables; ++i) {
        size += m_aTables[i]->Size();
    }
    return (size + 3u) & ~3u;
}

// The 28-byte ID table header, field by field.
void CMultilanguageidtableReader::WriteIdTableHeader(LeWriter& w, std::uint32_t recordLength) const {
    RES_HEADER hdr = m_Header;
    hdr.nLength = recordLength;
    WriteResHeader(w, 0, hdr);              // 0: record header, type 5
    w.u8(12, m_nLanguages);                 // 12: number of languages
    w.u8(13, 0);                            // 13: language index of the default language
    w.u16(14, m_bUnicodeResource ? 1 : 0);  // 14: reserved; the text encoding for the inspector
    w.u32(16, m_nFirstId);                  // 16: first ID
    w.u32(20, m_nLastId);                   // 20: last ID
    w.u16(24, m_nRows);                     // 24: number of rows, closing row included
    w.u16(26, m_nRowSize);                  // 26: row size
}

std::uint32_t CMultilanguageidtableReader::Write(LeWriter& destination, std::uint32_t nOffset) {
    if (WritesNothing()) {
        return nOffset;
    }
    const std::uint32_t length = IdTableLength();
    LeWriter w = destination.sub(0, length);
    WriteIdTableHeader(w, length);
    std::size_t pos = kHeaderSize;
    std::vector<std::size_t> places(m_nWrittenTables, 0);  // the IDs are asked for in ascending order
    for (const std::uint32_t id : m_aIds) {
        w.u32(pos, id);  // text ID
        pos += 4;
        for (std::size_t t = 0; t < m_nWrittenTables; ++t) {
            w.u32(pos, m_aTables[t]->LookupAscending(id, places[t]).value_or(kNoText));  // offset in language t
            pos += 4;
        }
    }
    w.fill(pos, RowSize(), 0);  // closing row: ID 0 and 0 in every language
    std::size_t at = length;
    for (std::size_t t = 0; t < m_nWrittenTables; ++t) {
        at = m_aTables[t]->Write(destination, at);
    }
    return nOffset + Size();
}

}  // namespace tarvik
