// The device font section: one record (type 15) with the table of (project
// font, language, device font) that tells the panel which font to draw with
// instead of a project font when it shows an enabled language.
#pragma once

#include "image/container.h"
#include "image/section.h"

#include <cstdint>
#include <vector>

namespace tarvik {

class CResFontList;
class CTarvikApp;

// One substitution: for language m_wLanguageId the font m_nFontId is drawn
// with m_nDeviceFontId (both font IDs with the font ID offset).
class CLangFont {
public:
    std::uint32_t m_nFontId = 0;
    std::uint16_t m_wLanguageId = 0;
    std::uint32_t m_nDeviceFontId = 0;
};

class CLangFontReader : public CSectionGenerator {
public:
    static constexpr std::uint32_t kRecordId = 14000000;
    static constexpr std::uint16_t kTypeCode = RES_TYPE_DEVICE_FONTS;
    static constexpr std::uint32_t kEntrySize = 12;
    static constexpr std::uint32_t kHeaderSize = 16;  // record header, count, 0

    // The record takes the header template of the application object it is given.
    explicit CLangFontReader(const CTarvikApp& app) : m_app(app) {}

    // Collects the entries from the device font mapping and the enabled
    // languages, resolving names through the font list. 1, or 0 when the
    // enabled languages cannot be read (the list is then empty).
    int Read(const CResFontList& fonts);
    // The run collects through Read, given the font list.
    int Generate() override { return 1; }
    // 0 without entries, else 16 + 12 per entry.
    std::uint32_t Size() const override;
    // The one record; nothing without entries.
    std::uint32_t Write(LeWriter& destination, std::uint32_t nOffset) override;

    // Sorted by language ID, then font ID; no two with the same pair.
    const std::vector<CLangFont>& Entries() const { return m_aEntries; }

private:
    void Insert(const CLangFont& entry);

    const CTarvikApp& m_app;
    std::vector<CLangFont> m_aEntries;
    std::uint16_t m_nCount = 0;
};

}  // namespace tarvik
