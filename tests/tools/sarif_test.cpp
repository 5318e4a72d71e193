// tarvik --sarif: every numbered message of a run as a SARIF 2.1.0 result,
// checked against the part of the SARIF 2.1.0 JSON schema that the log uses
// (written out below, with a validator of the keywords it needs: type,
// required, properties, items, enum, minItems, minimum, $ref).
#include "run/run_reports.h"
#include "tool_run.h"
#include "ui/log_model.h"

#include <nlohmann/json.hpp>

#include <filesystem>

namespace tarvik {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;

// The definitions of the SARIF 2.1.0 schema for the objects the log holds,
// with their required properties, types and enumerations as the schema gives them.
constexpr const char* kSarifSchema = R"({
  "type": "object",
  "required": ["version", "runs"],
  "properties": {
    "$schema": {"type": "string"},
    "version": {"enum": ["2.1.0"]},
    "runs": {"type": "array", "items": {"$ref": "#/definitions/run"}}
  },
  "definitions": {
    "run": {
      "type": "object",
      "required": ["tool"],
      "properties": {
        "tool": {"$ref": "#/definitions/tool"},
        "invocations": {"type": "array", "items": {"$ref": "#/definitions/invocation"}},
        "results": {"type": "array", "items": {"$ref": "#/definitions/result"}}
      }
    },
    "tool": {
      "type": "object",
      "required": ["driver"],
      "properties": {"driver": {"$ref": "#/definitions/toolComponent"}}
    },
    "toolComponent": {
      "type": "object",
      "required": ["name"],
      "properties": {
        "name": {"type": "string"},
        "version": {"type": "string"},
        "rules": {"type": "array", "items": {"$ref": "#/definitions/reportingDescriptor"}}
      }
    },
    "reportingDescriptor": {
      "type": "object",
      "required": ["id"],
      "properties": {
        "id": {"type": "string"},
        "defaultConfiguration": {"$ref": "#/definitions/reportingConfiguration"}
      }
    },
    "reportingConfiguration": {
      "type": "object",
      "properties": {"level": {"enum": ["none", "note", "warning", "error"]}}
    },
    "invocation": {
      "type": "object",
      "required": ["executionSuccessful"],
      "properties": {"executionSuccessful": {"type": "boolean"}, "exitCode": {"type": "integer"}}
    },
    "result": {
      "type": "object",
      "required": ["message"],
      "properties": {
        "ruleId": {"type": "string"},
        "ruleIndex": {"type": "integer", "minimum": -1},
        "level": {"enum": ["none", "note", "warning", "error"]},
        "message": {"$ref": "#/definitions/message"},
        "locations": {"type": "array", "minItems": 0, "items": {"$ref": "#/definitions/location"}}
      }
    },
    "message": {
      "type": "object",
      "required": ["text"],
      "properties": {"text": {"type": "string"}}
    },
    "location": {
      "type": "object",
      "properties": {
        "physicalLocation": {"$ref": "#/definitions/physicalLocation"},
        "logicalLocations": {"type": "array", "minItems": 0, "items": {"$ref": "#/definitions/logicalLocation"}}
      }
    },
    "physicalLocation": {
      "type": "object",
      "required": ["artifactLocation"],
      "properties": {"artifactLocation": {"$ref": "#/definitions/artifactLocation"}}
    },
    "artifactLocation": {
      "type": "object",
      "properties": {"uri": {"type": "string"}}
    },
    "logicalLocation": {
      "type": "object",
      "properties": {
        "name": {"type": "string"},
        "fullyQualifiedName": {"type": "string"},
        "kind": {"type": "string"},
        "properties": {"type": "object"}
      }
    }
  }
})";

// The names are JSON Schema type names. A name not handled here yields false, so Validate reports
// a mismatch for it rather than letting the value pass. An integer also satisfies "number", but a
// value parsed from 2.0 is a float and does not satisfy "integer".
bool HasType(const json& v, const std::string& type) {
    if (type == "object")
        return v.is_object();
    if (type == "array")
        return v.is_array();
    if (type == "string")
        return v.is_string();
    if (type == "boolean")
        return v.is_boolean();
    if (type == "integer")
        return v.is_number_integer();
    if (type == "number")
        return v.is_number();
    return false;
}

// The validation errors of `v` against `schema`, each with the path where it lies.
void Validate(const json& v, const json& schema, const json& root, const std::string& path,
              std::vector<std::string>& errors) {
    // A reference stands for the whole schema at this point: the call continues with the named
    // definition and ignores keys beside "$ref". Cutting the 14 characters of "#/definitions/"
    // turns "#/definitions/run" into "run". Only references of that form work, and the definition
    // must exist, because operator[] on a const json does not tolerate a missing key. root is
    // handed down unchanged, since nested references are looked up there too.
    if (schema.contains("$ref")) {
        const std::string ref = schema["$ref"];
        Validate(v, root["definitions"][ref.substr(std::string("#/definitions/").size())], root, path, errors);
        return;
    }
    // A value of the wrong type gives one error and ends here, so its contents add no follow-up
    // errors and the error counts in the tests stay predictable.
    if (schema.contains("type") && !HasType(v, schema["type"])) {
        errors.push_back(path + ": not of type " + schema["type"].get<std::string>());
        return;
    }
    // Whole JSON values are compared, so a number never equals an enumerated string. An enum needs
    // no "type" beside it: "version" in the schema has only the enum.
    if (schema.contains("enum") && std::find(schema["enum"].begin(), schema["enum"].end(), v) == schema["enum"].end()) {
        errors.push_back(path + ": " + v.dump() + " is not one of " + schema["enum"].dump());
    }
    // The bound itself is allowed, so a ruleIndex of -1 passes and -2 fails. Values that are not
    // numbers are left to the type check.
    if (schema.contains("minimum") && v.is_number() && v.get<double>() < schema["minimum"].get<double>()) {
        errors.push_back(path + ": below the minimum");
    }
    if (v.is_object()) {
        // Required properties are checked apart from "properties", because the loop below visits
        // only those present in the value and would pass over an absent one in silence.
        if (schema.contains("required")) {
            const json& required = schema["required"];
            for (std::size_t i = 0; i < required.size(); ++i) {
                if (!v.contains(required[i].get<std::string>())) {
                    errors.push_back(path + ": lacks the required property " + required[i].get<std::string>());
                }
            }
        }
        if (schema.contains("properties")) {
            const json& properties = schema["properties"];
            // The loop runs over the schema's properties, not the value's. A property the schema
            // does not list is therefore accepted without an error, and a misspelt one shows up
            // only when the correct name is required.
            for (auto it = properties.begin(); it != properties.end(); ++it) {
                if (v.contains(it.key())) {
                    Validate(v[it.key()], it.value(), root, path + "/" + it.key(), errors);
                }
            }
        }
    }
    if (v.is_array()) {
        if (schema.contains("minItems") && v.size() < schema["minItems"].get<std::size_t>()) {
            errors.push_back(path + ": too few items");
        }
        if (schema.contains("items")) {
            // The index becomes part of the path, so an error in the first result of the first run
            // starts with "/runs/0/results/0".
            for (std::size_t i = 0; i < v.size(); ++i) {
                Validate(v[i], schema["items"], root, path + "/" + std::to_string(i), errors);
            }
        }
    }
}

// An empty result means the log is valid. The parsed schema is passed twice, as the schema of the
// top level and as the root for references. The path starts empty, so an error at the top level
// begins with ": ".
std::vector<std::string> SarifErrors(const json& log) {
    const json schema = json::parse(kSarifSchema);
    std::vector<std::string> errors;
    Validate(log, schema, schema, "", errors);
    return errors;
}

// Guards the other tests: they expect no errors from SarifErrors, which would prove nothing if the
// validator accepted everything.
TEST(SarifTest, TheValidatorRefusesWhatTheSchemaRefuses) {
    EXPECT_FALSE(SarifErrors(json{{"version", "2.1.0"}, {"runs", json::array()}}).size());
    EXPECT_EQ(SarifErrors(json{{"runs", json::array()}}).size(), 1u);
    EXPECT_EQ(SarifErrors(json{{"version", "2.0.0"}, {"runs", json::array()}}).size(), 1u);
    // The extra pair of braces around the run and around the result makes each an array of one
    // object. Two errors are expected: "fatal" is not in the level enum, and the message lacks
    // "text". The unlisted "txt" is not an error of its own.
    const json badResult = {{"version", "2.1.0"},
                            {"runs",
                             {{{"tool", {{"driver", {{"name", "t"}}}}},
                               {"results", {{{"level", "fatal"}, {"message", {{"txt", "x"}}}}}}}}}};
    EXPECT_EQ(SarifErrors(badResult).size(), 2u) << json(SarifErrors(badResult)).dump();
}

TEST(SarifTest, LevelsAndTheFileAMessageNames) {
    for (const int warning : {15, 30, 37, 38, 39}) {
        EXPECT_EQ(SarifLevel(warning), "warning") << warning;
    }
    for (const int error : {1, 13, 29, 1999, 9001, 9002, 9999}) {
        EXPECT_EQ(SarifLevel(error), "error") << error;
    }
    // Pairs of message text and expected file, with "" where no file is named. A path in quotes
    // keeps its spaces, as in '/x/my budget.txt', while one without quotes ends at the space. The
    // slash within 'a/b' starts no path, and neither does a lone slash at the end.
    const struct {
        const char* text;
        const char* file;
    } cases[] = {
        {"Konnte Datei /a/b/resourc.res nicht erzeugen", "/a/b/resourc.res"},
        {"size budget exceeded: masks (line 2 of '/x/my budget.txt')", "/x/my budget.txt"},
        {"Die Font Datei /P/FONTS/K.FNT kann nicht geladen werden !", "/P/FONTS/K.FNT"},
        {"  ... Fehler beim Erzeugen OPC-Datei '/d/resource/KestaCanOPC.txt'!", "/d/resource/KestaCanOPC.txt"},
        {"Maske 'Start', Element 12: Datenpunkt 'a/b' unbekannt", ""},
        {"nothing here", ""},
        {"ends in a slash /", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FileNamedInMessage(c.text), c.file) << c.text;
    }
}

TEST(SarifTest, MaskElementMessagesCarryALogicalLocation) {
    SarifRun run;
    run.strToolVersion = "1.2.3";
    run.strDatabase = "/p/dev/project.db";
    run.nExitCode = 2;
    // The order matters to the checks below: the first and third message share a number, and the
    // second, with an empty mask name and element 0, stands between them.
    run.messages = {
        {"RG1999: Maske 'Start': Text 7 unbekannt", CErrData{1999, "Start", 12}},
        {"RG0030: 'X' - unbekannte Schriftart!", CErrData{30, "", 0}},
        {"RG1999: Maske 'Start': Font 3 unbekannt", CErrData{1999, "Start", 14}},
    };
    // SarifLog returns an ordered_json, a different type from the json that the validator takes,
    // hence the round trip through dump and parse.
    const nlohmann::ordered_json log = SarifLog(run);
    EXPECT_TRUE(SarifErrors(json::parse(log.dump())).empty()) << json(SarifErrors(json::parse(log.dump()))).dump();
    const auto& driver = log["runs"][0]["tool"]["driver"];
    EXPECT_EQ(driver["version"], "1.2.3");
    // Three messages give two rules, listed in the order of first appearance. The third result
    // points back to rule 0, so the indices run 0, 1, 0. The size is asserted first because
    // indexing past the end of a const array is undefined.
    ASSERT_EQ(driver["rules"].size(), 2u);
    EXPECT_EQ(driver["rules"][0]["id"], "RG1999");
    EXPECT_EQ(driver["rules"][1]["id"], "RG0030");
    const auto& results = log["runs"][0]["results"];
    ASSERT_EQ(results.size(), 3u);
    EXPECT_EQ(results[0]["ruleId"], "RG1999");
    EXPECT_EQ(results[0]["level"], "error");
    // The "RG1999: " prefix goes into ruleId and is cut from the text.
    EXPECT_EQ(results[0]["message"]["text"], "Maske 'Start': Text 7 unbekannt");
    EXPECT_EQ(results[0]["locations"][0]["physicalLocation"]["artifactLocation"]["uri"], "file:///p/dev/project.db");
    const auto& logical = results[0]["locations"][0]["logicalLocations"][0];
    EXPECT_EQ(logical["fullyQualifiedName"], "Start/12");
    EXPECT_EQ(logical["name"], "12");
    EXPECT_EQ(logical["properties"]["mask"], "Start");
    EXPECT_EQ(results[1]["level"], "warning");
    EXPECT_EQ(results[1]["ruleIndex"], 1);
    // A message without a mask still has a location with the database, just no logical part.
    EXPECT_FALSE(results[1]["locations"][0].contains("logicalLocations"));
    EXPECT_EQ(results[2]["ruleIndex"], 0);
    // The exit code of 2 and the error results do not make the invocation unsuccessful: the flag
    // is true for a run that reported errors.
    EXPECT_EQ(log["runs"][0]["invocations"][0]["executionSuccessful"], true);
}

// The example with a raster font file missing, a device font unknown and a budget exceeded.
TEST(SarifTest, TheMessagesOfARunOfTheExample) {
    test::ExampleProject project;
    const fs::path device = project.Device("Panel1");
    fs::remove(device / "Fonts" / "Kessel16.fnt");
    std::string set = test::readBytes(device / "Device.Set");
    // The assertion protects the replace below, which would throw on npos if the example's
    // settings no longer held this entry.
    const std::size_t at = set.find("1033-KESSEL16=Kessel16B");
    ASSERT_NE(at, std::string::npos);
    // 23 is the length of the searched entry: 14 characters up to and including "=", then 9 for
    // the font name. "Nirgendwo" also has 9, but replace would cope with another length; only the
    // 23 must follow the searched text.
    set.replace(at, 23, "1033-KESSEL16=Nirgendwo");
    project.Dir().write("Kesselhaus/Panel1/Device.Set", set);
    // A limit of 100 bytes lies far below the image's size, so this budget is certain to be
    // exceeded.
    const fs::path budget = project.Dir().write("budget.txt", "image <= 100\n");
    const fs::path sarif = project.Dir() / "run.sarif";

    const test::ProcessResult run =
        project.Compile("Panel1", {"--console", "--sarif", sarif.string(), "--budget", budget.string()});
    EXPECT_EQ(run.nExit, 2);
    // With exceptions switched off, a missing or broken log gives a discarded value, which is not
    // an object. The assertion then fails and prints the file's content.
    const json log = json::parse(test::readBytes(sarif), nullptr, false);
    ASSERT_TRUE(log.is_object()) << test::readBytes(sarif);
    EXPECT_TRUE(SarifErrors(log).empty()) << json(SarifErrors(log)).dump();
    const json& results = log["runs"][0]["results"];
    std::map<std::string, json> byRule;
    for (const json& r : results) {
        // A later result with the same rule replaces the earlier one, so the map serves to look at
        // one sample per rule; counts must come from results.
        byRule[r["ruleId"].get<std::string>()] = r;
    }
    // Each numbered message on standard error is a result.
    EXPECT_EQ(results.size(), test::Lines(run.strErr).size()) << run.strErr;
    // These are assertions because operator[] on the map would insert a null for a missing rule,
    // and reading its uri as a string would throw instead of failing with the log printed.
    ASSERT_TRUE(byRule.contains("RG0013")) << results.dump(1);
    ASSERT_TRUE(byRule.contains("RG0030"));
    ASSERT_TRUE(byRule.contains("RG9001"));
    auto uri = [&](const std::string& rule) {
        return byRule[rule]["locations"][0]["physicalLocation"]["artifactLocation"]["uri"].get<std::string>();
    };
    // The uri has the spelling of the message, in capitals, not that of the file removed above.
    // RG0030 names no file and so points to the device's database, while RG9001 points to the
    // budget file.
    EXPECT_EQ(uri("RG0013"), "file://" + (device / "Fonts" / "KESSEL16.FNT").string());
    EXPECT_EQ(uri("RG0030"), "file://" + (device / "project.db").string());
    EXPECT_EQ(uri("RG9001"), "file://" + budget.string());
    EXPECT_EQ(byRule["RG0013"]["level"], "error");
    EXPECT_EQ(byRule["RG0030"]["level"], "warning");
    EXPECT_EQ(log["runs"][0]["invocations"][0]["exitCode"], 2);

    // A clean run gives a log without results.
    const test::ProcessResult clean =
        test::ExampleProject().Compile("Panel1", {"--console", "--sarif", sarif.string()});
    EXPECT_EQ(clean.nExit, 0);
    // The clean run used a fresh project but the same log path, so an empty result list also shows
    // that the log of the failed run was replaced.
    const json empty = json::parse(test::readBytes(sarif), nullptr, false);
    EXPECT_TRUE(SarifErrors(empty).empty());
    EXPECT_TRUE(empty["runs"][0]["results"].empty());
}

}  // namespace
}  // namespace tarvik
