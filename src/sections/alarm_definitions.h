// The alarm definitions: the lines of the device's Alarm.adf as one record
// (type 14) of 40-byte entries (firmware 2.10 and later) or 20-byte entries
// (earlier firmware). CResAlarmDefReader reads the file, converts the project
// IDs of data points and texts into image IDs and writes the record.
#pragma once

#include "image/container.h"
#include "image/section.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvik {

class CTarvikApp;

// The fields of one accepted line of Alarm.adf; fields the accepted format lacks are 0.
struct AlarmLine {
    std::uint32_t nEntry = 0;                         // 1: entry number
    std::uint32_t nDataPoint = 0;                     // 2: project data point ID
    std::int32_t nSwitch = 0;                         // 3: 1 gives 1, any other value 0
    std::string strCode;                              // 4: the text up to the next ";", as UTF-8
    std::int32_t nValue = 0;                          // 5
    std::uint32_t nText = 0;                          // 6: project text ID, 0 = none
    std::int32_t nParamEnable = 0;                    // 7: whether field 8 is stored
    std::int32_t nParam = 0;                          // 8
    std::int32_t nFlag = 0;                           // 9: bit 0 of the flags when not 0
    std::array<std::int32_t, 5> anExtraDataPoints{};  // 10 to 14: project data point IDs
};

// Reads one line with the three formats in their order: the first whose
// number of conversions is complete (14, 9, 8) gives the fields; nothing for
// a line that none accepts.
std::optional<AlarmLine> ParseAlarmLine(std::string_view line);

// One entry as the record holds it (RES_EVENT_ENTRY; RES_EVENT_ENTRY_OLD is
// the same without the extra data points).
struct RES_EVENT_ENTRY {
    std::uint32_t nDataPointId = 0;
    std::uint32_t nTextId = 0;
    std::array<std::uint8_t, 3> szCode{};  // two characters, padded with blanks, NUL
    std::uint8_t bSwitch = 0;
    std::uint16_t nValue = 0;
    std::uint16_t nParameter = 0;
    std::uint16_t nEntry = 0;
    std::uint8_t nFlags = 0;
    std::array<std::uint32_t, 5> anExtraDataPointIds{};
};

class CResAlarmDefReader : public CSectionGenerator {
public:
    static constexpr std::uint16_t kTypeCode = RES_TYPE_ALARM_DEFINITIONS;
    static constexpr std::uint32_t kEntrySize = 40;     // RES_EVENT_ENTRY, firmware 2.10 and later
    static constexpr std::uint32_t kOldEntrySize = 20;  // RES_EVENT_ENTRY_OLD
    static constexpr std::size_t kMaxEntries = 0xFFFF;  // the count is 16 bits

    // Reads the device folder, firmware version, ID offsets and header template of
    // the application object given, and records the texts used in it.
    explicit CResAlarmDefReader(CTarvikApp& app) : m_app(app) {}

    // Reads Alarm.adf of the device folder: 1 when the file is missing or every
    // line was valid, 0 when it could not be opened or a line was invalid.
    int Generate() override;
    // Builds the entries from the text of an Alarm.adf (what Generate does with the file).
    // `file`: where the text comes from, for the messages (empty: not named).
    int ReadDefinitions(std::string_view text, const std::string& file = {});

    std::uint32_t Size() const override;
    std::uint32_t Write(LeWriter& destination, std::uint32_t nOffset) override;

    std::size_t EntryCount() const { return m_aEntries.size(); }
    std::uint32_t EntrySize() const { return m_bLongEntries ? kEntrySize : kOldEntrySize; }

private:
    RES_EVENT_ENTRY BuildEntry(const AlarmLine& line) const;

    CTarvikApp& m_app;
    std::vector<RES_EVENT_ENTRY> m_aEntries;  // the one array of the run, in file order
    bool m_bLongEntries = true;               // the firmware version chose the 40-byte entries
};

}  // namespace tarvik
