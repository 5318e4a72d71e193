// The calendars from a real project database and from structures as the
// project data services deliver them: the action conversion and the used
// tables byte by byte, calendars not in use, and actions that lie outside the
// structure's arrays refused with a message.
#include "sections/calendar.h"

#include "section_fixture.h"
#include "services/project_records.h"

#include <gtest/gtest.h>

namespace tarvik {
namespace {

using namespace test;  // Hex, ToHex, Written, SectionEnvironment

TEST(CalendarTest, ProjectCalendarsGiveTheirRecords) {
    SectionEnvironment env(R"({"calendars": [
      {"id": 1, "name": " week ", "inUse": true,
       "actions": [{"kind": 5, "table": 3, "params": [34, 12, 24, 0, 0, 0]},
                   {"kind": 1, "table": 3, "params": [2, 0, 0, 0, 0, 0]}],
       "switchTimes": [{"table": 3, "entries": [[6, 0, 1, 0]]}]},
      {"id": 2, "name": "unused", "inUse": false,
       "actions": [{"kind": 1, "table": 0, "params": [1, 0, 0, 0, 0, 0]}], "switchTimes": []}]})");
    CResDiaryReader reader(theApp(), env.model());
    EXPECT_EQ(reader.Generate(), 1);
    EXPECT_EQ(ToHex(Written(reader)), ToHex(Hex("41 54 89 00 0A 00 00 00 28 00 00 00"  // 9000001, type 10, length 40
                                                " 02 01 00 00 12 00 00 00"             // 2 actions, 1 table, offset 18
                                                " 05 00 E8 07 0C 18 01 00 02 00"       // the actions
                                                " 01 08 06 00 01 00 00 00 FF FF")));   // the table, padding
    EXPECT_EQ(env.log.ProgressLines(),
              (std::vector<std::string>{"Generierte Kalender :", "...  (9000001) WEEK", "... OK"}));
    EXPECT_TRUE(env.messages().empty());
}

TEST(CalendarTest, NoCalendarStillGivesOk) {
    SectionEnvironment env;
    CResDiaryReader reader(theApp(), env.model());
    EXPECT_EQ(reader.Generate(), 1);
    EXPECT_EQ(env.log.ProgressLines(), (std::vector<std::string>{"Generierte Kalender :", "... OK"}));
    EXPECT_EQ(reader.Size(), 0u);
}

// A structure: actions (kind, table, 6 parameters) and tables (number -> entries).
CalendarStructure Structure(const std::vector<std::array<std::uint8_t, 8>>& actions,
                            const std::vector<std::pair<std::uint8_t, std::vector<std::uint32_t>>>& tables,
                            std::uint8_t nCount = 0) {
    CalendarStructure s;
    // Byte 0 is the action count. A nonzero nCount replaces the real number, so that a structure
    // can claim more actions than were stored; 0 means the size of the list.
    s.setU8(0, nCount != 0 ? nCount : static_cast<std::uint8_t>(actions.size()));
    s.setU8(2, 1);
    for (std::size_t i = 0; i < actions.size() && i < 50; ++i) {
        for (std::size_t b = 0; b < 8; ++b) {
            s.setU8(s.actionOffset(i) + b, actions[i][b]);
        }
    }
    for (const auto& [number, entries] : tables) {
        for (std::size_t e = 0; e < entries.size(); ++e) {
            // The entries are 32-bit values, hence the step of 4. The caller has to keep the table
            // number within 0 to 29.
            s.setU32(s.tableOffset(number) + 4 * e, entries[e]);
        }
    }
    return s;
}

// The record of one calendar (ID 9000007) loaded from a structure.
test::Bytes Record(const CalendarStructure& s) {
    CResDiary d;
    d.m_strName = "TEST";
    d.m_nId = 9000007;
    d.Load(s);
    // Load has to come first, because the length depends on what it kept. With the 0xFF fill,
    // bytes that Write leaves alone show up as FF in the comparison.
    test::Bytes bytes(d.RecordLength(), 0xFF);
    LeWriter w(bytes);
    d.Write(w, 0);
    return bytes;
}

TEST(CalendarTest, ActionsAndTablesAsTheRecordTableGivesThem) {
    struct Case {
        const char* pszName;
        CalendarStructure s;
        std::string strRecord;  // without the 12 header bytes
    };
    // Kind 2 reads its parameter as 16 bits: the bytes 1, 1 are 257, above 14, hence 0. A zero
    // entry ends a table, so 0x99 is not written. Each table starts with its entry count and its
    // size, 2 + 4 per entry rounded up to a multiple of 4: two entries give 10, so 0C. The dropped
    // kind 7 still puts table 4 first, which is why the action on table 5 carries index 1.
    const std::vector<Case> cases = {
        {"kind 2: 1 to 14 kept, 15 gives 0; two entries then a zero one",
         Structure({{2, 0, 14, 0}, {2, 0, 15, 0}, {2, 0, 1, 1}}, {{0, {0x01020304, 0x05060708, 0, 0x99}}}),
         "03 01 00 00 14 00 00 00 02 00 0E 00 02 00 00 00 02 00 00 00"
         " 02 0C 04 03 02 01 08 07 06 05 00 00"},
        {"kinds 3, 4 and 6; tables 7 and 2 in order of first use",
         Structure({{3, 7, 1, 2, 9, 9, 9, 9}, {4, 2, 3, 4}, {6, 7, 30, 1, 2, 31, 3, 4}},
                   {{7, {0x11}}, {2, {0x22, 0x33}}}),
         "03 02 00 00 1A 00 00 00 03 00 01 02 04 01 03 04 06 00 E4 07 01 02 E5 07 03 04"
         " 01 08 11 00 00 00 00 00 02 0C 22 00 00 00 33 00 00 00 00 00 FF FF"},
        {"a kind outside 1 to 6 is dropped, its table still counts as used",
         Structure({{7, 4, 1}, {1, 5, 1}}, {{4, {1}}, {5, {2}}}),
         "01 02 00 00 0C 00 00 00 01 01 01 00 01 08 01 00 00 00 00 00 01 08 02 00 00 00 00 00"},
        {"a table of eight entries: the two bytes behind it are reserved",
         Structure({{1, 29, 5}}, {{29, {1, 2, 3, 4, 5, 6, 7, 8}}}),
         "01 01 00 00 0C 00 00 00 01 00 05 00"
         " 08 24 01 00 00 00 02 00 00 00 03 00 00 00 04 00 00 00 05 00 00 00 06 00 00 00 07 00 00 00 08 00"
         " 00 00 00 00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        const test::Bytes record = Record(c.s);
        // Without the 12 header bytes, begin() + 12 would lie behind the end.
        ASSERT_GE(record.size(), 12u);
        EXPECT_EQ(ToHex(test::Bytes(record.begin() + 12, record.end())), ToHex(Hex(c.strRecord)));
    }
}

TEST(CalendarTest, ActionsOutsideTheStructuresArraysAreRefusedWithAMessage) {
    test::SectionEnvironment env;
    // Table 30 lies outside the 30 tables; the other action stays.
    Record(Structure({{1, 30, 1}, {1, 1, 2}}, {{1, {5}}}));
    // 50 actions fill the structure: all of them are taken, without a message.
    std::vector<std::array<std::uint8_t, 8>> many(50, {1, 0, 1});
    CResDiary full;
    full.m_strName = "FUENFZIG";
    full.Load(Structure(many, {{0, {1}}}, 50));
    EXPECT_EQ(full.m_aActions.size(), 50u);
    EXPECT_EQ(Record(Structure(many, {{0, {1}}}, 50))[12], 50);  // the record's number of actions
    // 60 actions: the structure holds 50.
    CResDiary d;
    d.m_strName = "VOLL";
    d.Load(Structure(many, {{0, {1}}}, 60));
    EXPECT_EQ(d.m_aActions.size(), 50u);
    EXPECT_EQ(env.messages(),
              (std::vector<std::pair<int, std::string>>{
                  {9999,
                   "Kalender 'TEST': Aktion 1 nennt die Schaltzeittabelle 30, möglich sind 0 bis 29! Die Aktion fehlt "
                   "im Image."},
                  {9999,
                   "Kalender 'VOLL': 60 Aktionen, höchstens 50 möglich! Die Aktionen ab Nummer 51 fehlen im "
                   "Image."}}));
}

}  // namespace
}  // namespace tarvik
