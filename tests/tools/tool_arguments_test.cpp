// The programs' argument handling: -h and --help exit 0 in every program, an
// option without its value is named with what it needs, an argument nobody
// takes is named, a file that cannot be read gives the system's reason, and
// options come in any order with the arguments (IMAGE --render DIR, --masks --json).
#include "tool_run.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>
#include <vector>

namespace tarvik {
namespace {

namespace fs = std::filesystem;

// Starts the built programs as child processes and checks what they do with their command lines: a
// table fixes the exit code and the start of both output streams, and a second test moves options
// to either side of the image or folder and expects the same result. Both go through
// test::RunProgram, which writes the streams to two files in the scratch folder and reads them
// back before it returns. The next call into that folder overwrites these files, so calls sharing
// a folder must run one after another.
const std::string kTarvikFnt = TARVIK_BINARY_DIR "/tools/tarvik-fnt/tarvik-fnt";
const std::string kTarvikView = TARVIK_BINARY_DIR "/tools/tarvik-view/tarvik-view";

TEST(ToolArgumentsTest, HelpMissingValuesUnexpectedArgumentsAndUnreadableFiles) {
    test::TempDir dir;
    // Nothing creates this file, so a program that tries to open it gets "No such file or
    // directory". Rows that pair it with an incomplete option expect the option's message instead,
    // which pins that arguments are checked before the file is read.
    const std::string missing = (dir / "missing.res").string();
    const std::string out = (dir / "out.fnt").string();
    // Both texts are compared as prefixes, so an empty one matches whatever the stream holds: a
    // help row says nothing about standard error, and an error row says nothing about standard
    // output.
    const struct {
        std::vector<std::string> args;
        // The code differs by cause as well as by program: tarvik-fnt gives 1 for the unreadable
        // file, but 2 when --frob is added to the same arguments.
        int nExit;
        std::string strOut;  // the start of standard output
        std::string strErr;  // the start of standard error
    } cases[] = {
        {{test::kTarvik, "-h"}, 0, "Usage: tarvik ", ""},
        {{test::kTarvik, "--help"}, 0, "Usage: tarvik ", ""},
        {{test::kTarvik, "-f/x", "--size-report"}, 1, "", "tarvik: --size-report needs a file name\n"},
        {{test::kTarvik, "--all"}, 1, "", "tarvik: --all needs a project folder\n"},
        {{test::kTarvikDump, "-h"}, 0, "Usage: tarvik-dump ", ""},
        {{test::kTarvikDump, "--help"}, 0, "Usage: tarvik-dump ", ""},
        {{test::kTarvikDump, missing, "--extract"}, 2, "", "tarvik-dump: --extract needs a folder\n"},
        {{test::kTarvikDump, "--extract", "--json", missing}, 2, "", "tarvik-dump: --extract needs a folder\n"},
        {{test::kTarvikDump, "--diff", missing}, 2, "", "tarvik-dump: --diff needs two images\n"},
        {{test::kTarvikDump, missing, "--render"}, 2, "", "tarvik-dump: --render needs a folder\n"},
        {{test::kTarvikDump, missing, "other.res"}, 2, "", "tarvik-dump: unexpected argument 'other.res'\n"},
        {{test::kTarvikDump, missing},
         2,
         "",
         "tarvik-dump: cannot read '" + missing + "': No such file or directory\n"},
        {{test::kTarvikProject, "-h"}, 0, "Usage: tarvik-project ", ""},
        {{test::kTarvikProject, "--help"}, 0, "Usage: tarvik-project ", ""},
        {{test::kTarvikProject, "lint", "--sarif"}, 2, "", "tarvik-project: lint: --sarif needs a file name\n"},
        {{test::kTarvikProject, "lint", dir.path().string(), "--disable"},
         2,
         "",
         "tarvik-project: lint: --disable needs a rule name\n"},
        {{test::kTarvikProject, "texts", "export", "--xliff"},
         2,
         "",
         "tarvik-project: texts: --xliff needs a file name\n"},
        {{kTarvikFnt, "-h"}, 0, "Usage: tarvik-fnt ", ""},
        {{kTarvikFnt, "--help"}, 0, "Usage: tarvik-fnt ", ""},
        {{kTarvikFnt, "--version"}, 0, "tarvik-fnt ", ""},
        {{kTarvikFnt, missing, "16", out},
         1,
         "",
         "tarvik-fnt: cannot read '" + missing + "': No such file or directory\n"},
        {{kTarvikFnt, missing, "16", out, "--frob"}, 2, "", "tarvik-fnt: unexpected argument '--frob'\n"},
        {{kTarvikView, "--help"}, 0, "Usage: tarvik-view ", ""},
        {{kTarvikView, "-V"}, 0, "tarvik-view ", ""},
        {{kTarvikView, "--grab"}, 2, "", "tarvik-view: --grab needs a file name\n"},
        {{kTarvikView, missing, "--grab", out, "--frob"}, 2, "", "tarvik-view: unexpected argument '--frob'\n"},
    };
    for (const auto& c : cases) {
        const test::ProcessResult r = test::RunProgram(c.args, dir.path());
        std::string call;
        // Begins at 1 because args[0], the program's path, is printed on its own in front of the
        // call.
        for (std::size_t i = 1; i < c.args.size(); ++i) {
            call += " " + c.args[i];
        }
        // EXPECT rather than ASSERT lets the remaining rows run after a mismatch. A sanitizer
        // report ends with 86, which no row expects, so it fails here too.
        EXPECT_EQ(r.nExit, c.nExit) << c.args[0] << call << ": " << r.strErr;
        EXPECT_TRUE(r.strOut.starts_with(c.strOut)) << c.args[0] << call << ": " << r.strOut;
        EXPECT_TRUE(r.strErr.starts_with(c.strErr)) << c.args[0] << call << ": " << r.strErr;
    }
}

TEST(ToolArgumentsTest, OptionsComeInAnyOrderWithTheArguments) {
    test::ExampleProject example;
    // The test needs the image, not an exit code of 0, so codes up to 2 pass; a sanitizer's 86
    // stops the test here.
    ASSERT_LE(example.Compile("Panel1").nExit, 2);
    const std::string image = example.ImageFile("Panel1").string();
    const fs::path scratch = example.Dir().path();

    // The image before the option and its folder, as after them.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{test::kTarvikDump, image, "--render", (scratch / "after").string()},
          std::vector<std::string>{test::kTarvikDump, "--render", (scratch / "before").string(), image}}) {
        // Each order renders into a folder of its own, so the second run cannot pass on pages left
        // by the first.
        const test::ProcessResult r = test::RunProgram(args, scratch);
        EXPECT_EQ(r.nExit, 0) << args[1] << " " << args[2] << ": " << r.strErr;
    }
    EXPECT_TRUE(fs::exists(scratch / "after" / "index.html"));
    // Equal bytes also require that the page does not contain the name of its output folder, as
    // "after" and "before" differ.
    EXPECT_EQ(test::readBytes(scratch / "after" / "index.html"), test::readBytes(scratch / "before" / "index.html"));

    // --masks with --json: one JSON object with the masks, each with its name from the project.
    const test::ProcessResult lines = test::RunProgram({test::kTarvikDump, "--masks", image}, scratch);
    // The plain --masks listing is the reference: it has one line for each mask, so its line count
    // must equal the size of the JSON array.
    const test::ProcessResult json = test::RunProgram({test::kTarvikDump, "--json", image, "--masks"}, scratch);
    ASSERT_EQ(json.nExit, 0) << json.strErr;
    // With false as the last argument, malformed text gives a discarded value instead of an
    // exception, so the next check can print what the program wrote.
    const nlohmann::json masks = nlohmann::json::parse(json.strOut, nullptr, false);
    ASSERT_FALSE(masks.is_discarded()) << json.strOut;
    EXPECT_EQ(masks["file"], image);
    ASSERT_TRUE(masks["masks"].is_array());
    EXPECT_EQ(masks["masks"].size(), test::Lines(lines.strOut).size());
    // Must stop the test on an empty array, because the lines below index element 0.
    ASSERT_FALSE(masks["masks"].empty());
    const nlohmann::json& first = masks["masks"][0];
    EXPECT_NE(lines.strOut.find(first["name"].get<std::string>()), std::string::npos) << lines.strOut;
    EXPECT_GT(first["elements"].get<int>(), 0);
    EXPECT_GT(first["bytes"].get<int>(), 0);

    // A lint option after the device folder, as before it.
    const std::string device = example.Device("Panel1").string();
    const test::ProcessResult before = test::RunProgram({test::kTarvikProject, "lint", "--json", device}, scratch);
    // The two runs are compared only with each other, so the example may have lint findings
    // without breaking the test. The first output is already held in `before` when this run
    // overwrites the scratch files.
    const test::ProcessResult after = test::RunProgram({test::kTarvikProject, "lint", device, "--json"}, scratch);
    EXPECT_EQ(after.nExit, before.nExit) << after.strErr;
    EXPECT_EQ(after.strOut, before.strOut);
    // Needed beside the equality, which two identical outputs that are not JSON would also meet.
    EXPECT_TRUE(nlohmann::json::accept(after.strOut)) << after.strOut;
}

}  // namespace
}  // namespace tarvik
