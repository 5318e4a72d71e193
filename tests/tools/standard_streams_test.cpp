// Every installed program with a standard stream that cannot be written: standard
// output to /dev/full or closed, standard error to /dev/full or closed. No
// program ends by a signal; output lost on standard output gives exit code 1
// and the line "PROGRAM: cannot write standard output" on standard error; a dead
// standard error leaves the program's own exit code.
#include "support/program_run.h"
#include "tool_run.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tarvik {
namespace {

namespace fs = std::filesystem;
using test::StreamTarget;

// TARVIK_BINARY_DIR has to be a string literal, because the path is joined to it at compile time.
// The same constant marks the font program's cases in the loop below, where they are compared by
// this path.
const std::string kTarvikFnt = TARVIK_BINARY_DIR "/tools/tarvik-fnt/tarvik-fnt";
// A font of the host system, not of the project, so the test loop looks for it before it runs a
// case that may need it.
const fs::path kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// The example project compiled once: its image, its device, a budget it exceeds.
class StandardStreamsTest : public ::testing::Test {
protected:
    // Runs once before the tests of the suite. The ASSERT leaves this function when the
    // compilation fails, so the budget file is then not written, but s_project is already set and
    // TearDownTestSuite still deletes it.
    static void SetUpTestSuite() {
        s_project = new test::ExampleProject();
        const test::ProcessResult compiled = s_project->Compile("Panel1");
        ASSERT_EQ(compiled.nExit, 0) << compiled.strErr;
        // The run cases that pass this budget expect exit code 2, which keeps them apart from the
        // 1 that stands for lost standard output.
        s_project->Dir().write("budget.txt", "image <= 100\n");
    }
    static void TearDownTestSuite() {
        delete s_project;
        s_project = nullptr;
    }

    // These helpers are static so that the lambdas in the case table can call them without
    // capturing this. Each one dereferences s_project and is valid only between SetUpTestSuite and
    // TearDownTestSuite.
    static std::string Image() { return s_project->ImageFile("Panel1").string(); }
    static std::string Device() { return s_project->Device("Panel1").string(); }
    static std::string ResourceFile() { return s_project->ResourceFile("Panel1").string(); }
    static std::string Budget() { return (s_project->Dir() / "budget.txt").string(); }
    static std::string ProjectFolder() { return s_project->Project().string(); }
    static std::string Scratch() { return s_project->Dir().path().string(); }

    // Owned by the suite: created in SetUpTestSuite, deleted in TearDownTestSuite. It is static
    // because gtest builds a new fixture object for each test, while the compiled project is to be
    // shared.
    static test::ExampleProject* s_project;
};

test::ExampleProject* StandardStreamsTest::s_project = nullptr;

// One row of the table: a program, its arguments, where its two output streams lead, and the exit
// code expected under exactly these streams.
struct StreamCase {
    const char* pszName;
    std::string strProgram;
    // A function instead of a finished list: the arguments are built when the loop reaches the
    // case, just before the program starts.
    std::function<std::vector<std::string>()> args;
    StreamTarget eOut;
    StreamTarget eErr;
    int nExit;
};

// Gives the name the program puts before its messages: a path ending in "tarvik-fnt/tarvik-fnt"
// becomes "tarvik-fnt".
std::string Tool(const std::string& program) {
    return fs::path(program).filename().string();
}

// Runs the table row by row. The signal and the exit code are checked for each case that runs, the
// message text only where standard output is dead and standard error can still be read.
TEST_F(StandardStreamsTest, NoProgramAbortsAndEachGivesItsDocumentedExitCode) {
    using enum StreamTarget;
    // The font cases capture this path by value. It lies in the project's temporary folder, so the
    // font file has a writable place even when standard output has none.
    const std::string out = (s_project->Dir() / "sans16.fnt").string();
    const std::vector<StreamCase> cases = {
        // Standard output that cannot be written: exit code 1 and the line on standard error.
        {"tarvik --help", test::kTarvik, [] { return std::vector<std::string>{"--help"}; }, DevFull, Captured, 1},
        {"tarvik --version", test::kTarvik, [] { return std::vector<std::string>{"--version"}; }, DevFull, Captured, 1},
        {"tarvik run", test::kTarvik,
         [] {
             return std::vector<std::string>{"--console", "-f", ResourceFile()};
         },
         DevFull, Captured, 1},
        {"tarvik --all", test::kTarvik,
         [] {
             return std::vector<std::string>{"--all", ProjectFolder()};
         },
         DevFull, Captured, 1},
        {"tarvik-dump IMAGE", test::kTarvikDump, [] { return std::vector<std::string>{Image()}; }, DevFull, Captured,
         1},
        {"tarvik-dump --json", test::kTarvikDump,
         [] {
             return std::vector<std::string>{Image(), "--json"};
         },
         DevFull, Captured, 1},
        {"tarvik-dump --diff A A", test::kTarvikDump,
         [] {
             // Both operands are the same image, so a difference between them cannot account for
             // the exit code 1.
             return std::vector<std::string>{"--diff", Image(), Image()};
         },
         DevFull, Captured, 1},
        {"tarvik-dump --masks", test::kTarvikDump,
         [] {
             return std::vector<std::string>{Image(), "--masks"};
         },
         DevFull, Captured, 1},
        {"tarvik-project export -", test::kTarvikProject,
         [] {
             // The "-" stands where a file name would, which sends the exported data itself to
             // standard output.
             return std::vector<std::string>{"export", Device(), "-"};
         },
         DevFull, Captured, 1},
        {"tarvik-project texts export -", test::kTarvikProject,
         [] { return std::vector<std::string>{"texts", "export", "--xliff", "-", Device(), "1033"}; }, DevFull,
         Captured, 1},
        {"tarvik-project check", test::kTarvikProject,
         [] {
             return std::vector<std::string>{"check", Device()};
         },
         DevFull, Captured, 1},
        {"tarvik-project lint --json", test::kTarvikProject,
         [] {
             return std::vector<std::string>{"lint", "--json", Device()};
         },
         DevFull, Captured, 1},
        {"tarvik-project --help", test::kTarvikProject, [] { return std::vector<std::string>{"--help"}; }, DevFull,
         Captured, 1},
        {"tarvik-fnt", kTarvikFnt,
         [out] {
             // Only standard output is dead here; the result file has an ordinary path. The
             // expected 1 is therefore for the lost output, not for the font file.
             return std::vector<std::string>{kDejaVu.string(), "16", out};
         },
         DevFull, Captured, 1},
        {"tarvik-view --help", test::kTarvikView, [] { return std::vector<std::string>{"--help"}; }, DevFull, Captured, 1},
        // Standard output closed by the caller: the same.
        {"tarvik --version, closed", test::kTarvik, [] { return std::vector<std::string>{"--version"}; }, Closed,
         Captured, 1},
        {"tarvik-dump --help, closed", test::kTarvikDump, [] { return std::vector<std::string>{"--help"}; }, Closed,
         Captured, 1},
        // Standard error that cannot be written: the program's own exit code, both ways.
        {"tarvik --bogus", test::kTarvik, [] { return std::vector<std::string>{"--bogus"}; }, Captured, DevFull, 1},
        {"tarvik --bogus, closed", test::kTarvik, [] { return std::vector<std::string>{"--bogus"}; }, Captured, Closed,
         1},
        {"tarvik --all /nonexistent", test::kTarvik,
         [] {
             return std::vector<std::string>{"--all", "/nonexistent"};
         },
         Captured, DevFull, 1},
        {"tarvik --all /nonexistent, closed", test::kTarvik,
         [] {
             return std::vector<std::string>{"--all", "/nonexistent"};
         },
         Captured, Closed, 1},
        {"tarvik run with messages", test::kTarvik,
         [] {
             // The same run as "tarvik run" above plus a budget. Standard output is captured, so
             // the 2 is the program's own result and must survive the loss of its messages.
             return std::vector<std::string>{"--console", "--budget", Budget(), "-f", ResourceFile()};
         },
         Captured, DevFull, 2},
        {"tarvik run with messages, closed", test::kTarvik,
         [] {
             return std::vector<std::string>{"--console", "--budget", Budget(), "-f", ResourceFile()};
         },
         Captured, Closed, 2},
        {"tarvik-project badcmd", test::kTarvikProject, [] { return std::vector<std::string>{"badcmd"}; }, Captured,
         DevFull, 2},
        {"tarvik-project badcmd, closed", test::kTarvikProject, [] { return std::vector<std::string>{"badcmd"}; },
         Captured, Closed, 2},
        {"tarvik-project import /nonexistent", test::kTarvikProject,
         [] {
             // The source is missing while the destination lies in the temporary folder. With
             // standard output captured, the 1 is the import's own failure code.
             return std::vector<std::string>{"import", "/nonexistent", Scratch() + "/x"};
         },
         Captured, DevFull, 1},
        {"tarvik-project import /nonexistent, closed", test::kTarvikProject,
         [] {
             return std::vector<std::string>{"import", "/nonexistent", Scratch() + "/x"};
         },
         Captured, Closed, 1},
        {"tarvik-project lint /nonexistent", test::kTarvikProject,
         [] {
             return std::vector<std::string>{"lint", "/nonexistent"};
         },
         Captured, DevFull, 3},
        {"tarvik-project lint /nonexistent, closed", test::kTarvikProject,
         [] {
             return std::vector<std::string>{"lint", "/nonexistent"};
         },
         Captured, Closed, 3},
        {"tarvik-dump /nonexistent", test::kTarvikDump, [] { return std::vector<std::string>{"/nonexistent"}; },
         Captured, DevFull, 2},
        {"tarvik-dump /nonexistent, closed", test::kTarvikDump, [] { return std::vector<std::string>{"/nonexistent"}; },
         Captured, Closed, 2},
        {"tarvik-view /nonexistent", test::kTarvikView, [] { return std::vector<std::string>{"/nonexistent"}; }, Captured,
         DevFull, 2},
        {"tarvik-fnt without arguments", kTarvikFnt, [] { return std::vector<std::string>{}; }, Captured, DevFull, 2},
        {"tarvik-fnt /nonexistent, closed", kTarvikFnt,
         [out] {
             // The other arguments equal those of the successful call above, so the missing font
             // is the only cause of failure. Without any arguments the same program is expected to
             // give 2.
             return std::vector<std::string>{"/nonexistent", "16", out};
         },
         Captured, Closed, 1},
        // Both dead: exit code 1 for the lost output, the program's own code otherwise.
        {"tarvik-dump IMAGE, both", test::kTarvikDump, [] { return std::vector<std::string>{Image()}; }, DevFull,
         DevFull, 1},
        {"tarvik-project badcmd, both", test::kTarvikProject, [] { return std::vector<std::string>{"badcmd"}; },
         DevFull, Closed, 2},
    };
    // AddressSanitizer by default exits with 1, the very code many cases expect, so a finding
    // could pass as a correct result. No case expects 86. UndefinedBehaviorSanitizer needs
    // halt_on_error=1 as well, since it otherwise reports and carries on.
    const std::map<std::string, std::optional<std::string>> env = {{"ASAN_OPTIONS", "exitcode=86"},
                                                                   {"UBSAN_OPTIONS", "exitcode=86:halt_on_error=1"}};
    for (const StreamCase& c : cases) {
        // All cases fail at the same source lines; the trace adds the name of the row to the
        // message.
        SCOPED_TRACE(c.pszName);
        // The test goes by program, so without the font all three tarvik-fnt cases are left out,
        // also the two that do not name it.
        if (c.strProgram == kTarvikFnt && !fs::exists(kDejaVu)) {
            continue;  // no TrueType font to draw on this machine
        }
        const test::ProgramOutcome run =
            test::RunProgram(c.strProgram, c.args(), env, s_project->Dir().path(), {c.eOut, c.eErr, std::nullopt});
        EXPECT_EQ(run.nSignal, 0);
        EXPECT_EQ(run.nExitCode, c.nExit) << run.strErr;
        // With standard error dead there is no text to compare, and with standard output captured
        // nothing was lost, so both kinds of case end with the exit code check.
        if (c.eOut != Captured && c.eErr == Captured) {
            const std::vector<std::string> lines = test::Lines(run.strErr);
            // back() on an empty vector is undefined. ADD_FAILURE with continue records the
            // failure and goes on to the next case, where an ASSERT would end the whole table.
            if (lines.empty()) {
                ADD_FAILURE() << "nothing on standard error";
                continue;
            }
            // Only the last line counts, so a program may print other messages first. The reason
            // depends on the stream: a write to /dev/full fails with ENOSPC, one to a closed
            // descriptor with EBADF. For tarvik-dump on /dev/full the line is "tarvik-dump: cannot
            // write standard output: " and the system's text for ENOSPC.
            EXPECT_EQ(lines.back(), Tool(c.strProgram) + ": cannot write standard output: " +
                                        std::strerror(c.eOut == Closed ? EBADF : ENOSPC));
        }
    }
}

}  // namespace
}  // namespace tarvik
