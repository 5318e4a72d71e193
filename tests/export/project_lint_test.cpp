// The project linter on real project databases: a sound project without a
// finding, then one project per rule, each with the one fault that rule finds,
// its place and level, and --disable switching it off; the SARIF log checked
// against the schema subset of support/sarif_schema.h.
#include "export/project_lint.h"
#include "graphics/font_file.h"
#include "services/project_json.h"
#include "support/bmp_file.h"
#include "support/captured_log.h"
#include "support/damaged_database.h"
#include "support/device_run.h"
#include "support/project_fixture.h"
#include "support/sarif_schema.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>
#include <map>
#include <regex>
#include <string>

namespace tarvik {
namespace {

using json = nlohmann::json;

// A sound project: every object used, every reference known, every text in
// both enabled languages, every element on the 320 x 240 display.
const char* kSoundProject = R"json({
  "defaultLanguage": 1031,
  "dataPoints": [{"id": 1, "name": "Speed", "type": 16}, {"id": 2, "name": "Level", "type": 16}],
  "texts": [{"id": 1, "texts": {"1031": "Drehzahl", "1033": "Speed"}}],
  "fonts": [{"id": 1, "file": "small.fnt"}],
  "bitmaps": [{"id": 1, "file": "logo.bmp"}],
  "menus": [{"id": 1, "file": "main.mnu"}],
  "masks": [{"name": "MAIN", "id": 10, "kind": 0, "fields": {"width": 320, "height": 240, "bitmap": 1, "menu": 1},
    "elements": [
      {"field": 1, "id": 101, "type": "displayField", "x": 10, "y": 10, "kind": 4,
       "fields": {"font": 1, "text1": 1, "width": 100, "height": 16}},
      {"field": 2, "id": 102, "type": "inputField", "x": 10, "y": 40, "kind": 0,
       "fields": {"font": 1, "dataPoint": 1, "width": 50}},
      {"field": 3, "id": 103, "type": "key", "x": 0, "y": 0, "kind": 1, "fields": {"followUpMask": 10}},
      {"field": 4, "id": 104, "type": "barGraph", "x": 200, "y": 100, "kind": 0,
       "fields": {"dataPoint": 2, "width": 20, "height": 50}}
    ]}]
})json";

// Elements count from 0 here while their field numbers count from 1: Element(p, 0) is field 1 with
// ID 101. The result is a reference into the project, so a fault is planted by assigning to it;
// operator[] creates a key that is not there, which is how a case adds a field such as
// visibilityDataPoint.
json& Element(json& project, int index) {
    return project["masks"][0]["elements"][index];
}

std::string Describe(const std::vector<LintFinding>& findings);

struct Device {
    // Builds the device folder around the database so that the sound project gives no finding. The
    // settings enable the languages 1031 and 1033, the hardware gives the 320 x 240 display the
    // positions are measured against, and small.fnt is the file the project's font 1 names. Tests
    // write over single files afterwards to vary one of these.
    explicit Device(const json& project, int firmware = 220) : fixture(project.dump()) {
        fixture.dir().write("Project/Project.Set", "[Config]\nName=Plant\n\n[Languages/Fonts]\n1031=1\n1033=1\n");
        fixture.dir().write("Project/device/Device.Set", "[Config]\nFWVersion=" + std::to_string(firmware) + "\n");
        fixture.dir().write("Project/device/Hardware/Hardware.xml",
                            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Hardware schema=\"1\" type=\"T\">\n"
                            "  <MaxResourceSize kb=\"512\"/>\n"
                            "  <Display graphic=\"yes\" width=\"320\" height=\"240\" colorDepth=\"16\"/>\n"
                            "</Hardware>\n");
        RasterFontDrawing font;  // characters 32 to 127
        // The pixels stay 0, so the glyphs are blank. That is enough here: a character counts as
        // present when it lies in the font's range, whatever its drawing looks like.
        font.abPixels.assign(static_cast<std::size_t>(font.CharCount()) * font.nHeight * font.nWidth, 0);
        const std::vector<std::uint8_t> bytes = WriteRasterFontFile(font);
        fixture.dir().write("Project/device/FONTS/small.fnt", std::string(bytes.begin(), bytes.end()));
    }

    // The findings as the tool gets them, the records read as they come; the same as of the model read whole.
    std::vector<LintFinding> Lint(std::set<std::string> disabled = {}) {
        const LintOptions options{fixture.deviceFolder(), {}, std::move(disabled)};
        const auto data = fixture.model().ReadModel();
        EXPECT_TRUE(data);
        // Two routes to the same findings: over the model read into memory as a whole, and over
        // the records as they are read from the database. A test that calls Lint checks in passing
        // that both agree in text, place and order. Describe does not print the level, so a
        // difference in level alone would not show.
        const std::vector<LintFinding> whole = LintProject(*data, options);
        const std::optional<std::vector<LintFinding>> read = LintProject(fixture.model(), options);
        EXPECT_TRUE(read) << fixture.model().lastError();
        // A failed read compares as an empty text, and the findings of the whole model are
        // returned, so the calling test can go on.
        EXPECT_EQ(read ? Describe(*read) : std::string(), Describe(whole));
        return read ? *read : whole;
    }

    test::ProjectFixture fixture;
};

std::string Describe(const std::vector<LintFinding>& findings) {
    std::string text;
    for (const LintFinding& f : findings)
        text += f.Place() + ": " + f.strMessage + " [" + f.strRule + "]\n";
    return text;
}

// The ground for the tests below: they plant a fault in this project and count the findings, which
// would mean little if the project had some of its own.
TEST(ProjectLintTest, ASoundProjectHasNoFinding) {
    Device device(json::parse(kSoundProject));
    const std::vector<LintFinding> findings = device.Lint();
    EXPECT_TRUE(findings.empty()) << Describe(findings);
    EXPECT_EQ(LintExitCode(findings), 0);
}

struct RuleCase {
    const char* pszRule;
    std::function<void(json&)> fault;
    const char* pszPlace;
    LintLevel level;
};

// The positions trace as follows: the display field is 100 wide, so at x 300 it runs to 400,
// across the right edge of the 320 display, and gets display-edge, while the input field at x 400
// starts beyond the edge and gets outside-display. A text of 256 characters is too long, and the
// characters ö and ß of the glyph case lie outside the font's range of 32 to 127.
TEST(ProjectLintTest, EachRuleFindsItsFaultAtItsPlace) {
    const RuleCase cases[] = {
        {"unknown-data-point", [](json& p) { Element(p, 0)["fields"]["visibilityDataPoint"] = 9; },
         "mask 'MAIN', element 1 (ID 101)", LintLevel::Error},
        {"unknown-font", [](json& p) { Element(p, 0)["fields"]["font"] = 7; }, "mask 'MAIN', element 1 (ID 101)",
         LintLevel::Error},
        {"unknown-bitmap", [](json& p) { p["masks"][0]["fields"]["bitmap"] = 5; }, "mask 'MAIN', background (ID 10)",
         LintLevel::Error},
        {"unknown-text", [](json& p) { Element(p, 0)["fields"]["text1"] = 8; }, "mask 'MAIN', element 1 (ID 101)",
         LintLevel::Error},
        {"unknown-mask", [](json& p) { Element(p, 2)["fields"]["followUpMask"] = 99; },
         "mask 'MAIN', element 3 (ID 103)", LintLevel::Error},
        {"unknown-menu", [](json& p) { p["masks"][0]["fields"]["menu"] = 4; }, "mask 'MAIN', background (ID 10)",
         LintLevel::Error},
        {"unused-bitmap",
         [](json& p) {
             p["bitmaps"].push_back({{"id", 2}, {"file", "spare.bmp"}});
         },
         "table BITMAP, row 2", LintLevel::Note},
        {"unused-font",
         [](json& p) {
             p["fonts"].push_back({{"id", 2}, {"file", "big.fnt"}});
         },
         "table FONT, row 2", LintLevel::Note},
        {"unused-text",
         [](json& p) {
             p["texts"].push_back({{"id", 2}, {"texts", {{"1031", "Aus"}, {"1033", "Off"}}}});
         },
         "table TEXT, row 2", LintLevel::Note},
        {"unused-menu",
         [](json& p) {
             p["menus"].push_back({{"id", 2}, {"file", "spare.mnu"}});
         },
         "table MENU, row 2", LintLevel::Note},
        {"unused-data-point",
         [](json& p) {
             p["dataPoints"].push_back({{"id", 3}, {"name", "Spare"}, {"type", 16}});
         },
         "table DATAPOINT, row 3", LintLevel::Note},
        {"missing-translation", [](json& p) { p["texts"][0]["texts"].erase("1033"); }, "table TEXT, row 1",
         LintLevel::Warning},
        {"text-too-long", [](json& p) { p["texts"][0]["texts"]["1033"] = std::string(256, 'a'); }, "table TEXT, row 1",
         LintLevel::Warning},
        {"missing-glyph", [](json& p) { p["texts"][0]["texts"]["1033"] = "Gr\u00f6\u00dfe"; },
         "mask 'MAIN', element 1 (ID 101)", LintLevel::Warning},
        {"outside-display", [](json& p) { Element(p, 1)["x"] = 400; }, "mask 'MAIN', element 2 (ID 102)",
         LintLevel::Error},
        {"display-edge", [](json& p) { Element(p, 0)["x"] = 300; }, "mask 'MAIN', element 1 (ID 101)",
         LintLevel::Warning},
        {"duplicate-eeprom-address",
         [](json& p) {
             // Switch and address are set before the copy is taken, so both elements hold address
             // 16. The copy gets its own field number and ID, another data point and another
             // position, which leaves the address as the one thing that clashes. The finding goes
             // to the later element, field 5.
             Element(p, 1)["fields"]["eepromSwitch"] = 1;
             Element(p, 1)["fields"]["eepromAddress"] = 16;
             // A copy by value: push_back may move the array's elements, which would leave a
             // reference into it dangling.
             json second = Element(p, 1);
             second["field"] = 5;
             second["id"] = 105;
             second["y"] = 70;
             second["fields"]["dataPoint"] = 2;
             p["masks"][0]["elements"].push_back(second);
         },
         "mask 'MAIN', element 5 (ID 105)", LintLevel::Error},
    };
    for (const RuleCase& c : cases) {
        SCOPED_TRACE(c.pszRule);
        json project = json::parse(kSoundProject);
        c.fault(project);
        Device device(project);
        // A reference moved away leaves its old object unused: that note may come beside the finding.
        std::vector<LintFinding> findings = device.Lint();
        // For example, with the background's bitmap set to 5 nothing uses bitmap 1 any more, and
        // an unused-bitmap note appears beside unknown-bitmap. Such notes are dropped in the
        // unknown- cases alone, so in the other cases a surplus unused- note still fails the count
        // below.
        std::erase_if(findings, [&c](const LintFinding& f) {
            return f.strRule != c.pszRule && f.strRule.starts_with("unused-") &&
                   std::string_view(c.pszRule).starts_with("unknown-");
        });
        ASSERT_EQ(findings.size(), 1u) << Describe(findings);
        EXPECT_EQ(findings[0].strRule, c.pszRule);
        EXPECT_EQ(findings[0].Place(), c.pszPlace);
        EXPECT_EQ(findings[0].level, c.level);
        // The exit code follows the level: 2 for an error, 1 for a warning and 0 for a note, so a
        // project with nothing but a note does not make the tool fail.
        EXPECT_EQ(LintExitCode(findings), c.level == LintLevel::Error ? 2 : c.level == LintLevel::Warning ? 1 : 0);
        // Other rules may still report here, such as the unused- notes set aside above; disabling
        // is expected to silence the named rule, not to empty the result.
        for (const LintFinding& f : device.Lint({c.pszRule})) {
            EXPECT_NE(f.strRule, c.pszRule);
        }
    }
}

// A device palette file: the 24-byte header and 256 entries, the first ones given, the rest grey.
std::string PaletteFile(const std::vector<test::BmpColour>& first) {
    std::string s = "RIFF";
    // The literal contains zero bytes, so its length is passed; without it the string would end at
    // the first of them. Four bytes of RIFF and these 20 make the 24-byte header.
    s += std::string("\x04\x04\0\0PAL data\x00\x04\0\0\x00\x03\x00\x01", 20);
    for (std::size_t i = 0; i < 256; ++i) {
        const test::BmpColour c = i < first.size() ? first[i] : test::BmpColour{128, 128, 128};
        s += static_cast<char>(c.red);
        s += static_cast<char>(c.green);
        s += static_cast<char>(c.blue);
        s += '\0';
    }
    return s;
}

// A picture of one row.
test::BmpSpec Row(std::uint16_t bits, std::vector<std::uint8_t> pixels, std::vector<test::BmpColour> colours) {
    test::BmpSpec spec;
    // Read before pixels is moved from below; after the move the vector's size could no longer be
    // relied on.
    spec.width = static_cast<std::uint32_t>(pixels.size());
    spec.height = 1;
    spec.bitCount = bits;
    spec.pixels = std::move(pixels);
    spec.colours = std::move(colours);
    return spec;
}

// A 1- or 4-bit picture keeps its pixel values and shows the device palette's first colours: the linter
// names each value the picture uses whose colour the file gives otherwise, with both colours. A value the
// picture does not use, a device without a palette (or its file) and an 8-bit picture give nothing.
TEST(ProjectLintTest, ABitmapWhosePanelColoursDifferFromItsOwn) {
    const test::BmpColour black{0, 0, 0}, white{255, 255, 255}, maroon{128, 0, 0}, red{255, 0, 0}, blue{0, 0, 255};
    // The position in the list is the pixel value: 1 is maroon, 9 red, 12 blue and 15 white. The
    // expected messages depend on this order.
    const std::vector<test::BmpColour> windows16 = {
        black,           maroon, {0, 128, 0}, {128, 128, 0}, {0, 0, 128}, {128, 0, 128}, {0, 128, 128}, {192, 192, 192},
        {128, 128, 128}, red,    {0, 255, 0}, {255, 255, 0}, blue,        {255, 0, 255}, {0, 255, 255}, white};
    // In the first 4-bit case the picture uses the values 0, 12 and 9. Its own table has white at
    // 12 and blue at 9, where the palette has blue and red, so both are named, in the order of the
    // values and not of the pixels. In the next case value 9 is red on both sides, and the
    // differing colours 1 to 8 are not used.
    const struct {
        const char* pszName;
        test::BmpSpec bmp;
        std::vector<test::BmpColour> palette;  // empty: no palette file
        int colorDepth;
        const char* pszMessage;  // nullptr: no finding
    } cases[] = {
        {"1 bit, black and white on the palette's black and maroon", Row(1, {0, 1}, {black, white}), windows16, 16,
         "bitmap 1 'logo.bmp' (1 bit per pixel) keeps its pixel values, which the panel shows in the device "
         "palette's first colours: colour 1 is #FFFFFF in the file and #800000 on the panel"},
        {"1 bit whose colours are the palette's", Row(1, {0, 1}, {black, maroon}), windows16, 16, nullptr},
        {"4 bits: white and blue where the palette has blue and red",
         Row(4, {0, 12, 9}, {black, white, white, white, white, white, white, white, white, blue, white, white, white}),
         windows16, 16,
         "bitmap 1 'logo.bmp' (4 bits per pixel) keeps its pixel values, which the panel shows in the device "
         "palette's first colours: colour 9 is #0000FF in the file and #FF0000 on the panel; colour 12 is #FFFFFF "
         "in the file and #0000FF on the panel"},
        {"4 bits: the colours it does not use differ",
         Row(4, {0, 9}, {black, white, white, white, white, white, white, white, white, red}), windows16, 16, nullptr},
        {"8 bits: mapped by the run", Row(8, {0, 1}, {black, white}), windows16, 16, nullptr},
        {"no palette file", Row(1, {0, 1}, {black, white}), {}, 16, nullptr},
        {"a monochrome display: no palette", Row(1, {0, 1}, {black, white}), windows16, 1, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszName);
        Device device(json::parse(kSoundProject));
        // The sound project names logo.bmp, but Device writes no such file; this puts one in
        // place, and with it the bitmap-colours rule has something to compare.
        device.fixture.dir().write("Project/device/Bitmaps/logo.bmp", test::MakeBmp(c.bmp));
        if (!c.palette.empty()) {
            device.fixture.dir().write("Project/device/Hardware/Palette.pal", PaletteFile(c.palette));
        }
        // Writes the hardware description again with the case's colour depth. The palette file
        // stays, so the monochrome case shows that the display's depth decides and not the
        // presence of the file.
        if (c.colorDepth != 16) {
            device.fixture.dir().write(
                "Project/device/Hardware/Hardware.xml",
                "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Hardware schema=\"1\" type=\"T\">\n"
                "  <MaxResourceSize kb=\"512\"/>\n"
                "  <Display graphic=\"yes\" width=\"320\" height=\"240\" colorDepth=\"" +
                    std::to_string(c.colorDepth) + "\"/>\n</Hardware>\n");
        }
        const std::vector<LintFinding> findings = device.Lint();
        if (c.pszMessage == nullptr) {
            EXPECT_TRUE(findings.empty()) << Describe(findings);
            continue;
        }
        ASSERT_EQ(findings.size(), 1u) << Describe(findings);
        EXPECT_EQ(findings[0].strRule, "bitmap-colours");
        EXPECT_EQ(findings[0].level, LintLevel::Warning);
        EXPECT_EQ(findings[0].Place(), "table BITMAP, row 1");
        EXPECT_EQ(findings[0].strMessage, c.pszMessage);
        EXPECT_TRUE(device.Lint({"bitmap-colours"}).empty());
    }
}

// One mask per element type, each element with every reference it can make broken (the
// switches on, the IDs unknown): the compiler's messages and the linter's findings name
// the same kinds of object in the same order, mask by mask, since both read one table.
TEST(ProjectLintTest, TheCompilerAndTheLinterFollowTheSameReferences) {
    // The unknown IDs run from 901 to 974 without a gap and each appears once, which makes the
    // total at the end of the test easy to check. Fields such as rangeSwitch, fontSwitch or
    // textsFromDataPoint are set to 1 so that the references depending on them count. In some
    // elements the kind field itself holds a reference, as 967 does in T16.
    const char* kBroken = R"json({"masks": [
      {"name": "T0", "id": 1, "kind": 0, "fields": {"bitmap": 901, "caption": 902, "titleFont": 903,
        "offsetDataPoint": 904, "moduleDataPoint": 905, "operableDataPoint": 906}},
      {"name": "T1", "id": 2, "kind": 3, "elements": [{"field": 1, "id": 21, "type": "bitmap", "kind": 907,
        "fields": {"rangeSwitch": 1, "dataPoint": 908, "visibilityDataPoint": 909, "option2000": 1,
          "xDataPoint": 910, "option4000": 1, "yDataPoint": 911, "rangeCount": 2, "rangeBitmaps": [912, 913, 0, 0, 0, 0, 0, 0, 0, 0]}}]},
      {"name": "T2", "id": 3, "kind": 3, "elements": [{"field": 1, "id": 31, "type": "displayField", "kind": 2,
        "fields": {"font": 914, "dataPoint": 915, "exceptionDataPoints": [916, 0, 0, 0, 917],
          "errorTextSwitch": 1, "errorText": 918, "text1": 919, "text2": 920, "visibilityDataPoint": 921}}]},
      {"name": "T3", "id": 4, "kind": 3, "elements": [{"field": 1, "id": 41, "type": "inputField", "kind": 0,
        "fields": {"font": 922, "dataPoint": 923, "operableDataPoint": 924, "visibilityDataPoint": 925}}]},
      {"name": "T4", "id": 5, "kind": 3, "elements": [{"field": 1, "id": 51, "type": "key", "kind": 1,
        "fields": {"followUpMask": 926, "dataPoint": 927}}]},
      {"name": "T5", "id": 6, "kind": 3, "elements": [{"field": 1, "id": 61, "type": "barGraph",
        "fields": {"fontSwitch": 1, "font": 928, "dataPoint": 929, "visibilityDataPoint": 930}}]},
      {"name": "T9", "id": 7, "kind": 3, "elements": [{"field": 1, "id": 71, "type": "softKey", "kind": 1,
        "fields": {"font": 931, "dataPoint": 932, "visibilityDataPoint": 933, "operableDataPoint": 934,
          "text1": 935, "text2": 936}}]},
      {"name": "T10", "id": 8, "kind": 3, "elements": [{"field": 1, "id": 81, "type": "dataLogger", "kind": 937,
        "fields": {"displayKind": 1, "scaleSwitch": 1, "ordFontSwitch": 1, "ordFont": 938, "abzFontSwitch": 1,
          "abzFont": 939, "yDataPoint": 940, "startDataPoint": 941, "endDataPoint": 942,
          "trigger1DataPoint": 943, "trigger2DataPoint": 944, "visibilityDataPoint": 945}}]},
      {"name": "T11", "id": 9, "kind": 3, "elements": [{"field": 1, "id": 91, "type": "comboBox", "kind": 946,
        "fields": {"font": 947, "textsFromDataPoint": 1, "textDataPoint": 948, "visibilityDataPoint": 949,
          "option10000": 1, "operableDataPoint": 950, "entryTexts": [951, 0, 952, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0]}}]},
      {"name": "T12", "id": 10, "kind": 3, "elements": [{"field": 1, "id": 101, "type": "touchKey", "kind": 1,
        "fields": {"font": 953, "text1": 954, "function": 12, "dataPoint": 955, "visibilityDataPoint": 956,
          "operableDataPoint": 957}}]},
      {"name": "T13", "id": 11, "kind": 3, "elements": [{"field": 1, "id": 111, "type": "list",
        "fields": {"font": 958, "visibilityDataPoint": 959, "operableDataPoint": 960, "columnSet": 3,
          "dateFormat": 961, "timeFormat": 962, "filterStateDataPoint": 963, "filterClassDataPoint": 964}}]},
      {"name": "T14", "id": 12, "kind": 3, "elements": [{"field": 1, "id": 121, "type": "rectangle",
        "kind": 655370, "fields": {"visibilityDataPoint": 965}}]},
      {"name": "T15", "id": 13, "kind": 3, "elements": [{"field": 1, "id": 131, "type": "line",
        "kind": 655370, "fields": {"visibilityDataPoint": 966}}]},
      {"name": "T16", "id": 14, "kind": 3, "elements": [{"field": 1, "id": 141, "type": "listBox", "kind": 967,
        "fields": {"font": 968, "textsFromDataPoint": 1, "textDataPoint": 969, "visibilityDataPoint": 970,
          "operableDataPoint": 971, "entryTexts": [972, 973, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0],
          "entryBitmaps": [974, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0]}}]}
    ]})json";
    Device device(json::parse(kBroken), 230);  // the list's filter data points from 2.30
    test::ProjectFixture& fixture = device.fixture;

    // What each message or finding names, mask by mask.
    // The linter first: the compile removes the key the device lacks from the project.
    const auto data = fixture.model().ReadModel();
    ASSERT_TRUE(data);
    std::map<std::string, std::vector<std::string>> linted;
    for (const LintFinding& f : LintProject(*data, {fixture.deviceFolder(), {}, {}})) {
        if (f.strRule.starts_with("unknown-")) {
            linted[f.strMask].push_back(f.strRule.substr(8));  // the noun after "unknown-"
        }
    }
    for (auto& [mask, nouns] : linted) {
        for (std::string& noun : nouns) {
            std::replace(noun.begin(), noun.end(), '-', ' ');
        }
    }
    std::map<std::string, std::vector<std::string>> compiled;
    {
        test::CapturedLog log;
        test::RunDeviceFolder(fixture.deviceFolder());
        // The first group is the mask's name, the second the text after the first colon that
        // follows it. regex_match needs the whole message to fit, so messages about something
        // other than a place in a mask drop out, as do those with another code than 1999.
        const std::regex reference("Maske '([^']+)', [^:]*: (.*)");
        for (const auto& [code, text] : log.Messages()) {
            std::smatch m;
            if (code != 1999 || !std::regex_match(text, m, reference)) {
                continue;
            }
            const std::string what = m[2];
            // The words are tried in this order and the first that occurs decides; a message with
            // none of them counts as a text. A message that named a new kind of object would
            // therefore be taken for a text and show up as a difference from the linter.
            const std::string noun = what.find("Folgemaske") != std::string::npos   ? "mask"
                                     : what.find("Font") != std::string::npos       ? "font"
                                     : what.find("Bitmap") != std::string::npos     ? "bitmap"
                                     : what.find("Datenpunkt") != std::string::npos ? "data point"
                                                                                    : "text";
            compiled[m[1]].push_back(noun);
        }
    }
    // Compares the sequence within each mask, not just the sets. The lookups with operator[] come
    // after this line because they insert an empty entry for a name that is missing, which would
    // alter the map.
    EXPECT_EQ(compiled, linted);
    // Every reference above counted (the list box's entries in turn: text, bitmap, text).
    EXPECT_EQ(compiled["T16"], (std::vector<std::string>{"font", "data point", "data point", "data point", "data point",
                                                         "text", "bitmap", "text"}));
    // The order is not that of the IDs in the JSON: the title font 903 comes first, then the data
    // points 904 to 906, then bitmap 901 and caption 902.
    EXPECT_EQ(compiled["T0"],
              (std::vector<std::string>{"font", "data point", "data point", "data point", "bitmap", "text"}));
    std::size_t count = 0;
    for (const auto& [mask, nouns] : compiled) {
        count += nouns.size();
    }
    // 974 - 901 + 1 = 74 references. Without the total, a reference that both sides overlook would
    // pass unnoticed, since the two maps would still agree.
    EXPECT_EQ(count, 74u);
}

TEST(ProjectLintTest, AMissingGlyphNamesTheCharacters) {
    json project = json::parse(kSoundProject);
    // The text holds ö twice and ß once; the message lists each missing character once, in order
    // of first appearance. The quotation marks are part of the text searched for, so no further
    // character may be listed.
    project["texts"][0]["texts"]["1033"] = "Gr\u00f6\u00dfe \u00f6";
    Device device(project);
    const std::vector<LintFinding> findings = device.Lint();
    ASSERT_EQ(findings.size(), 1u);
    EXPECT_NE(findings[0].strMessage.find("\"\u00f6\u00df\""), std::string::npos) << findings[0].strMessage;
    EXPECT_NE(findings[0].strMessage.find("language 1033"), std::string::npos) << findings[0].strMessage;
}

// A language whose font Device.Set maps onto a device font is checked against that font; a TrueType
// device font has no glyph table to check against.
TEST(ProjectLintTest, TheDeviceFontOfALanguageIsTheFontItsTextsNeed) {
    Device device(json::parse(kSoundProject));
    RasterFontDrawing digits;  // characters 48 to 57: no letters
    digits.nFirstChar = '0';
    digits.nLastChar = '9';
    digits.abPixels.assign(static_cast<std::size_t>(digits.CharCount()) * digits.nHeight * digits.nWidth, 0);
    const std::vector<std::uint8_t> bytes = WriteRasterFontFile(digits);
    device.fixture.dir().write("Project/device/FONTS/Digits.fnt", std::string(bytes.begin(), bytes.end()));
    // An entry reads language, hyphen, font name: texts in 1033 that use the font small are
    // checked against Digits. The German text still goes to small.fnt, which has its letters.
    device.fixture.dir().write("Project/device/Device.Set",
                               "[Config]\nFWVersion=220\n\n[Fonts]\n1033-SMALL=Digits\n1036-SMALL=Digits\n");
    std::vector<LintFinding> findings = device.Lint();
    ASSERT_EQ(findings.size(), 1u) << Describe(findings);  // 1036 is not enabled: its mapping does not count
    EXPECT_EQ(findings[0].strRule, "missing-glyph");
    // Speed gives Sped: the missing letters in order of appearance, the second e left out.
    EXPECT_NE(findings[0].strMessage.find("text 1 (language 1033) holds \"Sped\""), std::string::npos)
        << findings[0].strMessage;

    // Sans exists as a .ttf file and not as a .fnt, so the mapping now leads to a TrueType font.
    // The content written below is not a font, and the expected result is still no finding.
    device.fixture.dir().write("Project/device/Device.Set", "[Config]\nFWVersion=220\n\n[Fonts]\n1033-SMALL=Sans\n");
    device.fixture.dir().write("Project/device/FONTS/Sans.ttf", "not looked at");
    findings = device.Lint();
    EXPECT_TRUE(findings.empty()) << Describe(findings);

    // Of two lines for one language and font (the names differing in case) the later holds.
    device.fixture.dir().write("Project/device/Device.Set",
                               "[Config]\nFWVersion=220\n\n[Fonts]\n1033-SMALL=Sans\n1033-small=Digits\n");
    findings = device.Lint();
    ASSERT_EQ(findings.size(), 1u) << Describe(findings);
    EXPECT_EQ(findings[0].strRule, "missing-glyph");
    // A language listed twice: its later line holds.
    device.fixture.dir().write("Project/Project.Set",
                               "[Config]\nName=Plant\n\n[Languages/Fonts]\n1031=1\n1033=1\n1033=0\n");
    // The mapping onto Digits is still in Device.Set, but with 1033 switched off by its later line
    // no text needs that font.
    findings = device.Lint();
    EXPECT_TRUE(findings.empty()) << Describe(findings);
}

// Import refuses two elements of a mask with one ID; a database written by
// another program (here by SQL) can still hold them: the later one is an error.
TEST(ProjectLintTest, AnElementIdGivenToASecondElementOfTheMask) {
    Device device(json::parse(kSoundProject));
    // Goes to the database directly, past the import, and gives field 3 the ID that field 1
    // already has.
    ASSERT_TRUE(test::ExecuteOn(device.fixture.deviceFolder() / "project.db",
                                "UPDATE mask_fields SET element_id = 101 WHERE mask_name = 'MAIN' AND field_no = 3"));
    const std::vector<LintFinding> findings = device.Lint();
    ASSERT_EQ(findings.size(), 1u) << Describe(findings);
    EXPECT_EQ(findings[0].strRule, "duplicate-element-id");
    EXPECT_EQ(findings[0].level, LintLevel::Error);
    EXPECT_EQ(findings[0].Place(), "mask 'MAIN', element 3 (ID 101)");
    EXPECT_EQ(findings[0].strMessage, "element ID 101 was given to field 1 before");
    EXPECT_TRUE(device.Lint({"duplicate-element-id"}).empty());
}

// The masks come by name: a reference to a mask whose rows come later is known, one to no mask
// is found among the element's other findings in their order.
TEST(ProjectLintTest, AMaskNamedBeforeItsRowsComeIsKnown) {
    json project = json::parse(kSoundProject);
    // The two masks name each other: MAIN refers forward to 20 and ZZZ back to 10. Neither may be
    // reported, though ZZZ sorts after MAIN and its rows come later.
    project["masks"].push_back(json::parse(R"({"name": "ZZZ", "id": 20, "kind": 0,
        "fields": {"width": 320, "height": 240, "bitmap": 1, "baseMask": 10}})"));
    Element(project, 2)["fields"]["followUpMask"] = 20;
    project["masks"][0]["fields"]["baseMask"] = 20;
    {
        Device device(project);
        const std::vector<LintFinding> findings = device.Lint();
        EXPECT_TRUE(findings.empty()) << Describe(findings);
    }
    Element(project, 2)["fields"]["followUpMask"] = 21;
    Element(project, 2)["fields"]["dataPoint"] = 9;
    project["masks"][1]["fields"]["baseMask"] = 22;
    Device device(project);
    // The whole text is compared, so the order counts: within element 3 the unknown mask comes
    // before the unknown data point, and MAIN's findings come before those of ZZZ. MAIN's own
    // baseMask is still 20 and known, so it gives no line.
    EXPECT_EQ(Describe(device.Lint()),
              "mask 'MAIN', element 3 (ID 103): followUpMask names mask 21, which the project does not have "
              "[unknown-mask]\n"
              "mask 'MAIN', element 3 (ID 103): dataPoint names data point 9, which the project does not have "
              "[unknown-data-point]\n"
              "mask 'ZZZ', background (ID 20): baseMask names mask 22, which the project does not have "
              "[unknown-mask]\n");
}

// A mask row the database cannot read ends the lint with the database's message and no finding.
TEST(ProjectLintTest, ADamagedMaskRowGivesTheDatabasesMessage) {
    Device device(json::parse(kSoundProject));
    ASSERT_TRUE(test::ExecuteOn(device.fixture.deviceFolder() / "project.db",
                                "UPDATE mask_fields SET fields = '{' WHERE field_no = 2"));
    // Calls the linter itself and not Device::Lint, which expects the read to succeed. The empty
    // optional stands for a failed read and differs from an empty list, which would mean a project
    // without findings.
    EXPECT_FALSE(LintProject(device.fixture.model(), {device.fixture.deviceFolder(), {}, {}}));
    EXPECT_NE(device.fixture.model().lastError().find("mask 'MAIN' field 2: damaged field text"), std::string::npos)
        << device.fixture.model().lastError();
}

TEST(ProjectLintTest, TheDefaultComponentsAreNoMask) {
    json project = json::parse(kSoundProject);
    // The input field lies at x 900, far beyond the 320 pixels of the display; were this entry
    // taken for a mask, outside-display would report it.
    project["masks"].push_back(json::parse(R"({"name": "!DEFAULT_COMPONENTS", "id": 1, "elements": [
        {"field": 1, "id": 11, "type": "inputField", "x": 900, "y": 0, "kind": 0, "fields": {"width": 50}}]})"));
    Device device(project);
    const std::vector<LintFinding> findings = device.Lint();
    EXPECT_TRUE(findings.empty()) << Describe(findings);
}

TEST(ProjectLintTest, TheSarifLogFitsTheSchemaAndNamesEachPlace) {
    json project = json::parse(kSoundProject);
    // Plants one finding with a place in a mask and one with a place in a table, since the two
    // name their places in the log in different forms.
    Element(project, 0)["fields"]["visibilityDataPoint"] = 9;
    project["bitmaps"].push_back({{"id", 2}, {"file", "spare.bmp"}});
    Device device(project);
    const std::vector<LintFinding> findings = device.Lint();
    ASSERT_EQ(findings.size(), 2u) << Describe(findings);
    const json log = json::parse(LintSarif(findings, device.fixture.databaseFile(), "1.2.3").dump());
    const std::vector<std::string> errors = test::SarifErrors(log);
    EXPECT_TRUE(errors.empty()) << json(errors).dump();

    const json& results = log["runs"][0]["results"];
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[0]["ruleId"], "unknown-data-point");
    EXPECT_EQ(results[0]["level"], "error");
    // The name is made of mask and field number, not of the element ID 101; for the table row
    // below it is table and row number.
    EXPECT_EQ(results[0]["locations"][0]["logicalLocations"][0]["fullyQualifiedName"], "MAIN/1");
    EXPECT_EQ(results[1]["ruleId"], "unused-bitmap");
    EXPECT_EQ(results[1]["level"], "note");
    EXPECT_EQ(results[1]["locations"][0]["logicalLocations"][0]["fullyQualifiedName"], "BITMAP/2");
    const std::string uri = results[0]["locations"][0]["physicalLocation"]["artifactLocation"]["uri"];
    EXPECT_EQ(uri, "file://" + device.fixture.databaseFile().string());
    // Each ruleIndex points at its rule.
    const json& rules = log["runs"][0]["tool"]["driver"]["rules"];
    for (const json& r : results) {
        // A SARIF result gives its rule by ID and by position in the driver's rule list; a rule
        // inserted into the list without the index following would break the second.
        EXPECT_EQ(rules[r["ruleIndex"].get<std::size_t>()]["id"], r["ruleId"]);
    }
}

TEST(ProjectLintTest, TheJsonFormGivesRuleLevelAndPlace) {
    json project = json::parse(kSoundProject);
    project["texts"][0]["texts"].erase("1033");
    Device device(project);
    const json out = json::parse(LintJson(device.Lint()).dump());
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0]["rule"], "missing-translation");
    EXPECT_EQ(out[0]["level"], "warning");
    EXPECT_EQ(out[0]["table"], "TEXT");
    // The row is a number in the JSON, not a text, and counts from 1.
    EXPECT_EQ(out[0]["row"], 1);
    EXPECT_EQ(out[0]["message"], "text 1 has no text in language 1033");
}

}  // namespace
}  // namespace tarvik
