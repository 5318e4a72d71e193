// The tarvik-project command: init, import, export and check on a real device
// folder, and a refused import that leaves the database as it was.
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace tarvik {
namespace {

int RunTool(const std::string& args) {
    const std::string tool = std::string(TARVIK_BINARY_DIR) + "/tools/tarvik-project/tarvik-project";
    const int rc = std::system((tool + " " + args + " 2>/dev/null >/dev/null").c_str());
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

TEST(ProjectToolTest, InitImportExportCheck) {
    test::TempDir dir;
    const std::string device = (dir / "proj" / "dev").string();
    ASSERT_EQ(RunTool("init " + device), 0);
    EXPECT_TRUE(std::filesystem::exists(dir / "proj" / "dev" / "project.db"));
    dir.write("in.json", R"({"dataPoints": [{"id": 4, "name": "Speed", "type": 32}],
                              "masks": [{"name": "MAIN", "id": 1}]})");
    ASSERT_EQ(RunTool("import " + (dir / "in.json").string() + " " + device), 0);
    ASSERT_EQ(RunTool("export " + device + " " + (dir / "out.json").string()), 0);
    const std::string exported = test::readBytes(dir / "out.json");
    EXPECT_NE(exported.find("\"Speed\""), std::string::npos);
    EXPECT_EQ(RunTool("check " + device), 0);

    dir.write("bad.json", R"({"dataPoints": [{"id": 4}]})");
    EXPECT_EQ(RunTool("import " + (dir / "bad.json").string() + " " + device), 1);
    ASSERT_EQ(RunTool("export " + device + " " + (dir / "again.json").string()), 0);
    EXPECT_EQ(test::readBytes(dir / "again.json"), exported);
    EXPECT_EQ(RunTool("frobnicate"), 2);

    // A number beyond a double and a text that is no JSON are refused, never a crash.
    dir.write("overflow.json", R"({"dataPoints": [{"id": 1e400, "name": "x"}]})");
    EXPECT_EQ(RunTool("import " + (dir / "overflow.json").string() + " " + device), 1);
    dir.write("cut.json", R"({"dataPoints": [)");
    EXPECT_EQ(RunTool("import " + (dir / "cut.json").string() + " " + device), 1);
    ASSERT_EQ(RunTool("export " + device + " " + (dir / "again.json").string()), 0);
    EXPECT_EQ(test::readBytes(dir / "again.json"), exported);

    dir.write("other/project.db", "not a database at all, really not");
    EXPECT_EQ(RunTool("check " + (dir / "other").string()), 1);
}

}  // namespace
}  // namespace tarvik
