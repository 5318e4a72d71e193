// The language text tables: language names, the add operation with its three
// cases, and the record (128-byte header, text block, zero fill to 4 bytes).
#include "texts/multilanguage_text_table.h"

#include "app/fixed_field.h"
#include "app/tarvik_app.h"
#include "platform/text.h"
#include "services/localisation.h"
#include "ui/log_model.h"

#include <algorithm>

namespace tarvik {

namespace {

struct SubLanguageName {
    std::uint16_t nSub;
    int nStringId;
};

struct PrimaryLanguageName {
    std::uint16_t nPrimary;
    int nStringId;
    std::vector<SubLanguageName> aSub;
};

// Primary language -> name, and its sublanguages -> the text that follows the name.
const std::vector<PrimaryLanguageName>& LanguageNames() {
    static const std::vector<PrimaryLanguageName> names = {
        {0x00, 10106, {}},                                                                        // Neutral
        {0x02, 10036, {}},                                                                        // Bulgarisch
        {0x05, 10054, {}},                                                                        // Tschechisch
        {0x06, 10059, {}},                                                                        // Dänisch
        {0x07, 10130, {{1, 10143}, {2, 10118}, {3, 10008}}},                                      // Deutsch
        {0x08, 10022, {}},                                                                        // Griechisch
        {0x09, 10131, {{1, 10053}, {2, 10045}, {3, 10144}, {4, 10009}, {5, 10035}, {6, 10023}}},  // Englisch
        {0x0A, 10116, {{1, 10128}, {2, 10141}, {3, 10006}}},                                      // Spanisch
        {0x0B, 10058, {}},                                                                        // Finnisch
        {0x0C, 10062, {{1, 10107}, {2, 10119}, {3, 10009}, {4, 10118}}},                          // Französisch
        {0x0E, 10034, {}},                                                                        // Ungarisch
        {0x0F, 10148, {}},                                                                        // Isländisch
        {0x10, 10044, {{1, 10052}, {2, 10118}}},                                                  // Italienisch
        {0x11, 10057, {}},                                                                        // Japanisch
        {0x12, 10096, {}},                                                                        // Koreanisch
        {0x13, 10063, {{1, 10066}, {2, 10119}}},                                                  // Niederländisch
        {0x14, 10117, {{1, 10129}, {2, 10142}}},                                                  // Norwegisch
        {0x15, 10007, {}},                                                                        // Polnisch
        {0x16, 10021, {{1, 10043}, {2, 10033}}},                                                  // Portugisisch
        {0x18, 10051, {}},                                                                        // Rumänisch
        {0x19, 10087, {}},                                                                        // Russisch
        {0x1A, 10046, {}},                                                                        // Kroatisch
        {0x1B, 10095, {}},                                                                        // Slovakisch
        {0x1D, 10020, {}},                                                                        // Schwedisch
        {0x1F, 10032, {}},                                                                        // Türkisch
        {0x24, 10105, {}},                                                                        // Slowenisch
    };
    return names;
}

constexpr std::size_t kNameChars = CMultilanguagetexttableBase::kNameField - 1;

std::uint32_t RoundUp4(std::uint32_t n) {
    return (n + 3u) & ~3u;
}

}  // namespace

std::string LanguageName(std::uint16_t languageCode) {
    const std::uint16_t primary = languageCode & 0x3FF;
    const std::uint16_t sub = languageCode >> 10;
    const auto& names = LanguageNames();
    const auto it =
        std::find_if(names.begin(), names.end(), [&](const PrimaryLanguageName& n) { return n.nPrimary == primary; });
    if (it == names.end()) {
        return std::string(CMultilanguagetexttableBase::kNeutralName);
    }
    std::string name = LocalString(it->nStringId);
    for (const SubLanguageName& s : it->aSub) {
        if (s.nSub == sub) {
            name += LocalString(s.nStringId);
        }
    }
    return name;
}

void CMultilanguagetexttableBase::SetHeader(const std::array<std::uint8_t, 12>& headerTemplate) {
    m_Header = ReadResHeader(LeReader(std::span<const std::uint8_t>(headerTemplate)), 0);
    m_nResourceId = theApp().NextSystemId();
    m_Header.nResID = m_nResourceId;
    m_Header.nTyp = RES_TYPE_TEXT_TABLE;
}

void CMultilanguagetexttableBase::SetLanguageCode(std::uint16_t languageCode) {
    m_nPrimaryLanguage = languageCode & 0x3FF;
    m_nSubLanguage = languageCode >> 10;
    if (m_strName == kNeutralName) {
        m_strName = cutToChars(LanguageName(languageCode), kNameChars);
        AddProgressLine(LocalFormat(10042, static_cast<std::int32_t>(m_nResourceId), m_strName));
    }
}

std::uint32_t CMultilanguagetexttableBase::AddEncoded(std::uint32_t id, std::string encoded, std::string_view utf8) {
    if (id == 0) {
        AddMessage(LocalFormat(10086, std::string(utf8)), 19, "", 0);
        return m_nNextOffset;
    }
    if (id == kNameId) {
        m_strName = cutToChars(utf8, kNameChars);
        return m_nNextOffset;
    }
    const auto known = m_mapIndex.find(id);
    if (known != m_mapIndex.end()) {
        AddMessage(LocalFormat(10094, static_cast<std::int32_t>(id), m_aEntries[known->second].strUtf8), 20, "", 0);
    }
    const std::uint32_t offset = m_nNextOffset;
    const auto length = static_cast<std::uint32_t>(encoded.size() + m_nUnitSize);
    m_mapIndex[id] = m_aEntries.size();
    m_aEntries.push_back(Entry{id, offset, std::move(encoded), std::string(utf8)});
    m_nNextOffset += length;
    return offset;
}

std::uint32_t CMultilanguagetexttableBase::Size() const {
    // Every entry holds its own text, so the block is exactly up to the next offset.
    return RoundUp4(static_cast<std::uint32_t>(kHeaderSize) + m_nNextOffset);
}

// The 128-byte header, field by field.
void CMultilanguagetexttableBase::WriteHeader(LeWriter& w, std::uint32_t recordLength) const {
    RES_HEADER hdr = m_Header;
    hdr.nLength = recordLength;
    WriteResHeader(w, 0, hdr);                            // 0: record header, type 6
    CopyFixedField(w, 12, m_strName, kNameField, false);  // 12: language name, char[101]
    w.fill(113, 3, 0);                                    // 113: 0
    w.u32(116, m_nFontId);                                // 116: font ID of the language
    w.u8(120, m_nLanguageIndex);                          // 120: language index
    w.u8(121, 0);                                         // 121: 0
    w.u16(122, m_nPrimaryLanguage);                       // 122: primary language
    w.u16(124, m_nSubLanguage);                           // 124: sublanguage
    w.u16(126, 0);                                        // 126: 0
}

std::size_t CMultilanguagetexttableBase::Write(LeWriter& dst, std::size_t offset) const {
    const std::uint32_t length = Size();
    LeWriter w = dst.sub(offset, length);
    WriteHeader(w, length);
    std::size_t pos = kHeaderSize;
    for (const Entry& e : m_aEntries) {
        w.bytes(pos, e.strEncoded);
        pos += e.strEncoded.size();
        w.fill(pos, m_nUnitSize, 0);  // terminator
        pos += m_nUnitSize;
    }
    w.fill(pos, length - pos, 0);
    return offset + length;
}

std::optional<std::uint32_t> CMultilanguagetexttableBase::Lookup(std::uint32_t id) const {
    const auto it = m_mapIndex.find(id);
    if (it == m_mapIndex.end()) {
        return std::nullopt;
    }
    return m_aEntries[it->second].nOffset;
}

std::uint32_t CMultilanguagetexttable::AddText(std::uint32_t id, std::string_view codePageText) {
    return AddEncoded(id, std::string(codePageText), CodePage::active().toUtf8(codePageText));
}

std::uint32_t CMultilanguagetexttableW::AddText(std::uint32_t id, std::u16string_view text) {
    return AddEncoded(id, utf16ToLeBytes(text), utf16ToUtf8(text));
}

}  // namespace tarvik
