// tarvik --sarif: every numbered message of a run as a SARIF 2.1.0 result,
// checked against the part of the SARIF 2.1.0 JSON schema that the log uses
// (support/sarif_schema.h, with a validator of the keywords it needs: type,
// required, properties, items, enum, minItems, minimum, $ref).
#include "run/run_reports.h"
#include "support/sarif_schema.h"
#include "tool_run.h"
#include "ui/help.h"
#include "ui/log_model.h"

#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

namespace tarvik {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;
using test::CodeScanningUploadErrors;
using test::SarifErrors;

// The schema and what code scanning requires of an upload: both hold for every log the tests write.
void ExpectValidLog(const json& log) {
    EXPECT_TRUE(SarifErrors(log).empty()) << json(SarifErrors(log)).dump();
    EXPECT_TRUE(CodeScanningUploadErrors(log).empty()) << json(CodeScanningUploadErrors(log)).dump();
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
    for (const int warning : {15, 30, 37}) {
        EXPECT_EQ(SarifLevel(warning), "warning") << warning;
    }
    for (const int note : {38, 39}) {
        EXPECT_EQ(SarifLevel(note), "note") << note;
    }
    for (const int error : {1, 13, 29, 1999, 9001, 9002, 9999}) {
        EXPECT_EQ(SarifLevel(error), "error") << error;
    }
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
    run.messages = {
        {"RG1999: Maske 'Start': Text 7 unbekannt", CErrData{1999, "Start", 12}},
        {"RG0030: 'X' - unbekannte Schriftart!", CErrData{30, "", 0}},
        {"RG1999: Maske 'Start': Font 3 unbekannt", CErrData{1999, "Start", 14}},
    };
    const nlohmann::ordered_json log = SarifLog(run);
    ExpectValidLog(json::parse(log.dump()));
    const auto& driver = log["runs"][0]["tool"]["driver"];
    EXPECT_EQ(driver["version"], "1.2.3");
    ASSERT_EQ(driver["rules"].size(), 2u);
    EXPECT_EQ(driver["rules"][0]["id"], "RG1999");
    EXPECT_EQ(driver["rules"][1]["id"], "RG0030");
    const auto& results = log["runs"][0]["results"];
    ASSERT_EQ(results.size(), 3u);
    EXPECT_EQ(results[0]["ruleId"], "RG1999");
    EXPECT_EQ(results[0]["level"], "error");
    EXPECT_EQ(results[0]["message"]["text"], "Maske 'Start': Text 7 unbekannt");
    // Without a project folder the URIs are absolute; a message without a line points at line 1.
    EXPECT_EQ(results[0]["locations"][0]["physicalLocation"]["artifactLocation"]["uri"], "file:///p/dev/project.db");
    EXPECT_EQ(results[0]["locations"][0]["physicalLocation"]["region"]["startLine"], 1);
    const auto& logical = results[0]["locations"][0]["logicalLocations"][0];
    EXPECT_EQ(logical["fullyQualifiedName"], "Start/12");
    EXPECT_EQ(logical["name"], "12");
    EXPECT_EQ(logical["properties"]["mask"], "Start");
    EXPECT_EQ(results[1]["level"], "warning");
    EXPECT_EQ(results[1]["ruleIndex"], 1);
    EXPECT_FALSE(results[1]["locations"][0].contains("logicalLocations"));
    EXPECT_EQ(results[1]["locations"][0]["physicalLocation"]["artifactLocation"]["uri"], "file:///p/dev/project.db");
    EXPECT_EQ(results[2]["ruleIndex"], 0);
    EXPECT_EQ(log["runs"][0]["invocations"][0]["executionSuccessful"], true);
}

// The example with a raster font file missing, a device font unknown and a budget exceeded.
TEST(SarifTest, TheMessagesOfARunOfTheExample) {
    test::ExampleProject project;
    const fs::path device = project.Device("Panel1");
    fs::remove(device / "Fonts" / "Kessel16.fnt");
    std::string set = test::readBytes(device / "Device.Set");
    const std::size_t at = set.find("1033-KESSEL16=Kessel16B");
    ASSERT_NE(at, std::string::npos);
    set.replace(at, 23, "1033-KESSEL16=Nirgendwo");
    project.Dir().write("Kesselhaus/Panel1/Device.Set", set);
    const fs::path budget = project.Dir().write("budget.txt", "image <= 100\n");
    const fs::path sarif = project.Dir() / "run.sarif";

    const test::ProcessResult run =
        project.Compile("Panel1", {"--console", "--sarif", sarif.string(), "--budget", budget.string()});
    EXPECT_EQ(run.nExit, 2);
    const json log = json::parse(test::readBytes(sarif), nullptr, false);
    ASSERT_TRUE(log.is_object()) << test::readBytes(sarif);
    ExpectValidLog(log);
    const json& results = log["runs"][0]["results"];
    std::map<std::string, json> byRule;
    for (const json& r : results) {
        byRule[r["ruleId"].get<std::string>()] = r;
    }
    // Each numbered message on standard error is a result (the note lines and summaries are none).
    std::size_t nMessages = 0;
    for (const std::string& line : test::Lines(run.strErr)) {
        nMessages += line.starts_with("RG") && line.find(": ") == 6 ? 1 : 0;
    }
    EXPECT_EQ(results.size(), nMessages) << run.strErr;
    ASSERT_TRUE(byRule.contains("RG0013")) << results.dump(1);
    ASSERT_TRUE(byRule.contains("RG0030"));
    ASSERT_TRUE(byRule.contains("RG9001"));
    auto uri = [&](const std::string& rule) {
        const json& artifact = byRule[rule]["locations"][0]["physicalLocation"]["artifactLocation"];
        return artifact.value("uriBaseId", "") + ":" + artifact["uri"].get<std::string>();
    };
    // Below the project folder relative to it; the budget file beside the project absolute.
    EXPECT_EQ(log["runs"][0]["originalUriBaseIds"]["PROJECTROOT"]["uri"], "file://" + project.Project().string() + "/");
    EXPECT_EQ(uri("RG0013"), "PROJECTROOT:Panel1/Fonts/KESSEL16.FNT");
    EXPECT_EQ(uri("RG0030"), "PROJECTROOT:Panel1/Device.Set");
    EXPECT_EQ(uri("RG9001"), ":file://" + budget.string());
    // The tool and its rules name the installed help.
    const json& driver = log["runs"][0]["tool"]["driver"];
    const std::string help = "file://" TARVIK_SOURCE_DIR "/share/Help/";
    EXPECT_EQ(driver["informationUri"], help + "tarvik.html");
    for (const json& rule : driver["rules"]) {
        EXPECT_TRUE(rule.value("helpUri", "").starts_with(help)) << rule.dump();
    }
    EXPECT_EQ(driver["rules"][byRule["RG0013"]["ruleIndex"].get<std::size_t>()]["helpUri"],
              help + "tarvik_1031/" + std::to_string(*HelpTopicForMessage(13)) + ".html");  // the tests run in German
    EXPECT_EQ(byRule["RG0013"]["level"], "error");
    EXPECT_EQ(byRule["RG0030"]["level"], "warning");
    EXPECT_EQ(log["runs"][0]["invocations"][0]["exitCode"], 2);

    // A clean run gives a log without results.
    const test::ProcessResult clean =
        test::ExampleProject().Compile("Panel1", {"--console", "--sarif", sarif.string()});
    EXPECT_EQ(clean.nExit, 0);
    const json empty = json::parse(test::readBytes(sarif), nullptr, false);
    ExpectValidLog(empty);
    EXPECT_TRUE(empty["runs"][0]["results"].empty());
}

// The log given a symbolic link goes into the file the link names (the link
// stays); given a FIFO it goes to the FIFO's reader (the FIFO stays a FIFO).
TEST(SarifTest, TheLogFollowsALinkAndGoesIntoAFifo) {
    for (const bool fifo : {false, true}) {
        SCOPED_TRACE(fifo ? "FIFO" : "symbolic link");
        test::ExampleProject project;
        const fs::path target = project.Dir() / "run.sarif";
        const fs::path real = project.Dir() / "logs" / "real.sarif";
        std::string read;
        int readEnd = -1;
        if (fifo) {
            // The reader is there before the program starts; the log fits the FIFO's buffer.
            ASSERT_EQ(::mkfifo(target.c_str(), 0600), 0);
            readEnd = ::open(target.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
            ASSERT_GE(readEnd, 0);
        } else {
            project.Dir().write("logs/real.sarif", "the previous log");
            fs::create_symlink("logs/real.sarif", target);
        }
        const test::ProcessResult run = project.Compile("Panel1", {"--console", "--sarif", target.string()});
        if (readEnd >= 0) {
            char buf[4096];
            for (ssize_t n; (n = ::read(readEnd, buf, sizeof buf)) > 0;) {
                read.append(buf, static_cast<std::size_t>(n));
            }
            ::close(readEnd);
        }
        EXPECT_EQ(run.nExit, 0) << run.strErr;
        if (fifo) {
            EXPECT_TRUE(fs::is_fifo(fs::symlink_status(target)));
        } else {
            EXPECT_TRUE(fs::is_symlink(fs::symlink_status(target)));
            read = test::readBytes(real);
        }
        const json log = json::parse(read, nullptr, false);
        ASSERT_TRUE(log.is_object()) << read;
        ExpectValidLog(log);
        EXPECT_EQ(log["runs"][0]["invocations"][0]["exitCode"], 0);
    }
}

// A run whose set-up fails (the project folder has no Project.Set) writes a log that a CI
// reads as a failure: the set-up's message a result, the invocation not successful.
TEST(SarifTest, ASetUpFailureIsAResultOfAFailedInvocation) {
    const test::ExampleProject project;
    fs::remove(project.Project() / "Project.Set");
    const fs::path sarif = project.Dir() / "run.sarif";
    const test::ProcessResult run = project.Compile("Panel1", {"--console", "--sarif", sarif.string()});
    EXPECT_EQ(run.nExit, 1);
    ASSERT_TRUE(run.strErr.starts_with("tarvik: ")) << run.strErr;
    const std::string box = run.strErr.substr(8, run.strErr.size() - 9);
    const json log = json::parse(test::readBytes(sarif), nullptr, false);
    ASSERT_TRUE(log.is_object());
    ExpectValidLog(log);
    const json& invocation = log["runs"][0]["invocations"][0];
    EXPECT_EQ(invocation["executionSuccessful"], false);
    EXPECT_EQ(invocation["exitCode"], 1);
    ASSERT_EQ(invocation["toolExecutionNotifications"].size(), 1u);
    EXPECT_EQ(invocation["toolExecutionNotifications"][0]["message"]["text"], box);
    EXPECT_EQ(invocation["toolExecutionNotifications"][0]["level"], "error");
    const json& results = log["runs"][0]["results"];
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0]["ruleId"], "TARVIK-SETUP");
    EXPECT_EQ(results[0]["level"], "error");
    EXPECT_EQ(results[0]["message"]["text"], box);
}

// --strict, --strict=error and --strict=CODES over a run with one warning (a device font
// mapped to a font the device lacks): the exit code, and where the image is refused the
// refusal as a result of a failed invocation.
TEST(SarifTest, StrictByCodeOrSeverity) {
    const test::ExampleProject project;
    const fs::path device = project.Device("Panel1");
    std::string set = test::readBytes(device / "Device.Set");
    const std::size_t at = set.find("1033-KESSEL16=Kessel16B");
    ASSERT_NE(at, std::string::npos);
    set.replace(at, 23, "1033-KESSEL16=Nirgendwo");
    project.Dir().write("Kesselhaus/Panel1/Device.Set", set);
    const fs::path sarif = project.Dir() / "run.sarif";
    const struct {
        const char* pszStrict;
        int nExit;
    } cases[] = {
        {"--strict", 4},
        {"--strict=error", 2},
        {"--strict=RG0030", 4},
        {"--strict=RG1999,rg30", 4},
        {"--strict=RG0003,RG1999", 2},
        {"--strict=warning", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszStrict);
        fs::remove(sarif);
        const test::ProcessResult run =
            project.Compile("Panel1", {"--console", c.pszStrict, "--sarif", sarif.string()});
        EXPECT_EQ(run.nExit, c.nExit) << run.strErr;
        if (c.nExit == 1) {
            EXPECT_FALSE(fs::exists(sarif));  // a wrong call: no run
            continue;
        }
        const json log = json::parse(test::readBytes(sarif), nullptr, false);
        ASSERT_TRUE(log.is_object());
        ExpectValidLog(log);
        EXPECT_EQ(log["runs"][0]["invocations"][0]["executionSuccessful"], c.nExit == 2);
        bool bRefusal = false;
        for (const json& r : log["runs"][0]["results"]) {
            bRefusal = bRefusal || r["ruleId"] == "TARVIK-STRICT";
        }
        EXPECT_EQ(bRefusal, c.nExit == 4);
    }
}

// A log that cannot be written is a failed side output, as a size report is:
// the clean run ends with exit code 2; a run with messages keeps its code.
// A missing folder is no such failure (it is made), a file in a folder's place is.
TEST(SarifTest, ALogThatCannotBeWrittenFailsACleanRun) {
    const test::ExampleProject project;
    const fs::path blocker = project.Dir().write("blocker", "a file, not a folder");
    const fs::path sarif = blocker / "run.sarif";
    const test::ProcessResult clean = project.Compile("Panel1", {"--console", "--sarif", sarif.string()});
    EXPECT_EQ(clean.nExit, 2);
    EXPECT_EQ(clean.strErr, "tarvik: the SARIF log '" + sarif.string() + "' cannot be written: '" + blocker.string() +
                                "' is not a folder\n");
    EXPECT_FALSE(fs::exists(sarif));
    EXPECT_TRUE(fs::exists(project.ImageFile("Panel1")));

    const fs::path budget = project.Dir().write("budget.txt", "image <= 100\n");
    const test::ProcessResult strict =
        project.Compile("Panel1", {"--console", "--strict", "--sarif", sarif.string(), "--budget", budget.string()});
    EXPECT_EQ(strict.nExit, 4);
}

}  // namespace
}  // namespace tarvik
