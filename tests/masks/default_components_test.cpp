// The default components: the section of a fresh Tarvik.SET byte for byte, the
// file's content after the write-back, the keys read twice in one section, a
// file that cannot be written, hexadecimal values without prefix, and the
// override from the project's "!DEFAULT_COMPONENTS" mask.
#include "mask_project.h"

#include "masks/msk_base.h"

#include <gtest/gtest.h>

#include <bit>
#include <fstream>

namespace tarvik::test {
namespace {

constexpr std::uint32_t kMaskOffset = 4000000;
constexpr std::uint32_t kWhite = 0xFFFFFF;

std::uint32_t FloatBits(float f) {
    return std::bit_cast<std::uint32_t>(f);
}

// One default record of the section: its place, its header and its non-zero fields.
struct ExpectedDefault {
    std::size_t nAt;  // offset in the section
    std::uint8_t nTyp;
    std::size_t nSize;
    std::uint32_t nFlags;
    std::vector<FieldValue> fields;
};

// The section of a fresh Tarvik.SET, as the keys' built-in defaults give it
// (colours unchanged on this device). The combo box and list box read nWidth
// a second and third time after the first read wrote 100 into the file.
const std::vector<ExpectedDefault>& FreshDefaults() {
    static const std::vector<ExpectedDefault> table = {
        {12, 1, 72, 8192, {{20, 2, 200}, {22, 2, 100}, {28, 2, 100}, {32, 4, kWhite}, {36, 4, 16777215}}},
        {84, 2, 212, 0, {{24, 1, 1}, {64, 4, 1000}}},
        {296,
         3,
         188,
         4608,
         {{16, 2, 32},
          {20, 2, 32},
          {32, 4, kWhite},
          {36, 1, 1},
          {38, 2, 8},
          {92, 4, kWhite},
          {96, 4, kWhite},
          {100, 4, kWhite},
          {104, 4, kWhite},
          {108, 4, kWhite},
          {116, 1, 2},
          {117, 1, 1},
          {120, 4, 1000}}},
        {484,
         4,
         96,
         20480,
         {{16, 2, 64},
          {24, 2, 32},
          {28, 4, 0xFFFFFFFF},
          {32, 1, 1},
          {34, 2, 17},
          {36, 2, 17},
          {38, 2, 32},
          {44, 1, 2},
          {45, 1, 1},
          {48, 4, 1000},
          {56, 4, kWhite},
          {68, 4, 16777215}}},
        {580,
         5,
         156,
         0,
         {{18, 2, 32},
          {24, 4, 1000},
          {32, 1, 2},
          {116, 4, kWhite},
          {120, 4, kWhite},
          {124, 4, kWhite},
          {128, 4, kWhite},
          {132, 4, kWhite},
          {136, 4, kWhite},
          {140, 4, kWhite},
          {144, 4, kWhite},
          {148, 4, kWhite},
          {152, 4, kWhite}}},
        {736, 6, 116, 0, {{16, 2, 32}, {20, 2, 32}, {22, 2, 8}, {32, 4, kWhite}, {36, 1, 1}}},
        {852,
         7,
         172,
         69341184,
         {{16, 2, 32},
          {18, 2, 32},
          {28, 2, 30},
          {30, 2, 30},
          {52, 1, 1},
          {140, 4, kWhite},
          {144, 1, 2},
          {148, 4, 1000},
          {152, 1, 1},
          {160, 4, kWhite}}},
        {1024,
         9,
         104,
         4096,
         {{16, 2, 32},
          {18, 2, 64},
          {32, 1, 1},
          {36, 2, 0x11},
          {48, 1, 1},
          {68, 2, 30},
          {70, 2, 30},
          {80, 4, kWhite},
          {84, 4, 1000}}},
        {1128,
         10,
         184,
         946176,
         {{16, 2, 32},
          {18, 2, 64},
          {20, 2, 150},
          {22, 2, 50},
          {30, 2, 100},
          {32, 2, 120},
          {36, 4, FloatBits(0.25f)},
          {44, 4, kWhite},
          {52, 4, 1000},
          {56, 4, FloatBits(1.0f)},
          {72, 2, 100},
          {74, 2, 60},
          {106, 2, 100}}},
        {1312,
         11,
         232,
         2,
         {{16, 2, 32},
          {18, 2, 64},
          {20, 2, 100},
          {22, 2, 3},
          {32, 4, 1000},
          {40, 4, kWhite},
          {212, 2, 100},
          {214, 2, 100}}},
        {1544,
         12,
         132,
         4096,
         {{16, 2, 32},
          {18, 2, 64},
          {20, 2, 30},
          {22, 2, 30},
          {32, 4, 0xA},
          {44, 1, 1},
          {52, 4, kWhite},
          {88, 4, 1000}}},
        {1676,
         13,
         148,
         851968,
         {{16, 2, 32},
          {18, 2, 64},
          {20, 2, 150},
          {22, 2, 30},
          {28, 4, kWhite},
          {80, 2, 10},
          {116, 4, 1000},
          {128, 2, 48},
          {130, 2, 64},
          {132, 2, 8},
          {134, 2, 16}}},
        {1824,
         16,
         432,
         2,
         {{16, 2, 32},
          {18, 2, 64},
          {20, 2, 100},
          {22, 2, 50},
          {32, 4, 1000},
          {40, 4, kWhite},
          {292, 2, 100},
          {294, 2, 100}}},
        {2256, 8, 104, 1, {{16, 2, 0x11}, {18, 1, 11}, {20, 4, 0xA}}},
        {2360,
         14,
         56,
         4194304,
         {{16, 2, 32},
          {18, 2, 64},
          {20, 2, 100},
          {22, 2, 10},
          {24, 4, kWhite},
          {32, 4, kWhite},
          {36, 4, 0x808080},
          {40, 4, 0xC0C0C0},
          {52, 4, 1000}}},
        {2416, 15, 44, 0, {{16, 2, 32}, {18, 2, 64}, {20, 2, 132}, {22, 2, 64}, {28, 1, 1}, {40, 4, 1000}}},
    };
    return table;
}

std::vector<std::uint8_t> ExpectedSection(const std::vector<ExpectedDefault>& table) {
    std::vector<std::uint8_t> s(2476, 0);
    LeWriter w(s);
    w.u32(0, kMaskOffset);  // resource ID
    w.u16(4, 8);            // type code
    w.u32(8, 2476);         // record length
    for (const ExpectedDefault& d : table) {
        LeWriter r = w.sub(d.nAt, d.nSize);
        r.u8(0, d.nTyp);
        r.u32(4, kMaskOffset);
        r.u32(8, d.nFlags);
        r.u32(12, static_cast<std::uint32_t>(d.nSize));
        for (const FieldValue& f : d.fields) {
            PutField(r, f);
        }
    }
    w.fill(2460, 16, 0xFF);  // the end element
    return s;
}

std::vector<std::uint8_t> Section(CMSKDefaultReader& reader) {
    std::vector<std::uint8_t> s(reader.Size(), 0xEE);
    LeWriter w(s);
    EXPECT_EQ(reader.Write(w, 500), 500u + 2476u);
    return s;
}

void ExpectSameBytes(const std::vector<std::uint8_t>& actual, const std::vector<std::uint8_t>& expected) {
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < actual.size(); ++i) {
        EXPECT_EQ(actual[i], expected[i]) << "section offset " << i;
    }
}

TEST(DefaultComponentsTest, FreshSettingsFileGivesTheBuiltInSectionAndListsEveryKey) {
    MaskProject p("{}", {.bFreshSettings = true});
    ASSERT_FALSE(std::filesystem::exists(p.settingsFile()));
    CMSKDefaultReader reader(theApp());
    EXPECT_EQ(reader.Generate(), 0);  // no "!DEFAULT_COMPONENTS": the file's defaults stay
    EXPECT_EQ(p.ProgressLines().back(), "  ... keine !DEFAULT_COMPONENTS´ -> Standard verwenden");
    ExpectSameBytes(Section(reader), ExpectedSection(FreshDefaults()));

    // The file after the write-back: every key of a section in reading order, hex keys as "0x%X".
    const std::string file = readBytes(p.settingsFile());
    EXPECT_NE(file.find("[RES_MSK_BACKGROUND-Header]\nnTyp=1\nnUserType=0\nnFlags=8192\n"
                        "[RES_MSK_BACKGROUND-Level0]\nnX=0\nnY=0\nnWidth=200\nnHeight=100\n"
                        "[RES_MSK_BACKGROUND-Level1]\nnCaptionID=0\nnPasswordLevel=0\nnBGColor=0xFFFFFF\n"
                        "nWholeHeigth=100\nnTitleFGColor=16777215\nnTitleBGColor=0\nnFontVectorID=0\n"
                        "[RES_MSK_BACKGROUND-Level2]\nnBitmapID=0\n[RES_MSK_BACKGROUND-Level3]\n"
                        "nBedienbarDataPointID=0\n[RES_MSK_BITMAP-Header]\n"),
              std::string::npos)
        << file.substr(0, 600);
    // The keys read twice are listed once, with the value of the first read.
    EXPECT_NE(file.find("[RES_MSK_COMBOBOX-Level0]\nnX=32\nnY=64\nnWidth=100\nnComboHeight=3\nnLogDatapointID=0\n"
                        "nPassword=0\nnPolltime=1000\nnFGColor=0x0\nnBGColor=0xFFFFFF\nnIDFont=0\n"
                        "[RES_MSK_COMBOBOX-Level2]\n"),
              std::string::npos);
    // The key of the section spelled "RES_MSK_PrOGRESSBAR-Level4" joins the section of that name.
    EXPECT_NE(file.find("nSichtbarKennwortebene=0\nnBGScaleColor=0xFFFFFF\n[RES_MSK_SOFTBUTTON-Header]"),
              std::string::npos);
    EXPECT_EQ(file.find("PrOGRESSBAR"), std::string::npos);
    EXPECT_NE(file.find("[RES_MSK_BITMAP-Level1]\nnLogDataPointID=0\nnPolltime=1000\nnBMPCount=0\n"
                        "fFrom[0]=0.000000\nfFrom[1]=0.000000\nfFrom[2]=0.000000\n"),
              std::string::npos);

    // A second reading of the completed file gives the same section.
    CMSKDefaultReader again(theApp());
    ExpectSameBytes(Section(again), ExpectedSection(FreshDefaults()));
    EXPECT_EQ(readBytes(p.settingsFile()), file);
}

TEST(DefaultComponentsTest, UnwritableFileGivesEveryFieldItsOwnDefault) {
    MaskProject p("{}");
    p.dir().write("blocked", "a file where the settings folder would be");
    CMSKDefaultReader reader(theApp(), (p.dir() / "blocked" / "Tarvik.SET").string());
    std::vector<ExpectedDefault> table = FreshDefaults();
    for (ExpectedDefault& d : table) {
        if (d.nTyp == 11 || d.nTyp == 16) {
            std::erase_if(d.fields, [](const FieldValue& f) { return f.nOffset >= 200 && f.nWidth == 2; });
        }
    }
    ExpectSameBytes(Section(reader), ExpectedSection(table));
}

TEST(DefaultComponentsTest, SettingsValuesAndTheirForms) {
    MaskProject p("{}", {.nColorDepth = 24, .bFreshSettings = true});
    // Hex without prefix gives the built-in default and stays; a short value is the
    // default written back; decimal and float keys are taken as they stand.
    p.dir().write("settings/Tarvik.SET",
                  "[RES_MSK_BACKGROUND-Level1]\nnBGColor=FFFFFF\nnTitleFGColor=255\n"
                  "[RES_MSK_LINE-Level0]\nnColor=0x12\nnThickness=300\nnX2=7\n"
                  "[res_msk_progressbar-level4]\nnBGScaleColor=0x0000FF\n"
                  "[RES_MSK_DATALOGGER-Level0]\nfMoveFactor=0.5\n"
                  "[RES_MSK_EDIT-Level1]\nnEEpromAdress=-2\n");
    CMSKDefaultReader reader(theApp());
    const LeReader bg(reader.Record(1));
    EXPECT_EQ(bg.u32(32), 0xFFFFFFu);  // nBGColor: "FFFFFF" is not read, the built-in white (swapped: white)
    EXPECT_EQ(bg.u32(36), 0xFF0000u);  // nTitleFGColor 255 (red) with red and blue swapped for 24 bits
    const LeReader line(reader.Record(15));
    EXPECT_EQ(line.u32(24), 0x120000u);                         // nColor 0x12, swapped
    EXPECT_EQ(line.u8(28), 300 & 0xFF);                         // nThickness cut to its byte
    EXPECT_EQ(line.u16(20), 7u);                                // nX2
    EXPECT_EQ(LeReader(reader.Record(7)).u32(140), 0xFF0000u);  // the section name compared ignoring case
    EXPECT_EQ(LeReader(reader.Record(10)).f32(36), 0.5f);
    EXPECT_EQ(LeReader(reader.Record(4)).u32(28), 0xFFFFFFFEu);
    EXPECT_NE(readBytes(p.settingsFile()).find("nBGColor=FFFFFF\n"), std::string::npos);
}

// A project whose "!DEFAULT_COMPONENTS" holds a static text, a display field,
// a key, then "!DEFAULT_DESKTOP": the first two override their defaults level
// by level, the key changes nothing.
TEST(DefaultComponentsTest, DefaultComponentsMaskOverridesItsTypes) {
    MaskProject p(R"json({"masks": [
        {"name": "!DEFAULT_COMPONENTS", "id": 1, "kind": 1, "fields": {"width": 200, "height": 100, "wholeHeight": 100,
         "bgColor": 16777215, "titleFgColor": 16777215},
         "elements": [
           {"field": 1, "id": 2, "type": "displayField", "kind": 4, "x": 5, "y": 6,
            "fields": {"width": 40, "height": 9, "fgColor": 255, "bgColor": 16777215, "fontScaleFactor": 1}},
           {"field": 2, "id": 3, "type": "displayField", "kind": 0, "x": 7,
            "fields": {"width": 32, "height": 8, "bgColor": 16777215, "fontScaleFactor": 1, "prePrecision": 3,
                       "postPrecision": 1, "pollTime": 1000, "bgColors": [16777215, 16777215, 16777215, 16777215, 16777215]}},
           {"field": 3, "id": 4, "type": "key", "kind": 0, "fields": {"keyCode": 112}}]},
        {"name": "!DEFAULT_DESKTOP", "id": 5, "fields": {"width": 320, "height": 240}}]})json");
    CMSKDefaultReader reader(theApp());
    const std::vector<std::uint8_t> fresh = Section(reader);
    EXPECT_EQ(reader.Generate(), 1);
    EXPECT_EQ(p.ProgressLines().back(), "  ... Default Werte wurden aus !DEFAULT_COMPONENTS gelesen");
    EXPECT_TRUE(p.Messages().empty());
    const std::vector<std::uint8_t> section = Section(reader);

    // Static text (type 6 at 736): its Level0 and Level1 from the mask (Level1 differs: the colour).
    const RecordBytes statictext(section.begin() + 736, section.begin() + 736 + 116);
    EXPECT_EQ(statictext, ExpectedRecord(116, {{0, 1, 6},
                                               {4, 4, kMaskOffset},
                                               {8, 4, 0x100000 | 0x10000000},
                                               {12, 4, 116},
                                               {16, 2, 5},
                                               {18, 2, 6},
                                               {20, 2, 40},
                                               {22, 2, 9},
                                               {24, 4, 2000000},  // nTextID: the text offset, always
                                               {28, 4, 255},
                                               {32, 4, kWhite},
                                               {36, 1, 1}}));
    // Display field (type 3 at 296): Level3 differs (nPrePrecision 3), Level4 stays the file's.
    const RecordBytes label(section.begin() + 296, section.begin() + 296 + 188);
    EXPECT_EQ(label, ExpectedRecord(188, {{0, 1, 3},
                                          {4, 4, kMaskOffset},
                                          {8, 4, 0x1000 | 0x100000 | 0x70000000},
                                          {12, 4, 188},
                                          {16, 2, 7},
                                          {20, 2, 32},
                                          {24, 4, 3000000},  // nLogDataPointID: the offset, always
                                          {32, 4, kWhite},
                                          {36, 1, 1},
                                          {38, 2, 8},
                                          {92, 4, kWhite},
                                          {96, 4, kWhite},
                                          {100, 4, kWhite},
                                          {104, 4, kWhite},
                                          {108, 4, kWhite},
                                          {116, 1, 3},
                                          {117, 1, 1},
                                          {120, 4, 1000}}));
    // The key's default (at 2256) and every other type stay as read from the file.
    for (const std::size_t at : {84u, 484u, 580u, 852u, 2256u, 2360u}) {
        EXPECT_EQ(section[at + 8], fresh[at + 8]) << at;
        EXPECT_TRUE(std::equal(section.begin() + at, section.begin() + at + 40, fresh.begin() + at)) << at;
    }
    // The default table now compares against the mask's values.
    EXPECT_EQ(LeReader(DefaultRecord(6)).u32(28), 255u);
}

TEST(DefaultComponentsTest, UnknownElementStopsAndMissingDesktopIsReported) {
    MaskProject unknown(R"json({"masks": [{"name": "!DEFAULT_COMPONENTS", "id": 1,
        "elements": [{"field": 1, "id": 2, "type": "ignored"}]}]})json");
    CMSKDefaultReader reader(theApp());
    EXPECT_EQ(reader.Generate(), 0);
    EXPECT_EQ(unknown.Messages(),
              (std::vector<LoggedMessage>{{22,
                                           "Es wurde ein unbekanntes Element in der !DEFAULT_COMPONENTS definiert ! "
                                           "Generierung abgebrochen!",
                                           "", 0}}));
}

TEST(DefaultComponentsTest, MissingDesktopIsReported) {
    MaskProject p(R"json({"masks": [{"name": "!DEFAULT_COMPONENTS", "id": 1}, {"name": "MAIN", "id": 2}]})json");
    CMSKDefaultReader reader(theApp());
    EXPECT_EQ(reader.Generate(), 1);
    EXPECT_EQ(p.Messages(), (std::vector<LoggedMessage>{{21, "Die Default Maske '!DEFAULT_DESKTOP' fehlt !", "", 0}}));
}

}  // namespace
}  // namespace tarvik::test
