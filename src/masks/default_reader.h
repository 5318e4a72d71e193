// The default components: one default record per element record type, read
// from Tarvik.SET (every missing key written back with its built-in default),
// overridden by the project's "!DEFAULT_COMPONENTS" mask, copied into the
// default table the element records compare against, and written into the
// image as one 2476-byte record of type 8.
#pragma once

#include "image/container.h"
#include "image/section.h"
#include "masks/msk_base.h"
#include "support/settings_file.h"

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

namespace tarvik {

inline constexpr std::string_view kDefaultComponentsMask = "!DEFAULT_COMPONENTS";

class CTarvikApp;

// The section reads the application object it is given: the record header
// template, the mask ID offset, the colour depth and the project.
class CMSKDefaultReader final : public CSectionGenerator {
public:
    static constexpr std::uint32_t kSectionSize = 2476;
    static constexpr std::uint16_t kTypeCode = RES_TYPE_MASK;
    // The record types in the order of the section.
    static constexpr std::array<std::uint8_t, 16> kWriteOrder = {1, 2, 3, 4, 5, 6, 7, 9, 10, 11, 12, 13, 16, 8, 14, 15};

    // Reads every default record from the settings file (an empty path: Tarvik.SET
    // in the local settings folder) and fills the default table.
    explicit CMSKDefaultReader(CTarvikApp& app, std::string_view settingsPath = {});

    // Overrides the defaults from "!DEFAULT_COMPONENTS": 1 when they were taken
    // from the mask, 0 when the settings-file defaults stay or an unknown element stopped it.
    int Generate() override;
    std::uint32_t Size() const override { return kSectionSize; }
    std::uint32_t Write(LeWriter& destination, std::uint32_t nOffset) override;

    std::string_view Name() const { return "default components"; }
    // The reader's default record of a type (full size).
    std::span<const std::uint8_t> Record(std::uint8_t nTyp) const { return m_aRecords[nTyp]; }

private:
    void ReadSettings();
    void CopyToDefaultTable() const;

    CTarvikApp& m_app;
    CSettingsFile m_settings;
    std::array<std::uint8_t, 12> m_abHeader{};
    std::array<std::vector<std::uint8_t>, kTypHighest + 1> m_aRecords;  // by nTyp
    std::vector<std::unique_ptr<CMSKBase>> m_aElements;
};

}  // namespace tarvik
