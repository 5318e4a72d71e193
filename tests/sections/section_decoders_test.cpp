// The inspector's decoders of the recipe, alarm, menu and calendar records on
// damaged records: every inconsistency becomes a problem of its record, and no
// field is read outside it. Sound records decode without a problem.
#include "sections/section_decoders.h"

#include "image/image_fixture.h"
#include "section_fixture.h"

#include <gtest/gtest.h>

namespace tarvik {
namespace {

// InspectImage picks the decoder by record type from this table. A type under test that is missing
// here would leave records[1] without a decoding and stop the test at its ASSERT.
constexpr SectionDecoder kDecoders[] = {
    {RES_TYPE_RECIPE_DEFINITIONS, DecodeRecipeDefinitions},
    {RES_TYPE_ALARM_DEFINITIONS, DecodeAlarmDefinitions},
    {RES_TYPE_MENU, DecodeMenu},
    {RES_TYPE_CALENDAR, DecodeCalendar},
};

// For payloads of which just the length matters: 3 alarm entries in 40 bytes fit neither 3 * 20 =
// 60 nor 3 * 40 = 120.
std::string Zeros(int n) {
    std::string out;
    for (int i = 0; i < n; ++i) {
        out += " 00";
    }
    return out;
}

TEST(SectionDecodersTest, DamagedRecordsAreProblemsSoundOnesAreNot) {
    struct Case {
        const char* pszName;
        std::uint16_t nTyp;
        std::string strPayload;  // the record after its header, hexadecimal
        std::string strProblem;  // part of the expected problem, empty for none
    };
    // The sound recipe block has 40 + 8 + 4 = 52 bytes (34 hex) with its name at 48. The damaged
    // ones claim 200 bytes in a payload of 4, hold 5 points in 40 bytes where 80 are needed, or
    // put the name at 255. A menu item has 16 bytes, so with one item in the table a sub-menu at
    // offset 16 starts just past its end. The sound calendar has 8 bytes before its 4-byte action,
    // hence table offset 12; 32 (20 hex) does not follow the action.
    const std::vector<Case> cases = {
        {"a sound recipe block", RES_TYPE_RECIPE_DEFINITIONS,
         "34 00 00 00 41 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"
         " 00 00 00 00 01 00 00 00 CC C6 2D 00 30 00 00 00 22 41 22 00",
         ""},
        {"a block larger than the record", RES_TYPE_RECIPE_DEFINITIONS, "C8 00 00 00", "does not fit the record"},
        {"more data points than the block holds", RES_TYPE_RECIPE_DEFINITIONS,
         "28 00 00 00 41 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"
         " 00 00 00 00 05 00 00 00",
         "more than its size"},
        {"a name offset outside the names", RES_TYPE_RECIPE_DEFINITIONS,
         "34 00 00 00 41 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"
         " 00 00 00 00 01 00 00 00 CC C6 2D 00 FF 00 00 00 22 41 22 00",
         "lies outside the names"},
        {"a sound alarm entry", RES_TYPE_ALARM_DEFINITIONS,
         "01 00 00 00 24 C7 2D 00 00 00 00 00 41 20 00 00 03 00 00 00 05 00 00 00", ""},
        {"an alarm record without entries", RES_TYPE_ALARM_DEFINITIONS, "00 00 00 00", "without entries"},
        {"entries of neither size", RES_TYPE_ALARM_DEFINITIONS, "03 00 00 00" + Zeros(40), "neither 20 nor 40"},
        {"a sound menu item", RES_TYPE_MENU, "01 00 FF FF 00 00 00 00 81 84 1E 00 00 00 00 00 FF FF FF FF", ""},
        {"more top-level items than slots", RES_TYPE_MENU,
         "09 00 FF FF 00 00 00 00 81 84 1E 00 00 00 00 00 FF FF FF FF", "item slots"},
        {"a sub-menu outside the item table", RES_TYPE_MENU,
         "01 00 FF FF 08 00 00 00 81 84 1E 00 00 00 03 00 10 00 00 00", "outside the item table"},
        {"a sound calendar", RES_TYPE_CALENDAR, "01 01 00 00 0C 00 00 00 01 00 02 00 01 08 06 00 01 00 00 00", ""},
        {"a table offset that does not follow the actions", RES_TYPE_CALENDAR,
         "01 01 00 00 20 00 00 00 01 00 02 00 01 08 06 00 01 00 00 00", "does not follow the actions"},
        {"more actions than the record holds", RES_TYPE_CALENDAR, "C8 00 00 00 08 00 00 00", "too short"},
        {"a table block of a wrong size", RES_TYPE_CALENDAR, "00 01 00 00 08 00 00 00 09 08 00 00",
         "entries in a block"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        const test::Bytes payload = test::Hex(c.strPayload);
        // The system info record comes first, so the record under test is records[1].
        const test::Bytes image = test::BuildImage({test::SystemInfoRecord(), {1, c.nTyp, payload}});
        const ImageInspection in = InspectImage(image, kDecoders);
        // Both ASSERTs protect the accesses after them. A failed one ends the whole test, so the
        // cases that follow do not run.
        ASSERT_EQ(in.records.size(), 2u);
        ASSERT_TRUE(in.records[1].decoding.has_value());
        const std::vector<std::string>& problems = in.records[1].decoding->astrProblems;
        if (c.strProblem.empty()) {
            // The text after << is evaluated on failure alone, so front() is not called on an
            // empty list.
            EXPECT_TRUE(problems.empty()) << problems.front();
        } else {
            ASSERT_FALSE(problems.empty());
            // Just the first problem is compared: a decoder that reports another inconsistency
            // before the expected one fails here.
            EXPECT_NE(problems.front().find(c.strProblem), std::string::npos) << problems.front();
        }
    }
}

}  // namespace
}  // namespace tarvik
