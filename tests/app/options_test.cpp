// The program's arguments: the tool's own options out, the rest joined by blanks.
#include "app/options.h"

#include <gtest/gtest.h>

namespace tarvik {
namespace {

TEST(ToolOptionsTest, SplitsOwnOptionsFromTheCommandLine) {
    const char* argv[] = {"tarvik", "--console", "-f", "/home/u/Proj/Dev/resource/resourc.res", "--json"};
    ToolOptions o = ParseToolOptions(5, argv);
    EXPECT_TRUE(o.bConsole);
    EXPECT_TRUE(o.bJson);
    EXPECT_FALSE(o.bWindow);
    EXPECT_EQ(o.strCommandLine, "-f /home/u/Proj/Dev/resource/resourc.res");
    EXPECT_TRUE(o.astrUnknown.empty());
}

TEST(ToolOptionsTest, UnknownOptionsAreReported) {
    const char* argv[] = {"tarvik", "--frobnicate", "-f/x"};
    ToolOptions o = ParseToolOptions(3, argv);
    ASSERT_EQ(o.astrUnknown.size(), 1u);
    EXPECT_EQ(o.astrUnknown[0], "--frobnicate");
    EXPECT_EQ(o.strCommandLine, "-f/x");
}

}  // namespace
}  // namespace tarvik
