// The tarvik-project command: init, import, export and check on a real device
// folder, and a refused import that leaves the database as it was.
#include "services/project_json.h"
#include "support/damaged_database.h"
#include "support/temp_dir.h"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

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
        {"-h", 0, "Usage: tarvik-project", ""},
        {"frob", 2, "", "tarvik-project: unknown command 'frob'"},
        {"check", 2, "", "tarvik-project: 'check' takes 1 argument(s)"},
        {"", 2, "", "Usage: tarvik-project"},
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

// The export given /dev/stdout (standard output redirected to a file) or
// /dev/null writes through them; neither is replaced by a file of its own.
TEST(ProjectToolTest, ExportToDevStdoutAndDevNullWritesThroughThem) {
    test::TempDir dir;
    const std::string device = (dir / "dev").string();
    const std::string example = std::string(TARVIK_SOURCE_DIR) + "/examples/Kesselhaus/Panel1/project.json";
    ASSERT_EQ(Tool(dir, "import '" + example + "' '" + device + "'").nExit, 0);
    const Outcome toDash = Tool(dir, "export '" + device + "' -");
    ASSERT_EQ(toDash.nExit, 0);
    const Outcome toStdout = Tool(dir, "export '" + device + "' /dev/stdout");
    EXPECT_EQ(toStdout.nExit, 0) << toStdout.strErr;
    EXPECT_EQ(toStdout.strOut, toDash.strOut);
    EXPECT_TRUE(std::filesystem::is_symlink(std::filesystem::symlink_status("/dev/stdout")));
    const Outcome toNull = Tool(dir, "export '" + device + "' /dev/null");
    EXPECT_EQ(toNull.nExit, 0) << toNull.strErr;
    EXPECT_TRUE(std::filesystem::is_character_file(std::filesystem::symlink_status("/dev/null")));
    EXPECT_EQ(Tool(dir, "export '" + device + "' '" + dir.path().string() + "'").strErr,
              "tarvik-project: cannot write '" + dir.path().string() + "': Is a directory\n");
}

// check repairs a download list whose line for the image names another
// checksum than the image's (as a run killed between the renames of an earlier
// version left it) and says so; a list that matches is left alone.
TEST(ProjectToolTest, CheckRepairsADownloadListWithAnotherImagesChecksum) {
    test::TempDir dir;
    const std::string device = (dir / "dev").string();
    ASSERT_EQ(Tool(dir, "init '" + device + "'").nExit, 0);
    const std::filesystem::path image = dir.write("dev/Resource/resourc.res", "THE IMAGE");
    const std::filesystem::path list = dir.write("dev/Resource/download.txt",
                                                 "$$$DEVICEPATH$$$/resource/resourc.res;0000000001\n"
                                                 "$$$DEVICEPATH$$$/fonts/arial.ttf;fonts;0000000007\n");
    const std::uint32_t crc = static_cast<std::uint32_t>(
        crc32(0L, reinterpret_cast<const Bytef*>("THE IMAGE"), static_cast<uInt>(std::strlen("THE IMAGE"))));
    const Outcome repaired = Tool(dir, "check '" + device + "'");
    EXPECT_EQ(repaired.nExit, 0) << repaired.strErr;
    EXPECT_EQ(repaired.strOut,
              fmt::format("{}: named the checksum 0000000001 for '{}', whose checksum is {:010}: repaired\n"
                          "{}: the project database is sound\n",
                          list.string(), image.string(), crc, device));
    EXPECT_EQ(test::readBytes(list), fmt::format("$$$DEVICEPATH$$$/resource/resourc.res;{:010}\n"
                                                 "$$$DEVICEPATH$$$/fonts/arial.ttf;fonts;0000000007\n",
                                                 crc));
    const Outcome again = Tool(dir, "check '" + device + "'");
    EXPECT_EQ(again.nExit, 0);
    EXPECT_EQ(again.strOut, device + ": the project database is sound\n");
}

// A database whose elements share an ID within a mask (written by another
// program: here by SQL): check and lint report every pair, import never lets one in.
TEST(ProjectToolTest, CheckAndLintReportElementsOfAMaskThatShareAnId) {
    test::TempDir dir;
    const std::string device = (dir / "dev").string();
    dir.write("in.json", R"({"masks": [
      {"name": "A", "id": 1, "elements": [{"field": 1, "id": 11, "type": "line"}, {"field": 2, "id": 12, "type": "line"},
                                          {"field": 3, "id": 13, "type": "line"}, {"field": 4, "id": 14, "type": "line"}]},
      {"name": "B", "id": 2, "elements": [{"field": 1, "id": 11, "type": "line"}, {"field": 2, "id": 1, "type": "line"}]}]})");
    ASSERT_EQ(Tool(dir, "import '" + (dir / "in.json").string() + "' '" + device + "'").nExit, 0);
    EXPECT_EQ(Tool(dir, "check '" + device + "'").nExit, 0);  // one ID in two masks, an element with its mask's ID
    EXPECT_EQ(Tool(dir, "lint '" + device + "'").strOut.find("duplicate-element-id"), std::string::npos);
    ASSERT_TRUE(test::ExecuteOn(dir / "dev" / "project.db",
                                "UPDATE mask_fields SET element_id = 11 WHERE mask_name = 'A' AND field_no IN (3, 4)"));
    const Outcome check = Tool(dir, "check '" + device + "'");
    EXPECT_EQ(check.nExit, 1);
    EXPECT_EQ(check.strErr,
              "mask 'A': the element ID 11 is given to the fields 1, 3, 4\n"
              "$.masks[0].elements[2].id: element ID 11 is given twice in the mask\n");
    const Outcome lint = Tool(dir, "lint '" + device + "'");
    EXPECT_EQ(lint.nExit, 2) << lint.strOut << lint.strErr;
    std::string sharedIds;  // the findings of the rule (the backgrounds' bitmap 0 has its own)
    for (std::size_t from = 0, to; (to = lint.strOut.find('\n', from)) != std::string::npos; from = to + 1) {
        const std::string line = lint.strOut.substr(from, to + 1 - from);
        if (line.find("[duplicate-element-id]") != std::string::npos)
            sharedIds += line;
    }
    EXPECT_EQ(sharedIds,
              "mask 'A', element 3 (ID 11): error: element ID 11 was given to field 1 before [duplicate-element-id]\n"
              "mask 'A', element 4 (ID 11): error: element ID 11 was given to field 1 before [duplicate-element-id]\n")
        << lint.strOut;
    // What export writes of it, import refuses at the second element.
    ASSERT_EQ(Tool(dir, "export '" + device + "' '" + (dir / "out.json").string() + "'").nExit, 0);
    const Outcome again = Tool(dir, "import '" + (dir / "out.json").string() + "' '" + (dir / "other").string() + "'");
    EXPECT_EQ(again.nExit, 1);
    EXPECT_EQ(again.strErr, (dir / "out.json").string() +
                                ": error: $.masks[0].elements[2].id: element ID 11 is given twice in the mask\n");
}

// A mask name that is no UTF-8 (written by another program: here by SQL) is a finding's place like any
// other: the JSON and the SARIF log of lint carry it with the replacement character, never an abort.
TEST(ProjectToolTest, LintWritesItsJsonAndSarifOfAMaskNameThatIsNoUtf8) {
    test::TempDir dir;
    const std::string device = (dir / "dev").string();
    dir.write("in.json", R"({"masks": [{"name": "A", "id": 1}]})");
    ASSERT_EQ(Tool(dir, "import '" + (dir / "in.json").string() + "' '" + device + "'").nExit, 0);
    ASSERT_TRUE(test::ExecuteOn(dir / "dev" / "project.db",
                                "UPDATE mask_fields SET mask_name = CAST(X'41FF' AS TEXT) WHERE mask_name = 'A'"));
    const Outcome text = Tool(dir, "lint '" + device + "'");
    EXPECT_EQ(text.nExit, 2);
    EXPECT_TRUE(text.strOut.starts_with("mask 'A\xFF', background (ID 1): ")) << text.strOut;

    const std::string sarif = (dir / "lint.sarif").string();
    const Outcome json = Tool(dir, "lint --json --sarif '" + sarif + "' '" + device + "'");
    EXPECT_EQ(json.nExit, 2);
    EXPECT_EQ(json.strErr, "");
    EXPECT_NE(json.strOut.find("\"place\": \"mask 'A\xEF\xBF\xBD', background (ID 1)\""), std::string::npos)
        << json.strOut;
    EXPECT_NE(test::readBytes(sarif).find("\"fullyQualifiedName\": \"A\xEF\xBF\xBD/0\""), std::string::npos);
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

// A project of `points` data points, a text per four of them in three languages
// and a mask of 50 elements per 500, written record by record as export would;
// `middle` replaces the record at the middle of the data points.
std::string LargeProjectJson(int points, const std::string& middle = {}) {
    std::string json = R"({"format": "tarvik-project", "defaultLanguage": 1031,
  "drivers": [{"number": 1, "name": "Bus", "dll": "SIMPLC"}],
  "devices": [{"number": 2, "name": "PLC", "driver": 1}],
  "dataPoints": [
)";
    for (int i = 1; i <= points; ++i) {
        json +=
            i == points / 2 && !middle.empty()
                ? middle
                : fmt::format(R"(    {{"id": {}, "name": "DP{:06}", "description": "Punkt {} \u00d6l", "type": 16, )"
                              R"("device": 2, "unit": "\u00b0C", "argA": "D{}"}})",
                              i, i, i, i * 2);
        json += i < points ? ",\n" : "\n  ],\n  \"texts\": [\n";
    }
    for (int t = 1; t <= points / 4; ++t) {
        json += fmt::format(
            R"(    {{"id": {0}, "texts": {{"1031": "Text {0}", "1033": "Text {0} en", "1036": "Texte {0}"}}}})", t);
        json += t < points / 4 ? ",\n" : "\n  ],\n  \"masks\": [\n";
    }
    for (int m = 0; m < points / 500; ++m) {
        json += fmt::format(
            R"(    {{"name": "MASK_{:04}", "id": {}, "fields": {{"width": 320, "caption": 1}}, "elements": [)", m,
            10000 + m * 100);
        for (int f = 1; f <= 50; ++f) {
            json += fmt::format(R"({{"field": {}, "id": {}, "type": 17, "x": {}}}{})", f, 10000 + m * 100 + f, f * 4,
                                f < 50 ? ", " : "");
        }
        json += m + 1 < points / 500 ? "]},\n" : "]}\n";
    }
    return json + "  ]\n}\n";
}

// A large project goes through the tool record by record, from a file, from a
// redirected standard input and from a pipe, into the same database that the
// model read whole in memory gives.
TEST(ProjectToolTest, ALargeProjectImportsRecordByRecordFromAFileAndStandardInput) {
    test::TempDir dir;
    const std::string json = LargeProjectJson(10000);
    const std::filesystem::path file = dir.write("large.json", json);
    std::string error;
    const auto data = ProjectFromJson(json, &error);
    ASSERT_TRUE(data) << error;
    ASSERT_EQ(data->dataPoints.size(), 10000u);
    ASSERT_EQ(data->maskElements.size(), 20u * 51);
    const std::string expected = ProjectToJson(*data, JsonDefaults::Omit);

    ASSERT_EQ(Tool(dir, "import '" + file.string() + "' '" + (dir / "a").string() + "'").nExit, 0);
    EXPECT_EQ(Tool(dir, "export '" + (dir / "a").string() + "' -").strOut, expected);
    const Outcome fromStdin = Tool(dir, "import - '" + (dir / "b").string() + "'", json);
    ASSERT_EQ(fromStdin.nExit, 0) << fromStdin.strErr;
    EXPECT_EQ(Tool(dir, "export '" + (dir / "b").string() + "' -").strOut, expected);
    const std::string tool = std::string(TARVIK_BINARY_DIR) + "/tools/tarvik-project/tarvik-project";
    ASSERT_EQ(
        std::system(("cat '" + file.string() + "' | " + tool + " import - '" + (dir / "c").string() + "'").c_str()), 0);
    EXPECT_EQ(Tool(dir, "export '" + (dir / "c").string() + "' -").strOut, expected);
    EXPECT_EQ(Tool(dir, "check '" + (dir / "c").string() + "'").nExit, 0);
}

// A fault in the middle of a big file, when half of it is in the database
// already, rolls the whole import back: the old project stays as it was, and
// a device folder the import made goes again.
TEST(ProjectToolTest, AFaultInTheMiddleOfABigFileLeavesTheOldDatabase) {
    test::TempDir dir;
    const std::string device = (dir / "dev").string();
    ASSERT_EQ(Tool(dir, "import - '" + device + "'", LargeProjectJson(1000)).nExit, 0);
    const std::string before = Tool(dir, "export '" + device + "' -").strOut;
    const std::string syntax = LargeProjectJson(10000);
    const struct {
        std::string json;
        std::string strErr;
    } cases[] = {
        {LargeProjectJson(10000, R"(    {"id": 5, "name": "Again"})"),
         "<stdin>: error: $.dataPoints[4999].id: data point ID 5 is given twice\n"},
        {LargeProjectJson(10000, R"(    {"id": 5000, "name": "DP000007"})"),
         "<stdin>: error: $.dataPoints[4999].name: data point name 'DP000007' is given twice\n"},
        {LargeProjectJson(10000, R"(    {"id": 5000, "name": "Kessel \u2192"})"),
         "<stdin>: error: $.dataPoints[4999].name: the character '\u2192' (U+2192) is not in the code page 1252 "
         "that its record uses\n"},
        // Cut off after the data points: the text ends inside the texts.
        {syntax.substr(0, syntax.find("\"texts\"") + 2000), ""},
    };
    for (const auto& c : cases) {
        std::filesystem::create_directories(dir / "bare");  // a device folder without a database
        for (const std::string& target : {device, (dir / "new").string(), (dir / "bare").string()}) {
            const Outcome o = Tool(dir, "import - '" + target + "'", c.json);
            EXPECT_EQ(o.nExit, 1);
            if (!c.strErr.empty()) {
                EXPECT_EQ(o.strErr, c.strErr);
            } else {
                EXPECT_TRUE(o.strErr.starts_with("<stdin>:")) << o.strErr;
                EXPECT_NE(o.strErr.find(": error: syntax error while parsing"), std::string::npos) << o.strErr;
            }
        }
        EXPECT_EQ(Tool(dir, "export '" + device + "' -").strOut, before);
        EXPECT_FALSE(std::filesystem::exists(dir / "new"));
        EXPECT_TRUE(std::filesystem::is_empty(dir / "bare"));  // no project.db and no temporary file
    }
    // A database that was an empty file is one again.
    dir.write("empty/project.db", "");
    EXPECT_EQ(Tool(dir, "import - '" + (dir / "empty").string() + "'", cases[0].json).nExit, 1);
    EXPECT_EQ(std::filesystem::file_size(dir / "empty" / "project.db"), 0u);
    EXPECT_EQ(std::filesystem::directory_iterator(dir / "empty")->path().filename(), "project.db");
}

// A first import killed while it writes leaves no project.db, so nothing can
// take the device for an empty project: the database is made under a
// temporary name and renamed into place only when the import is complete.
// The child is killed once it has read half of its input from a pipe, i.e.
// in the middle of the import's transaction.
TEST(ProjectToolTest, AFirstImportKilledWhileItWritesLeavesNoProjectDatabase) {
    test::TempDir dir;
    const std::filesystem::path device = dir / "dev";
    std::filesystem::create_directories(device);
    const std::string json = LargeProjectJson(20000);
    const std::string tool = std::string(TARVIK_BINARY_DIR) + "/tools/tarvik-project/tarvik-project";
    int input[2];
    ASSERT_EQ(::pipe(input), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::dup2(input[0], STDIN_FILENO);
        ::close(input[0]);
        ::close(input[1]);
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, STDOUT_FILENO);
        ::dup2(null, STDERR_FILENO);
        ::execl(tool.c_str(), tool.c_str(), "import", "-", device.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(input[0]);
    // The write returns once the child has read all but what the pipe holds (64 KiB).
    const auto previous = std::signal(SIGPIPE, SIG_IGN);
    std::string_view half(json.data(), json.size() / 2);
    ASSERT_GT(half.size(), 500000u);
    bool written = true;
    while (!half.empty()) {
        const ssize_t n = ::write(input[1], half.data(), half.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            written = false;
            break;
        }
        half.remove_prefix(static_cast<std::size_t>(n));
    }
    std::signal(SIGPIPE, previous);
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ::close(input[1]);
    ASSERT_TRUE(written) << "the import ended before it had read half of its input";
    ASSERT_TRUE(WIFSIGNALED(status));

    EXPECT_FALSE(std::filesystem::exists(device / "project.db"));
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(device))
        names.push_back(entry.path().filename());
    ASSERT_FALSE(names.empty());  // what the killed import had written, under its temporary name
    for (const std::string& name : names)
        EXPECT_TRUE(name.starts_with("project.db.new-")) << name;

    // The next import makes the database; the stopped one's file is left alone.
    const Outcome again = Tool(dir, "import - '" + device.string() + "'", json);
    ASSERT_EQ(again.nExit, 0) << again.strErr;
    std::string error;
    const auto data = ProjectFromJson(json, &error);
    ASSERT_TRUE(data) << error;
    EXPECT_EQ(Tool(dir, "export '" + device.string() + "' -").strOut, ProjectToJson(*data, JsonDefaults::Omit));
}

// The unique keys that the import asks of the database's tables give the same
// answers as the model held in memory: the same message for each record given twice.
TEST(ProjectToolTest, TheTablesAnswerForTheUniqueKeysAsTheModelInMemoryDoes) {
    test::TempDir dir;
    const char* cases[] = {
        R"({"drivers": [{"number": 1}, {"number": 2}, {"number": 1}]})",
        R"({"devices": [{"number": 3}, {"number": 3}]})",
        R"({"dataPoints": [{"id": 1, "name": "a"}, {"id": 1, "name": "b"}]})",
        R"({"dataPoints": [{"id": 1, "name": "a"}, {"id": 2, "name": "a"}]})",
        R"({"texts": [{"id": 1, "texts": {"1031": "a"}}, {"id": 1, "texts": {"1033": "b"}}]})",
        R"({"bitmaps": [{"id": 1, "file": "a.bmp"}], "fonts": [{"id": 1, "file": "a.fnt"}, {"id": 1, "file": "b"}]})",
        R"({"menus": [{"id": 4, "file": "a.mnu"}, {"id": 4, "file": "b.mnu"}]})",
        R"({"calendars": [{"id": 1}, {"id": 1}]})",
        R"({"masks": [{"name": "A", "id": 1}, {"name": "B", "id": 1}]})",
        R"({"masks": [{"name": "A", "id": 1}, {"name": "B", "id": 2}, {"name": "C", "id": 3}, {"name": "B", "id": 4}]})",
        R"({"masks": [{"name": "A", "id": 1, "elements": [{"field": 2, "id": 5, "type": 17},
                                                           {"field": 2, "id": 6, "type": 17}]}]})",
        R"({"masks": [{"name": "A", "id": 1, "elements": [{"field": 1, "id": 5, "type": 17},
                                                           {"field": 2, "id": 5, "type": 17}]}]})",
        // A section given twice: the later counts, its keys start afresh.
        R"({"dataPoints": [{"id": 1, "name": "a"}], "dataPoints": [{"id": 1, "name": "a"}, {"id": 1, "name": "b"}]})",
    };
    for (const char* json : cases) {
        std::string error;
        ASSERT_FALSE(ProjectFromJson(json, &error, "<stdin>")) << json;
        const Outcome o = Tool(dir, "import - '" + (dir / "dev").string() + "'", json);
        EXPECT_EQ(o.nExit, 1) << json;
        EXPECT_EQ(o.strErr, error + "\n") << json;
    }
    EXPECT_EQ(Tool(dir, "import - '" + (dir / "dev").string() + "'",
                   R"({"dataPoints": [{"id": 1, "name": "a"}], "dataPoints": [{"id": 1, "name": "b"}]})")
                  .nExit,
              0);
    EXPECT_NE(Tool(dir, "export '" + (dir / "dev").string() + "' -").strOut.find(R"("name": "b")"), std::string::npos);
}

// The names in a folder.
std::vector<std::string> NamesIn(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

// An export that fails (the database unreadable in the middle of a table, the
// file too large for the limit, a full disk, a missing folder) says why and
// leaves the previous file as it was, with no temporary file beside it.
TEST(ProjectToolTest, AFailedExportLeavesThePreviousFile) {
    test::TempDir dir;
    const std::string device = (dir / "dev").string();
    ASSERT_EQ(Tool(dir, "import - '" + device + "'", LargeProjectJson(10000)).nExit, 0);
    const std::filesystem::path out = dir.write("out/project.json", "previous");
    const std::string tool = std::string(TARVIK_BINARY_DIR) + "/tools/tarvik-project/tarvik-project";

    // A limit of the file size (the signal ignored, so that the write fails).
    const std::string limited = "sh -c \"trap '' XFSZ; ulimit -f 64; '" + tool + "' export '" + device + "' '" +
                                out.string() + "'\" 2>'" + (dir / "err.txt").string() + "'";
    const int rc = std::system(limited.c_str());
    EXPECT_TRUE(WIFEXITED(rc) && WEXITSTATUS(rc) == 1) << rc;
    EXPECT_EQ(test::readBytes(dir / "err.txt"),
              "tarvik-project: cannot write '" + out.string() + "': " + std::strerror(EFBIG) + "\n");
    EXPECT_EQ(test::readBytes(out), "previous");
    EXPECT_EQ(NamesIn(dir / "out"), std::vector<std::string>{"project.json"});

    const Outcome missing = Tool(dir, "export '" + device + "' '" + (dir / "none" / "project.json").string() + "'");
    EXPECT_EQ(missing.nExit, 1);
    EXPECT_EQ(missing.strErr, "tarvik-project: cannot write '" + (dir / "none" / "project.json").string() +
                                  "': " + std::strerror(ENOENT) + "\n");

    if (std::filesystem::exists("/dev/full")) {
        const int full = std::system(
            ("'" + tool + "' export '" + device + "' - >/dev/full 2>'" + (dir / "err.txt").string() + "'").c_str());
        EXPECT_TRUE(WIFEXITED(full) && WEXITSTATUS(full) == 1) << full;
        EXPECT_EQ(test::readBytes(dir / "err.txt"),
                  std::string("tarvik-project: cannot write standard output: ") + std::strerror(ENOSPC) + "\n");
    }

    ASSERT_TRUE(test::ExecuteOn(std::filesystem::path(device) / "project.db",
                                "UPDATE data_points SET type = 70000 WHERE id = 9000"));
    const Outcome damaged = Tool(dir, "export '" + device + "' '" + out.string() + "'");
    EXPECT_EQ(damaged.nExit, 1);
    EXPECT_TRUE(damaged.strErr.starts_with("tarvik-project: Project database '")) << damaged.strErr;
    EXPECT_NE(damaged.strErr.find("data point 9000: the column 'type' holds 70000"), std::string::npos)
        << damaged.strErr;
    EXPECT_EQ(test::readBytes(out), "previous");
    EXPECT_EQ(NamesIn(dir / "out"), std::vector<std::string>{"project.json"});

    // A text that is no UTF-8 cannot be written as JSON.
    ASSERT_TRUE(test::ExecuteOn(std::filesystem::path(device) / "project.db",
                                "UPDATE data_points SET type = 16 WHERE id = 9000"));
    ASSERT_TRUE(test::ExecuteOn(std::filesystem::path(device) / "project.db",
                                "UPDATE texts SET text = X'41FF' WHERE id = 3 AND language = 1033"));
    const Outcome noUtf8 = Tool(dir, "export '" + device + "' '" + out.string() + "'");
    EXPECT_EQ(noUtf8.nExit, 1);
    EXPECT_EQ(noUtf8.strErr,
              "tarvik-project: cannot export '" + device + "': $.texts[2]: invalid UTF-8 byte at index 1: 0xFF\n");
    EXPECT_EQ(test::readBytes(out), "previous");
    EXPECT_EQ(NamesIn(dir / "out"), std::vector<std::string>{"project.json"});
}

}  // namespace
}  // namespace tarvik
