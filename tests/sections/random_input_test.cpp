// Random input against the sections: the alarm scanner gives what the C
// library's sscanf gives for the same bounded lines; random menu texts and
// calendar structures always give records that the inspector decodes without
// a problem (and, under the sanitizers, nothing is read outside any buffer).
#include "app/tarvik_app.h"
#include "image/dump.h"
#include "image/image_fixture.h"
#include "section_fixture.h"
#include "sections/calendar.h"
#include "sections/menus.h"
#include "sections/section_decoders.h"
#include "sections/text_lines.h"
#include "services/project_records.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>

namespace tarvik {
namespace {

// The inspector gets decoders only for the two record types that the tests below build. A type
// without an entry would come back without a decoding, and the tests treat that as a failure.
constexpr SectionDecoder kDecoders[] = {
    {RES_TYPE_MENU, DecodeMenu},
    {RES_TYPE_CALENDAR, DecodeCalendar},
};

// One field of a random alarm line: numbers of at most 9 digits (so that sscanf
// stays defined), signs, white space, letters, nothing.
std::string RandomField(std::mt19937& rng) {
    static const char* const kPieces[] = {"",   " ",         "\t", "-",  "+",  "AB", "x",  "0",     "7",
                                          "42", "123456789", " 5", "5 ", "9z", "-3", "+8", "  \t 1"};
    for (;;) {
        std::string field;
        for (int n = static_cast<int>(rng() % 3); n >= 0; --n) {
            field += kPieces[rng() % std::size(kPieces)];
        }
        std::size_t run = 0;
        std::size_t longest = 0;
        for (const char c : field) {
            run = c >= '0' && c <= '9' ? run + 1 : 0;
            longest = std::max(longest, run);
        }
        if (longest <= 9) {
            return field;
        }
    }
}

TEST(RandomInputTest, TheScannerGivesWhatSscanfGives) {
    // On the panel's platform long has 32 bits: the reference reads %lu as %u.
    const std::pair<std::string_view, const char*> formats[] = {
        {"%lu;%lu;%d;%[^;];%d;%lu;%d;%d;%d ;%d;%d;%d;%d;%d", "%u;%u;%d;%[^;];%d;%u;%d;%d;%d ;%d;%d;%d;%d;%d"},
        {"%u;%lu;%d;%[^;];%d;%lu;%d;%d;%d", "%u;%u;%d;%[^;];%d;%u;%d;%d;%d"},
        {"%u;%lu;%d;%[^;];%d;%lu;%d;%d", "%u;%u;%d;%[^;];%d;%u;%d;%d"},
    };
    // The seed is fixed and the numbers are taken straight from the generator, whose sequence the
    // C++ standard defines, so a failing round comes back on every run.
    std::mt19937 rng(20261218);
    for (int round = 0; round < 20000; ++round) {
        std::string line;
        // 0 to 15 fields, which covers lines too short for each format, lines that fit and lines
        // with more than the 14 fields of the longest one.
        const int nFields = static_cast<int>(rng() % 16);
        for (int i = 0; i < nFields; ++i) {
            line += RandomField(rng);
            if (i + 1 < nFields) {
                // One separator in eight has a blank before it. The first format accepts a blank
                // before ";" only after its ninth field, while a blank behind any other number has
                // to stop the scan there.
                line += rng() % 8 == 0 ? " ;" : ";";
            }
        }
        for (const auto& [format, reference] : formats) {
            SCOPED_TRACE("'" + line + "' with " + std::string(format));
            // The arrays are indexed by field number, so u[i] or d[i] belongs to field i and the
            // other stays unused. The reference reads the text without a width limit; a field has
            // at most three pieces of nine characters plus a blank, far below 256.
            unsigned u[14] = {};
            int d[14] = {};
            char text[256] = {};
            int expected = 0;
            // The 14-field format has to be tested first, because it also contains the "%d;%d;%d"
            // that tells the 9-field format from the 8-field one.
            if (format.starts_with("%lu;%lu;%d;%[^;];%d;%lu;%d;%d;%d ;")) {
                expected = std::sscanf(line.c_str(), reference, &u[0], &u[1], &d[2], text, &d[4], &u[5], &d[6], &d[7],
                                       &d[8], &d[9], &d[10], &d[11], &d[12], &d[13]);
            } else if (format.find("%d;%d;%d") != std::string_view::npos) {
                expected =
                    std::sscanf(line.c_str(), reference, &u[0], &u[1], &d[2], text, &d[4], &u[5], &d[6], &d[7], &d[8]);
            } else {
                expected = std::sscanf(line.c_str(), reference, &u[0], &u[1], &d[2], text, &d[4], &u[5], &d[6], &d[7]);
            }
            std::vector<ScannedField> fields;
            // The return values must agree as well, including EOF for a line that ends before the
            // first conversion, such as an empty one.
            ASSERT_EQ(ScanFields(line, format, fields), expected);
            for (int i = 0; i < static_cast<int>(fields.size()); ++i) {
                if (i == 3) {
                    EXPECT_EQ(fields[3].strText, text);
                } else if (i == 0 || i == 1 || i == 5) {
                    // Compared as 32-bit unsigned values because %u accepts a sign: "-3" gives
                    // 4294967293 in the reference.
                    EXPECT_EQ(static_cast<unsigned>(fields[i].nValue), u[i]) << i;
                } else {
                    EXPECT_EQ(fields[i].nValue, d[i]) << i;
                }
            }
        }
    }
}

// The record of one menu, decoded by the inspector: its problems.
std::vector<std::string> MenuProblems(const CResMenu& menu) {
    test::Bytes record(menu.RecordLength(), kImageFill);
    LeWriter w(record);
    menu.Write(w, 0, test::kHeaderTemplate);
    const test::Bytes image = test::BuildImage(
        {test::SystemInfoRecord(), {menu.m_nMenuId, RES_TYPE_MENU, test::Bytes(record.begin() + 12, record.end())}});
    const ImageInspection in = InspectImage(image, kDecoders);
    // Returned as a problem of its own, so that a record without a decoding fails the caller's
    // check and the empty optional is not read.
    if (in.records.size() != 2 || !in.records[1].decoding) {
        return {"the record was not decoded"};
    }
    return in.records[1].decoding->astrProblems;
}

TEST(RandomInputTest, RandomMenuTextsGiveSoundRecords) {
    static const char* const kPieces[] = {"<ITEM>",      "</ITEM>", "<POSITION>", "</POSITION>", "<MENUTYPE>",
                                          "</MENUTYPE>", "<PARA1>", "</PARA1>",   "<PWLEVEL>",   "</PWLEVEL>",
                                          "</MENU>",     "0",       "1",          "2",           "8",
                                          "4",           "10",      "x",          " ",           "<",
                                          ">",           "/"};
    LogCapture log;
    // LayOut() works on the shared application object, so it is reset before the rounds and again
    // after them to keep their marks out of other tests.
    theApp().Reset();
    std::mt19937 rng(7);
    for (int round = 0; round < 3000; ++round) {
        std::string text;
        for (int n = static_cast<int>(rng() % 120); n > 0; --n) {
            text += kPieces[rng() % std::size(kPieces)];
        }
        SCOPED_TRACE(text);
        CETNFactory factory;
        CResMenu menu(factory);
        menu.m_nMenuId = 11000001;
        menu.Parse(text);
        menu.LayOut(theApp());
        // The factory must hold exactly one node more than the menu counts. A node that was
        // created but never became part of the tree would break this.
        EXPECT_EQ(factory.NodeCount(), menu.NodeCount() + 1);
        const std::vector<std::string> problems = MenuProblems(menu);
        // front() is evaluated only when the check fails, and then the list has at least one
        // entry.
        EXPECT_TRUE(problems.empty()) << problems.front();
    }
    theApp().Reset();
}

TEST(RandomInputTest, RandomCalendarStructuresGiveSoundRecords) {
    LogCapture log;
    std::mt19937 rng(11);
    for (int round = 0; round < 3000; ++round) {
        CalendarStructure s;
        // One byte in four may take any value, the others stay below 32. That still yields tables
        // 30 and 31, just outside the valid range.
        for (std::size_t i = 0; i < CalendarStructure::kSize; ++i) {
            // Mostly small values, so that kinds 1 to 6 and tables 0 to 29 are common.
            s.setU8(i, static_cast<std::uint8_t>(rng() % 4 == 0 ? rng() : rng() % 32));
        }
        // Sets the number of actions to 0 to 63, so that some rounds claim more than the 50 the
        // structure holds and Load() has to cut them.
        s.setU8(0, static_cast<std::uint8_t>(rng() % 64));
        CResDiary d;
        d.m_strName = "ZUFALL";
        d.m_nId = 9000001;
        d.Load(s);
        ASSERT_LE(d.m_aActions.size(), CResDiary::kMaxActions);
        ASSERT_LE(d.m_aTables.size(), CResDiary::kMaxTables);
        test::Bytes record(d.RecordLength(), kImageFill);
        LeWriter w(record);
        d.Write(w, 0);
        const test::Bytes image = test::BuildImage(
            {test::SystemInfoRecord(), {d.m_nId, RES_TYPE_CALENDAR, test::Bytes(record.begin() + 12, record.end())}});
        const ImageInspection in = InspectImage(image, kDecoders);
        ASSERT_EQ(in.records.size(), 2u);
        // Stops before the next line reads the optional, which would be undefined if the record
        // had not been decoded.
        ASSERT_TRUE(in.records[1].decoding.has_value());
        EXPECT_TRUE(in.records[1].decoding->astrProblems.empty()) << in.records[1].decoding->astrProblems.front();
    }
}

}  // namespace
}  // namespace tarvik
