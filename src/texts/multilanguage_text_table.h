// The language text table of the multilanguage section (record type 6): one
// record per language, a 128-byte header that names the language and the texts
// of that language packed one after the other. Two classes with the same
// operations: 8-bit texts in the project's code page, and UTF-16LE texts.
#pragma once

#include "image/container.h"
#include "platform/le.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tarvik {

// The name of a language code (primary language in the low 10 bits,
// sublanguage in the upper 6): the localised primary language name directly
// followed by the localised sublanguage text where one is known, or
// "NEUTRAL LANGUAGE" for a primary language without a name.
std::string LanguageName(std::uint16_t languageCode);

// What both table classes share; the texts are kept in their final encoding
// (code-page bytes or UTF-16LE bytes), so sizing and writing are the same.
class CMultilanguagetexttableBase {
public:
    static constexpr std::size_t kHeaderSize = 128;
    static constexpr std::size_t kNameField = 101;  // single-byte, zero-terminated
    static constexpr std::uint32_t kNameId = 0xFFFFFFFF;
    static inline constexpr std::string_view kNeutralName = "NEUTRAL LANGUAGE";

    virtual ~CMultilanguagetexttableBase() = default;

    // Copies the 12-byte record header template and takes `nResourceId` (the
    // next system ID of the run) as the record's (and the progress line's) resource ID.
    void SetHeader(const std::array<std::uint8_t, 12>& headerTemplate, std::uint32_t nResourceId);
    void SetLanguageIndex(std::uint8_t index) { m_nLanguageIndex = index; }
    // Stores primary language and sublanguage; a table still named
    // "NEUTRAL LANGUAGE" gets the language's name and the progress line.
    void SetLanguageCode(std::uint16_t languageCode);
    void SetFontId(std::uint32_t fontId) { m_nFontId = fontId; }

    // Record length: header and text block, rounded up to a multiple of 4.
    std::uint32_t Size() const;
    // Writes the record at `offset` of `dst`; returns the offset behind it.
    std::size_t Write(LeWriter& dst, std::size_t offset) const;
    // The offset of the text stored for `id` inside the text block.
    std::optional<std::uint32_t> Lookup(std::uint32_t id) const;
    // The same for IDs asked in ascending order; `place` (0 before the first
    // question) keeps where the search stands, so that all together cost one
    // pass over the table.
    std::optional<std::uint32_t> LookupAscending(std::uint32_t id, std::size_t& place) const;

    std::uint32_t ResourceId() const { return m_nResourceId; }
    std::uint8_t LanguageIndex() const { return m_nLanguageIndex; }
    std::uint16_t PrimaryLanguage() const { return m_nPrimaryLanguage; }
    std::uint16_t SubLanguage() const { return m_nSubLanguage; }
    std::uint32_t FontId() const { return m_nFontId; }
    // The language name, UTF-8 (written converted to the code page).
    const std::string& Name() const { return m_strName; }
    // Offset at which the next text will lie.
    std::uint32_t NextOffset() const { return m_nNextOffset; }
    // Room for `texts` more texts of `bytes` encoded bytes (terminators included)
    // in all, so that a table of a known size does not grow step by step.
    void Reserve(std::size_t texts, std::size_t bytes);
    // Gives back what was reserved beyond the texts stored (when the table is complete).
    void ReleaseSpare();
    // Texts stored, and the bytes of the text block (terminators included).
    std::size_t TextCount() const { return m_aEntries.size(); }
    std::size_t BlockSize() const { return m_abBlock.size(); }

protected:
    explicit CMultilanguagetexttableBase(std::size_t unitSize) : m_nUnitSize(unitSize) {}

    // The add operation of both classes. The text is first appended to the
    // block in the table's encoding, without terminator (BeginText gives the
    // block, `start` is its size before the append); FinishText then stores it
    // under `id`, or takes it back out for IDs 0 and 0xFFFFFFFF.
    std::vector<std::uint8_t>& BeginText() { return m_abBlock; }
    std::uint32_t FinishText(std::uint32_t id, std::size_t start);
    // An encoded text as UTF-8 (for messages and the language name).
    virtual std::string EncodedToUtf8(std::span<const std::uint8_t> encoded) const = 0;

private:
    struct Entry {
        std::uint32_t nId;
        std::uint32_t nOffset;
    };

    void WriteHeader(LeWriter& w, std::uint32_t recordLength) const;
    // The index of the entry that `id` points at, if any.
    std::optional<std::size_t> Find(std::uint32_t id) const;
    // The encoded text of entry `index`, without terminator.
    std::span<const std::uint8_t> EncodedText(std::size_t index) const;

    std::size_t m_nUnitSize;  // bytes per character and per terminator
    // The text block as written: every text with its terminator, in the order added.
    std::vector<std::uint8_t> m_abBlock;
    // Every add in order, each with its own text at its own offset. A second
    // text under an ID appends a new entry and the ID then points at it.
    std::vector<Entry> m_aEntries;
    // While the IDs arrive in ascending order (as the project delivers them) the
    // entries are their own index; the first ID out of order builds a map
    // ID -> entry index, kept from then on.
    bool m_bAscending = true;
    std::unordered_map<std::uint32_t, std::size_t> m_mapIndex;
    std::uint32_t m_nNextOffset = 0;
    std::uint32_t m_nResourceId = 0;
    RES_HEADER m_Header;  // from the template; ID and type set, length set when written
    std::string m_strName{kNeutralName};
    std::uint32_t m_nFontId = 0;
    std::uint8_t m_nLanguageIndex = 0;
    std::uint16_t m_nPrimaryLanguage = 0;
    std::uint16_t m_nSubLanguage = 0;
};

// 8-bit texts: bytes of the project's code page (CodePage::active()).
class CMultilanguagetexttable : public CMultilanguagetexttableBase {
public:
    CMultilanguagetexttable() : CMultilanguagetexttableBase(1) {}
    // Adds a text given as code-page bytes; returns the offset it got (or the
    // unchanged next offset for IDs 0 and 0xFFFFFFFF, which store nothing).
    std::uint32_t AddText(std::uint32_t id, std::string_view codePageText);
    // The same for a UTF-16 text, converted to the code page ("?" for a
    // character it lacks).
    std::uint32_t AddTextUtf16(std::uint32_t id, std::u16string_view text);

protected:
    std::string EncodedToUtf8(std::span<const std::uint8_t> encoded) const override;
};

// UTF-16 texts, written as UTF-16LE with a 16-bit terminator.
class CMultilanguagetexttableW : public CMultilanguagetexttableBase {
public:
    CMultilanguagetexttableW() : CMultilanguagetexttableBase(2) {}
    std::uint32_t AddText(std::uint32_t id, std::u16string_view text);

protected:
    std::string EncodedToUtf8(std::span<const std::uint8_t> encoded) const override;
};

}  // namespace tarvik
