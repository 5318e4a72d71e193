// The language text tables: language names, the add operation with its three
// cases, and the record (128-byte header, text block, zero fill to 4 bytes).
#include "texts/multilanguage_text_table.h"

#include "app/tarvik_app.h"
#include "platform/text.h"
#include "services/localisation.h"
#include "support/fixed_field.h"
#include "ui/log_model.h"

#include <algorithm>

namespace tarvik {

namespace {

// Each add appends the encoded text to one growing block, and FinishText then decides whether
// those bytes stay as an entry, become the language name or are taken out again. Entries keep only
// an ID and an offset into the block, so look-ups, duplicate messages and the written record all
// rest on the same bytes. Look-ups search the entries directly while IDs arrive ascending and go
// through a hash map after the first one out of order. SetHeader has to run before
// SetLanguageCode, because the progress line prints the resource ID.
constexpr int kTextTableCreated = 10042;  // "  ... Texttabelle Sprache '(%d) %s' erzeugt"
constexpr int kReservedId = 10086;        // "Der Text '%s' wurde einer reservierten ID zugewiesen !"
constexpr int kIdTaken = 10094;           // "Die ID '%d' wurde schon an den Text '%s' vergeben !"
constexpr std::int32_t kReservedIdCode = 19;
constexpr std::int32_t kIdTakenCode = 20;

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
    // Only string IDs are kept here; the names are fetched at each LanguageName call. The search
    // is linear, so the order of the rows has no effect, but a second row for the same primary
    // language would never be reached.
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

// 101 - 1 = 100 characters, which leaves the last byte of the name field for its terminating zero.
constexpr std::size_t kNameChars = CMultilanguagetexttableBase::kNameField - 1;

std::uint32_t RoundUp4(std::uint32_t n) {
    // Adding 3 and clearing the two low bits moves 133 up to 136 and leaves 136 as it is.
    return (n + 3u) & ~3u;
}

}  // namespace

std::string LanguageName(std::uint16_t languageCode) {
    // Example: 0x0407 splits into primary 0x07 and sublanguage 1, so the name is string 10130
    // directly followed by string 10143.
    const std::uint16_t primary = languageCode & 0x3FF;
    const std::uint16_t sub = languageCode >> 10;
    const auto& names = LanguageNames();
    const auto it =
        std::find_if(names.begin(), names.end(), [&](const PrimaryLanguageName& n) { return n.nPrimary == primary; });
    if (it == names.end()) {
        return std::string(CMultilanguagetexttableBase::kNeutralName);
    }
    std::string name = LocalString(it->nStringId);
    // A sublanguage that is not listed adds nothing, so the primary name stands alone. No
    // separator is put in; any space has to come from the localised string itself.
    for (const SubLanguageName& s : it->aSub) {
        if (s.nSub == sub) {
            name += LocalString(s.nStringId);
        }
    }
    return name;
}

void CMultilanguagetexttableBase::SetHeader(const std::array<std::uint8_t, 12>& headerTemplate,
                                            std::uint32_t nResourceId) {
    // The template supplies the starting values of the record header; ID and type are overwritten
    // below, and the length waits until WriteHeader, when the texts are complete.
    m_Header = ReadResHeader(LeReader(std::span<const std::uint8_t>(headerTemplate)), 0);
    m_nResourceId = nResourceId;
    m_Header.nResID = m_nResourceId;
    m_Header.nTyp = RES_TYPE_TEXT_TABLE;
}

void CMultilanguagetexttableBase::SetLanguageCode(std::uint16_t languageCode) {
    m_nPrimaryLanguage = languageCode & 0x3FF;
    m_nSubLanguage = languageCode >> 10;
    // The neutral name doubles as the mark for "not named yet". A name already taken from a text
    // with ID 0xFFFFFFFF is therefore kept, and no progress line appears. A code without a known
    // name leaves the mark in place, so another call would log again.
    if (m_strName == kNeutralName) {
        m_strName = cutToChars(LanguageName(languageCode), kNameChars);
        AddProgressLine(LocalFormat(kTextTableCreated, static_cast<std::int32_t>(m_nResourceId), m_strName));
    }
}

void CMultilanguagetexttableBase::Reserve(std::size_t texts, std::size_t bytes) {
    // Both amounts come on top of what is already stored; only capacity changes, so offsets and
    // entries stay valid.
    m_aEntries.reserve(m_aEntries.size() + texts);
    m_abBlock.reserve(m_abBlock.size() + bytes);
}

void CMultilanguagetexttableBase::ReleaseSpare() {
    m_aEntries.shrink_to_fit();
    m_abBlock.shrink_to_fit();
}

// Expects the text's bytes from `start` to the end of the block, without terminator. Between adds
// the block ends exactly at m_nNextOffset, so `start` equals the offset the text will get.
std::uint32_t CMultilanguagetexttableBase::FinishText(std::uint32_t id, std::size_t start) {
    if (id == 0 || id == kNameId) {
        // The text has to be decoded before the resize drops its bytes. Cutting back to `start`
        // restores the block, so the unchanged next offset still matches its end.
        const std::string utf8 = EncodedToUtf8(std::span<const std::uint8_t>(m_abBlock).subspan(start));
        m_abBlock.resize(start);
        if (id == 0) {
            AddMessage(LocalFormat(kReservedId, utf8), kReservedIdCode, ObjectContext("text", id, utf8));
        } else {
            m_strName = cutToChars(utf8, kNameChars);
        }
        return m_nNextOffset;
    }
    // A duplicate is reported but still stored. The look-up must come before the new entry is
    // added, so that the message quotes the earlier text.
    if (const auto known = Find(id)) {
        const std::string knownText = EncodedToUtf8(EncodedText(*known));
        AddMessage(LocalFormat(kIdTaken, static_cast<std::int32_t>(id), knownText), kIdTakenCode,
                   ObjectContext("text", id, knownText));
    }
    const std::uint32_t offset = m_nNextOffset;
    // The terminator is one unit wide: "ABC" at offset 0 moves the next offset to 4 in the 8-bit
    // table and to 8 in the UTF-16 one.
    m_abBlock.resize(m_abBlock.size() + m_nUnitSize, 0);  // terminator
    // Equality counts as out of order too, since the binary search needs unique IDs. With 5, 9, 9
    // the third add builds the map as 5 -> 0, 9 -> 1, and the assignment below turns 9 to entry 2.
    if (m_bAscending && !m_aEntries.empty() && id <= m_aEntries.back().nId) {
        // The first ID out of order: from now on the map is the index.
        m_bAscending = false;
        for (std::size_t i = 0; i < m_aEntries.size(); ++i) {
            m_mapIndex.emplace(m_aEntries[i].nId, i);
        }
    }
    if (!m_bAscending) {
        // The size before push_back is the index the new entry is about to take, so this has to
        // precede it. Overwriting makes the ID point at its latest text.
        m_mapIndex.insert_or_assign(id, m_aEntries.size());
    }
    m_aEntries.push_back(Entry{id, offset});
    m_nNextOffset = static_cast<std::uint32_t>(m_abBlock.size());
    return offset;
}

std::optional<std::size_t> CMultilanguagetexttableBase::Find(std::uint32_t id) const {
    // Once the order is broken the entries are no longer sorted, so only the map gives a valid
    // answer.
    if (!m_bAscending) {
        const auto it = m_mapIndex.find(id);
        return it == m_mapIndex.end() ? std::nullopt : std::optional<std::size_t>(it->second);
    }
    const auto it = std::lower_bound(m_aEntries.begin(), m_aEntries.end(), id,
                                     [](const Entry& e, std::uint32_t key) { return e.nId < key; });
    // lower_bound stops at the first ID not below the key: with entries 5 and 9, a search for 7
    // lands on 9 and must be rejected.
    if (it == m_aEntries.end() || it->nId != id) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(it - m_aEntries.begin());
}

std::span<const std::uint8_t> CMultilanguagetexttableBase::EncodedText(std::size_t index) const {
    // The texts lie one after the other: a text ends where the next begins, less its
    // terminator (the last one at the next offset: a text being added may follow it).
    const std::size_t begin = m_aEntries[index].nOffset;
    // Example for the 8-bit table: "AB" at 0 and "C" at 3 give the first text 3 - 0 - 1 = 2 bytes.
    // An empty text still holds its terminator, so the length comes out as 0.
    const std::size_t end = index + 1 < m_aEntries.size() ? m_aEntries[index + 1].nOffset : m_nNextOffset;
    return std::span<const std::uint8_t>(m_abBlock).subspan(begin, end - begin - m_nUnitSize);
}

// A table without texts still takes its 128 header bytes.
std::uint32_t CMultilanguagetexttableBase::Size() const {
    // Every entry holds its own text, so the block is exactly up to the next offset.
    return RoundUp4(static_cast<std::uint32_t>(kHeaderSize) + m_nNextOffset);
}

// The 128-byte header, field by field.
void CMultilanguagetexttableBase::WriteHeader(LeWriter& w, std::uint32_t recordLength) const {
    // The length goes into a copy, so writing leaves the table unchanged and can be repeated.
    RES_HEADER hdr = m_Header;
    hdr.nLength = recordLength;
    WriteResHeader(w, 0, hdr);                            // 0: record header, type 6
    CopyFixedField(w, 12, m_strName, kNameField, false);  // 12: language name, char[101]
    // The name field ends at 12 + 101 = 113; three zero bytes bring the font ID to the 4-byte
    // boundary at 116.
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
    // Positions from here on are relative to the record. `dst` needs Size() bytes from `offset`
    // on.
    LeWriter w = dst.sub(offset, length);
    WriteHeader(w, length);
    w.bytes(kHeaderSize, m_abBlock);
    const std::size_t pos = kHeaderSize + m_abBlock.size();
    // Fills the 0 to 3 bytes that rounding added: a 5-byte block ends at 133 in a record of 136,
    // which leaves three zeros.
    w.fill(pos, length - pos, 0);
    return offset + length;
}

// For an ID added more than once this gives the offset of the latest text.
std::optional<std::uint32_t> CMultilanguagetexttableBase::Lookup(std::uint32_t id) const {
    const auto index = Find(id);
    if (!index) {
        return std::nullopt;
    }
    return m_aEntries[*index].nOffset;
}

// `place` only moves forward, so each table needs its own, and an ID lower than an earlier
// question may be missed. With entries 3, 7, 9, asking 7 stops at index 1, asking 8 moves to 2 and
// finds nothing, and asking 9 then succeeds there. Asking the same ID twice works, because a match
// does not advance.
std::optional<std::uint32_t> CMultilanguagetexttableBase::LookupAscending(std::uint32_t id, std::size_t& place) const {
    if (!m_bAscending) {
        // The map needs no position, so `place` stays untouched and the order of the questions
        // does not matter.
        return Lookup(id);
    }
    while (place < m_aEntries.size() && m_aEntries[place].nId < id) {
        ++place;
    }
    if (place < m_aEntries.size() && m_aEntries[place].nId == id) {
        return m_aEntries[place].nOffset;
    }
    return std::nullopt;
}

std::uint32_t CMultilanguagetexttable::AddText(std::uint32_t id, std::string_view codePageText) {
    std::vector<std::uint8_t>& block = BeginText();
    // BeginText returns the block itself, not a copy, so its size must be noted before the append.
    const std::size_t start = block.size();
    block.insert(block.end(), codePageText.begin(), codePageText.end());
    return FinishText(id, start);
}

std::uint32_t CMultilanguagetexttable::AddTextUtf16(std::uint32_t id, std::u16string_view text) {
    std::vector<std::uint8_t>& block = BeginText();
    const std::size_t start = block.size();
    const CodePage& page = CodePage::active();
    // Each code point adds one byte, in keeping with the unit size of 1 that the terminator and
    // the text lengths rely on.
    forEachCodePoint(text, [&](char32_t cp) { block.push_back(page.fromUnicode(cp)); });
    return FinishText(id, start);
}

std::string CMultilanguagetexttable::EncodedToUtf8(std::span<const std::uint8_t> encoded) const {
    // Decodes with the page active now, so it has to be the same one the text was encoded with.
    return CodePage::active().toUtf8(std::string_view(reinterpret_cast<const char*>(encoded.data()), encoded.size()));
}

std::uint32_t CMultilanguagetexttableW::AddText(std::uint32_t id, std::u16string_view text) {
    std::vector<std::uint8_t>& block = BeginText();
    const std::size_t start = block.size();
    // Two bytes per UTF-16 unit: "AB" grows the block by 4, and FinishText adds 2 for the
    // terminator. The resize must come before the writer is made, since it can move the block's
    // storage.
    block.resize(start + 2 * text.size());
    LeWriter(std::span<std::uint8_t>(block)).utf16(start, text);
    return FinishText(id, start);
}

std::string CMultilanguagetexttableW::EncodedToUtf8(std::span<const std::uint8_t> encoded) const {
    const LeReader r(encoded);
    // The byte count is even because AddText stores whole units, so halving it loses nothing.
    std::u16string units(encoded.size() / 2, u'\0');
    for (std::size_t i = 0; i < units.size(); ++i) {
        units[i] = static_cast<char16_t>(r.u16(2 * i));
    }
    return utf16ToUtf8(units);
}

}  // namespace tarvik
