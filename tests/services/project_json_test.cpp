// The JSON project format: validation naming the first bad value by its JSON
// path, the round trip through the database, and imports that fail whole.
#include "services/project_json.h"
#include "services/project_model.h"
#include "support/damaged_database.h"
#include "support/project_fixture.h"

#include "large_project.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace tarvik {
namespace {

// The round trip, the failed import and the streaming export all start from this model, so an edit
// here changes what three tests cover. References chain through it: data point 1 names device 2,
// which names driver 1. The mask elements show both ways to give a type, by name as in "list" and
// by number as in 17.
constexpr const char* kWholeModel = R"json({
  "format": "tarvik-project", "version": 1, "defaultLanguage": 1031,
  "drivers": [{"number": 1, "name": "Serial", "type": "RS232", "secondText": "9600", "parameters": "8N1",
               "dll": "KSERIAL"}],
  "devices": [{"number": 2, "name": "PLC", "type": "S7", "driver": 1, "node": "2", "parameters": "a;b;c"}],
  "dataPoints": [{"id": 1, "name": "Temp", "type": 128, "device": 2, "unit": "°C", "sigMax": "100",
                  "argA": "DB10.DBD0"}],
  "texts": [{"id": 1, "logicalId": 3, "texts": {"1031": "Temperatur", "1033": "Temperature"}},
            {"id": 2, "unused": true, "texts": {"1031": "Druck"}}],
  "bitmaps": [{"id": 1, "file": "logo.bmp", "logicalId": 2}],
  "fonts": [{"id": 1, "file": "arial.ttf"}],
  "menus": [{"id": 1, "file": "main.mnu"}],
  "calendars": [{"id": 1, "name": "Week", "actions": [{"kind": 1, "table": 0, "params": [1, 0, 0, 0, 0, 0]}],
                 "switchTimes": [{"table": 0, "entries": [[6, 0, 1, 0]]}]}],
  "masks": [{"name": "MAIN", "id": 10, "fields": {"width": 320, "caption": 1},
             "elements": [{"field": 1, "id": 11, "type": "list", "fields": {"columnSet": 31,
                           "columnTexts": [0, 0, 0, 0, 0, 0, 0, 0, 0, 0]}, "unnamed": {"0x1c0": "0102"}},
                          {"field": 2, "id": 12, "type": 17}]}]
})json";

// Goes import, read, export, then imports that export into a second fixture and reads again.
// Comparing the two texts alone would miss a field that the export drops, since both texts would
// lack it. The comparison of the two structures catches that loss.
TEST(ProjectJsonTest, ImportExportImportGivesTheSameExport) {
    test::ProjectFixture f(kWholeModel);
    const auto first = f.model().ReadModel();
    ASSERT_TRUE(first);
    const std::string exported = ProjectToJson(*first);
    test::ProjectFixture again(exported);
    const auto second = again.model().ReadModel();
    ASSERT_TRUE(second);
    EXPECT_EQ(ProjectToJson(*second), exported);
    EXPECT_EQ(*second, *first);
    // Check() returns a collection of complaints, so an empty one means the imported model is
    // consistent.
    EXPECT_TRUE(f.model().Check().empty());
}

TEST(ProjectJsonTest, NamesTheFirstBadValueByItsPath) {
    struct Case {
        std::string json;
        const char* path;
    };
    const Case cases[] = {
        {R"({"drivers": [{"number": 1, "parameters": ")" + std::string(257, 'p') + R"("}]})",
         "$.drivers[0].parameters"},
        {R"({"dataPoints": [{"id": 1, "name": "a"}, {"id": 2, "name": "a"}]})", "$.dataPoints[1].name"},
        {R"({"dataPoints": [{"id": -1, "name": "a"}]})", "$.dataPoints[0].id"},
        {R"({"devices": [{"number": 2, "node": "12345678901"}]})", "$.devices[0].node"},
        {R"({"texts": [{"id": 1, "texts": {"1031": ")" + std::string(261, 't') + R"("}}]})", "$.texts[0].texts.1031"},
        {R"({"texts": [{"id": 1, "text": {}}]})", "$.texts[0].text"},
        {R"({"masks": [{"name": "M", "id": 1, "elements": [{"field": 1, "id": 2, "type": "key",
             "fields": {"keyCod": 1}}]}]})",
         "$.masks[0].elements[0].fields"},
        {R"({"masks": [{"name": "M", "id": 1, "elements": [{"field": 1, "id": 2, "type": "key",
             "fields": {"keyCode": 70000}}]}]})",
         "$.masks[0].elements[0].fields"},
        {R"({"masks": [{"name": "M", "id": 1, "elements": [{"field": 1, "id": 2, "type": "key",
             "unnamed": {"0x04a": "01"}}]}]})",
         "$.masks[0].elements[0].unnamed.0x04a"},
        {R"({"masks": [{"name": "M", "id": 1}, {"name": "N", "id": 1}]})", "$.masks[1].id"},
        {R"({"masks": [{"name": "M", "id": 1, "elements": [{"field": 1, "id": 2, "type": "key"},
             {"field": 2, "id": 3, "type": "key"}, {"field": 3, "id": 2, "type": "key"}]}]})",
         "$.masks[0].elements[2].id"},
        {R"({"masks": [{"name": "0123456789012345678901234567890", "id": 1}]})", "$.masks[0].name"},
        {R"({"calendars": [{"id": 1, "switchTimes": [{"table": 30}]}]})", "$.calendars[0].switchTimes[0].table"},
        {R"({"version": 2})", "$.version"},
        // Every text a record holds in the code page: no NUL, no character the code page lacks.
        {R"({"dataPoints": [{"id": 1, "name": "AB\u0000CD"}]})", "$.dataPoints[0].name"},
        {R"({"dataPoints": [{"id": 1, "name": "Druck Ω"}]})", "$.dataPoints[0].name"},
        {R"({"dataPoints": [{"id": 1, "name": "a", "unit": "m³/h ✓"}]})", "$.dataPoints[0].unit"},
        {R"({"dataPoints": [{"id": 1, "name": "a", "argB": "\u0000"}]})", "$.dataPoints[0].argB"},
        {R"({"drivers": [{"number": 1, "dll": "Ж"}]})", "$.drivers[0].dll"},
        {R"({"devices": [{"number": 2, "name": "Kessel ←"}]})", "$.devices[0].name"},
        {R"({"bitmaps": [{"id": 1, "file": "logo\u2603.bmp"}]})", "$.bitmaps[0].file"},
        {R"({"calendars": [{"id": 1, "name": "Woche 🗓"}]})", "$.calendars[0].name"},
        {R"({"masks": [{"name": "HAUPT→", "id": 1}]})", "$.masks[0].name"},
        {R"({"texts": [{"id": 1, "texts": {"1031": "a\u0000b"}}]})", "$.texts[0].texts.1031"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(ProjectFromJson(c.json, &error)) << c.json.substr(0, 80);
        EXPECT_EQ(error.rfind(std::string(c.path) + ":", 0), 0u) << "expected " << c.path << ", got " << error;
    }
}

// Element IDs are unique within a mask: the second element with an ID is
// refused by its path, whether the rows come grouped (import) or in any order
// (a model in memory); the same ID in another mask, or the mask's own ID, is fine.
TEST(ProjectJsonTest, AnElementIdGivenTwiceInAMaskIsRefusedAtTheSecond) {
    const char* twice = R"({"masks": [{"name": "A", "id": 1, "elements": [{"field": 1, "id": 7, "type": "key"}]},
      {"name": "M", "id": 2, "elements": [{"field": 1, "id": 7, "type": "key"}, {"field": 2, "id": 2, "type": "key"},
        {"field": 4, "id": 8, "type": "line"}, {"field": 9, "id": 7, "type": "rectangle"}]}]})";
    std::string error;
    EXPECT_FALSE(ProjectFromJson(twice, &error));
    EXPECT_EQ(error, "$.masks[1].elements[3].id: element ID 7 is given twice in the mask");

    std::string fine(twice);
    fine.replace(fine.rfind("\"id\": 7"), 7, "\"id\": 9");
    const auto data = ProjectFromJson(fine, &error);
    ASSERT_TRUE(data) << error;
    EXPECT_FALSE(ValidateProject(*data)) << *ValidateProject(*data);

    // The rows of a model in memory, in any order.
    ProjectData shuffled = *ProjectFromJson(fine, &error);
    shuffled.maskElements.back().nId = 8;
    std::reverse(shuffled.maskElements.begin(), shuffled.maskElements.end());
    EXPECT_EQ(ValidateProject(shuffled), "$.masks[0].elements[1].id: element ID 8 is given twice in the mask");
    test::ProjectFixture f(fine);
    EXPECT_EQ(f.model().ReplaceModel(shuffled), 0);
    EXPECT_NE(f.model().lastError().find("element ID 8 is given twice in the mask"), std::string::npos)
        << f.model().lastError();
}

// Counterpart to the refusals above: Ω, ✓ and Ж are errors in the name, unit or dll of a record,
// yet pass in a translated text, which is not bound to the code page. Ö, ° and € exist in the code
// page and so pass in records too.
TEST(ProjectJsonTest, CodePageCharactersInRecordsAndAnyCharacterInTextsAreAccepted) {
    std::string error;
    const auto data = ProjectFromJson(R"({"dataPoints": [{"id": 1, "name": "Öl-Temp €", "unit": "°C"}],
      "texts": [{"id": 1, "texts": {"1031": "Ω ✓ Ж 🗓"}}]})",
                                      &error);
    ASSERT_TRUE(data) << error;
    // The name equals the literal of this source, so the import checks that the code page can hold
    // it but leaves the conversion to a later step.
    EXPECT_EQ(data->dataPoints[0].strName, "Öl-Temp €");
}

// The third argument names the source and leads the message. The wording after "error:" for broken
// JSON comes from the JSON library and is compared in full, so a library release that rewords it
// would fail here.
TEST(ProjectJsonTest, TextsThatAreNoJsonGiveLineColumnAndTheLibrarysReason) {
    struct Case {
        std::string json;
        const char* expected;
    };
    const Case cases[] = {
        {"{\"dataPoints\": [\n  {\"id\": 1e400, \"name\": \"x\"}]}",
         "in.json:2:14: error: number overflow parsing '1e400'"},
        {R"({"drivers": [)",
         "in.json:1:14: error: syntax error while parsing value - unexpected end of input; expected '[', '{', or a "
         "literal"},
        {"{\"a\": 1,\n\n \"b\" 2}",
         "in.json:3:6: error: syntax error while parsing object separator - unexpected number "
         "literal; expected ':'"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(ProjectFromJson(c.json, &error, "in.json"));
        EXPECT_EQ(error, c.expected);
    }
    // A value that is valid JSON but breaks the format has no line and column; the message carries
    // the source name and the path instead.
    std::string error;
    EXPECT_FALSE(ProjectFromJson(R"({"version": 2})", &error, "in.json"));
    EXPECT_EQ(error, "in.json: error: $.version: 2 lies outside 1 .. 1");
}

// Covers two stages of failure. A text can be refused by ProjectFromJson, before there is data to
// store, and data that parsed well can be refused by ReplaceModel. Neither may change what the
// database holds.
TEST(ProjectJsonTest, AFailedImportLeavesTheOldModelUntouched) {
    test::ProjectFixture f(kWholeModel);
    const std::string before = ProjectToJson(*f.model().ReadModel());
    std::string error;
    // A text entry without a single language is refused.
    ASSERT_FALSE(ProjectFromJson(R"({"texts": [{"id": 1, "texts": {}}]})", &error));
    ProjectData bad = *ProjectFromJson(kWholeModel, &error);
    // Adding the unknown field after parsing gets it past the checks of ProjectFromJson, so
    // ReplaceModel has to find it. The rest of the data equals the stored model, so a replacement
    // broken off midway would show as missing records.
    bad.maskElements.back().fields["nonsense"] = {1};
    // ReplaceModel returns 0 on failure and 1 on success, the reverse of GetMaskElementByIndex,
    // where 0 means success.
    EXPECT_EQ(f.model().ReplaceModel(bad), 0);
    // Reading through another model opened by the fixture compares what is stored, not what the
    // first model may still hold in memory.
    EXPECT_EQ(ProjectToJson(*f.openAnother()->ReadModel()), before);
}

}  // namespace
}  // namespace tarvik

namespace tarvik {
namespace {

// Ties the documentation to the importer: a change of the format that breaks the printed example
// fails here. Only the first json block of the document is tried.
TEST(ProjectJsonTest, TheDocumentedExampleImports) {
    const std::string doc = test::readBytes(std::filesystem::path(TARVIK_SOURCE_DIR) / "docs" / "project-model.md");
    const std::size_t start = doc.find("```json\n");
    ASSERT_NE(start, std::string::npos);
    // The opening fence "```json\n" is 8 characters long, so start + 8 is the first character of
    // the example. Searching from there finds the closing fence rather than the opening one again.
    const std::size_t end = doc.find("```", start + 8);
    std::string error;
    const auto data = ProjectFromJson(doc.substr(start + 8, end - start - 8), &error);
    ASSERT_TRUE(data) << error;
    // The mask itself takes an entry in maskElements beside its elements, so two entries can be
    // one mask with one element.
    EXPECT_EQ(data->maskElements.size(), 2u);
}

}  // namespace
}  // namespace tarvik

namespace tarvik {
namespace {

// Float fields travel as numbers and reach the structure as their float
// pattern; text fields travel as strings and reach it in the code page,
// zero-terminated.
TEST(ProjectJsonTest, FloatAndTextFieldsReachTheStructure) {
    test::ProjectFixture f(R"json({"masks": [{"name": "M", "id": 1, "elements": [
        {"field": 1, "id": 2, "type": "touchKey", "kind": 1,
         "fields": {"incDecValue": 2.5, "text": "Kühler", "function": 12}},
        {"field": 2, "id": 3, "type": "colourAutomation",
         "fields": {"from": [0, 10.5, -1, 0, 0, 0, 0, 0, 0, 1e10], "count": 3}}]}]})json");
    // The same structure is filled twice, first with the touch key and then with the colour
    // automation. The offsets below therefore depend on which call came last.
    MaskStructure s;
    ASSERT_EQ(f.model().GetMaskElementByIndex(1, "M", s), 0);
    // In 0x40200000 the exponent bits are 128, which stands for a factor of 2, and the fraction
    // bits give 1.25; 1.25 times 2 is 2.5.
    EXPECT_EQ(s.u32(0xb8), 0x40200000u);  // 2.5f
    // ü takes two bytes in UTF-8 but the single byte 0xFC in the code page. The closing 0 is part
    // of the comparison, so a missing terminator fails the test.
    const std::uint8_t text[] = {'K', 0xFC, 'h', 'l', 'e', 'r', 0};
    EXPECT_TRUE(std::equal(std::begin(text), std::end(text), s.bytes.begin() + 0xbc));
    ASSERT_EQ(f.model().GetMaskElementByIndex(2, "M", s), 0);
    // "from" is an array of ten floats of 4 bytes starting at 0x54. Index 1 therefore lies at +4,
    // index 2 at +8 and the last, index 9, at +36. The 16-bit count stands just before the array,
    // at 0x50.
    EXPECT_EQ(s.u32(0x54 + 4), 0x41280000u);   // 10.5f
    EXPECT_EQ(s.u32(0x54 + 8), 0xBF800000u);   // -1.0f
    EXPECT_EQ(s.u32(0x54 + 36), 0x501502F9u);  // 1e10f
    EXPECT_EQ(s.u16(0x50), 3u);

    // The export shows the same numbers and texts again.
    const std::string exported = ProjectToJson(*f.model().ReadModel());
    EXPECT_NE(exported.find("\"incDecValue\": 2.5"), std::string::npos) << exported;
    EXPECT_NE(exported.find("\"text\": \"Kühler\""), std::string::npos) << exported;
    // The input said 1e10, but the export writes the number out with a decimal point. 1e10 fits a
    // float exactly, so no rounding error appears in the digits.
    EXPECT_NE(exported.find("10000000000.0"), std::string::npos) << exported;
}

// Each case puts a different "fields" object into the same touch key. The reason is searched for
// inside the message, so its path and the rest of its wording are left open here.
TEST(ProjectJsonTest, RefusesTextsLongerThanTheirFieldAndFloatsOutOfRange) {
    struct Case {
        const char* fields;
        const char* reason;
    };
    // The first text has 40 characters where the field takes 31. 1e39 is a valid JSON number but
    // exceeds the largest float, about 3.4e38. The string "1.0" is refused because a float field
    // takes a number or a pattern, and text that merely looks like a number is neither.
    const Case cases[] = {
        {R"({"text": "0123456789012345678901234567890123456789"})", "longer than the 31"},
        {R"({"text": 5})", "a text is expected"},
        {R"({"incDecValue": 1e39})", "too large for a float"},
        {R"({"incDecValue": "1.0"})", "a number or a pattern"},
    };
    for (const Case& c : cases) {
        // The case brings the braces of its own "fields" object. The tail "}]}]}" then closes the
        // element, the element list, the mask, the mask list and the document, in that order.
        const std::string json = std::string(R"({"masks": [{"name": "M", "id": 1, "elements": [)") +
                                 R"({"field": 1, "id": 2, "type": "touchKey", "fields": )" + c.fields + "}]}]}";
        std::string error;
        EXPECT_FALSE(ProjectFromJson(json, &error)) << c.fields;
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
}

}  // namespace
}  // namespace tarvik

namespace tarvik {
namespace {

// The text is read record by record: of several faults the first in the order
// of the file is reported, whatever the kind of its record; a text that is no
// JSON is reported before any fault, wherever it lies; a top-level key given
// twice counts with its later value, and each is checked as it is read.
TEST(ProjectJsonTest, OfSeveralFaultsTheFirstInTheFileIsReported) {
    struct Case {
        const char* json;
        const char* expected;
    };
    // The cases with "frob" and "version" come in pairs with the order swapped, which shows that
    // the position in the file decides and not the kind of fault. In the 1e400 case the unknown
    // key comes first, yet the number overflow is reported, at column 39 where the number ends.
    const Case cases[] = {
        // A fault of the schema in an earlier record before a wrong value in a later one.
        {R"({"dataPoints": [{"id": 1, "name": "a", "unit": "m³ ✓"}, {"id": "x"}]})", "$.dataPoints[0].unit: "},
        {R"({"masks": [{"name": "M→", "id": 1}], "drivers": [{"number": 1, "dll": "Ж"}]})", "$.masks[0].name: "},
        {R"({"dataPoints": [{"id": 1}], "frob": 1})", "$.dataPoints[0].name: missing"},
        {R"({"frob": 1, "dataPoints": [{"id": 1}]})", "$.frob: no such field"},
        {R"({"texts": [{"id": 1, "texts": {}}], "version": 2})", "$.texts[0].texts: "},
        {R"({"version": 2, "texts": [{"id": 1, "texts": {}}]})", "$.version: "},
        // Not JSON further on: the syntax error, as when the text was parsed whole first.
        {"{\"dataPoints\": [{\"id\": 1}],\n \"b\" 2}", "2:6: error: syntax error while parsing object separator"},
        {R"({"frob": 1, "dataPoints": [{"id": 1e400}]})", "1:39: error: number overflow parsing '1e400'"},
        // The earlier value of a key given twice is checked too, then replaced.
        {R"({"dataPoints": [{"id": 1}], "dataPoints": [{"id": 1, "name": "a"}]})", "$.dataPoints[0].name: missing"},
        {R"({"dataPoints": [{"id": 1, "name": "a"}], "dataPoints": 7})", "$.dataPoints: an array is expected"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(ProjectFromJson(c.json, &error)) << c.json;
        // No source name is passed in this test, so a syntax error starts directly with its line
        // and column and a format error directly with its path.
        EXPECT_TRUE(error.starts_with(c.expected)) << "expected " << c.expected << ", got " << error;
    }
    std::string error;
    // The later "dataPoints" replaces the earlier list as a whole, it is not merged. Id 1 and the
    // name "b" occur in both lists, yet neither counts as a duplicate, because uniqueness holds
    // within the list that stays.
    const auto data = ProjectFromJson(R"({"dataPoints": [{"id": 1, "name": "a"}, {"id": 2, "name": "b"}],
      "masks": [{"name": "M", "id": 1}], "dataPoints": [{"id": 1, "name": "b"}], "defaultLanguage": 1033})",
                                      &error);
    ASSERT_TRUE(data) << error;
    ASSERT_EQ(data->dataPoints.size(), 1u);
    EXPECT_EQ(data->dataPoints[0].strName, "b");
    EXPECT_EQ(data->nDefaultLanguage, 1033);
    // Mask M has no elements; the one entry is the mask itself.
    EXPECT_EQ(data->maskElements.size(), 1u);
}

// The streaming export of the model's records, gathered from its chunks.
struct Streamed {
    std::string text;
    std::vector<std::size_t> chunks;  // the size of each chunk handed to the output
};

// ReadModelTo pushes the records into the writer, and finish() must follow to complete the
// document. The output appends the bytes at once, since a string_view does not own them. The
// checks are EXPECT because ASSERT needs a function returning void, and the fault is dereferenced
// only when its check has failed.
Streamed StreamedJson(ProjectModel& model, JsonDefaults defaults) {
    Streamed out;
    ProjectJsonWriter writer(
        [&](std::string_view bytes) {
            out.text.append(bytes);
            out.chunks.push_back(bytes.size());
            return true;
        },
        defaults);
    EXPECT_TRUE(model.ReadModelTo(writer)) << model.lastError();
    EXPECT_TRUE(writer.finish());
    EXPECT_FALSE(writer.fault()) << *writer.fault();
    return out;
}

// Quotes, backslashes, control characters, characters beyond ASCII, empty
// texts and values that equal the import defaults, in every kind of record.
constexpr const char* kAwkwardModel = R"json({
  "defaultLanguage": 1033,
  "drivers": [{"number": 1, "name": "", "type": "", "secondText": "", "parameters": "a\"b\\c\td", "dll": ""},
              {"number": -3, "name": "Bus \"1\"", "dll": "SIMPLC"}],
  "devices": [{"number": 2, "name": "Kessel \\ Öl", "driver": -1, "node": "", "parameters": "x=\"1\";\u00e9"},
              {"number": 0, "name": "", "type": "", "driver": 1}],
  "dataPoints": [{"id": 1, "name": "Ölstand\\1", "description": "50 % \"voll\"", "type": 0, "device": 0,
                  "elementCount": 1, "accessType": 0, "logicalId": 0, "properties": 0, "unit": "°C"},
                 {"id": 4294967295, "name": "Max", "selfDefined": true, "definition": "a\tb", "type": 65535,
                  "device": -1, "eValue": "1e5", "sigMin": "-0", "sigMax": "\u00ff", "measMin": "",
                  "measMax": "9", "accessType": 3, "elementCount": 0, "logicalId": 65535, "argA": "DB1 \"x\"",
                  "argB": "\\\\", "properties": 1}],
  "texts": [{"id": 1, "texts": {"1031": "", "1033": "line\nbreak\t\u0001\u001f\u007f", "1036": "€ \ud83d\ude00 \u2028"}},
            {"id": 2, "logicalId": 0, "unused": true, "texts": {"1033": "\"\\/\b\f\r"}}],
  "bitmaps": [{"id": 1, "file": "logo \"1\".bmp", "logicalId": 0, "unused": false}],
  "fonts": [{"id": 7, "file": "a b.fnt", "unused": true}],
  "menus": [{"id": 1, "file": "m\\n.mnu", "logicalId": 9}],
  "calendars": [{"id": 1}, {"id": 2, "name": "Woche \"A\"", "inUse": false,
                 "actions": [{"kind": 0, "table": 29, "params": [0, 0, 0, 0, 0, 0]}],
                 "switchTimes": [{"table": 3, "entries": []}, {"table": 4, "entries": [[0, 0, 0, 0], [1, 2, 3, 4]]}]}],
  "masks": [{"name": "A \"1\"", "id": 10, "fields": {"width": 320}},
            {"name": "B", "id": 11, "x": 0, "y": 0, "userType": 0, "logicalId": 0, "kind": 0,
             "fields": {"width": 320, "caption": 1},
             "elements": [{"field": 1, "id": 12, "type": "touchKey", "kind": 1,
                           "fields": {"incDecValue": 0.1, "text": "K\"ü\\hler", "function": 12}},
                          {"field": 2, "id": 13, "type": "colourAutomation",
                           "fields": {"from": [0, 10.5, -1, 0, 0, 0, 0, 0, 0, 3.4028234e38], "count": 3}},
                          {"field": 3, "id": 14, "type": 17, "unnamed": {"0x1c0": "0102"}}]}]
})json";

// The streaming export writes byte for byte the document of the whole model,
// with and without the defaults: on every kind of record and field, on
// awkward texts, on an empty model, and on a generated large project.
TEST(ProjectJsonTest, TheStreamingExportWritesTheDocumentOfTheWholeModel) {
    bench::LargeProjectSize large;
    large.nDataPoints = 3000;
    large.nTexts = 1000;
    large.nMasks = 12;
    const struct {
        const char* name;
        std::string json;
        std::optional<ProjectData> data;  // replaces the model when given
    } cases[] = {
        {"whole model", kWholeModel, std::nullopt},
        {"awkward texts", kAwkwardModel, std::nullopt},
        {"empty", "{}", std::nullopt},
        {"masks only", R"({"masks": [{"name": "M", "id": 1}]})", std::nullopt},
        {"generated large project", "{}", bench::LargeProjectData(large)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::ProjectFixture f(c.json);
        if (c.data) {
            ASSERT_EQ(f.model().ReplaceModel(*c.data), 1) << f.model().lastError();
        }
        const auto data = f.model().ReadModel();
        ASSERT_TRUE(data) << f.model().lastError();
        if (c.data) {
            EXPECT_EQ(*data, *c.data);
        }
        for (const JsonDefaults defaults : {JsonDefaults::Keep, JsonDefaults::Omit}) {
            const Streamed streamed = StreamedJson(f.model(), defaults);
            EXPECT_EQ(streamed.text, ProjectToJson(*data, defaults));
            for (const std::size_t chunk : streamed.chunks)
                EXPECT_LE(chunk, std::size_t{1} << 17);
        }
    }
}

// An output that refuses ends the writing: the writer hands it nothing more,
// skips the records that follow, and says so; the model stays usable.
TEST(ProjectJsonTest, AnOutputThatRefusesEndsTheStreamingExport) {
    // The text has to be long enough for a second chunk. A model that fits in one would never
    // reach the call that refuses.
    bench::LargeProjectSize large;
    large.nDataPoints = 5000;
    test::ProjectFixture f("{}");
    ASSERT_EQ(f.model().ReplaceModel(bench::LargeProjectData(large)), 1);
    int calls = 0;
    // The first call makes calls 1 and returns true, the second makes it 2 and returns false. A
    // third call would raise the count, so the final 2 proves that nothing more was handed over.
    ProjectJsonWriter writer([&](std::string_view) { return ++calls < 2; }, JsonDefaults::Omit);
    // The reading itself still succeeds, since a refusing output is no error of the database. The
    // refusal shows in finish() and failed(), while fault() stays empty because it is kept for
    // records that cannot be written.
    EXPECT_TRUE(f.model().ReadModelTo(writer));
    EXPECT_FALSE(writer.finish());
    EXPECT_TRUE(writer.failed());
    EXPECT_FALSE(writer.fault());
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(f.model().ReadModel()->dataPoints.size(), 5000u);
}

// A fault of the database in the middle of a table ends the reading with the
// reason; what came before reached the receiver. A text that is no UTF-8 is no
// JSON: the writer names its record instead of writing it.
TEST(ProjectJsonTest, ReadingRecordByRecordStopsAtAFaultOfTheDatabase) {
    std::string points;
    for (int id = 1; id <= 40; ++id) {
        // Doubled braces stand for single ones in a fmt format. Id 1 gives {"id": 1, "name": "p1",
        // "type": 16}, and later ids are preceded by a comma.
        points += fmt::format(R"({}{{"id": {}, "name": "p{}", "type": 16}})", id > 1 ? ", " : "", id, id);
    }
    test::ProjectFixture f(R"({"dataPoints": [)" + points + R"(], "texts": [{"id": 1, "texts": {"1031": "a"}},
                                                          {"id": 2, "texts": {"1031": "b", "1033": "c"}}]})");
    // Both values are written straight into the database file, because the import would refuse
    // them. 70000 exceeds the 16-bit range of the type, and X'41FF' is an "A" followed by a byte
    // that cannot occur in UTF-8.
    ASSERT_TRUE(test::ExecuteOn(f.databaseFile(), "UPDATE data_points SET type = 70000 WHERE id = 30"));
    ASSERT_TRUE(test::ExecuteOn(f.databaseFile(), "UPDATE texts SET text = X'41FF' WHERE id = 2 AND language = 1033"));
    auto model = f.openAnother();
    ProjectDataReceiver records;
    EXPECT_FALSE(model->ReadModelTo(records));
    EXPECT_EQ(model->lastError(), "Project database '" + f.databaseFile().string() +
                                      "': data point 30: the column 'type' holds 70000, outside 0 .. 65535");
    // Points 1 to 29 arrived before point 30 stopped the reading. The texts are read after the
    // data points, so none of them was reached.
    EXPECT_EQ(records.data.dataPoints.size(), 29u);
    EXPECT_TRUE(records.data.texts.empty());

    // With the type repaired, the reading gets past the data points and comes to the damaged text.
    ASSERT_TRUE(test::ExecuteOn(f.databaseFile(), "UPDATE data_points SET type = 16 WHERE id = 30"));
    std::string text;
    ProjectJsonWriter writer([&](std::string_view bytes) {
        text.append(bytes);
        return true;
    });
    // The reader passes the damaged text on without complaint, and the writer is the one to detect
    // it. Hence the reading succeeds, finish() fails, failed() stays false because the output
    // refused nothing, and fault() names $.texts[1], the record with id 2.
    EXPECT_TRUE(model->ReadModelTo(writer)) << model->lastError();
    EXPECT_FALSE(writer.finish());
    EXPECT_FALSE(writer.failed());
    ASSERT_TRUE(writer.fault());
    EXPECT_TRUE(writer.fault()->starts_with("$.texts[1]: ")) << *writer.fault();
    EXPECT_EQ(text.find("\"c\""), std::string::npos);
}

}  // namespace
}  // namespace tarvik
