// The translation round trip with tarvik-project on the example project:
// export a language, edit one target, import it; the database holds the new
// text and nothing else changed.
#include "services/project_model.h"
#include "tool_run.h"

namespace tarvik {
namespace {

using test::ExampleProject;
using test::kTarvikProject;
using test::RunProgram;

// Drives tarvik-project as a process through text export and import, and judges the result by the
// project data read back from the device's database. Read opens a new model on each call, so a
// test takes one reading before an import and one after it and compares the two as whole values.
// Between export and import the XLIFF file is edited as plain text, which ties the tests to the
// exact form of the exported elements. One test follows a successful change, the other covers
// refused input, a warning and wrong calls.
std::optional<ProjectData> Read(const std::filesystem::path& device) {
    auto model = CreateProjectModel();
    // A failure here is recorded but doesn't stop the reading; a caller that dereferences the
    // result has to check it first.
    EXPECT_TRUE(model->SetDevicePath(device.string()));
    return model->ReadModel();
}

TEST(XliffToolTest, ARoundTripChangesTheOneEditedText) {
    ExampleProject example;
    const std::filesystem::path device = example.Device("Panel1");
    const std::string file = (example.Dir().path() / "fr.xlf").string();
    // Has to be read before the import, which changes the same database.
    const std::optional<ProjectData> before = Read(device);
    ASSERT_TRUE(before);

    const auto exported = RunProgram({kTarvikProject, "texts", "export", "--xliff", file, device.string(), "fr-FR"},
                                     example.Dir().path());
    ASSERT_EQ(exported.nExit, 0) << exported.strErr;
    std::string xliff = test::readBytes(file);
    const std::string old = "<target>Bienvenue</target>";
    // Fatal, because replace with a position of npos would throw. Searching with the tags around
    // the word makes sure that a target is edited and not a source text.
    ASSERT_NE(xliff.find(old), std::string::npos) << xliff;
    xliff.replace(xliff.find(old), old.size(), "<target>Bienvenue à bord</target>");
    example.Dir().write("fr.xlf", xliff);

    const auto imported =
        RunProgram({kTarvikProject, "texts", "import", "--xliff", file, device.string()}, example.Dir().path());
    ASSERT_EQ(imported.nExit, 0) << imported.strErr;
    // The command line named the language "fr-FR"; the tool reports it by its number 1036, which
    // is also the key in mapTexts.
    EXPECT_EQ(imported.strOut, "1 text(s) of language 1036 changed\n");

    const std::optional<ProjectData> after = Read(device);
    ASSERT_TRUE(after);
    // The expected state is the old one with the single edit applied. Comparing the complete data
    // then catches a change to any other text or setting it holds.
    ProjectData expected = *before;
    for (ProjectText& t : expected.texts) {
        if (t.nId == 1)
            t.mapTexts[1036] = "Bienvenue à bord";
    }
    EXPECT_EQ(*after, expected);
}

TEST(XliffToolTest, AnUnknownTextIdIsRefusedAndLongTextsAreReported) {
    ExampleProject example;
    const std::filesystem::path device = example.Device("Panel1");
    const std::string file = (example.Dir().path() / "en.xlf").string();
    // Here the language is given by number, where the round trip above uses a tag.
    ASSERT_EQ(
        RunProgram({kTarvikProject, "texts", "export", "--xliff", file, device.string(), "1033"}, example.Dir().path())
            .nExit,
        0);
    const std::string xliff = test::readBytes(file);
    const std::optional<ProjectData> before = Read(device);

    std::string unknown = xliff;
    // The 6 is the length of id="1" with its quotes. If the exported form changes and find returns
    // npos, replace throws and the test fails instead of importing an unedited file.
    unknown.replace(unknown.find("id=\"1\""), 6, "id=\"4711\"");
    example.Dir().write("unknown.xlf", unknown);
    const auto refused = RunProgram({kTarvikProject, "texts", "import", "--xliff",
                                     (example.Dir().path() / "unknown.xlf").string(), device.string()},
                                    example.Dir().path());
    EXPECT_EQ(refused.nExit, 1);
    EXPECT_NE(refused.strErr.find("trans-unit '4711' names no text of the project"), std::string::npos)
        << refused.strErr;
    // A refused import must leave the database as it was, not half changed.
    EXPECT_EQ(Read(device), before);

    std::string longer = xliff;
    // The replaced element has 8 + 7 + 9 = 24 characters. Each W is one UTF-16 unit, so 256 of
    // them exceed the limit of 255 by one.
    longer.replace(longer.find("<target>Welcome</target>"), 24, "<target>" + std::string(256, 'W') + "</target>");
    example.Dir().write("long.xlf", longer);
    const auto reported = RunProgram(
        {kTarvikProject, "texts", "import", "--xliff", (example.Dir().path() / "long.xlf").string(), device.string()},
        example.Dir().path());
    // Too long a text is only a warning: the import still ends with exit code 0.
    EXPECT_EQ(reported.nExit, 0) << reported.strErr;
    EXPECT_NE(reported.strErr.find("warning: text 1 in language 1033 is longer than the 255 UTF-16 units"),
              std::string::npos)
        << reported.strErr;

    EXPECT_EQ(
        RunProgram({kTarvikProject, "texts", "export", "--xliff", file, device.string(), "de-DE"}, example.Dir().path())
            .nExit,
        1);  // the default language is the source
    // Without --xliff the call is a usage error with exit code 2, unlike the refusals above that
    // give 1.
    EXPECT_EQ(
        RunProgram({kTarvikProject, "texts", "export", file, device.string(), "1033"}, example.Dir().path()).nExit, 2);
}

}  // namespace
}  // namespace tarvik
