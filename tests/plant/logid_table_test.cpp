// The logical ID table: the registration rules, their messages, and the bytes
// of the type 11 section.
#include "plant/logid_table.h"

#include "app/tarvik_app.h"

#include <gtest/gtest.h>

#include <vector>

namespace tarvik {
namespace {

class LogIDTableTest : public ::testing::Test {
protected:
    void SetUp() override { theApp().Reset(); }
    void TearDown() override { theApp().Reset(); }

    // The section as written into a buffer of 0xFF bytes with room to spare.
    static std::vector<std::uint8_t> Written(const CLogIDTableReader& r, std::size_t spare = 8) {
        std::vector<std::uint8_t> buf(r.Size() + spare, 0xFF);
        EXPECT_EQ(r.Write(buf, 1000), 1000 + r.Size());
        return buf;
    }
};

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
    CLogIDTableReader r;
    for (const Case& c : cases) {
        EXPECT_EQ(r.Add(c.nKind, c.nProject, c.nLogID), c.nResult) << c.pszWhy;
    }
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

TEST_F(LogIDTableTest, KindNamesComeFromTheStringTable) {
    const std::pair<int, const char*> cases[] = {
        {3, "Datenpunkt"}, {4, "Font"}, {6, "Text"}, {7, "Bitmap"}, {8, "Maske"}, {1, ""}, {11, ""}, {0, ""},
    };
    for (auto [kind, name] : cases) {
        EXPECT_EQ(LogIDKindName(static_cast<std::uint8_t>(kind)), name) << kind;
    }
}

TEST_F(LogIDTableTest, NoRegistrationMeansNoSection) {
    CLogIDTableReader r;
    r.Add(3, 0, 5);
    r.Add(3, 5, 0);
    r.Add(3, 5, 0xFFFF);
    EXPECT_EQ(r.Size(), 0u);
    std::vector<std::uint8_t> buf(4, 0xFF);
    EXPECT_EQ(r.Write(buf, 200), 200u);
    EXPECT_EQ(buf, std::vector<std::uint8_t>(4, 0xFF));
}

TEST_F(LogIDTableTest, SectionBytesOfASmallCase) {
    CLogIDTableReader r;
    r.Add(3, 17, 5);
    r.Add(6, 17, 5);
    r.Add(3, 70000, 6);  // project number above 65535: low 16 bits 0x1170
    r.Add(8, 3, 2);
    r.Add(3, 18, 5);  // refused: no entry
    EXPECT_EQ(r.Size(), 68u);
    const std::vector<std::uint8_t> expected = {
        // section header
        0x81, 0x96, 0x98, 0x00,  //  0 record ID 10000001
        0x0B, 0x00,              //  4 type code 11
        0x00, 0x00,              //  6 0
        0x44, 0x00, 0x00, 0x00,  //  8 record length 68
        0x03, 0x00,              // 12 number of tables
        0x00, 0x00,              // 14 0
        // data points, first registered
        0x02, 0x00,              // 16 number of entries
        0x03,                    // 18 kind
        0x00,                    // 19 0
        0xC0, 0xC6, 0x2D, 0x00,  // 20 ID offset 3000000
        0x14, 0x00, 0x00, 0x00,  // 24 table length 20
        0x05, 0x00, 0x11, 0x00,  // 28 logical ID 5, project number 17
        0x06, 0x00, 0x70, 0x11,  // 32 logical ID 6, project number 70000 & 0xFFFF
        // texts
        0x01, 0x00,              // 36 number of entries
        0x06,                    // 38 kind
        0x00,                    // 39 0
        0x80, 0x84, 0x1E, 0x00,  // 40 ID offset 2000000
        0x10, 0x00, 0x00, 0x00,  // 44 table length 16
        0x05, 0x00, 0x11, 0x00,  // 48 logical ID 5, project number 17
        // masks
        0x01, 0x00,              // 52 number of entries
        0x08,                    // 54 kind
        0x00,                    // 55 0
        0x00, 0x09, 0x3D, 0x00,  // 56 ID offset 4000000
        0x10, 0x00, 0x00, 0x00,  // 60 table length 16
        0x02, 0x00, 0x03, 0x00,  // 64 logical ID 2, project number 3
        // not the section's: untouched
        0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
    };
    EXPECT_EQ(Written(r), expected);
}

TEST_F(LogIDTableTest, TheIdOffsetIsTheDeviceSettingOfTheKind) {
    theApp().m_anOffsets[static_cast<int>(ResKind::Font)] = 0x00010203;
    CLogIDTableReader r;
    r.Add(4, 1, 1);
    r.Add(12, 1, 1);  // a kind without an ID offset
    const std::vector<std::uint8_t> bytes = Written(r, 0);
    ASSERT_EQ(bytes.size(), 16u + 16u + 16u);
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin() + 20, bytes.begin() + 24),
              (std::vector<std::uint8_t>{0x03, 0x02, 0x01, 0x00}));
    EXPECT_EQ(bytes[32 + 2], 12);
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin() + 36, bytes.begin() + 40),
              (std::vector<std::uint8_t>{0x00, 0x00, 0x00, 0x00}));
}

TEST_F(LogIDTableTest, EveryLogicalIdOfAKindFitsOneTable) {
    CLogIDTableReader r;
    for (std::uint32_t id = 1; id < 0xFFFF; ++id) {
        ASSERT_EQ(r.Add(3, id + 100000, static_cast<std::uint16_t>(id)), 1);
    }
    EXPECT_EQ(r.Add(3, 1, 1), 0);
    ASSERT_EQ(r.Tables().size(), 1u);
    EXPECT_EQ(r.Size(), 16u + 12u + 4u * 65534u);
    const std::vector<std::uint8_t> bytes = Written(r, 0);
    EXPECT_EQ(bytes[16], 0xFE);  // number of entries 65534
    EXPECT_EQ(bytes[17], 0xFF);
}

}  // namespace
}  // namespace tarvik
