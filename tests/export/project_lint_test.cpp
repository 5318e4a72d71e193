// The project linter on real project databases: a sound project without a
// finding, then one project per rule, each with the one fault that rule finds,
// its place and level, and --disable switching it off; the SARIF log checked
// against the schema subset of support/sarif_schema.h.
#include "export/project_lint.h"
#include "graphics/font_file.h"
#include "services/project_json.h"
#include "support/damaged_database.h"
#include "support/project_fixture.h"
#include "support/sarif_schema.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>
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

json& Element(json& project, int index) {
    return project["masks"][0]["elements"][index];
}

struct Device {
    explicit Device(const json& project) : fixture(project.dump()) {
        fixture.dir().write("Project/Project.Set", "[Config]\nName=Plant\n\n[Languages/Fonts]\n1031=1\n1033=1\n");
        fixture.dir().write("Project/device/Device.Set", "[Config]\nFWVersion=220\n");
        fixture.dir().write("Project/device/Hardware/Hardware.xml",
                            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Hardware schema=\"1\" type=\"T\">\n"
                            "  <MaxResourceSize kb=\"512\"/>\n"
                            "  <Display graphic=\"yes\" width=\"320\" height=\"240\" colorDepth=\"16\"/>\n"
                            "</Hardware>\n");
        RasterFontDrawing font;  // characters 32 to 127
        font.abPixels.assign(static_cast<std::size_t>(font.CharCount()) * font.nHeight * font.nWidth, 0);
        const std::vector<std::uint8_t> bytes = WriteRasterFontFile(font);
        fixture.dir().write("Project/device/FONTS/small.fnt", std::string(bytes.begin(), bytes.end()));
    }

    std::vector<LintFinding> Lint(std::set<std::string> disabled = {}) {
        const auto data = fixture.model().ReadModel();
        EXPECT_TRUE(data);
        return LintProject(*data, {fixture.deviceFolder(), {}, std::move(disabled)});
    }

    test::ProjectFixture fixture;
};

std::string Describe(const std::vector<LintFinding>& findings) {
    std::string text;
    for (const LintFinding& f : findings)
        text += f.Place() + ": " + f.strMessage + " [" + f.strRule + "]\n";
    return text;
}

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
             Element(p, 1)["fields"]["eepromSwitch"] = 1;
             Element(p, 1)["fields"]["eepromAddress"] = 16;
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
        std::erase_if(findings, [&c](const LintFinding& f) {
            return f.strRule != c.pszRule && f.strRule.starts_with("unused-") &&
                   std::string_view(c.pszRule).starts_with("unknown-");
        });
        ASSERT_EQ(findings.size(), 1u) << Describe(findings);
        EXPECT_EQ(findings[0].strRule, c.pszRule);
        EXPECT_EQ(findings[0].Place(), c.pszPlace);
        EXPECT_EQ(findings[0].level, c.level);
        EXPECT_EQ(LintExitCode(findings), c.level == LintLevel::Error ? 2 : c.level == LintLevel::Warning ? 1 : 0);
        for (const LintFinding& f : device.Lint({c.pszRule})) {
            EXPECT_NE(f.strRule, c.pszRule);
        }
    }
}

TEST(ProjectLintTest, AMissingGlyphNamesTheCharacters) {
    json project = json::parse(kSoundProject);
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
    device.fixture.dir().write("Project/device/Device.Set",
                               "[Config]\nFWVersion=220\n\n[Fonts]\n1033-SMALL=Digits\n1036-SMALL=Digits\n");
    std::vector<LintFinding> findings = device.Lint();
    ASSERT_EQ(findings.size(), 1u) << Describe(findings);  // 1036 is not enabled: its mapping does not count
    EXPECT_EQ(findings[0].strRule, "missing-glyph");
    EXPECT_NE(findings[0].strMessage.find("text 1 (language 1033) holds \"Sped\""), std::string::npos)
        << findings[0].strMessage;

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
    findings = device.Lint();
    EXPECT_TRUE(findings.empty()) << Describe(findings);
}

// Import refuses two elements of a mask with one ID; a database written by
// another program (here by SQL) can still hold them: the later one is an error.
TEST(ProjectLintTest, AnElementIdGivenToASecondElementOfTheMask) {
    Device device(json::parse(kSoundProject));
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

TEST(ProjectLintTest, TheDefaultComponentsAreNoMask) {
    json project = json::parse(kSoundProject);
    project["masks"].push_back(json::parse(R"({"name": "!DEFAULT_COMPONENTS", "id": 1, "elements": [
        {"field": 1, "id": 11, "type": "inputField", "x": 900, "y": 0, "kind": 0, "fields": {"width": 50}}]})"));
    Device device(project);
    const std::vector<LintFinding> findings = device.Lint();
    EXPECT_TRUE(findings.empty()) << Describe(findings);
}

TEST(ProjectLintTest, TheSarifLogFitsTheSchemaAndNamesEachPlace) {
    json project = json::parse(kSoundProject);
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
    EXPECT_EQ(results[0]["locations"][0]["logicalLocations"][0]["fullyQualifiedName"], "MAIN/1");
    EXPECT_EQ(results[1]["ruleId"], "unused-bitmap");
    EXPECT_EQ(results[1]["level"], "note");
    EXPECT_EQ(results[1]["locations"][0]["logicalLocations"][0]["fullyQualifiedName"], "BITMAP/2");
    const std::string uri = results[0]["locations"][0]["physicalLocation"]["artifactLocation"]["uri"];
    EXPECT_EQ(uri, "file://" + device.fixture.databaseFile().string());
    // Each ruleIndex points at its rule.
    const json& rules = log["runs"][0]["tool"]["driver"]["rules"];
    for (const json& r : results) {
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
    EXPECT_EQ(out[0]["row"], 1);
    EXPECT_EQ(out[0]["message"], "text 1 has no text in language 1033");
}

}  // namespace
}  // namespace tarvik
