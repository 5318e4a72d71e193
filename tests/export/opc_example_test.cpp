// The example's CAN panel (examples/Kesselhaus/Panel2) through the whole run: its
// OPC server configuration read back by a CSV reader, every row of every section
// with the section's column count, and the copy the OPC server reads.
#include "app/tarvik_app.h"
#include "run/pipeline.h"
#include "services/scoped_env.h"
#include "support/example_project.h"
#include "ui/log_model.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

namespace tarvik {
namespace {

namespace fs = std::filesystem;

using CsvRow = std::vector<std::string>;

// A CSV reader as a spreadsheet reads the file: records end with CR LF, fields
// are separated by commas, a field in double quotes may hold commas and doubled
// quotes. A bare LF, a stray CR or an unterminated quote fails the test.
std::vector<CsvRow> ReadCsv(std::string_view text) {
    std::vector<CsvRow> rows;
    CsvRow row;
    std::string field;
    bool quoted = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                field += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            row.push_back(std::move(field));
            field.clear();
        } else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            row.push_back(std::move(field));
            field.clear();
            rows.push_back(std::move(row));
            row.clear();
            ++i;
        } else {
            EXPECT_TRUE(c != '\r' && c != '\n') << "a line end that is not CR LF at byte " << i;
            field += c;
        }
    }
    EXPECT_FALSE(quoted) << "a quote left open";
    EXPECT_TRUE(row.empty() && field.empty()) << "the last line has no CR LF";
    return rows;
}

TEST(OpcExampleTest, TheCanPanelsFileReadsBackAsCsv) {
    test::TempDir dir;
    const fs::path device = test::CopyExampleDevice(dir, "Panel2");
    // The KP-700T runs the embedded runtime: the embedded OPC server's file gets the copy.
    const fs::path server = dir / "server" / "KestaCanOPC.txt";
    fs::create_directories(server.parent_path());
    dir.write("config/KestaSoft/registry.ini",
              "[SOFTWARE\\KestaSoft]\nDEVICE=" TARVIK_BINARY_DIR
              "/drivers/bin\n"
              "[SOFTWARE\\morvin anlagensteuerungen GmbH\\KestaCANOPCDACE and KestaCANOPCAECE\\Configuration]\n"
              "FileName=" +
                  server.string() + "\n");
    test::ScopedEnv config("XDG_CONFIG_HOME", (dir / "config").string());
    test::ScopedEnv runtime("XDG_RUNTIME_DIR", (dir / "run").string());
    LogCapture log;
    theApp().Reset();
    ASSERT_EQ(RunGeneration("-f" + (device / "resource" / "resourc.res").string()), kExitImageWritten);
    theApp().Reset();

    const std::string file = test::readBytes(device / "Resource" / "KestaCanOPC.txt");
    ASSERT_FALSE(file.empty());
    EXPECT_EQ(test::readBytes(server), file);

    // Each section: its line, its header and its rows, every row with the section's columns.
    const struct {
        const char* pszSection;
        std::size_t nHeaderColumns;
        std::size_t nRowColumns;
        std::size_t nRows;
    } sections[] = {
        {"#ADDRESSSPACEROOT", 3, 3, 1},
        {"#NETWORKS", 8, 8, 1},
        {"#DEVICES", 8, 8, 2},
        {"#DATAITEMS", 41, 41, 8},
        {"#CONVERSIONSROOT", 4, 3, 1},  // the header ends in a comma
        {"#CONVERSIONS", 12, 12, 3},
        {"#SIMULATIONSIGNALSROOT", 3, 3, 1},
        {"#SIMULATIONSIGNALS", 11, 11, 0},
        {"#ALARMDEFINITIONSROOT", 3, 3, 1},
        {"#LIMITALARMDEFINITIONS", 28, 28, 0},
        {"#DIGITALALARMDEFINITIONS", 12, 12, 0},
    };
    const std::vector<CsvRow> rows = ReadCsv(file);
    std::map<std::string, std::vector<CsvRow>> rowsOf;
    std::size_t at = 0;
    for (const auto& s : sections) {
        ASSERT_LT(at + 1, rows.size()) << s.pszSection;
        ASSERT_EQ(rows[at], CsvRow{s.pszSection});
        EXPECT_EQ(rows[at + 1].size(), s.nHeaderColumns) << s.pszSection;
        EXPECT_EQ(rows[at + 1][0], "ID") << s.pszSection;
        at += 2;
        for (; at < rows.size() && !rows[at][0].starts_with("#"); ++at) {
            EXPECT_EQ(rows[at].size(), s.nRowColumns) << s.pszSection << " row " << rowsOf[s.pszSection].size() + 1;
            rowsOf[s.pszSection].push_back(rows[at]);
        }
        EXPECT_EQ(rowsOf[s.pszSection].size(), s.nRows) << s.pszSection;
    }
    EXPECT_EQ(at, rows.size());

    // A few values as the example gives them: the item names, the conversions, the array.
    std::vector<std::string> names;
    for (const CsvRow& row : rowsOf["#DATAITEMS"]) {
        names.push_back(row[2]);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"Brennerleistung", "A1__Kuehlkreis", "Drehzahlen", "Stoerung",
                                               "Betriebsart", "Pumpe_Ein", "Foerderdruck", "Durchfluss"}));
    EXPECT_EQ(rowsOf["#DEVICES"][1][2], "Pumpenstation_Sued");
    const CsvRow& array = rowsOf["#DATAITEMS"][2];
    EXPECT_EQ((CsvRow{array[34], array[38], array[39]}), (CsvRow{"8", "9", "9"}));  // Length, IDConvertRead/Write
    EXPECT_EQ(rowsOf["#CONVERSIONS"][1], (CsvRow{"2", "1", "Conversion2", "", "1", "-10.000000", "10.000000",
                                                 "-27648.000000", "27648.000000", "1", "-10.000000", "10.000000"}));
}

}  // namespace
}  // namespace tarvik
