// The command line's three patterns: the resource file, the device folder and
// the project folder from argument variants, with the platform's "/" and the
// original's "\" as separator.
#include "app/command_line.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace tarvik {
namespace {

TEST(CommandLineTest, PatternsForTheBackslashAreTheOriginalOnes) {
    const CommandLinePatterns p = BuildCommandLinePatterns('\\');
    EXPECT_EQ(p.strResFile, "-[f|F][ \t\n\r]*(.*)");
    EXPECT_EQ(p.strDevice, "-[f|F][ \t\n\r]*(.*[^\\]*[\\])[^\\]*[\\]([^\\]*)");
    EXPECT_EQ(p.strProject, "-[f|F][ \t\n\r]*(.*[^\\]*[\\])[^\\]*[\\][^\\]*[\\]([^\\]*)");

    const CommandLinePatterns q = BuildCommandLinePatterns('/');
    EXPECT_EQ(q.strDevice, "-[f|F][ \t\n\r]*(.*[^/]*[/])[^/]*[/]([^/]*)");
    EXPECT_EQ(q.strProject, "-[f|F][ \t\n\r]*(.*[^/]*[/])[^/]*[/][^/]*[/]([^/]*)");
}

struct PathCase {
    const char* commandLine;
    char separator;
    std::optional<CommandLinePaths> expected;  // nothing: the invalid-path message
};

CommandLinePaths paths(const char* res, const char* device, const char* project) {
    return CommandLinePaths{res, device, project};
}

const PathCase kPathCases[] = {
    // The documented example, in both forms.
    {"-fC:\\Proj\\Dev\\resource\\resourc.res", '\\',
     paths("C:\\Proj\\Dev\\resource\\resourc.res", "c:\\proj\\dev", "C:\\Proj")},
    {"-f/home/u/Proj/Dev/resource/resourc.res", '/',
     paths("/home/u/Proj/Dev/resource/resourc.res", "/home/u/proj/dev", "/home/u/Proj")},
    // -F, and -| (the bar is a member of the switch's set).
    {"-F/home/u/Proj/Dev/Res/a.res", '/', paths("/home/u/Proj/Dev/Res/a.res", "/home/u/proj/dev", "/home/u/Proj")},
    {"-|C:\\P\\D\\R\\a.res", '\\', paths("C:\\P\\D\\R\\a.res", "c:\\p\\d", "C:\\P")},
    {"-x/home/u/Proj/Dev/Res/a.res", '/', std::nullopt},
    // Blanks, tabs, carriage returns and line feeds after the switch are skipped.
    {"-f \t\r\n /srv/Proj/Dev/Res/a.res", '/', paths("/srv/Proj/Dev/Res/a.res", "/srv/proj/dev", "/srv/Proj")},
    {"-f  C:\\P\\D\\R\\a.res", '\\', paths("C:\\P\\D\\R\\a.res", "c:\\p\\d", "C:\\P")},
    // Text before the switch is ignored.
    {"tarvik.exe /q -f/srv/Proj/Dev/Res/a.res", '/', paths("/srv/Proj/Dev/Res/a.res", "/srv/proj/dev", "/srv/Proj")},
    // A trailing double quote leaves the resource file; the folders never see it.
    {"\"-fC:\\P\\D\\R\\a.res\"", '\\', paths("C:\\P\\D\\R\\a.res", "c:\\p\\d", "C:\\P")},
    {"-f/srv/Proj/Dev/Res/a.res\"", '/', paths("/srv/Proj/Dev/Res/a.res", "/srv/proj/dev", "/srv/Proj")},
    // A leading one stays.
    {"-f\"/srv/Proj/Dev/Res/a.res\"", '/', paths("\"/srv/Proj/Dev/Res/a.res", "\"/srv/proj/dev", "\"/srv/Proj")},
    // Blanks inside the path are part of it; the folders' case.
    {"-f /home/u/My Proj/Dev Ä/Res/a.RES", '/',
     paths("/home/u/My Proj/Dev Ä/Res/a.RES", "/home/u/my proj/dev ä", "/home/u/My Proj")},
    // Deeper paths: the device folder is two levels above the file.
    {"-f/a/b/c/d/e/f.res", '/', paths("/a/b/c/d/e/f.res", "/a/b/c/d", "/a/b/c")},
    {"-fP/D/R/f.res", '/', paths("P/D/R/f.res", "p/d", "P")},
    // Fewer than three separators.
    {"-fC:\\a\\file.res", '\\', std::nullopt},
    {"-fC:\\file.res", '\\', std::nullopt},
    {"-f/a/file.res", '/', std::nullopt},
    {"-fD/R/f.res", '/', std::nullopt},
    // A project folder at the root would be empty.
    {"-f/D/R/f.res", '/', std::nullopt},
    // No switch, no path.
    {"/srv/Proj/Dev/Res/a.res", '/', std::nullopt},
    {"-f", '/', std::nullopt},
    {"-f\"", '/', std::nullopt},
    {"", '/', std::nullopt},
    // The other separator does not count.
    {"-fC:/P/D/R/a.res", '\\', std::nullopt},
    {"-f\\srv\\P\\D\\R\\a.res", '/', std::nullopt},
};

void expectPaths(const PathCase& c) {
    SCOPED_TRACE(std::string("command line '") + c.commandLine + "'");
    const auto got = ParseCommandLinePaths(c.commandLine, c.separator);
    if (!c.expected) {
        EXPECT_FALSE(got) << "resource file '" << got->strResFile << "'";
        return;
    }
    if (!got) {
        ADD_FAILURE() << "no paths";
        return;
    }
    EXPECT_EQ(got->strResFile, c.expected->strResFile);
    EXPECT_EQ(got->strDevicePath, c.expected->strDevicePath);
    EXPECT_EQ(got->strProjectPath, c.expected->strProjectPath);
}

TEST(CommandLineTest, ArgumentVariants) {
    for (const PathCase& c : kPathCases) {
        expectPaths(c);
    }
}

TEST(CommandLineTest, TheDefaultSeparatorIsThePlatforms) {
    const auto got = ParseCommandLinePaths("-f /home/u/Proj/Dev/resource/resourc.res");
    ASSERT_TRUE(got);
    EXPECT_EQ(got->strDevicePath, "/home/u/proj/dev");
    EXPECT_EQ(std::string(1, kPathSeparator), "/");
}

TEST(CommandLineTest, ASearchTooComplexIsToldApartFromAnInvalidPath) {
    bool tooComplex = true;
    EXPECT_FALSE(ParseCommandLinePaths("-f/a/file.res", '/', &tooComplex));
    EXPECT_FALSE(tooComplex);

    // A path of 100000 characters without a separator: each way of splitting
    // it is tried, far beyond the search's step bound.
    EXPECT_FALSE(ParseCommandLinePaths("-f" + std::string(100000, 'x'), '/', &tooComplex));
    EXPECT_TRUE(tooComplex);

    EXPECT_TRUE(ParseCommandLinePaths("-f/P/D/R/f.res", '/', &tooComplex));
    EXPECT_FALSE(tooComplex);
}

}  // namespace
}  // namespace tarvik
