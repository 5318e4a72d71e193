// The multilanguage section from a real project database: the example texts
// (three languages, umlauts, a line-break escape, a text missing in one
// language) generated in 8-bit and in UTF-16 mode, and the inspector decoding
// the image back to the texts of the project.
#include "app/tarvik_app.h"
#include "image/image_fixture.h"
#include "plant/logid_table.h"
#include "platform/text.h"
#include "services/project_json.h"
#include "services/project_model.h"
#include "support/decoded_texts.h"
#include "support/temp_dir.h"
#include "texts/multilanguage_decoder.h"
#include "texts/multilanguage_id_table.h"
#include "ui/log_model.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace tarvik {
namespace {

// The example project's texts, in the JSON project format.
constexpr const char* kExampleTexts = R"({
  "format": "tarvik-project",
  "version": 1,
  "defaultLanguage": 1031,
  "texts": [
    {"id": 1, "logicalId": 1, "texts": {"1031": "Willkommen", "1033": "Welcome", "1036": "Bienvenue"}},
    {"id": 2, "logicalId": 2, "texts": {
      "1031": "Temperatur zu hoch:\\nBitte Tür schließen",
      "1033": "Temperature too high:\\nPlease close the door",
      "1036": "Température trop élevée :\\nVeuillez fermer la porte"}},
    {"id": 3, "texts": {"1031": "Füllstand Ölbehälter", "1033": "Oil tank level"}},
    {"id": 4, "texts": {"1031": "Pfad C:\\\\neu", "1033": "Path C:\\\\new", "1036": "Chemin C:\\\\nouveau"}}
  ]
})";

// Loads the example project into a model in a temporary directory, generates its section and
// checks it from several sides: table names, text lookup, texts decoded from a rebuilt image, and
// registered logical IDs. The fixture prepares the model before each test body, since Generate()
// without arguments takes its texts from there. The written section is cut into records by their
// lengths and handed to the inspector with the decoders below. A separate test covers a project
// whose default language has no text.
constexpr SectionDecoder kDecoders[] = {
    {RES_TYPE_MULTILANGUAGE_ID_TABLE, DecodeMultilanguageIdTable},
    {RES_TYPE_TEXT_TABLE, DecodeLanguageTextTable},
};

// The parameter selects the encoding: false for 8-bit, true for UTF-16.
class ProjectTextsTest : public ::testing::TestWithParam<bool> {
protected:
    // The order matters: the JSON must parse before it is dereferenced, and the device path is set
    // before the model is replaced. A failed ASSERT here also keeps the test body from running, so
    // no test works on a half-prepared project.
    void SetUp() override {
        theApp().Reset();
        CodePage::setActive(CodePage::windows1252());
        std::string error;
        const auto data = ProjectFromJson(kExampleTexts, &error);
        ASSERT_TRUE(data) << error;
        ASSERT_EQ(m_project->SetDevicePath(m_dir.path().string()), 1) << m_project->lastError();
        ASSERT_EQ(m_project->ReplaceModel(*data), 1) << m_project->lastError();
    }

    // Declared before m_project, so it is destroyed after it: the model is gone before the
    // directory object is.
    test::TempDir m_dir;
    std::unique_ptr<ProjectModel> m_project = CreateProjectModel();
    LogCapture m_log;
    CLogIDTableReader m_logIds{theApp()};
};

using test::DecodedTexts;

// Two layers of escaping are undone on the way. For text 4 the JSON parser turns four backslashes
// before "neu" into two, and text preparation turns those into one, leaving C:\neu without a line
// feed. In text 2 the parser leaves one backslash and n, which become the line break.
TEST_P(ProjectTextsTest, ExampleDecodedBackToTheProjectTexts) {
    const bool unicode = GetParam();
    CMultilanguageidtableReader reader(theApp(), *m_project, m_logIds, unicode);
    ASSERT_EQ(reader.Generate(), 1);
    // Umlauts and accented letters exist in windows1252, so 8-bit mode has no character message to
    // log for these texts either.
    EXPECT_TRUE(m_log.MessageLines().empty());

    // The JSON keys are decimal language codes: 1031 is 0x0407, 1033 is 0x0409 and 1036 is 0x040C.
    // The default language takes table 0.
    ASSERT_EQ(reader.TableCount(), 3u);
    EXPECT_EQ(reader.Table(0).Name(), "Deutsch(Deutschland)");
    EXPECT_EQ(reader.Table(1).Name(), "Englisch(USA)");
    EXPECT_EQ(reader.Table(2).Name(), "Französisch(Frankreich)");
    // TextExists takes project IDs without the 2000000 offset; the project's IDs end at 4.
    EXPECT_TRUE(reader.TextExists(3));
    EXPECT_FALSE(reader.TextExists(5));

    std::vector<test::TestRecord> records{test::SystemInfoRecord()};
    {
        test::Bytes section(reader.Size(), 0xFF);
        LeWriter w(section);
        // The 600 is the section's offset in an image, not a position in this buffer: writing
        // fills the buffer from its start, and the return value is the offset just behind the
        // section.
        EXPECT_EQ(reader.Write(w, 600), 600 + section.size());
        // nLength includes the header, so adding it lands on the next record; the payload copied
        // here leaves the header out.
        for (std::size_t at = 0; at < section.size();) {
            const RES_HEADER hdr = ReadResHeader(LeReader(section), at);
            records.push_back({hdr.nResID, hdr.nTyp,
                               test::Bytes(section.begin() + at + kResHeaderSize, section.begin() + at + hdr.nLength)});
            at += hdr.nLength;
        }
    }
    const ImageInspection in = InspectImage(test::BuildImage(records), kDecoders);
    EXPECT_TRUE(in.valid()) << (in.astrProblems.empty() ? "" : in.astrProblems.front());

    // The project's texts, with the escapes done: "\n" is a line feed, "\\n" a backslash and n.
    const std::map<int, std::map<std::uint32_t, std::string>> expected = {
        {0,
         {{2000001, "Willkommen"},
          {2000002, "Temperatur zu hoch:\nBitte Tür schließen"},
          {2000003, "Füllstand Ölbehälter"},
          {2000004, "Pfad C:\\neu"}}},
        {1,
         {{2000001, "Welcome"},
          {2000002, "Temperature too high:\nPlease close the door"},
          {2000003, "Oil tank level"},
          {2000004, "Path C:\\new"}}},
        {2,
         {{2000001, "Bienvenue"},
          {2000002, "Température trop élevée :\nVeuillez fermer la porte"},
          {2000004, "Chemin C:\\nouveau"}}},  // no French text 3
    };
    // Text 3 has no French version, so the map for language 2 must lack it rather than hold an
    // empty string.
    EXPECT_EQ(DecodedTexts(in, unicode), expected);

    // The logical IDs of the default-language texts are registered (kind 6, project IDs).
    ASSERT_EQ(m_logIds.Tables().size(), 1u);
    // Texts 1 and 2 carry a logicalId, texts 3 and 4 do not, hence two entries. The project number
    // is the plain text ID, 2 and not 2000002.
    ASSERT_EQ(m_logIds.Tables()[0].m_aEntries.size(), 2u);
    EXPECT_EQ(m_logIds.Tables()[0].m_aEntries[1].m_nProjectNumber, 2u);
}

INSTANTIATE_TEST_SUITE_P(Modes, ProjectTextsTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Utf16" : "EightBit"; });

// Texts only in other languages: no section at all.
TEST(ProjectTexts, NoDefaultLanguageText) {
    theApp().Reset();
    test::TempDir dir;
    std::string error;
    // The default language is 1031 while the one text exists only in 1033. "format" and "version"
    // are left out, and the parser still has to accept the project.
    const auto data =
        ProjectFromJson(R"({"defaultLanguage": 1031, "texts": [{"id": 1, "texts": {"1033": "x"}}]})", &error);
    ASSERT_TRUE(data) << error;
    const auto project = CreateProjectModel();
    ASSERT_EQ(project->SetDevicePath(dir.path().string()), 1);
    ASSERT_EQ(project->ReplaceModel(*data), 1);
    LogCapture log;
    CLogIDTableReader logIds{theApp()};
    CMultilanguageidtableReader reader(theApp(), *project, logIds, false);
    // Without a default-language text Generate returns 0 instead of 1, and the section takes no
    // bytes.
    EXPECT_EQ(reader.Generate(), 0);
    EXPECT_EQ(reader.Size(), 0u);
    // The two lines are the heading and the notice that no multilanguage texts were used.
    ASSERT_EQ(log.ProgressLines().size(), 2u);
    EXPECT_EQ(log.ProgressLines()[1], "  ... es wurden keine mehrsprachigen Texte verwendet !");
}

}  // namespace
}  // namespace tarvik
