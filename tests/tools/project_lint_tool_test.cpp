// tarvik-project lint as a process on the example project: the exit code by
// the worst finding, --disable, --json, --sarif, and its refusals.
#include "support/sarif_schema.h"
#include "tool_run.h"

#include <nlohmann/json.hpp>

namespace tarvik {
namespace {

using json = nlohmann::json;
using test::ExampleProject;
using test::kTarvikProject;
using test::RunProgram;

// The example's two warnings: a text without its French text, and its 1-bit alarm picture, whose white
// the panel shows as the device palette's second colour.
TEST(ProjectLintToolTest, TheExampleLintsWithItsMissingTranslationAndItsOneBitPicture) {
    ExampleProject example;
    const std::string device = example.Device("Panel1").string();
    const auto text = RunProgram({kTarvikProject, "lint", device}, example.Dir().path());
    EXPECT_EQ(text.nExit, 1) << text.strOut << text.strErr;
    EXPECT_NE(text.strOut.find("table TEXT, row 3: warning: text 3 has no text in language 1036 [missing-translation]"),
              std::string::npos)
        << text.strOut;
    EXPECT_NE(text.strOut.find("table BITMAP, row 3: warning: bitmap 3 'alarm.bmp' (1 bit per pixel) keeps its "
                               "pixel values, which the panel shows in the device palette's first colours: colour 1 "
                               "is #FFFFFF in the file and #800000 on the panel [bitmap-colours]\n"),
              std::string::npos)
        << text.strOut;
    EXPECT_EQ(text.strOut.find("error"), std::string::npos) << text.strOut;

    // Into a folder that is not there yet: it is made.
    const std::string sarif = (example.Dir().path() / "reports" / "lint.sarif").string();
    const auto quiet = RunProgram({kTarvikProject, "lint", "--disable", "missing-translation", "--disable",
                                   "bitmap-colours", "--json", "--sarif", sarif, device},
                                  example.Dir().path());
    EXPECT_EQ(quiet.nExit, 0) << quiet.strErr;  // notes only
    const json out = json::parse(quiet.strOut);
    ASSERT_TRUE(out.is_array());
    EXPECT_FALSE(out.empty());
    for (const json& f : out) {
        EXPECT_EQ(f["level"], "note") << f.dump();
    }
    const json log = json::parse(test::readBytes(sarif));
    EXPECT_TRUE(test::SarifErrors(log).empty()) << json(test::SarifErrors(log)).dump();
    EXPECT_TRUE(test::CodeScanningUploadErrors(log).empty()) << json(test::CodeScanningUploadErrors(log)).dump();
    EXPECT_EQ(log["runs"][0]["results"].size(), out.size());
}

// Code 2 is for a faulty command line, 3 for a folder that holds no project to lint; neither
// overlaps with the 0 and 1 of a finished lint.
TEST(ProjectLintToolTest, RefusalsHaveTheirOwnExitCodes) {
    test::TempDir dir;
    EXPECT_EQ(RunProgram({kTarvikProject, "lint"}, dir.path()).nExit, 2);
    // The folder exists here, so the unknown rule name is what gets refused, before the lack of a
    // project could give 3.
    EXPECT_EQ(RunProgram({kTarvikProject, "lint", "--disable", "no-such-rule", dir.path().string()}, dir.path()).nExit,
              2);
    EXPECT_EQ(RunProgram({kTarvikProject, "lint", "--sarif"}, dir.path()).nExit, 2);
    const auto missing = RunProgram({kTarvikProject, "lint", (dir / "nowhere").string()}, dir.path());
    EXPECT_EQ(missing.nExit, 3) << missing.strErr;
    // An existing but empty folder is answered like a missing one.
    std::filesystem::create_directories(dir / "empty");
    EXPECT_EQ(RunProgram({kTarvikProject, "lint", (dir / "empty").string()}, dir.path()).nExit, 3);
}

}  // namespace
}  // namespace tarvik
