// The recipe and data-logger definitions from real files in a device folder
// against a real project database: the PUMPS block byte by byte, unknown data
// points (message 34), an empty file, a long name, a title in the code page or
// UTF-8, the data-logger file's firmware gate and an unreadable one (message 33).
#include "sections/recipe_definitions.h"

#include "section_fixture.h"

#include <gtest/gtest.h>

namespace tarvik {
namespace {

using namespace test;  // Hex, ToHex, Written, SectionEnvironment

// Data points 12 TEMP, 15 LEVEL (with trailing blanks in the project) and 20 FLOW; 30 is
// known to the run's map of data points but missing from the data point table.
constexpr const char* kProject = R"({"dataPoints": [
  {"id": 12, "name": "TEMP"}, {"id": 15, "name": "LEVEL  "}, {"id": 20, "name": "FLOW"}]})";

// Used here for the filler of a name field: a one-letter name and its NUL leave 30 of the 32 bytes
// at FF. The blank at the start of the repeated text separates the bytes for the reader; Hex skips
// it.
std::string Repeat(std::string_view text, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) {
        out += text;
    }
    return out;
}

// The keys are 3000000 plus the data point number, the form in which the IDs go into the record.
// Call it after the SectionEnvironment is built, because that constructor resets theApp(). GHOST
// has no entry in kProject, so number 30 is found in the map but not in the table.
void KnowDataPoints() {
    for (const auto& [id, name] : {std::pair{"3000012", "TEMP"}, std::pair{"3000015", "LEVEL"},
                                   std::pair{"3000020", "FLOW"}, std::pair{"3000030", "GHOST"}}) {
        theApp().m_mapDataPointIds.Assign(id, name);
    }
}

TEST(RecipeDefinitionsTest, PumpsGivesTheBlockOfTheRecordTable) {
    SectionEnvironment env(kProject);
    KnowDataPoints();
    env.write("Recipe/PUMPS.rdf", "12\r\n15\r\n");
    CRecipeDefinitionsReader reader(theApp(), env.model(), theApp().m_mapDataPointIds);
    EXPECT_EQ(reader.Generate(), 1);
    EXPECT_TRUE(env.messages().empty());
    EXPECT_EQ(ToHex(Written(reader)),
              ToHex(Hex("C0 E1 E4 00 10 00 00 00 54 00 00 00"               // 15000000, type 16, length 84
                        " 48 00 00 00"                                      // block size 72
                        " 50 55 4D 50 53 00 FF FF FF FF FF FF FF FF FF FF"  // "PUMPS"
                        " FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF"
                        " 02 00 00 00"                                      // 2 data points
                        " CC C6 2D 00 38 00 00 00 CF C6 2D 00 3F 00 00 00"  // 3000012 @56, 3000015 @63
                        " 22 54 45 4D 50 22 00 22 4C 45 56 45 4C 22 00 FF")));
    EXPECT_EQ(
        env.log.ProgressLines(),
        (std::vector<std::string>{"Generierte Rezeptdefinitionen:", " ...  (Rezeptdefinition=PUMPS) DataPoint=TEMP",
                                  " ...  (Rezeptdefinition=PUMPS) DataPoint=LEVEL"}));
}

// A line's data point counts when the names handed to the reader know it; the
// process's application object is not asked.
TEST(RecipeDefinitionsTest, TheDataPointNamesAreThoseHandedToTheReader) {
    SectionEnvironment env(kProject);
    env.write("Recipe/PUMPS.rdf", "12\r\n");
    CTextMap names;
    names.Assign("3000012", "TEMP");
    CRecipeDefinitionsReader reader(theApp(), env.model(), names);
    EXPECT_EQ(reader.Generate(), 1);
    EXPECT_TRUE(env.messages().empty());
    ASSERT_EQ(reader.Definitions().size(), 1u);
    EXPECT_EQ(env.log.ProgressLines().back(), " ...  (Rezeptdefinition=PUMPS) DataPoint=TEMP");

    KnowDataPoints();  // the process's names know it, the names handed over do not
    const CTextMap none;
    CRecipeDefinitionsReader without(theApp(), env.model(), none);
    EXPECT_EQ(without.Generate(), 1);
    EXPECT_EQ(
        env.messages(),
        (std::vector<std::pair<int, std::string>>{{34, "Rezeptdefinition 'PUMPS': Datenpunkt - ID 12 - unbekannt!"}}));
}

TEST(RecipeDefinitionsTest, UnknownDataPointsEmptyFilesAndLongNames) {
    struct Case {
        const char* pszName;
        std::string strFile;
        std::string strContent;
        std::vector<std::pair<int, std::string>> messages;
        std::string strBlock;  // the block, hexadecimal
    };
    const std::string name40(40, 'R');
    const std::vector<Case> cases = {
        {"a data point the project does not know",
         "A.rdf",
         "99\n20\n",
         {{34, "Rezeptdefinition 'A': Datenpunkt - ID 99 - unbekannt!"}},
         "38 00 00 00 41 00" + Repeat(" FF", 30) + " 01 00 00 00 D4 C6 2D 00 30 00 00 00 22 46 4C 4F 57 22 00 FF"},
        {"known to the run but missing from the table; no number; a huge number",
         "B.rdf",
         "30\nabc\n99999999999\n 12 trailing text",
         {{34, "Rezeptdefinition 'B': Datenpunkt - ID 30 - unbekannt!"},
          {34, "Rezeptdefinition 'B': Datenpunkt - ID 0 - unbekannt!"},
          {34, "Rezeptdefinition 'B': Datenpunkt - ID 2147483647 - unbekannt!"}},
         "38 00 00 00 42 00" + Repeat(" FF", 30) + " 01 00 00 00 CC C6 2D 00 30 00 00 00 22 54 45 4D 50 22 00 FF"},
        {"an empty file", "C.rdf", "", {}, "28 00 00 00 43 00" + Repeat(" FF", 30) + " 00 00 00 00"},
        {"a name of 40 characters is cut to 31",
         name40 + ".rdf",
         "",
         {},
         "28 00 00 00" + Repeat(" 52", 31) + " 00 00 00 00 00"},
        // The definition's name is the file's title: a code-page byte of an older tool reads as in the code
        // page, valid UTF-8 as UTF-8; the record holds the code page's byte for either, the message UTF-8.
        {"a file title with a code-page byte",
         "\xC4"
         "B.rdf",
         "99\n",
         {{34,
           "Rezeptdefinition '\xC3\x84"
           "B': Datenpunkt - ID 99 - unbekannt!"}},
         "28 00 00 00 C4 42 00" + Repeat(" FF", 29) + " 00 00 00 00"},
        {"a file title in UTF-8",
         "\xC3\x84"
         "B.rdf",
         "99\n",
         {{34,
           "Rezeptdefinition '\xC3\x84"
           "B': Datenpunkt - ID 99 - unbekannt!"}},
         "28 00 00 00 C4 42 00" + Repeat(" FF", 29) + " 00 00 00 00"},
        {"a file title in ASCII",
         "AB.rdf",
         "99\n",
         {{34, "Rezeptdefinition 'AB': Datenpunkt - ID 99 - unbekannt!"}},
         "28 00 00 00 41 42 00" + Repeat(" FF", 29) + " 00 00 00 00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        SectionEnvironment env(kProject);
        KnowDataPoints();
        env.write("Recipe/" + c.strFile, c.strContent);
        CRecipeDefinitionsReader reader(theApp(), env.model(), theApp().m_mapDataPointIds);
        reader.Generate();
        EXPECT_EQ(env.messages(), c.messages);
        const test::Bytes bytes = Written(reader);
        ASSERT_GE(bytes.size(), 12u);
        EXPECT_EQ(ToHex(test::Bytes(bytes.begin() + 12, bytes.end())), ToHex(Hex(c.strBlock)));
    }
}

TEST(RecipeDefinitionsTest, DataLoggerOnlyFromFirmware210AsTheLastBlock) {
    for (const std::int16_t fw : {209, 210}) {
        SCOPED_TRACE(fw);
        SectionEnvironment env(kProject, fw);
        KnowDataPoints();
        env.write("Recipe/PUMPS.rdf", "12\n");
        env.write("Datenlogger/Datenlogger.log", "20\n7\n");
        CRecipeDefinitionsReader reader(theApp(), env.model(), theApp().m_mapDataPointIds);
        reader.Generate();
        const auto& definitions = reader.Definitions();
        ASSERT_EQ(definitions.size(), fw >= 210 ? 2u : 1u);
        EXPECT_EQ(definitions[0].m_strName, "PUMPS");
        if (fw >= 210) {
            EXPECT_EQ(definitions[1].m_strName, "$$$Datenlogger$$$");
            EXPECT_EQ(definitions[1].m_adwDataPoints, std::vector<std::uint32_t>{20});
            EXPECT_EQ(env.messages(),
                      (std::vector<std::pair<int, std::string>>{
                          {34, "Datenloggerdefinition 'Datenlogger': Datenpunkt - ID 7 - unbekannt!"}}));
            const test::Bytes bytes = Written(reader);
            // The data-logger block follows the PUMPS block (40 + 8 + 7 = 55 -> 56 bytes).
            EXPECT_EQ(ToHex(test::Bytes(bytes.begin() + 12 + 56, bytes.begin() + 12 + 56 + 22)),
                      ToHex(Hex("38 00 00 00 24 24 24 44 61 74 65 6E 6C 6F 67 67 65 72 24 24 24 00")));
        } else {
            EXPECT_TRUE(env.messages().empty());
        }
    }
}

TEST(RecipeDefinitionsTest, UnreadableDataLoggerFileGivesMessage33AndNothingElse) {
    SectionEnvironment env(kProject, 230);
    std::filesystem::create_directories(env.device() / "datenlogger" / "datenlogger.log");
    CRecipeDefinitionsReader reader(theApp(), env.model(), theApp().m_mapDataPointIds);
    reader.Generate();
    EXPECT_EQ(env.messages(),
              (std::vector<std::pair<int, std::string>>{{33, "'datenlogger' - unbekannte Datenloggerdefinition!"}}));
    EXPECT_EQ(reader.Size(), 0u);
    EXPECT_TRUE(Written(reader).empty());
}

}  // namespace
}  // namespace tarvik
