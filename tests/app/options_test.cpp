// The program's arguments: the tool's own options out, the rest joined by blanks.
#include "app/options.h"

#include <gtest/gtest.h>

#include <vector>

namespace tarvik {
namespace {

// Own options are picked out wherever they stand, here before and after the path. The two
// arguments left over, "-f" and the path, come back as one string with a single blank between
// them, and the program name is not part of it.
TEST(ToolOptionsTest, SplitsOwnOptionsFromTheCommandLine) {
    const char* argv[] = {"tarvik", "--console", "-f", "/home/u/Proj/Dev/resource/resourc.res", "--json"};
    ToolOptions o = ParseToolOptions(5, argv);
    EXPECT_TRUE(o.bConsole);
    EXPECT_TRUE(o.bJson);
    EXPECT_FALSE(o.bWindow);
    EXPECT_EQ(o.strCommandLine, "-f /home/u/Proj/Dev/resource/resourc.res");
    EXPECT_TRUE(o.astrUnknown.empty());
}

// An argument with two dashes that is not known must not slip into the command line: it is listed
// as unknown, while "-f/x" beside it still goes through.
TEST(ToolOptionsTest, UnknownOptionsAreReported) {
    const char* argv[] = {"tarvik", "--frobnicate", "-f/x"};
    ToolOptions o = ParseToolOptions(3, argv);
    // The assertion ends the test here on a wrong size, so that element 0 is not read from an
    // empty list.
    ASSERT_EQ(o.astrUnknown.size(), 1u);
    EXPECT_EQ(o.astrUnknown[0], "--frobnicate");
    EXPECT_EQ(o.strCommandLine, "-f/x");
}

TEST(ToolOptionsTest, ShortFormsOnlyAloneAndTheSwitchWithAnEqualsSignIsRefused) {
    // "-h" and "-V" count only as the sole argument; with "-f/x" after it, "-h" stays ordinary
    // text and the result is "-h -f/x". The equals sign is refused only when joined to the switch:
    // "-f=/x/y.res" is unknown, but "-f" followed by "=x" gives "-f =x".
    const struct {
        std::vector<const char*> args;
        bool bHelp;
        bool bVersion;
        std::size_t nRefused;
        const char* pszCommandLine;
    } cases[] = {
        {{"tarvik", "-h"}, true, false, 0, ""},
        {{"tarvik", "-V"}, false, true, 0, ""},
        {{"tarvik", "-h", "-f/x"}, false, false, 0, "-h -f/x"},
        {{"tarvik", "-f=/x/y.res"}, false, false, 1, ""},
        {{"tarvik", "-F=/x/y.res"}, false, false, 1, ""},
        {{"tarvik", "-f", "=x"}, false, false, 0, "-f =x"},
    };
    // The failure text prints args[1], so each row needs at least one argument after the program
    // name.
    for (const auto& c : cases) {
        const ToolOptions o = ParseToolOptions(int(c.args.size()), c.args.data());
        EXPECT_EQ(o.bHelp, c.bHelp) << c.args[1];
        EXPECT_EQ(o.bVersion, c.bVersion) << c.args[1];
        EXPECT_EQ(o.astrUnknown.size(), c.nRefused) << c.args[1];
        EXPECT_EQ(o.strCommandLine, c.pszCommandLine) << c.args[1];
    }
    const char* strict[] = {"tarvik", "--strict", "-f/x"};
    EXPECT_TRUE(ParseToolOptions(3, strict).bStrict);
}

// --strict alone, for the errors only or for codes; a value it does not know is refused.
TEST(ToolOptionsTest, StrictByCodeOrSeverity) {
    // A refused value leaves the filter empty and strict off. One bad entry spoils the whole list,
    // as the empty one after the comma in "RG0003," does.
    const struct {
        const char* pszArg;
        bool bStrict;
        const char* pszFilter;
    } cases[] = {
        {"--strict", true, ""},
        {"--strict=error", true, "error"},
        {"--strict=RG0003,RG1999", true, "RG0003,RG1999"},
        {"--strict=rg30,9001", true, "rg30,9001"},
        {"--strict=warning", false, ""},
        {"--strict=", false, ""},
        {"--strict=RG0003,", false, ""},
        {"--strict=RGx", false, ""},
    };
    for (const auto& c : cases) {
        const char* argv[] = {"tarvik", c.pszArg, "-f/x"};
        const ToolOptions o = ParseToolOptions(3, argv);
        EXPECT_EQ(o.bStrict, c.bStrict) << c.pszArg;
        EXPECT_EQ(o.strStrict, c.pszFilter) << c.pszArg;
        // A refused option is reported as exactly one unknown argument, so the expected count
        // follows from bStrict and needs no column.
        EXPECT_EQ(o.astrUnknown.size(), c.bStrict ? 0u : 1u) << c.pszArg;
    }
    // An empty filter counts even a warning. "error" goes by the severity, whatever the code. A
    // list goes by the code's number: "rg30" matches 30 in lower case and without leading zeros,
    // though it is only a warning.
    EXPECT_TRUE(StrictCounts("", 30, "warning"));
    EXPECT_TRUE(StrictCounts("error", 9001, "error"));
    EXPECT_FALSE(StrictCounts("error", 30, "warning"));
    EXPECT_TRUE(StrictCounts("RG0003,RG1999", 1999, "error"));
    EXPECT_TRUE(StrictCounts("rg30,9001", 30, "warning"));
    EXPECT_FALSE(StrictCounts("RG0003,RG1999", 30, "warning"));
}

TEST(ToolOptionsTest, OptionsWithAValueTakeTheNextArgument) {
    // The count passed to the parser is written by hand and must match the array, nine here with
    // the program name.
    const char* argv[] = {"tarvik",   "--all", "/p",      "--size-report", "s.json",
                          "--budget", "b.txt", "--sarif", "r.sarif"};
    const ToolOptions o = ParseToolOptions(9, argv);
    EXPECT_EQ(o.strAllProject, "/p");
    EXPECT_EQ(o.strSizeReport, "s.json");
    EXPECT_EQ(o.strBudget, "b.txt");
    EXPECT_EQ(o.strSarif, "r.sarif");
    EXPECT_EQ(o.strCommandLine, "");
    EXPECT_TRUE(o.astrUnknown.empty());
    const char* build[] = {"tarvik", "--depfile", "x.d",     "--watch", "--render",
                           "pics",   "--force",   "--ninja", "b.ninja", "-f/x"};
    const ToolOptions b = ParseToolOptions(10, build);
    EXPECT_EQ(b.strDepfile, "x.d");
    EXPECT_TRUE(b.bWatch);
    EXPECT_EQ(b.strRender, "pics");
    EXPECT_TRUE(b.bForce);
    EXPECT_EQ(b.strNinja, "b.ninja");
    EXPECT_EQ(b.strCommandLine, "-f/x");
    EXPECT_TRUE(b.astrUnknown.empty());
    // With nothing after it, an option that needs a value lands among the unknown ones and also
    // sets a message of its own, whose wording depends on the option.
    const char* missing[] = {"tarvik", "-f/x", "--sarif"};
    const ToolOptions m = ParseToolOptions(3, missing);
    ASSERT_EQ(m.astrUnknown.size(), 1u);
    EXPECT_EQ(m.astrUnknown[0], "--sarif");
    EXPECT_EQ(m.strMissingValue, "--sarif needs a file name");
    const char* noProject[] = {"tarvik", "--all"};
    EXPECT_EQ(ParseToolOptions(2, noProject).strMissingValue, "--all needs a project folder");
}

}  // namespace
}  // namespace tarvik
