// The tarvik-project command: init, import, export and check on a real device
// folder, and a refused import that leaves the database as it was.
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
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
    dir.write("in.json", R"({"drivers": [{"number": 1, "name": "PLC", "dll": "SIMPLC"}],
                              "devices": [{"number": 2, "name": "Kessel", "driver": 1}],
                              "dataPoints": [{"id": 4, "name": "Speed", "type": 32, "device": 2}],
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

struct Outcome {
    int nExit = -1;
    std::string strOut;
    std::string strErr;
};

// The tool with `args` (and `input` on standard input), its exit code and both streams.
Outcome Tool(const test::TempDir& dir, const std::string& args, const std::string& input = {}) {
    const std::string tool = std::string(TARVIK_BINARY_DIR) + "/tools/tarvik-project/tarvik-project";
    const std::filesystem::path in = dir / "stdin.txt";
    std::ofstream(in, std::ios::binary) << input;
    const std::string cmd = tool + " " + args + " <'" + in.string() + "' >'" + (dir / "out.txt").string() + "' 2>'" +
                            (dir / "err.txt").string() + "'";
    const int rc = std::system(cmd.c_str());
    return {WIFEXITED(rc) ? WEXITSTATUS(rc) : -1, test::readBytes(dir / "out.txt"), test::readBytes(dir / "err.txt")};
}

TEST(ProjectToolTest, CommandsAnswerAsCommandLineToolsDo) {
    test::TempDir dir;
    const struct {
        std::string args;
        int nExit;
        std::string strOut;  // the start of standard output
        std::string strErr;  // the start of standard error
    } cases[] = {
        {"--version", 0, "tarvik-project ", ""},
        {"-V", 0, "tarvik-project ", ""},
        {"-h", 0, "usage: tarvik-project", ""},
        {"frob", 2, "", "tarvik-project: unknown command 'frob'"},
        {"check", 2, "", "tarvik-project: 'check' takes 1 argument(s)"},
        {"", 2, "", "usage: tarvik-project"},
        {"import '" + (dir / "missing.json").string() + "' x", 1, "",
         "tarvik-project: cannot read '" + (dir / "missing.json").string() + "': No such file or directory"},
        // A device folder whose parent is not there: refused, nothing created.
        {"import - '" + (dir / "no" / "such" / "dev").string() + "'", 1, "",
         "tarvik-project: the folder that would hold"},
    };
    for (const auto& c : cases) {
        const Outcome o = Tool(dir, c.args, "{}");
        EXPECT_EQ(o.nExit, c.nExit) << c.args << ": " << o.strErr;
        EXPECT_TRUE(o.strOut.starts_with(c.strOut)) << c.args << ": " << o.strOut;
        EXPECT_TRUE(o.strErr.starts_with(c.strErr)) << c.args << ": " << o.strErr;
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "no"));

    // Standard input, and errors in the form compilers use.
    const std::string device = (dir / "dev").string();
    EXPECT_EQ(Tool(dir, "import - '" + device + "'", R"({"dataPoints": []})").nExit, 0);
    const Outcome syntax = Tool(dir, "import - '" + device + "'", "{\n  \"dataPoints\": [,]\n}");
    EXPECT_EQ(syntax.nExit, 1);
    EXPECT_TRUE(syntax.strErr.starts_with("<stdin>:2:18: error: ")) << syntax.strErr;
    const Outcome schema = Tool(dir, "import - '" + device + "'", R"({"dataPoints": [{"id": 4}]})");
    EXPECT_EQ(schema.nExit, 1);
    EXPECT_TRUE(schema.strErr.starts_with("<stdin>: error: $.dataPoints[0].name: ")) << schema.strErr;
}

// An import reads at most 1 GiB: a larger file (sparse here) is refused before
// it is read, and the database stays as it was.
TEST(ProjectToolTest, AnImportFileAboveOneGibibyteIsRefusedUnread) {
    test::TempDir dir;
    const std::string device = (dir / "dev").string();
    ASSERT_EQ(Tool(dir, "import - '" + device + "'", R"({"dataPoints": [{"id": 1, "name": "Keep"}]})").nExit, 0);
    const std::filesystem::path big = dir.write("big.json", "");
    std::filesystem::resize_file(big, (1ull << 30) + 1);
    const Outcome o = Tool(dir, "import '" + big.string() + "' '" + device + "'", "");
    EXPECT_EQ(o.nExit, 1);
    EXPECT_EQ(o.strErr, "tarvik-project: '" + big.string() +
                            "' holds 1073741825 bytes; an import reads at most 1073741824 bytes (1 GiB)\n");
    const Outcome exported = Tool(dir, "export '" + device + "' -", "");
    EXPECT_NE(exported.strOut.find("\"Keep\""), std::string::npos) << exported.strOut;
}

TEST(ProjectToolTest, CheckNamesBrokenReferencesAndUnknownTypeCodes) {
    test::TempDir dir;
    const std::string device = (dir / "dev").string();
    dir.write("in.json", R"({"drivers": [{"number": 1, "name": "PLC"}],
      "devices": [{"number": 2, "name": "Kessel", "driver": 1}, {"number": 3, "name": "Lost", "driver": 9}],
      "dataPoints": [{"id": 4, "name": "Ok", "type": 16, "device": 2},
                     {"id": 5, "name": "NoDevice", "type": 16, "device": 7},
                     {"id": 6, "name": "OddType", "type": 3, "device": 2},
                     {"id": 7, "name": "OwnType", "type": 8196, "device": 2}]})");
    ASSERT_EQ(Tool(dir, "import '" + (dir / "in.json").string() + "' '" + device + "'").nExit, 0);
    const Outcome o = Tool(dir, "check '" + device + "'");
    EXPECT_EQ(o.nExit, 1);
    EXPECT_EQ(o.strErr,
              "table data_points, row id 5: the device 7 does not exist\n"
              "table devices, row number 3: the driver 9 does not exist\n"
              "table data_points, row id 6: the data type code 3 is not one the data point section knows (1, 2, 4, "
              "8, 16, 32, 64, 128, 256, 512, 1024, 4096, 0x2000 and above)\n");
}

TEST(ProjectToolTest, ExportLeavesOutDefaultsAndImportsToTheSameDatabase) {
    test::TempDir dir;
    const std::string first = (dir / "a").string();
    const std::string second = (dir / "b").string();
    const std::string example = std::string(TARVIK_SOURCE_DIR) + "/examples/Kesselhaus/Panel1/project.json";
    ASSERT_EQ(Tool(dir, "import '" + example + "' '" + first + "'").nExit, 0);
    const Outcome exported = Tool(dir, "export '" + first + "' -");
    ASSERT_EQ(exported.nExit, 0);
    // Keys that hold what import takes for a missing key are not written.
    for (const char* defaultKey : {"\"secondText\": \"\"", "\"unused\": false", "\"accessType\": 0,",
                                   "\"elementCount\": 1,", "\"elementCount\": 1\n", "\"selfDefined\": false"}) {
        EXPECT_EQ(exported.strOut.find(defaultKey), std::string::npos) << defaultKey;
    }
    ASSERT_EQ(Tool(dir, "import - '" + second + "'", exported.strOut).nExit, 0);
    // The same database: the full dumps of both agree.
    const Outcome again = Tool(dir, "export '" + second + "' -");
    EXPECT_EQ(again.strOut, exported.strOut);
    EXPECT_LT(exported.strOut.size(), test::readBytes(example).size() * 3);
}

}  // namespace
}  // namespace tarvik
