// tarvik-dump --diff: the records added, removed and changed between two images,
// the changed fields by name; on two images of the example that differ in one
// data point and one text, and on records made here.
#include "image/image_diff.h"
#include "tool_run.h"

#include <nlohmann/json.hpp>

#include <filesystem>

namespace tarvik {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;

// Checks the comparison of two images from the inside out: the splitting of a field's name, then
// DiffImages and FormatDiffText on records built in memory, last the tarvik-dump program on
// compiled images. The program test compiles, keeps a copy, edits the project and compiles again
// to the same path, so the copy has to be taken before the second run. It also pins the exit
// codes: 0 for no difference, 1 for differences, 2 for an image that does not exist.
TEST(ImageDiffTest, FieldNamesSplitIntoPartAndName) {
    // The split falls at the dot, or at the colon with its blank, and these belong to neither
    // half. A name with neither has an empty part and is all field.
    const struct {
        const char* name;
        const char* part;
        const char* field;
    } cases[] = {
        {"entry[3].eValue", "entry[3]", "eValue"},
        {"element[12].nX", "element[12]", "nX"},
        {"element[2].nBitmapIDs[1]", "element[2]", "nBitmapIDs[1]"},
        {"row 4: language 1", "row 4", "language 1"},
        {"image length", "", "image length"},
        {"text ID 2000001", "", "text ID 2000001"},
    };
    for (const auto& c : cases) {
        const auto [part, field] = SplitFieldName(c.name);
        EXPECT_EQ(part, c.part) << c.name;
        EXPECT_EQ(field, c.field) << c.name;
    }
}

// A record of an inspection: header and decoded fields; `file` gets its bytes.
InspectedRecord Record(std::vector<std::uint8_t>& file, std::uint16_t nTyp, std::uint32_t nId,
                       std::vector<std::uint8_t> payload, std::vector<std::pair<std::string, int>> fields = {},
                       bool decoded = true) {
    InspectedRecord r;
    // Taken before the file grows, so it points at this record's header. With four payload bytes
    // each, the records of the next test start at 0, 16, 32 and 48.
    r.nOffset = file.size();
    r.hdr.nResID = nId;
    r.hdr.nTyp = nTyp;
    r.hdr.nLength = static_cast<std::uint32_t>(12 + payload.size());
    // The header's 12 bytes stay zero in the file, its values being only in r.hdr, so two files
    // differ in payload bytes only.
    file.resize(file.size() + 12, 0);
    file.insert(file.end(), payload.begin(), payload.end());
    // No decoding at all is not the same as a decoding without fields: the bitmaps below have the
    // first, the removed record the second.
    if (decoded) {
        r.decoding.emplace();
        for (const auto& [name, value] : fields) {
            r.decoding->fields.push_back(DecodedField{12, name, value, {}, {}, false});
        }
    }
    return r;
}

TEST(ImageDiffTest, AddedRemovedChangedFieldsAndBytesOutsideADecoder) {
    std::vector<std::uint8_t> a;
    std::vector<std::uint8_t> b;
    ImageInspection oldImage;
    ImageInspection newImage;
    // A braced list is evaluated from left to right, so the calls of Record append to the file in
    // the order written.
    oldImage.records = {
        Record(a, 7, 1000001, {1, 2, 3, 4}, {}, false),                                 // bitmap, no decoder: bytes
        Record(a, 4, 7000001, {9, 9, 9, 9}, {{"height", 19}, {"glyph[0].width", 10}}),  // two fields
        Record(a, 4, 7000001, {5, 5, 5, 5}, {{"height", 1}}),                           // the same ID once more
        Record(a, 12, 11000001, {0, 0, 0, 0}),                                          // removed
    };
    newImage.records = {
        Record(b, 7, 1000001, {1, 2, 7, 4}, {}, false),
        Record(b, 4, 7000001, {9, 9, 9, 8}, {{"height", 20}, {"glyph[0].width", 10}, {"glyph[1].width", 11}}),
        Record(b, 4, 7000001, {5, 5, 5, 5}, {{"height", 1}}), Record(b, 14, 12000001, {0, 0, 0, 0}),  // added
    };
    const ImageDiff diff = DiffImages(oldImage, a, newImage, b);
    // The bitmap and the first font changed, type 12 is gone and type 14 is new. The second font
    // is the same on both sides and gives no entry.
    ASSERT_EQ(diff.changes.size(), 4u);
    const RecordChange& bitmap = diff.changes[0];
    EXPECT_EQ(bitmap.eKind, RecordChange::Kind::Changed);
    EXPECT_EQ(bitmap.nResID, 1000001u);
    EXPECT_TRUE(bitmap.fields.empty());
    EXPECT_EQ(bitmap.nBytesDiffering, 1u);
    // Counted from the start of the record: 12 header bytes, then the payload's third byte, 3
    // against 7, at 12 + 2 = 14.
    EXPECT_EQ(bitmap.nFirstByteDiffering, 14u);
    const RecordChange& font = diff.changes[1];
    // Both fonts have type 4 and the same ID, so their order of occurrence, counted from 0, tells
    // them apart.
    EXPECT_EQ(font.nOccurrence, 0u);
    // glyph[0].width is 10 in both and left out. glyph[1].width exists only in the new record, so
    // its old value is null, which the text form prints as (none).
    ASSERT_EQ(font.fields.size(), 2u);
    EXPECT_EQ(font.fields[0].strName, "height");
    EXPECT_EQ(font.fields[0].oldValue, 19);
    EXPECT_EQ(font.fields[0].newValue, 20);
    EXPECT_EQ(font.fields[1].strPart, "glyph[1]");
    EXPECT_TRUE(font.fields[1].oldValue.is_null());
    EXPECT_EQ(diff.changes[2].eKind, RecordChange::Kind::Removed);
    EXPECT_EQ(diff.changes[2].nTyp, 12);
    EXPECT_EQ(diff.changes[3].eKind, RecordChange::Kind::Added);
    EXPECT_EQ(diff.changes[3].nResID, 12000001u);
    EXPECT_TRUE(DiffImages(oldImage, a, oldImage, a).same());

    const std::string text = FormatDiffText(diff, "a", "b");
    EXPECT_NE(text.find("    glyph[1]:\n      width: (none) -> 11\n"), std::string::npos) << text;
    EXPECT_NE(text.find("1 byte(s) differ, the first at record offset 14"), std::string::npos) << text;
    EXPECT_NE(text.find("1 added, 1 removed, 2 changed\n"), std::string::npos) << text;
}

// The example compiled twice: the second time with one data point limit and one English text changed.
TEST(ImageDiffTest, TwoImagesOfTheExampleDifferInOneDataPointAndOneText) {
    test::ExampleProject project;
    ASSERT_EQ(project.Compile("Panel1").nExit, 0);
    const fs::path oldImage = project.Dir() / "old.res";
    fs::copy(project.ImageFile("Panel1"), oldImage);

    json model = json::parse(test::readBytes(project.Device("Panel1") / "project.json"));
    // Pins the starting value, so that a changed example fails here and not in the diff's
    // expectations. The project holds the limit as a string, while the diff reports a number.
    ASSERT_EQ(model["dataPoints"][0]["sigMax"], "1200");
    model["dataPoints"][0]["sigMax"] = "1300";
    ASSERT_EQ(model["texts"][0]["texts"]["1033"], "Welcome");
    // Seven letters become five, which is why the image length and the offsets behind this text
    // change too.
    model["texts"][0]["texts"]["1033"] = "Hello";
    const fs::path changed = project.Dir().write("changed.json", model.dump());
    ASSERT_EQ(test::RunProgram({test::kTarvikProject, "import", changed.string(), project.Device("Panel1").string()},
                               project.Dir().path())
                  .nExit,
              0);
    ASSERT_EQ(project.Compile("Panel1").nExit, 0);
    const fs::path newImage = project.ImageFile("Panel1");

    const test::ProcessResult same =
        test::RunProgram({test::kTarvikDump, "--diff", oldImage.string(), oldImage.string()}, project.Dir().path());
    EXPECT_EQ(same.nExit, 0) << same.strErr;
    EXPECT_NE(same.strOut.find("0 added, 0 removed, 0 changed"), std::string::npos) << same.strOut;
    // The JSON form is written a change at a time: with none, its array closes on its line.
    const test::ProcessResult sameJson = test::RunProgram(
        {test::kTarvikDump, "--diff", oldImage.string(), oldImage.string(), "--json"}, project.Dir().path());
    EXPECT_EQ(sameJson.nExit, 0) << sameJson.strErr;
    // ordered_json keeps the keys as inserted, where plain json would sort them to changes, new,
    // old, same. The whole output is compared, indentation and final line break included.
    EXPECT_EQ(sameJson.strOut, nlohmann::ordered_json({{"old", oldImage.string()}, {"new", oldImage.string()},
                                                       {"same", true}, {"changes", nlohmann::ordered_json::array()}})
                                       .dump(2) +
                                   "\n");

    const test::ProcessResult text =
        test::RunProgram({test::kTarvikDump, "--diff", oldImage.string(), newImage.string()}, project.Dir().path());
    EXPECT_EQ(text.nExit, 1) << text.strErr;
    EXPECT_NE(text.strOut.find("    entry[0]:\n      SigMax: 1200 -> 1300\n"), std::string::npos) << text.strOut;

    const test::ProcessResult out = test::RunProgram(
        {test::kTarvikDump, "--diff", oldImage.string(), newImage.string(), "--json"}, project.Dir().path());
    ASSERT_EQ(out.nExit, 1) << out.strErr;
    // With exceptions off, output that is not JSON gives a discarded value, which fails the next
    // check with the output shown.
    const json diff = json::parse(out.strOut, nullptr, false);
    ASSERT_TRUE(diff.is_object()) << out.strOut;
    EXPECT_FALSE(diff["same"].get<bool>());
    std::map<int, json> byType;
    for (const json& c : diff["changes"]) {
        EXPECT_EQ(c["change"], "changed") << c.dump();
        // The type is the key, so the size checked below counts changed types.
        byType[c["type"].get<int>()] = c;
    }
    // The system info (checksum, length), the data point, the text with the ID
    // table's offsets that follow it; nothing else.
    EXPECT_EQ(byType.size(), 4u) << diff.dump(1);
    ASSERT_TRUE(byType.contains(3));
    const json& dp = byType[3]["fields"];
    ASSERT_EQ(dp.size(), 1u) << dp.dump();
    EXPECT_EQ(dp[0]["part"], "entry[0]");
    EXPECT_EQ(dp[0]["name"], "SigMax");
    EXPECT_EQ(dp[0]["old"], 1200);
    EXPECT_EQ(dp[0]["new"], 1300);
    ASSERT_TRUE(byType.contains(6));
    const json& texts = byType[6]["fields"];
    ASSERT_EQ(texts.size(), 1u) << texts.dump();
    EXPECT_EQ(texts[0]["name"], "text ID 2000001");
    std::set<std::string> systemFields;
    // If type 9 were missing, this would walk over a null, which has no elements, and the empty
    // set would fail the comparison below.
    for (const json& f : byType[9]["fields"]) {
        systemFields.insert(f["name"].get<std::string>());
    }
    EXPECT_EQ(systemFields, (std::set<std::string>{"image checksum", "image length"}));
    EXPECT_TRUE(byType.contains(5));

    EXPECT_EQ(test::RunProgram({test::kTarvikDump, "--diff", oldImage.string(), (project.Dir() / "missing").string()},
                               project.Dir().path())
                  .nExit,
              2);
}

}  // namespace
}  // namespace tarvik
