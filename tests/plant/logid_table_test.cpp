// The logical ID table: the registration rules, their messages, and the bytes
// of the type 11 section.
#include "plant/logid_table.h"

#include "app/tarvik_app.h"
#include "image/container.h"
#include "image/section.h"
#include "plant/logid_table_decoder.h"
#include "ui/log_model.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace tarvik {
namespace {

// The table readers work on the global application object, so it is reset on both sides of each
// test; changed ID offsets would otherwise reach the next one.
class LogIDTableTest : public ::testing::Test {
protected:
    void SetUp() override { theApp().Reset(); }
    void TearDown() override { theApp().Reset(); }

    // The section as the build step writes it at image offset 8, and the `spare`
    // bytes after it, which must keep the fill value.
    static std::vector<std::uint8_t> Written(CLogIDTableReader& r, std::size_t spare = 8) {
        std::vector<std::uint8_t> image(8 + r.Size() + spare + kImageOverhead, kImageFill);
        const SectionWriteResult result = WriteSection(r, "logical IDs", image, 8);
        EXPECT_TRUE(result.bOk) << result.strError;
        // The returned position is absolute in the image, so it includes the 8 bytes before the
        // section.
        EXPECT_EQ(result.nPos, 8 + r.Size());
        EXPECT_EQ(std::vector<std::uint8_t>(image.begin(), image.begin() + 8), std::vector<std::uint8_t>(8, 0xFF));
        return std::vector<std::uint8_t>(image.begin() + 8, image.end() - kImageOverhead);
    }
};

// An entry is identified by kind and logical ID together. Only a repeated pair returns 0; an
// undetermined ID (0xFFFF) is reported but accepted, and a logical ID or project number of 0 is
// dropped without a message. The cases share one reader, so their order matters.
TEST_F(LogIDTableTest, AddFollowsItsFourRules) {
    struct Case {
        std::uint8_t nKind;
        std::uint32_t nProject;
        std::uint16_t nLogID;
        int nResult;
        const char* pszWhy;
    };
    const Case cases[] = {
        {3, 17, 5, 1, "data point 17, logical ID 5"},
        {6, 17, 5, 1, "text 17, logical ID 5: another kind"},
        {3, 18, 5, 0, "a second data point with logical ID 5"},
        {3, 17, 5, 0, "the same data point again"},
        {3, 19, 0xFFFF, 1, "undetermined: accepted, not stored"},
        {3, 20, 0xFFFF, 1, "undetermined again: still no entry to collide with"},
        {3, 21, 0, 1, "logical ID 0: ignored"},
        {3, 0, 6, 1, "project number 0: ignored"},
        {3, 22, 6, 1, "logical ID 6 is still free after the project number 0"},
        {6, 30, 6, 1, "text with logical ID 6"},
        {7, 70000, 9, 1, "a bitmap above 65535"},
    };
    // The capture has to exist before the first Add, since the messages are logged during
    // registration and not when the section is written.
    LogCapture log;
    CLogIDTableReader r{theApp()};
    for (const Case& c : cases) {
        EXPECT_EQ(r.Add(c.nKind, c.nProject, c.nLogID), c.nResult) << c.pszWhy;
    }
    // A duplicate message names the element that was refused, not the one that holds the ID. The
    // first line therefore says 18 although 17 owns logical ID 5, and the second says 17 because
    // the same element came again.
    const std::vector<std::string> expectedMessages = {
        "RG0031: Die logische ID 5 von Datenpunkt 18 ist mehrmals vergeben!",
        "RG0031: Die logische ID 5 von Datenpunkt 17 ist mehrmals vergeben!",
        "RG0030: Die logische ID von Datenpunkt 19 ist unbestimmt!",
        "RG0030: Die logische ID von Datenpunkt 20 ist unbestimmt!",
    };
    const std::vector<std::int32_t> expectedCodes = {31, 31, 30, 30};
    // The sizes must agree before the loop indexes the captured lines.
    ASSERT_EQ(log.MessageLines().size(), expectedMessages.size());
    for (std::size_t i = 0; i < expectedMessages.size(); ++i) {
        const MessageLine& line = log.MessageLines()[i];
        EXPECT_EQ(line.strText, expectedMessages[i]);
        ASSERT_TRUE(line.data.has_value());
        EXPECT_EQ(line.data->m_nCode, expectedCodes[i]);
        EXPECT_EQ(line.data->m_strContext, "");
        EXPECT_EQ(line.data->m_nElementId, 0u);
    }
    // Tables stand in the order in which their kinds first stored an entry. The ignored and
    // undetermined registrations added nothing, so data points have two entries out of eight
    // calls.
    ASSERT_EQ(r.Tables().size(), 3u);
    EXPECT_EQ(r.Tables()[0].m_nKind, 3);
    ASSERT_EQ(r.Tables()[0].m_aEntries.size(), 2u);
    EXPECT_EQ(r.Tables()[0].m_aEntries[0].m_nProjectNumber, 17u);
    EXPECT_EQ(r.Tables()[0].m_aEntries[1].m_nLogID, 6);
    EXPECT_EQ(r.Tables()[0].m_aEntries[1].m_nProjectNumber, 22u);
    EXPECT_EQ(r.Tables()[1].m_nKind, 6);
    EXPECT_EQ(r.Tables()[1].m_aEntries.size(), 2u);
    EXPECT_EQ(r.Tables()[2].m_nKind, 7);
    EXPECT_EQ(r.Tables()[2].m_aEntries[0].m_nProjectNumber, 70000u);  // the section cuts it, not the table
}

// Five calls give four messages, since the first bitmap is accepted silently. 4000000000 lies
// above the signed 32-bit range and would print as a negative number if it were converted to int.
TEST_F(LogIDTableTest, MessagesNameEachKindAndFullProjectNumbers) {
    LogCapture log;
    CLogIDTableReader r{theApp()};
    r.Add(4, 1, 0xFFFF);
    r.Add(8, 4000000000u, 0xFFFF);
    // The empty name stays in the sentence as nothing, which is why the expected text has two
    // spaces before the 2.
    r.Add(12, 2, 0xFFFF);  // a kind without a name
    r.Add(7, 70000, 3);
    r.Add(7, 70001, 3);
    ASSERT_EQ(log.MessageLines().size(), 4u);
    EXPECT_EQ(log.MessageLines()[0].strText, "RG0030: Die logische ID von Font 1 ist unbestimmt!");
    EXPECT_EQ(log.MessageLines()[1].strText, "RG0030: Die logische ID von Maske 4000000000 ist unbestimmt!");
    EXPECT_EQ(log.MessageLines()[2].strText, "RG0030: Die logische ID von  2 ist unbestimmt!");
    EXPECT_EQ(log.MessageLines()[3].strText, "RG0031: Die logische ID 3 von Bitmap 70001 ist mehrmals vergeben!");
}

// A kind without a string gives an empty name instead of an error, so a message can still be
// formed for it.
TEST_F(LogIDTableTest, KindNamesComeFromTheStringTable) {
    const std::pair<int, const char*> cases[] = {
        {3, "Datenpunkt"}, {4, "Font"}, {6, "Text"}, {7, "Bitmap"}, {8, "Maske"}, {1, ""}, {11, ""}, {0, ""},
    };
    for (auto [kind, name] : cases) {
        EXPECT_EQ(LogIDKindName(static_cast<std::uint8_t>(kind)), name) << kind;
    }
}

// None of the three calls stores an entry, so no table exists and the size is 0, without even a
// header. Generate still returns 1: an empty table is a valid result, and the build goes on with
// no section.
TEST_F(LogIDTableTest, NoRegistrationMeansNoSection) {
    CLogIDTableReader r{theApp()};
    r.Add(3, 0, 5);
    r.Add(3, 5, 0);
    r.Add(3, 5, 0xFFFF);
    EXPECT_EQ(r.Size(), 0u);
    EXPECT_EQ(r.Generate(), 1);
    // With size 0 the write position stays at 8, so the result is just the four spare bytes with
    // their fill value.
    EXPECT_EQ(Written(r, 4), std::vector<std::uint8_t>(4, 0xFF));
}

TEST_F(LogIDTableTest, SectionBytesOfASmallCase) {
    CLogIDTableReader r{theApp()};
    r.Add(3, 17, 5);
    r.Add(6, 17, 5);
    // 70000 - 65536 = 4464, which is 0x1170. The entry joins the data point table although a text
    // was registered in between, because each kind has one table.
    r.Add(3, 70000, 6);  // project number above 65535: low 16 bits 0x1170
    r.Add(8, 3, 2);
    r.Add(3, 18, 5);  // refused: no entry
    // 16 bytes of header, then 12 bytes per table and 4 per entry: 16 + (12 + 8) + (12 + 4) + (12
    // + 4) = 68. The refused entry does not count.
    EXPECT_EQ(r.Size(), 68u);
    const std::vector<std::uint8_t> expected = {
        // section header
        0x81,
        0x96,
        0x98,
        0x00,  //  0 record ID 10000001
        0x0B,
        0x00,  //  4 type code 11
        0x00,
        0x00,  //  6 0
        0x44,
        0x00,
        0x00,
        0x00,  //  8 record length 68
        0x03,
        0x00,  // 12 number of tables
        0x00,
        0x00,  // 14 0
        // data points, first registered
        0x02,
        0x00,  // 16 number of entries
        0x03,  // 18 kind
        0x00,  // 19 0
        0xC0,
        0xC6,
        0x2D,
        0x00,  // 20 ID offset 3000000
        0x14,
        0x00,
        0x00,
        0x00,  // 24 table length 20
        0x05,
        0x00,
        0x11,
        0x00,  // 28 logical ID 5, project number 17
        0x06,
        0x00,
        0x70,
        0x11,  // 32 logical ID 6, project number 70000 & 0xFFFF
        // texts
        0x01,
        0x00,  // 36 number of entries
        0x06,  // 38 kind
        0x00,  // 39 0
        0x80,
        0x84,
        0x1E,
        0x00,  // 40 ID offset 2000000
        0x10,
        0x00,
        0x00,
        0x00,  // 44 table length 16
        0x05,
        0x00,
        0x11,
        0x00,  // 48 logical ID 5, project number 17
        // masks
        0x01,
        0x00,  // 52 number of entries
        0x08,  // 54 kind
        0x00,  // 55 0
        0x00,
        0x09,
        0x3D,
        0x00,  // 56 ID offset 4000000
        0x10,
        0x00,
        0x00,
        0x00,  // 60 table length 16
        0x02,
        0x00,
        0x03,
        0x00,  // 64 logical ID 2, project number 3
        // not the section's: untouched
        0xFF,
        0xFF,
        0xFF,
        0xFF,
        0xFF,
        0xFF,
        0xFF,
        0xFF,
    };
    // The comparison includes the eight spare bytes, so writing past the section would fail here
    // too.
    EXPECT_EQ(Written(r), expected);
}

TEST_F(LogIDTableTest, TheIdOffsetIsTheDeviceSettingOfTheKind) {
    // Four different bytes make the byte order visible: 0x00010203 must appear as 03 02 01 00.
    // Kind 4 takes its offset from the Font slot.
    theApp().m_anOffsets[static_cast<int>(ResKind::Font)] = 0x00010203;
    CLogIDTableReader r{theApp()};
    r.Add(4, 1, 1);
    r.Add(12, 1, 1);  // a kind without an ID offset
    const std::vector<std::uint8_t> bytes = Written(r, 0);
    // The header and two tables with one entry each, 12 + 4 bytes apiece; the second table
    // therefore starts at 32, with its kind at +2 and its ID offset at +4.
    ASSERT_EQ(bytes.size(), 16u + 16u + 16u);
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin() + 20, bytes.begin() + 24),
              (std::vector<std::uint8_t>{0x03, 0x02, 0x01, 0x00}));
    EXPECT_EQ(bytes[32 + 2], 12);
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin() + 36, bytes.begin() + 40),
              (std::vector<std::uint8_t>{0x00, 0x00, 0x00, 0x00}));
}

// Logical IDs 1 to 65534 are all that can be stored, since 0 is ignored and 0xFFFF means
// undetermined. Their number still fits the 16-bit entry count, so a kind never needs a second
// table.
TEST_F(LogIDTableTest, EveryLogicalIdOfAKindFitsOneTable) {
    CLogIDTableReader r{theApp()};
    for (std::uint32_t id = 1; id < 0xFFFF; ++id) {
        // ASSERT ends the test at the first refusal instead of reporting thousands of them.
        ASSERT_EQ(r.Add(3, id + 100000, static_cast<std::uint16_t>(id)), 1);
    }
    // Logical ID 1 is taken since the first pass of the loop, so a new project number does not
    // help.
    EXPECT_EQ(r.Add(3, 1, 1), 0);
    ASSERT_EQ(r.Tables().size(), 1u);
    // This is 262164 bytes, so the table length needs its 32-bit field.
    EXPECT_EQ(r.Size(), 16u + 12u + 4u * 65534u);
    const std::vector<std::uint8_t> bytes = Written(r, 0);
    EXPECT_EQ(bytes[16], 0xFE);  // number of entries 65534
    EXPECT_EQ(bytes[17], 0xFF);
}

// The inspector's decoding of a written section.
RecordDecoding Decode(const std::vector<std::uint8_t>& record) {
    RecordDecoding out;
    LeReader reader(record);
    RecordFields fields(reader, out);
    // A read beyond the record ends the decoding, but the fields and problems collected before it
    // stay in the result.
    try {
        DecodeLogIDTable(fields);
    } catch (const LeBoundsError&) {
        out.astrProblems.push_back("outside");  // what the inspection makes of a read outside the record
    }
    return out;
}

TEST_F(LogIDTableTest, TheInspectorDecodesTheSection) {
    CLogIDTableReader r{theApp()};
    r.Add(3, 17, 5);
    r.Add(3, 70000, 6);
    r.Add(8, 3, 2);
    const RecordDecoding d = Decode(Written(r, 0));
    EXPECT_TRUE(d.astrProblems.empty());
    std::vector<std::string> lines;
    // A field prints its explanatory text if it has one, and its plain JSON value otherwise.
    for (const DecodedField& f : d.fields) {
        lines.push_back(
            fmt::format("{} {} = {}", f.nOffset, f.strName, f.strText.empty() ? f.value.dump() : f.strText));
    }
    // The list starts at offset 12, after the common record header. Resource IDs are the table's
    // ID offset plus the stored project number, so the cut 70000 shows as 3000000 + 4464 =
    // 3004464.
    const std::vector<std::string> expected = {
        "12 number of tables = 2",
        "14 reserved = 0",
        "16 table 1: number of entries = 2",
        "18 table 1: kind = 3 (data points)",
        "19 table 1: reserved = 0",
        "20 table 1: ID offset = 3000000",
        "24 table 1: table length = 20",
        "28 table 1: entry 1: logical ID = 5",
        "30 table 1: entry 1: project number = 17 (resource ID 3000017)",
        "32 table 1: entry 2: logical ID = 6",
        "34 table 1: entry 2: project number = 4464 (resource ID 3004464)",
        "36 table 2: number of entries = 1",
        "38 table 2: kind = 8 (masks)",
        "39 table 2: reserved = 0",
        "40 table 2: ID offset = 4000000",
        "44 table 2: table length = 16",
        "48 table 2: entry 1: logical ID = 2",
        "50 table 2: entry 1: project number = 3 (resource ID 4000003)",
    };
    EXPECT_EQ(lines, expected);
}

TEST_F(LogIDTableTest, TheInspectorNamesDamageAndNeverLeavesTheRecord) {
    CLogIDTableReader r{theApp()};
    r.Add(3, 17, 5);
    r.Add(3, 18, 6);
    r.Add(6, 1, 1);
    const std::vector<std::uint8_t> good = Written(r, 0);
    // The cases below patch fixed offsets, so the layout has to be this one: header 0 to 15, data
    // points 16 to 35, texts 36 to 51.
    ASSERT_EQ(good.size(), 52u);
    struct Case {
        std::size_t nOffset;
        std::uint8_t nValue;
        const char* pszProblem;
    };
    // Each case changes one low byte. With a table count of 1 at offset 12, for example, the text
    // table is left over and its 16 bytes are reported; a length of 24 contradicts 12 + 2 * 4 =
    // 20.
    const Case cases[] = {
        {12, 3, "table 3 of 3 lies beyond the record"},
        {12, 1, "16 bytes after the last table"},
        {24, 0, "table 1: length 0 does not fit the record"},
        {24, 0x18, "table 1: length 24 for 2 entries, not 20"},
        {16, 1, "table 1: length 20 for 1 entries, not 16"},
        {32, 5, "table 1, entry 2: logical ID 5 given twice"},
        {28, 0, "table 1, entry 1: logical ID 0 is never stored"},
        {0, 0x82, "record ID 10000002, not 10000001"},
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> bad = good;
        bad[c.nOffset] = c.nValue;
        const RecordDecoding d = Decode(bad);
        // Looks for the message anywhere in the list, because one damaged byte can lead to more
        // than one problem.
        EXPECT_NE(std::find(d.astrProblems.begin(), d.astrProblems.end(), c.pszProblem), d.astrProblems.end())
            << c.pszProblem << " / " << (d.astrProblems.empty() ? "none" : d.astrProblems.front());
    }
    // Every cut of the record and every byte set to 0xFF: problems, never a read outside, always an end.
    for (std::size_t n = 0; n < good.size(); ++n) {
        // The cuts start at 0 bytes, so the empty record is included, and each of them must give
        // at least one problem.
        EXPECT_FALSE(Decode(std::vector<std::uint8_t>(good.begin(), good.begin() + n)).astrProblems.empty()) << n;
        std::vector<std::uint8_t> bad = good;
        bad[n] = 0xFF;
        // The result is not looked at; the point is that decoding returns and that no exception
        // other than the bounds error caught in Decode gets out.
        Decode(bad);
    }
}

}  // namespace
}  // namespace tarvik
