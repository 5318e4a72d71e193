// The translation round trip with tarvik-project on the example project:
// export a language, edit one target, import it; the database holds the new
// text and nothing else changed.
#include "services/project_model.h"
#include "tool_run.h"

#include <map>
#include <string>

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

// The model with the French texts given changed.
ProjectData WithFrench(ProjectData data, const std::map<std::uint32_t, std::string>& french) {
    for (ProjectText& t : data.texts) {
        if (const auto it = french.find(t.nId); it != french.end())
            t.mapTexts[1036] = it->second;
    }
    return data;
}

TEST(XliffToolTest, ARoundTripChangesTheOneEditedText) {
    ExampleProject example;
    const std::filesystem::path device = example.Device("Panel1");
    // Into a folder that is not there yet: it is made.
    const std::string file = (example.Dir().path() / "translations" / "fr.xlf").string();
    const std::optional<ProjectData> before = Read(device);
    ASSERT_TRUE(before);

    const auto exported = RunProgram({kTarvikProject, "texts", "export", "--xliff", file, device.string(), "fr-FR"},
                                     example.Dir().path());
    ASSERT_EQ(exported.nExit, 0) << exported.strErr;
    std::string xliff = test::readBytes(file);
    const std::string old = "<target state=\"translated\">Bienvenue</target>";
    ASSERT_NE(xliff.find(old), std::string::npos) << xliff;
    xliff.replace(xliff.find(old), old.size(), "<target state=\"translated\">Bienvenue à bord</target>");
    example.Dir().write("translations/fr.xlf", xliff);

    const auto imported =
        RunProgram({kTarvikProject, "texts", "import", "--xliff", file, device.string()}, example.Dir().path());
    ASSERT_EQ(imported.nExit, 0) << imported.strErr;
    EXPECT_EQ(imported.strOut, "1 text(s) of language 1036 changed\n");

    const std::optional<ProjectData> after = Read(device);
    ASSERT_TRUE(after);
    EXPECT_EQ(*after, WithFrench(*before, {{1, "Bienvenue à bord"}}));
}

TEST(XliffToolTest, AnUnknownTextIdIsRefusedAndLongTextsAreReported) {
    ExampleProject example;
    const std::filesystem::path device = example.Device("Panel1");
    const std::string file = (example.Dir().path() / "en.xlf").string();
    ASSERT_EQ(
        RunProgram({kTarvikProject, "texts", "export", "--xliff", file, device.string(), "1033"}, example.Dir().path())
            .nExit,
        0);
    const std::string xliff = test::readBytes(file);
    const std::optional<ProjectData> before = Read(device);

    std::string unknown = xliff;
    unknown.replace(unknown.find("id=\"1\""), 6, "id=\"4711\"");
    example.Dir().write("unknown.xlf", unknown);
    const auto refused = RunProgram({kTarvikProject, "texts", "import", "--xliff",
                                     (example.Dir().path() / "unknown.xlf").string(), device.string()},
                                    example.Dir().path());
    EXPECT_EQ(refused.nExit, 1);
    EXPECT_NE(refused.strErr.find("trans-unit '4711' names no text of the project"), std::string::npos)
        << refused.strErr;
    EXPECT_EQ(Read(device), before);

    std::string longer = xliff;
    const std::string welcome = "<target state=\"translated\">Welcome</target>";
    longer.replace(longer.find(welcome), welcome.size(), "<target>" + std::string(256, 'W') + "</target>");
    example.Dir().write("long.xlf", longer);
    const auto reported = RunProgram(
        {kTarvikProject, "texts", "import", "--xliff", (example.Dir().path() / "long.xlf").string(), device.string()},
        example.Dir().path());
    EXPECT_EQ(reported.nExit, 0) << reported.strErr;
    EXPECT_NE(reported.strErr.find("warning: text 1 in language 1033 is longer than the 255 UTF-16 units"),
              std::string::npos)
        << reported.strErr;

    EXPECT_EQ(
        RunProgram({kTarvikProject, "texts", "export", "--xliff", file, device.string(), "de-DE"}, example.Dir().path())
            .nExit,
        1);  // the default language is the source
    EXPECT_EQ(
        RunProgram({kTarvikProject, "texts", "export", file, device.string(), "1033"}, example.Dir().path()).nExit, 2);
}

// The round trip through translate-toolkit, where it is installed: the exported
// file to PO (xliff2po), a translator's edit of the PO, the edit merged into the
// exported file (pomerge) and imported. The existing translations come to the
// translator as they are (none fuzzy), the untranslated text as untranslated,
// each with its uses as a comment and its text ID as its place; the import takes
// the two edited texts and nothing else changes.
TEST(XliffToolTest, TheRoundTripThroughTranslateToolkitKeepsTheTranslations) {
    if (!std::filesystem::exists("/usr/bin/xliff2po") || !std::filesystem::exists("/usr/bin/pomerge")) {
        GTEST_SKIP() << "translate-toolkit is not installed";
    }
    ExampleProject example;
    const std::filesystem::path device = example.Device("Panel1");
    const std::filesystem::path dir = example.Dir().path();
    const std::string xliff = (dir / "fr.xlf").string();
    const std::string po = (dir / "fr.po").string();
    const std::optional<ProjectData> before = Read(device);
    ASSERT_TRUE(before);
    ASSERT_EQ(RunProgram({kTarvikProject, "texts", "export", "--xliff", xliff, device.string(), "fr-FR"}, dir).nExit,
              0);
    const auto converted = RunProgram({"xliff2po", "--progress=none", xliff, po}, dir);
    ASSERT_EQ(converted.nExit, 0) << converted.strErr;
    std::string text = test::readBytes(po);
    const auto entry = [&text](std::string_view msgid) {
        const std::size_t at = text.find("msgid \"" + std::string(msgid) + "\"");
        const std::size_t start = at == std::string::npos ? at : text.rfind("\n\n", at);
        return at == std::string::npos ? std::string() : text.substr(start + 2, text.find("\n\n", at) - start - 2);
    };
    EXPECT_EQ(entry("Willkommen"),
              "#. used by menu 'hauptmenue.mnu' (ID 1)\n#: 1\nmsgid \"Willkommen\"\n"
              "msgstr \"Bienvenue\"");
    EXPECT_EQ(entry("Füllstand Ölbehälter"),
              "#. used by menu 'hauptmenue.mnu' (ID 1); alarm entry 3 (Alarm.adf, line 3)\n#: 3\n"
              "msgid \"Füllstand Ölbehälter\"\nmsgstr \"\"");
    // Only the PO header is fuzzy.
    EXPECT_EQ(text.find("#, fuzzy"), text.rfind("#, fuzzy")) << text;
    EXPECT_EQ(text.find("#, fuzzy\nmsgid \"\""), 0u) << text;

    // The translator's work: one translation changed, one added.
    const auto replace = [&text](std::string_view from, std::string_view to) {
        ASSERT_NE(text.find(from), std::string::npos) << from;
        text.replace(text.find(from), from.size(), to);
    };
    replace("msgstr \"Bienvenue\"", "msgstr \"Bienvenue à bord\"");
    replace("msgid \"Füllstand Ölbehälter\"\nmsgstr \"\"", "msgid \"Füllstand Ölbehälter\"\nmsgstr \"Niveau d'huile\"");
    example.Dir().write("fr.po", text);
    const std::string merged = (dir / "merged.xlf").string();
    const auto merging = RunProgram({"pomerge", "--progress=none", "-t", xliff, "-i", po, "-o", merged}, dir);
    ASSERT_EQ(merging.nExit, 0) << merging.strErr;
    const auto imported = RunProgram({kTarvikProject, "texts", "import", "--xliff", merged, device.string()}, dir);
    ASSERT_EQ(imported.nExit, 0) << imported.strErr;
    EXPECT_EQ(imported.strErr, "") << "every translation comes back approved";
    EXPECT_EQ(imported.strOut, "2 text(s) of language 1036 changed\n");
    const std::optional<ProjectData> after = Read(device);
    ASSERT_TRUE(after);
    EXPECT_EQ(*after, WithFrench(*before, {{1, "Bienvenue à bord"}, {3, "Niveau d'huile"}}));
}

}  // namespace
}  // namespace tarvik
