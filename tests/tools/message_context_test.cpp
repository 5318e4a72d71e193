// Where the numbered messages of a whole run point, over faulty inputs of the example
// and of a generated project: for each message of the table, the context (mask,
// element, field, object, file and line) in the console's note line, in the --json
// object and in the SARIF result; the summary of a repeated code; and every SARIF log
// checked against the schema and what code scanning requires of an upload.
#include "large_project.h"
#include "support/sarif_schema.h"
#include "tool_run.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tarvik::test {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;

// One message the run must log, and where it must point.
struct Expected {
    int nCode;
    std::string strNote;  // the console's note line (without its indent) and the JSON's "note"
    std::string strMask;  // "": no mask
    int nFieldNumber = -1;
    std::uint32_t nElementId = 0;
    std::string strField;
    std::string strObjectKind;  // "": no object
    std::optional<std::uint32_t> nObjectId;
    std::string strObjectName;
    std::string strFileEnd = {};  // how the file's URI ends ("": the project database)
    std::uint32_t nLine = 0;
};

// The run's three outputs: the console's lines, the JSON objects, the SARIF log.
struct RunOutputs {
    std::vector<std::string> console;
    std::vector<json> jsonLines;
    json sarif;
};

RunOutputs CompileThreeWays(const std::function<ProcessResult(std::vector<std::string>)>& compile,
                            const fs::path& sarifFile) {
    RunOutputs outputs;
    outputs.console = Lines(compile({"--console"}).strErr);
    const ProcessResult json = compile({"--json", "--sarif", sarifFile.string()});
    for (const std::string& line : Lines(json.strErr)) {
        outputs.jsonLines.push_back(json::parse(line, nullptr, false));
    }
    outputs.sarif = json::parse(readBytes(sarifFile), nullptr, false);
    return outputs;
}

void ExpectLogsAreValid(const json& log) {
    ASSERT_TRUE(log.is_object());
    EXPECT_TRUE(SarifErrors(log).empty()) << json(SarifErrors(log)).dump();
    EXPECT_TRUE(CodeScanningUploadErrors(log).empty()) << json(CodeScanningUploadErrors(log)).dump();
}

void ExpectPointsAt(const RunOutputs& run, const Expected& e) {
    SCOPED_TRACE(fmt::format("RG{:04d} {}", e.nCode, e.strNote));
    // Console: the message line, then its note line.
    const std::string prefix = fmt::format("RG{:04d}: ", e.nCode);
    bool bNoteFollows = false;
    for (std::size_t i = 0; i + 1 < run.console.size(); ++i) {
        bNoteFollows = bNoteFollows || (run.console[i].starts_with(prefix) && run.console[i + 1] == "  " + e.strNote);
    }
    EXPECT_TRUE(bNoteFollows) << json(run.console).dump(1);

    // JSON: the object of the message with the context's fields.
    const json* found = nullptr;
    for (const json& j : run.jsonLines) {
        if (j.value("code", -1) == e.nCode && j.value("note", "") == e.strNote) {
            found = &j;
        }
    }
    ASSERT_NE(found, nullptr) << json(run.jsonLines).dump(1);
    const json& j = *found;
    EXPECT_EQ(j.value("severity", ""), e.nCode == 30 ? "warning" : "error");
    EXPECT_EQ(j.value("mask", ""), e.strMask);
    EXPECT_EQ(j.value("fieldNumber", -1), e.nFieldNumber);
    EXPECT_EQ(j.value("field", ""), e.strField);
    if (e.nElementId != 0) {
        EXPECT_EQ(j.value("elementId", 0u), e.nElementId);
    }
    if (e.strObjectKind.empty()) {
        EXPECT_FALSE(j.contains("object"));
    } else {
        ASSERT_TRUE(j.contains("object"));
        EXPECT_EQ(j["object"].value("kind", ""), e.strObjectKind);
        EXPECT_EQ(j["object"].contains("id") ? std::optional<std::uint32_t>(j["object"]["id"].get<std::uint32_t>())
                                             : std::nullopt,
                  e.nObjectId);
        EXPECT_EQ(j["object"].value("name", ""), e.strObjectName);
    }
    if (!e.strFileEnd.empty()) {
        EXPECT_TRUE(j.value("file", "").ends_with(e.strFileEnd)) << j.dump();
        EXPECT_EQ(j.value("fileLine", 0u), e.nLine);
    }

    // SARIF: the result of the same text (of several, the one of the element), its locations.
    const json* result = nullptr;
    for (const json& r : run.sarif["runs"][0]["results"]) {
        if (r["ruleId"] == fmt::format("RG{:04d}", e.nCode) && r["message"]["text"] == j["text"]) {
            const json& logical = r["locations"][0].value("logicalLocations", json::array());
            const bool bOfTheElement =
                !logical.empty() && logical[0]["properties"].value("elementId", 0u) == e.nElementId;
            if (result == nullptr || bOfTheElement) {
                result = &r;
            }
        }
    }
    ASSERT_NE(result, nullptr) << run.sarif.dump(1);
    const json& location = (*result)["locations"][0];
    const json& physical = location["physicalLocation"];
    const std::string uri = physical["artifactLocation"]["uri"];
    EXPECT_TRUE(uri.ends_with(e.strFileEnd.empty() ? "project.db" : e.strFileEnd)) << uri;
    EXPECT_EQ(physical["region"]["startLine"], e.nLine == 0 ? 1 : e.nLine);
    if (e.strMask.empty()) {
        EXPECT_FALSE(location.contains("logicalLocations"));
    } else {
        const json& logical = location["logicalLocations"];
        ASSERT_FALSE(logical.empty());
        EXPECT_EQ(logical[0]["properties"]["mask"], e.strMask);
        if (e.nElementId != 0) {
            EXPECT_EQ(logical[0]["properties"]["elementId"], e.nElementId);
            EXPECT_EQ(logical[0]["fullyQualifiedName"], fmt::format("{}/{}", e.strMask, e.nElementId));
        }
        if (!e.strField.empty()) {
            ASSERT_EQ(logical.size(), 2u);
            EXPECT_EQ(logical[1]["name"], e.strField);
            EXPECT_EQ(logical[1]["kind"], "property");
        }
    }
    if (e.strObjectKind.empty()) {
        EXPECT_FALSE(result->contains("relatedLocations"));
    } else {
        const json& related = (*result)["relatedLocations"][0];
        EXPECT_EQ(related["logicalLocations"][0]["properties"]["kind"], e.strObjectKind);
        EXPECT_TRUE(e.strNote.ends_with(related["message"]["text"].get<std::string>())) << related.dump();
    }
}

// The example with a raster font file gone, a device font mapped to a font it lacks, a
// line of Alarm.adf that is no alarm and a recipe line naming a data point it lacks.
TEST(MessageContextTest, FaultyInputsOfTheExample) {
    ExampleProject project;
    const fs::path device = project.Device("Panel1");
    fs::remove(device / "Fonts" / "Kessel16.fnt");
    std::string set = readBytes(device / "Device.Set");
    const std::size_t at = set.find("1033-KESSEL16=Kessel16B");
    ASSERT_NE(at, std::string::npos);
    set.replace(at, 23, "1033-KESSEL16=Nirgendwo");
    project.Dir().write("Kesselhaus/Panel1/Device.Set", set);
    project.Dir().write("Kesselhaus/Panel1/Alarm.adf", readBytes(device / "Alarm.adf") + "keine Meldung\n");
    project.Dir().write("Kesselhaus/Panel1/Recipe/Kessel1.rdf",
                        readBytes(device / "Recipe" / "Kessel1.rdf") + "999\r\n");
    const fs::path sarif = project.Dir() / "run.sarif";
    const RunOutputs run = CompileThreeWays(
        [&project](std::vector<std::string> args) { return project.Compile("Panel1", std::move(args)); }, sarif);
    ExpectLogsAreValid(run.sarif);

    const std::string fonts = (device / "Fonts").string();
    const Expected table[] = {
        {13, fmt::format("file '{}/KESSEL16.FNT': font 1 'KESSEL16'", fonts), "", -1, 0, "", "font", 1, "KESSEL16",
         "Panel1/Fonts/KESSEL16.FNT"},
        {30, fmt::format("file '{}' line 20: font 'NIRGENDWO'", (device / "Device.Set").string()), "", -1, 0, "",
         "font", std::nullopt, "NIRGENDWO", "Panel1/Device.Set", 20},
        {10, fmt::format("file '{}' line 5", (device / "Alarm.adf").string()), "", -1, 0, "", "", std::nullopt, "",
         "Panel1/Alarm.adf", 5},
        {34, fmt::format("file '{}' line 4 column 1: data point 999", (device / "Recipe" / "Kessel1.rdf").string()), "",
         -1, 0, "", "data point", 999, "", "Panel1/Recipe/Kessel1.rdf", 4},
    };
    for (const Expected& e : table) {
        ExpectPointsAt(run, e);
    }
    // The URIs are relative to the project folder, which the log names.
    const json& sarifRun = run.sarif["runs"][0];
    EXPECT_EQ(sarifRun["originalUriBaseIds"]["PROJECTROOT"]["uri"], "file://" + project.Project().string() + "/");
    for (const json& result : sarifRun["results"]) {
        EXPECT_EQ(result["locations"][0]["physicalLocation"]["artifactLocation"]["uriBaseId"], "PROJECTROOT");
    }
}

// A generated project whose mask elements name a data point and a text it lacks, and one of
// whose devices goes through a driver without a plug-in: RG0003 for each of its data points,
// summarised at the end.
TEST(MessageContextTest, FaultyInputsOfAGeneratedProject) {
    RunFolder folder;
    bench::LargeProjectSize size;
    size.nDevices = 2;
    size.nDataPoints = 12;
    size.nTexts = 8;
    size.nLanguages = 1;
    size.nRecipes = 0;
    size.nAlarms = 0;
    size.nMenus = 0;
    size.nCalendars = 0;
    size.nFonts = 1;
    size.nMasks = 1;
    const fs::path hardware = fs::path(TARVIK_SOURCE_DIR) / "examples" / "hardware" / "KP-700T" / "Hardware.xml";
    bench::CreateLargeProject(folder.Dir().path(), hardware, size);
    ProjectData data = bench::LargeProjectData(size);
    data.drivers.push_back({2, "Bus 2", "SIMPLC", "", "8N1", "NOSUCH"});
    data.devices[0].nDriver = 2;
    // Two data points of device 2 under one logical ID: the second is refused.
    data.dataPoints[1].nLogicalId = 7;
    data.dataPoints[3].nLogicalId = 7;
    for (ProjectMaskElement& e : data.maskElements) {
        if (e.nField == 3) {
            e.fields["dataPoint"] = {999};
        }
        if (e.nField == 4) {
            e.fields["text1"] = {77};
        }
    }
    const fs::path device = folder.Dir() / "Large" / "Panel1";
    auto model = CreateProjectModel();
    ASSERT_TRUE(model->SetDevicePath(device.string()));
    ASSERT_TRUE(model->ReplaceModel(data));
    model.reset();

    const fs::path sarif = folder.Dir() / "run.sarif";
    const RunOutputs run = CompileThreeWays(
        [&folder](std::vector<std::string> args) {
            std::string command = ShellQuoted(kTarvik);
            for (const std::string& a : args) {
                command += " " + ShellQuoted(a);
            }
            return folder.Shell(command + " -f Large/Panel1/resource/resourc.res");
        },
        sarif);
    ExpectLogsAreValid(run.sarif);

    const Expected table[] = {
        {1999, "mask 'MASK_00000' element 3 (ID 100003), field dataPoint: data point 999", "MASK_00000", 3, 100003,
         "dataPoint", "data point", 999, ""},
        {1999, "mask 'MASK_00000' element 4 (ID 100004), field text1: text 77", "MASK_00000", 4, 100004, "text1",
         "text", 77, ""},
        {3, "driver 'NOSUCH'", "", -1, 0, "", "driver", std::nullopt, "NOSUCH"},
        {31, "data point 4", "", -1, 0, "", "data point", 4, ""},
    };
    for (const Expected& e : table) {
        ExpectPointsAt(run, e);
    }

    // RG0003 for each data point of device 2 (every second one), then its summary line.
    const std::size_t nRepeats = std::count_if(run.console.begin(), run.console.end(),
                                               [](const std::string& line) { return line.starts_with("RG0003: "); });
    EXPECT_EQ(nRepeats, 6u);
    ASSERT_FALSE(run.console.empty());
    EXPECT_NE(std::find(run.console.begin(), run.console.end(), "RG0003 \u00d7 6, first: driver 'NOSUCH'"),
              run.console.end())
        << json(run.console).dump(1);
    // RG1999 too: the palette the device lacks, and the references to the data points left out.
    EXPECT_NE(std::find_if(run.console.begin(), run.console.end(),
                           [](const std::string& line) { return line.starts_with("RG1999 \u00d7 "); }),
              run.console.end())
        << json(run.console).dump(1);
    const json& last = run.jsonLines.back();
    bool bSummary = false;
    for (const json& j : run.jsonLines) {
        if (j.value("repeated", 0) == 3) {
            bSummary = true;
            EXPECT_EQ(j["count"], 6);
            EXPECT_EQ(j["first"]["object"]["name"], "NOSUCH");
        }
    }
    EXPECT_TRUE(bSummary) << last.dump();
}

}  // namespace
}  // namespace tarvik::test
