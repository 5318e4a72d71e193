// The console front-end: progress and size lines on standard output, numbered
// messages on standard error (as JSON lines with --json), no window hints.
#include "ui/console_front_end.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdio>

namespace tarvik {
namespace {

// Runs the console front end inside the test process with a scripted generation function and
// compares what reaches its two streams, as plain text or as JSON lines. RunConsole hands
// RunConsoleFrontEnd two temporary files, and ReadAll rewinds and reads them once the run has
// returned. The scripts report through free functions such as AddMessage that take no log
// argument, so they have to be called from within the run. SampleRun feeds both the text and the
// JSON test, so a change to it alters the expected values of both.
std::string ReadAll(std::FILE* f) {
    std::rewind(f);
    std::string text;
    char buffer[4096];
    // Appends by the count read, so zero bytes are kept; the loop ends when fread returns 0.
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) {
        text.append(buffer, n);
    }
    return text;
}

struct ConsoleRun {
    int result = 0;
    std::string out;
    std::string err;
};

ConsoleRun RunConsole(bool json, const std::function<int()>& generation) {
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    ConsoleRun run;
    // The function's return value comes back as the result, as 2 does for SampleRun.
    run.result = RunConsoleFrontEnd(json, generation, out, err);
    run.out = ReadAll(out);
    run.err = ReadAll(err);
    // Closing a tmpfile deletes it, so both streams must have been read by now.
    std::fclose(out);
    std::fclose(err);
    return run;
}

// Code 3 is reported twice with code 1999 in between, so the count of 2 in the summary shows that
// repeats are counted by code and need not be adjacent. Code 1999 occurs once and gets no summary.
int SampleRun() {
    AddProgressLine("  ... Datenpunkte");
    AddSizeLine("Größe Datenpunkte : 24 Byte");
    // The driver has a name but no ID, so its note reads "driver 'X'" and its JSON object has no
    // "id".
    AddMessage("Die DLL 'X.DLL' konnte nicht geladen werden !", 3, ObjectContext("driver", std::nullopt, "X"));
    // Field number and element ID differ on purpose in the output: 7 and 44 give "element 7 (ID
    // 44)". The object has an ID but no name, hence "text 12".
    const MessageContext where{.strMask = "Start",
                               .nField = 7,
                               .nElementId = 44,
                               .strField = "text1",
                               .strObjectKind = "text",
                               .nObjectId = 12};
    // "Start" and 44 passed directly become "context" and "elementId" in the JSON, while `where`
    // supplies "mask", "fieldNumber" and the note. The driver messages omit the direct values and
    // show "" and 0.
    AddMessage("Maske 'Start', Text 12", 1999, "Start", 44, where);
    AddMessage("Die DLL 'X.DLL' konnte nicht geladen werden !", 3, ObjectContext("driver", std::nullopt, "X"));
    // Comes after the last message because it writes the summary of repeated codes.
    AddFinalLines();
    return 2;
}

TEST(ConsoleFrontEnd, LinesOnTheirStreamsWithoutWindowHints) {
    const ConsoleRun run = RunConsole(false, SampleRun);
    EXPECT_EQ(run.result, 2);
    EXPECT_EQ(run.out, "  ... Datenpunkte\nGröße Datenpunkte : 24 Byte\n");
    // Each message line as it is, its context's note line below it, the summary of the repeated code at the end.
    EXPECT_EQ(run.err,
              "RG0003: Die DLL 'X.DLL' konnte nicht geladen werden !\n"
              "  driver 'X'\n"
              "RG1999: Maske 'Start', Text 12\n"
              "  mask 'Start' element 7 (ID 44), field text1: text 12\n"
              "RG0003: Die DLL 'X.DLL' konnte nicht geladen werden !\n"
              "  driver 'X'\n"
              "RG0003 \u00d7 2, first: driver 'X'\n");
    EXPECT_EQ(CurrentLog(), nullptr);  // the log is gone with the run
}

TEST(ConsoleFrontEnd, JsonLinesCarryCodeTextContextElementAndTopic) {
    const ConsoleRun run = RunConsole(true, SampleRun);
    std::vector<nlohmann::json> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = run.err.find('\n', start)) != std::string::npos; start = end + 1) {
        // parse throws on a line that is not JSON, which fails the test.
        lines.push_back(nlohmann::json::parse(run.err.substr(start, end - start)));
    }
    // Three messages and one summary make four; the notes are fields of their message here, not
    // lines of their own. The check must stop the test before the lines are indexed.
    ASSERT_EQ(lines.size(), 4u);
    // Parsed values are compared, so key order and spacing do not matter, but an extra or absent
    // key does.
    EXPECT_EQ(lines[0], nlohmann::json::parse(R"({"code":3,"severity":"error",
        "text":"Die DLL 'X.DLL' konnte nicht geladen werden !",
        "line":"RG0003: Die DLL 'X.DLL' konnte nicht geladen werden !","context":"","elementId":0,"helpTopic":919,
        "object":{"kind":"driver","name":"X"},"note":"driver 'X'"})"));
    EXPECT_EQ(lines[1], nlohmann::json::parse(R"({"code":1999,"severity":"error","text":"Maske 'Start', Text 12",
        "line":"RG1999: Maske 'Start', Text 12","context":"Start","elementId":44,"helpTopic":null,
        "mask":"Start","fieldNumber":7,"field":"text1","object":{"kind":"text","id":12},
        "note":"mask 'Start' element 7 (ID 44), field text1: text 12"})"));
    // A repeated message is still written in full; the summary is added to it and does not replace
    // it.
    EXPECT_EQ(lines[2], lines[0]);
    EXPECT_EQ(lines[3], nlohmann::json::parse(R"({"repeated":3,"severity":"error","count":2,
        "line":"RG0003 \u00d7 2, first: driver 'X'",
        "first":{"line":"RG0003: Die DLL 'X.DLL' konnte nicht geladen werden !",
                 "object":{"kind":"driver","name":"X"},"note":"driver 'X'"}})"));
    EXPECT_EQ(run.out, "  ... Datenpunkte\nGröße Datenpunkte : 24 Byte\n");
}

TEST(ConsoleFrontEnd, MessageBoxesGoToStandardErrorWithoutWaiting) {
    const auto failingSetUp = [] {
        ShowMessageBox("Die Datei '/p/Project.Set' \nwurde nicht gefunden !", MessageIcon::Exclamation);
        return 1;
    };
    const ConsoleRun text = RunConsole(false, failingSetUp);
    EXPECT_EQ(text.result, 1);
    EXPECT_EQ(text.err, "tarvik: Die Datei '/p/Project.Set' \nwurde nicht gefunden !\n");
    const ConsoleRun json = RunConsole(true, failingSetUp);
    // The whole stream is parsed as one value, so further text after the object would throw. The
    // line break in the box's text has to be escaped in the JSON, whereas text mode prints it as
    // it is.
    EXPECT_EQ(nlohmann::json::parse(json.err),
              nlohmann::json::parse(
                  R"({"messageBox":"Die Datei '/p/Project.Set' \nwurde nicht gefunden !","icon":"exclamation"})"));
}

TEST(ConsoleFrontEnd, InvalidUtf8InAMessageDoesNotBreakTheJson) {
    const ConsoleRun run = RunConsole(true, [] {
        // The bytes FF and FE never occur in valid UTF-8, and nlohmann's dump throws on such input
        // by default. The test requires parseable output with the right code and topic, and leaves
        // open what the two bytes become.
        AddMessage("Datei \xFF\xFE kaputt", 10);
        return 2;
    });
    const nlohmann::json j = nlohmann::json::parse(run.err);
    EXPECT_EQ(j["code"], 10);
    EXPECT_EQ(j["helpTopic"], 927);
}

}  // namespace
}  // namespace tarvik
