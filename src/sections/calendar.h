// The calendars ("Kalender", kept in the diary classes): per calendar in use
// one record (type 10) with its actions and the switching-time tables that the
// actions use, renumbered in order of first use.
#pragma once

#include "image/container.h"
#include "image/section.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace tarvik {

class CTarvikApp;
class ProjectModel;
struct CalendarStructure;

// One action as the record holds it: kind, index of its table in the list of
// used tables, parameters; its written length depends on the kind.
class CResDiaryAction {
public:
    std::array<std::uint8_t, 10> m_abData{};
    std::uint32_t Length() const;  // 4 for kinds 1 to 4, 6 for kind 5, 10 for kind 6
};

// One used switching-time table: its number in the structure and its entries.
class CResDiarySchaltzeit {
public:
    static constexpr std::size_t kEntries = 8;
    std::uint16_t m_nNumber = 0;
    std::array<std::uint8_t, 4 * kEntries> m_abEntries{};
    std::uint8_t m_nCount = 0;  // leading entries that are not all zero
    std::uint32_t BlockSize() const { return 4 + 4u * m_nCount; }
};

class CResDiary {
public:
    static constexpr std::size_t kMaxActions = 50;
    static constexpr std::size_t kMaxTables = 30;

    // Takes the used tables and the actions from the structure. Actions beyond
    // the 50 of the structure and actions naming a table outside 0 to 29 are
    // refused with a message naming the calendar.
    void Load(const CalendarStructure& s);

    std::uint32_t ActionBytes() const;
    std::uint32_t TableBytes() const;
    // 20 + action bytes + table bytes, rounded up to a multiple of 4.
    std::uint32_t RecordLength() const { return (20 + ActionBytes() + TableBytes() + 3) & ~3u; }
    void Write(LeWriter& w, std::size_t offset) const;

    std::string m_strName;  // upper-cased and trimmed
    std::uint32_t m_nId = 0;
    std::vector<CResDiaryAction> m_aActions;
    std::vector<CResDiarySchaltzeit> m_aTables;
};

class CResDiaryReader : public CSectionGenerator {
public:
    static constexpr std::uint16_t kTypeCode = RES_TYPE_CALENDAR;
    static constexpr std::size_t kNameBufferSize = 260;

    // The calendars come from `project`; `app` gives the calendar ID offset.
    CResDiaryReader(const CTarvikApp& app, ProjectModel& project) : m_app(app), m_project(project) {}

    // Reads every calendar of the project that is in use. Always 1.
    int Generate() override;
    std::uint32_t Size() const override;
    std::uint32_t Write(LeWriter& destination, std::uint32_t nOffset) override;

    const std::vector<CResDiary>& Calendars() const { return m_aCalendars; }

private:
    const CTarvikApp& m_app;  // the record header is set here, not from the header template
    ProjectModel& m_project;
    std::vector<CResDiary> m_aCalendars;
};

}  // namespace tarvik
