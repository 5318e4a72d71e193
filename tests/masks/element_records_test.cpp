// The element records of the framework's own classes, each case a structure
// (fields set at their offsets) and the record bytes the record table gives:
// levels equal to the default, a difference only in Level3, the display field's
// data point text and format defaults, its texts by kind and its style bits, the
// static text, the background kinds and its menu, the user type in the header.
#include "mask_project.h"

#include "masks/element_factory.h"
#include "masks/msk_background.h"
#include "masks/msk_keys.h"
#include "masks/msk_label.h"

#include "support/captured_log.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace tarvik::test {
namespace {

constexpr std::uint32_t kWhite = 0xFFFFFF;

// A structure field: offset in the 472-byte structure, width, value.
using StructureField = FieldValue;

MaskStructure Structure(std::uint32_t type, std::initializer_list<StructureField> fields) {
    MaskStructure s;
    LeWriter w = s.writer();
    PutFixedText(w, 0, 30, "MAIN");
    s.setU32(0x2c, 11);    // element ID
    s.setU32(0x30, type);  // element type
    for (const StructureField& f : fields) {
        PutField(w, f);
    }
    return s;
}

RecordBytes Written(CMSKBase& e) {
    RecordBytes r(e.GetSize(), 0xEE);
    LeWriter w(r);
    EXPECT_EQ(e.Write(w, 0), r.size());
    return r;
}

// An input field whose Level1 and Level2 hold the default values: the structure
// fields that give them.
const std::initializer_list<StructureField> kEditAtDefaults = {
    {0x34, 2, 64}, {0x4c, 2, 32}, {0x80, 1, 1},    {0x92, 1, 17},     {0x94, 1, 17},    {0x58, 2, 32},
    {0x68, 2, 2},  {0x6a, 2, 1},  {0x64, 4, 1000}, {0x70, 4, kWhite}, {0x74, 4, kWhite}};

class ElementRecordsTest : public ::testing::Test {
protected:
    MaskProject m_project{R"json({"dataPoints": [
        {"id": 1, "name": "Druck    ", "description": "Kesseldruck", "type": 1024},
        {"id": 2, "name": "Zeit", "type": 512},
        {"id": 3, "name": "Zaehler", "type": 2}]})json"};
    CMSKDefaultReader m_defaults{theApp()};
    void SetUp() override {
        theApp().m_mapDataPointIds.Assign("3000001", "Druck    ");
        theApp().m_mapDataPointIds2.Assign("3000001", "Kesseldruck");
    }
};

TEST_F(ElementRecordsTest, InputFieldAtTheDefaultsIsLevel0Only) {
    CMSKEdit e(theApp());
    e.SetID(4000011);
    ASSERT_EQ(e.Fill(Structure(3, kEditAtDefaults)), 1);
    EXPECT_EQ(e.GetLevelCount(), 0);
    // nTyp 4, nFlags: kind 0 (0x1000), selector other (0x100000), data point 0 (0x2); bits 28-31 clear.
    EXPECT_EQ(
        Written(e),
        ExpectedRecord(
            28,
            {{0, 1, 4}, {4, 4, 4000011}, {8, 4, 0x101002}, {12, 4, 28}, {16, 2, 64}, {20, 4, 3000000}, {24, 2, 32}}));
}

TEST_F(ElementRecordsTest, InputFieldDifferingOnlyInLevel3WritesLevels0To3) {
    CMSKEdit e(theApp());
    e.SetID(4000011);
    MaskStructure s = Structure(3, kEditAtDefaults);
    s.setU32(0xb0, 3);  // the operable data point: Level3
    ASSERT_EQ(e.Fill(s), 1);
    EXPECT_EQ(e.GetLevelCount(), 3);
    EXPECT_EQ(Written(e), ExpectedRecord(96, {{0, 1, 4},
                                              {4, 4, 4000011},
                                              {8, 4, 0x70101002},
                                              {12, 4, 96},
                                              {16, 2, 64},
                                              {20, 4, 3000000},
                                              {24, 2, 32},
                                              // Level1 and Level2, equal to the defaults, written all the same
                                              {28, 4, 0xFFFFFFFF},
                                              {32, 1, 1},
                                              {34, 2, 17},
                                              {36, 2, 17},
                                              {38, 2, 32},
                                              {44, 1, 2},
                                              {45, 1, 1},
                                              {48, 4, 1000},
                                              {56, 4, kWhite},
                                              {68, 4, kWhite},
                                              // Level3
                                              {76, 4, 3000003}}));
}

TEST_F(ElementRecordsTest, InputFieldEepromAndFormat) {
    CMSKEdit e(theApp());
    e.SetID(4000011);
    MaskStructure s = Structure(3, kEditAtDefaults);
    s.setU32(0x48, 1);  // data point of type 0x400, no format text
    s.setU16(0x5a, 1);  // EEPROM switch
    s.setU32(0x5c, 0x40);
    ASSERT_EQ(e.Fill(s), 1);
    const RecordBytes r = Written(e);
    ASSERT_EQ(r.size(), 96u);
    EXPECT_EQ(U32(r, 20), 3000001u);    // nLogDataPointID
    EXPECT_EQ(U32(r, 28), 0x40u);       // nEEpromAdress
    EXPECT_EQ(U32(r, 92), 32775u);      // nFormatTextID: the built-in default of type 0x400
    EXPECT_EQ(U32(r, 8), 0x70101001u);  // 0x1: EEPROM address; no 0x2 (a data point, no write protection)
}

TEST_F(ElementRecordsTest, DisplayFieldFormatDefaultsAndDataPointText) {
    struct Case {
        std::uint32_t nKind, nSubKind, nDataPoint, nFormat;
        std::uint32_t nFormatTextId;
        std::string strText;
    };
    const Case cases[] = {
        {0, 0, 1, 0, 32775, ""},         // type 0x400 without a format: 0x8007
        {0, 0, 2, 0, 32785, ""},         // type 0x200: 0x8011
        {1, 0, 1, 77, 77, ""},           // a format as it stands, no offset
        {3, 0, 1, 0, 0, "Druck"},        // the data point's name, trailing blanks removed
        {3, 1, 1, 0, 0, "Kesseldruck"},  // sub-kind 1: its description
        {3, 0, 9, 0, 0, "UNKNOWN DP"},   // a data point not in the map
        {3, 7, 1, 0, 0, "Druck"},        // sub-kind 7: the name as for sub-kind 0, not the description
        // A name of 60 characters: its first 49, the rest of the 50 bytes zero.
        {3, 0, 4, 0, 0, "ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFGHIJKLMNOPQRSTUVW"},
    };
    theApp().m_mapDataPointIds.Assign("3000004", "ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFGH");
    theApp().m_mapDataPointIds2.Assign("3000004", "Lang");
    // Another data point type gives no format: Level4 then equals the default.
    CMSKLabel other(theApp());
    ASSERT_EQ(other.Fill(Structure(2, {{0x54, 4, 3}})), 1);
    EXPECT_EQ(other.GetSize(), 124u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.strText + " " + std::to_string(c.nDataPoint));
        CMSKLabel e(theApp());
        ASSERT_EQ(e.Fill(Structure(
                      2, {{0x44, 4, c.nKind}, {0x48, 4, c.nSubKind}, {0x54, 4, c.nDataPoint}, {0xe0, 4, c.nFormat}})),
                  1);
        const RecordBytes r = Written(e);
        ASSERT_EQ(r.size(), 188u);  // Level4 differs from the default (the colours of Level1 already do)
        EXPECT_EQ(U32(r, 24), 3000000u + c.nDataPoint);
        EXPECT_EQ(U32(r, 184), c.nFormatTextId);
        EXPECT_EQ(LeReader(std::span<const std::uint8_t>(r)).fixedText(124, 50), c.strText);
        for (std::size_t at = 124 + c.strText.size(); at < 176; ++at) {
            EXPECT_EQ(r[at], 0) << at;  // the text zero-filled to 50 bytes, the reserved u16 behind it
        }
    }
}

// The texts of a display field by kind: nText1ID for kinds 2 and 4, nText2ID for kind 2,
// nErrorTextID for kinds 0, 1 and 2; the two font style bits, bit 0 from 0xe4, bit 1 from 0xe6.
TEST_F(ElementRecordsTest, DisplayFieldTextsByKindAndTheFontStyleBits) {
    test::CapturedLog log;  // kind 4 is reported (code 28)
    struct Case {
        std::uint32_t nKind;
        std::uint16_t nStyle0, nStyle1;  // 0xe4, 0xe6
        std::uint32_t nText1Id, nText2Id, nErrorTextId;
        std::uint8_t nStyleBits;
    };
    const Case cases[] = {
        {0, 1, 0, 0, 0, 2000008, 0x1},              // the error text
        {1, 0, 1, 0, 0, 2000008, 0x2},              // the error text
        {2, 1, 1, 2000005, 2000006, 2000008, 0x3},  // both texts and the error text
        {3, 2, 0, 0, 0, 0, 0x0},                    // no text; a style field of 2 is not 1: no bit
        {4, 0, 2, 2000005, 0, 0, 0x0},              // text 1 only
        {5, 1, 0, 0, 0, 0, 0x1},                    // no text
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nKind);
        CMSKLabel e(theApp());
        ASSERT_EQ(e.Fill(Structure(2, {{0x44, 4, c.nKind},
                                       {0x54, 4, 1},
                                       {0x58, 4, 5},  // text 1
                                       {0x5c, 4, 6},  // text 2
                                       {0xb8, 4, 8},  // error text
                                       {0xd2, 1, 1},  // visibility password level: Level4 is written
                                       {0xe4, 2, c.nStyle0},
                                       {0xe6, 2, c.nStyle1}})),
                  1);
        const RecordBytes r = Written(e);
        ASSERT_EQ(r.size(), 188u);
        EXPECT_EQ(r[37], c.nStyleBits);
        EXPECT_EQ(U32(r, 40), c.nText1Id);
        EXPECT_EQ(U32(r, 44), c.nText2Id);
        EXPECT_EQ(U32(r, 112), c.nErrorTextId);
    }
}

// Byte 1 of every element header is the structure's user type (0x38); bytes 2 and 3 stay 0.
TEST_F(ElementRecordsTest, TheUserTypeIsTheSecondHeaderByte) {
    struct Case {
        std::uint32_t nType, nKind;
        std::uint8_t nTyp;
    };
    const Case cases[] = {{0, 0, 1}, {2, 0, 3}, {2, 4, 6}, {3, 0, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nTyp);
        std::unique_ptr<CMSKBase> e = CreateElement(c.nType, c.nKind, theApp());
        ASSERT_TRUE(e);
        ASSERT_EQ(e->Fill(Structure(c.nType, {{0x44, 4, c.nKind}, {0x38, 1, 0x5A}, {0x39, 1, 0x77}})), 1);
        const RecordBytes r = Written(*e);
        ASSERT_GE(r.size(), 16u);
        EXPECT_EQ(r[0], c.nTyp);
        EXPECT_EQ(r[1], 0x5A);
        EXPECT_EQ(r[2], 0);
        EXPECT_EQ(r[3], 0);
    }
}

// A label of kind 4 (the static label's kind) is reported with code 28 and filled all the same.
TEST_F(ElementRecordsTest, ALabelOfKind4IsReportedAndFilled) {
    test::CapturedLog log;
    CMSKLabel e(theApp());
    ASSERT_EQ(e.Fill(Structure(2, {{0x44, 4, 4}, {0x34, 2, 32}})), 1);
    EXPECT_EQ(log.Messages(), (std::vector<std::pair<int, std::string>>{
                                  {28, "Es wurde versucht, einen Label typ als StaticLabel zu verwenden!"}}));
    EXPECT_EQ(log.Notes(),
              (std::vector<std::pair<int, std::string>>{{28, "mask 'MAIN' element 0 (ID 11), field kind"}}));
    const RecordBytes r = Written(e);
    ASSERT_GE(r.size(), 18u);
    EXPECT_EQ(U16(r, 16), 32u);  // nX as the structure gives it
}

TEST_F(ElementRecordsTest, StaticTextRecordAndFlags) {
    CMSKStaticlabel e(theApp());
    e.SetID(4000011);
    ASSERT_EQ(e.Fill(Structure(2, {{0x44, 4, 4},
                                   {0x34, 2, 32},
                                   {0x4c, 2, 32},
                                   {0xce, 2, 8},
                                   {0x58, 4, 5},       // text
                                   {0x70, 4, kWhite},  // background colour
                                   {0x74, 1, 1},       // scale
                                   {0x68, 2, 1},       // switch: 0x80
                                   {0x50, 4, 2},       // selector 2: 0x400000
                                   {0xd8, 2, 1}})),    // 0x40
              1);
    EXPECT_EQ(Written(e), ExpectedRecord(28, {{0, 1, 6},
                                              {4, 4, 4000011},
                                              {8, 4, 0x4000C0},
                                              {12, 4, 28},
                                              {16, 2, 32},
                                              {20, 2, 32},
                                              {22, 2, 8},
                                              {24, 4, 2000005}}));
}

TEST_F(ElementRecordsTest, BackgroundKindsAndFlags) {
    struct Case {
        std::uint32_t nKind;
        std::uint32_t nFlags;
        std::uint32_t nBitmapId;
    };
    const Case cases[] = {{0, 0x101000, 1000007}, {1, 0x102000, 0}, {2, 0x103000, 1000007},
                          {3, 0x100000, 1000007}, {4, 0x100100, 0}, {5, 0x8100100, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nKind);
        CMSKBackground e(theApp());
        ASSERT_EQ(e.Fill(Structure(0, {{0x44, 4, c.nKind},
                                       {0x50, 4, 7},
                                       {0x48, 2, 200},
                                       {0x4a, 2, 100},
                                       {0x4c, 2, 100},
                                       {0x54, 4, kWhite},
                                       {0x68, 4, kWhite}})),
                  1);
        const RecordBytes r = Written(e);
        EXPECT_EQ(U32(r, 8) & 0x0FFFFFFF, c.nFlags);
        if (c.nBitmapId != 0) {
            ASSERT_EQ(r.size(), 64u);  // Level2 (nBitmapID) differs
            EXPECT_EQ(U32(r, 48), c.nBitmapId);
        } else {
            EXPECT_EQ(r.size(), 24u);  // every level beyond Level0 equals the default
        }
    }
    // The menu: its ID with the menu offset, and the project menu ID marked as used.
    CMSKBackground withMenu(theApp());
    ASSERT_EQ(withMenu.Fill(Structure(0, {{0x44, 4, 1}, {0x80, 4, 6}})), 1);
    const RecordBytes m = Written(withMenu);
    ASSERT_EQ(m.size(), 64u);
    EXPECT_EQ(U32(m, 60), 11000006u);
    EXPECT_EQ(theApp().m_mapUsedMenus.Ids(), std::vector<std::uint32_t>{6});
    CMSKBackground bad(theApp());
    EXPECT_EQ(bad.Fill(Structure(0, {{0x44, 4, 6}})), 0);  // a kind above 5
    EXPECT_EQ(bad.Typ(), kTypUnfilled);
}

TEST_F(ElementRecordsTest, HeadAndEndElement) {
    CMSKHead head(theApp());
    ASSERT_EQ(head.Fill(Structure(0, {})), 1);
    head.SetLength(100);
    RecordBytes h(12, 0xEE);
    LeWriter hw(h);
    EXPECT_EQ(head.Write(hw, 0), 12u);
    EXPECT_EQ(U32(h, 0), 4000011u);
    EXPECT_EQ(U16(h, 4), 8u);
    EXPECT_EQ(U32(h, 8), 100u);
    CMSKLastElement end(theApp());
    EXPECT_EQ(Written(end), RecordBytes(16, 0xFF));
}

// An element reads the application object it is built with, not the process's:
// its offsets, its firmware (the level sizes) and its marks of used bitmaps and menus.
TEST_F(ElementRecordsTest, AnElementReadsAndMarksTheApplicationObjectItIsGiven) {
    CTarvikApp other;
    other.m_anOffsets[static_cast<int>(ResKind::Mask)] = 5000000;
    other.m_anOffsets[static_cast<int>(ResKind::Bitmap)] = 2000000;
    other.m_anOffsets[static_cast<int>(ResKind::Menu)] = 12000000;
    other.m_nFWVersion = 153;
    theApp().m_nFWVersion = 240;

    CMSKBackground e(other);
    ASSERT_EQ(e.Fill(Structure(0, {{0x44, 4, 2}, {0x50, 4, 7}, {0x80, 4, 6}})), 1);
    EXPECT_EQ(e.GetID(), 5000011u);
    const RecordBytes r = Written(e);
    ASSERT_EQ(r.size(), 64u);
    EXPECT_EQ(U32(r, 48), 2000007u);
    EXPECT_EQ(U32(r, 60), 12000006u);
    EXPECT_EQ(other.m_mapUsedBitmaps.Ids(), std::vector<std::uint32_t>{7});
    EXPECT_EQ(other.m_mapUsedMenus.Ids(), std::vector<std::uint32_t>{6});
    EXPECT_TRUE(theApp().m_mapUsedBitmaps.Empty());
    EXPECT_TRUE(theApp().m_mapUsedMenus.Empty());

    // The touch key's Level4 follows the firmware of its application object.
    EXPECT_EQ(CMSKTouchKey(other).Levels()[4], 0u);
    EXPECT_EQ(CMSKTouchKey(theApp()).Levels()[4], kLevelSizes[kTypTouchKey][4]);
    EXPECT_EQ(CreateElement(12, 0, other)->Levels()[4], 0u);

    // The display field shows the data point name its application object holds, under that object's offset.
    other.m_anOffsets[static_cast<int>(ResKind::DataPoint)] = 7000000;
    other.m_mapDataPointIds.Assign("7000001", "Fremd");
    CMSKLabel label(other);
    ASSERT_EQ(label.Fill(Structure(2, {{0x44, 4, 3}, {0x54, 4, 1}})), 1);
    const RecordBytes l = Written(label);
    ASSERT_EQ(l.size(), 188u);
    EXPECT_EQ(U32(l, 24), 7000001u);
    EXPECT_EQ(LeReader(std::span<const std::uint8_t>(l)).fixedText(124, 50), "Fremd");
}

// The level sizes of a device by firmware: the touch key's Level4 from 1.54, the list's Level3 from 2.30.
TEST(DeviceLevelSizes, FirmwareLimits) {
    struct Case {
        std::uint8_t nTyp;
        int nFirmware;
        std::size_t nLevel;
        std::uint32_t nSize;
    };
    const Case cases[] = {{kTypTouchKey, 153, 4, 0}, {kTypTouchKey, 154, 4, 60}, {kTypList, 229, 3, 0},
                          {kTypList, 230, 3, 20},    {kTypLine, 100, 1, 12},     {kTypHighest + 1, 240, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(fmt::format("{} {}", c.nTyp, c.nFirmware));
        EXPECT_EQ(DeviceLevelSizes(c.nTyp, c.nFirmware)[c.nLevel], c.nSize);
    }
}

}  // namespace
}  // namespace tarvik::test
