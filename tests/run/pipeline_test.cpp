// The generation run over real projects in temporary folders: the image of a
// project without sections byte by byte, the lines of the build, the bounded
// section writes, the too-large warning, a failing write, the notifications to
// two listening programs, the OPC condition and the download list, a menu that only
// a mask names kept by the thinning, the recipes' firmware gate.
#include "run/pipeline.h"
#include "app/tarvik_app.h"
#include "image/container.h"
#include "image/image_fixture.h"
#include "image/reader.h"
#include "platform/le.h"
#include "platform/text.h"
#include "platform/window_messages.h"
#include "services/project_model.h"
#include "services/scoped_env.h"
#include "support/bmp_file.h"
#include "support/damaged_database.h"
#include "support/device_run.h"
#include "support/example_project.h"
#include "support/held_lock.h"
#include "support/logged_messages.h"
#include "support/project_fixture.h"
#include "support/temp_dir.h"
#include "ui/log_model.h"
#include "ui/message_box.h"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include <sys/resource.h>
#include <csignal>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>
#include <tuple>

namespace tarvik {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const std::string kHyphens(60, '-');

// A monochrome panel: without a palette, a project without sections gives the smallest image.
constexpr std::string_view kPanelHardware = R"(<?xml version="1.0" encoding="UTF-8"?>
<Hardware schema="1" type="T">
  <Identification text="T/320"/>
  <MaxResourceSize kb="64"/>
  <Display graphic="yes" width="320" height="240" colorDepth="1"/>
  <Property name="NumKeys" value="4"/>
</Hardware>
)";

// The same panel with room for 1 MB: the image of a large project is not too large for it.
std::string RoomyPanelHardware() {
    std::string hardware(kPanelHardware);
    const std::string limit = R"(<MaxResourceSize kb="64"/>)";
    hardware.replace(hardware.find(limit), limit.size(), R"(<MaxResourceSize kb="1024"/>)");
    return hardware;
}

// CRC-16/KERMIT bit by bit, as the checksum's definition gives it: the test's own reference.
std::uint32_t Kermit(std::span<const std::uint8_t> bytes) {
    std::uint16_t crc = 0;
    for (const std::uint8_t b : bytes) {
        crc ^= b;
        for (int i = 0; i < 8; ++i) {
            crc =
                (crc & 1) != 0 ? static_cast<std::uint16_t>((crc >> 1) ^ 0x8408) : static_cast<std::uint16_t>(crc >> 1);
        }
    }
    return crc;
}

std::vector<std::uint8_t> ReadImage(const fs::path& file) {
    const std::string bytes = test::readBytes(file);
    return {bytes.begin(), bytes.end()};
}

// The numbered messages of a log as (code, text).
std::vector<std::pair<int, std::string>> Messages(const LogModel& log) {
    return test::NumberedMessages(log);
}

// A program of the suite listening under a window class or title: receives one
// message in a thread of its own and answers it.
class SuiteWindow {
public:
    explicit SuiteWindow(const WindowAddress& address) : m_listener(address) {
        m_thread = std::thread([this] {
            if (auto received = m_listener.Receive(5s)) {
                m_message = received->message;
                m_listener.Reply(*received, 0);
            }
        });
    }
    ~SuiteWindow() {
        if (m_thread.joinable()) {
            m_thread.join();
        }
    }
    bool Listening() const { return m_listener.IsListening(); }
    std::optional<WindowMessage> Received() {
        m_thread.join();
        return m_message;
    }

private:
    WindowMessageListener m_listener;
    std::optional<WindowMessage> m_message;
    std::thread m_thread;
};

// A project folder with Project.Set, a device folder "Panel1" with Device.Set,
// Hardware/Hardware.xml and its database from JSON; the suite's settings and
// the window-message folder in temporary folders of their own.
class RunProject {
public:
    explicit RunProject(std::string_view json, std::string_view deviceSet = "[Config]\nFWVersion=220\n",
                        std::string_view hardware = kPanelHardware)
        : m_configEnv("XDG_CONFIG_HOME", (m_env / "config").string()),
          m_runtimeEnv("XDG_RUNTIME_DIR", (m_env / "run").string()),
          m_epochEnv("SOURCE_DATE_EPOCH", "1700000000"),
          m_fixture(json, "Panel1"),
          m_boxes([this](const std::string& text, MessageIcon) { m_astrBoxes.push_back(text); }) {
        m_env.write("config/KestaSoft/registry.ini",
                    "[SOFTWARE\\KestaSoft]\nDEVICE=" TARVIK_BINARY_DIR "/drivers/bin\n");
        fs::create_directories(m_env / "run");
        m_fixture.dir().write("Project/Project.Set", "[Config]\nName=Plant\n");
        m_fixture.dir().write("Project/Panel1/Device.Set", deviceSet);
        m_fixture.dir().write("Project/Panel1/Hardware/Hardware.xml", hardware);
        theApp().Reset();
    }
    ~RunProject() { theApp().Reset(); }

    fs::path DeviceFolder() const { return m_fixture.deviceFolder(); }
    fs::path DatabaseFile() const { return m_fixture.databaseFile(); }
    // The resource file as the suite names it; set-up creates the folder "Resource".
    std::string ResFile() const { return (m_fixture.deviceFolder() / "resource" / "resourc.res").string(); }
    fs::path ResourceFolder() const { return m_fixture.deviceFolder() / "Resource"; }
    fs::path ImageFile() const { return ResourceFolder() / "resourc.res"; }

    int Run(const RunOptions& options = {}) {
        theApp().Reset();
        return RunGeneration("-f" + ResFile(), options);
    }

    LogCapture log;
    std::vector<std::string> m_astrBoxes;

private:
    test::TempDir m_env;
    test::ScopedEnv m_configEnv;
    test::ScopedEnv m_runtimeEnv;
    test::ScopedEnv m_epochEnv;
    test::ProjectFixture m_fixture;
    ScopedMessageBoxHandler m_boxes;
};

// 615 bytes of system info, end marker and trailer, the 2476-byte default
// components, and 376 bytes of text sections for the two built-in texts
// "Kennwort" and "Esc" that every project gets.
TEST(PipelineTest, ProjectWithoutSectionsGivesThe3467ByteImage) {
    RunProject project("{}");
    ASSERT_EQ(project.Run(), kExitImageWritten);
    EXPECT_TRUE(project.m_astrBoxes.empty());
    EXPECT_TRUE(project.log.MessageLines().empty());

    const std::vector<std::uint8_t> image = ReadImage(project.ImageFile());
    ASSERT_EQ(image.size(), 3467u);
    const LeReader r{std::span<const std::uint8_t>(image)};
    // The system info record: header, length and checksum, resource file, highest data point ID.
    EXPECT_EQ(r.u32(0), 8000001u);
    EXPECT_EQ(r.u16(4), 9u);
    EXPECT_EQ(r.u16(6), 0u);
    EXPECT_EQ(r.u32(8), 600u);
    EXPECT_EQ(r.u32(16), 3467u);
    const std::uint32_t crc = Kermit(std::span<const std::uint8_t>(image).subspan(16));
    EXPECT_EQ(r.u32(12), crc);
    EXPECT_EQ(r.fixedText(156, 260), project.ResFile());
    EXPECT_EQ(r.u32(456), 0u);  // no data point generated
    EXPECT_EQ(r.u32(420), 2910u);
    EXPECT_EQ(r.u32(500), 8000000u);
    EXPECT_EQ(r.u32(504), 8000003u);  // the record's own ID and the two the texts draw for their tables
    EXPECT_EQ(r.u32(588), 0x06u);     // graphics, keys
    EXPECT_EQ(r.u16(592), 320u);
    // The default components right after the system info: mask ID offset, type 8, 2476 bytes.
    EXPECT_EQ(r.u32(600), 4000000u);
    EXPECT_EQ(r.u16(604), 8u);
    EXPECT_EQ(r.u32(608), 2476u);
    // The end marker, no fill left between it and the trailer, "EOR".
    for (std::size_t i = 3452; i < 3464; ++i) {
        EXPECT_EQ(image[i], 0xFF) << i;
    }
    EXPECT_EQ(std::string(image.begin() + 3464, image.end()), "EOR");

    std::vector<std::uint8_t> copy = image;
    RES_CONTEXT context;
    EXPECT_EQ(res_InitContext(copy, &context), 1);

    // The size lines of every section, empty ones with 0, then the file.
    const std::vector<std::string> sizes = {
        "Größe Systeminfo : 600 Byte",
        "Größe Driver : 0 Byte",
        "Größe Device : 0 Byte",
        "Größe Datenpunkte : 0 Byte",
        "Größe Default Elemente : 2476 Byte",
        "Größe Multisprachen : 376 Byte",
        "Größe Masken : 0 Byte",
        "Größe Rezeptdefinitionen : 0 Byte",
        "Größe Fonts : 0 Byte",
        "Größe Device Fonts : 0 Byte",
        "Größe Menüs : 0 Byte",
        "Größe Alarmdefinitionen : 0 Byte",
        "Größe Kalender : 0 Byte",
        "Größe Logische IDs : 0 Byte",
        "Größe Bitmaps : 0 Byte",
        "Größe Palette : 0 Byte",
        "Größe der Datei : 3467 Byte",
    };
    EXPECT_EQ(project.log.SizeLines(), sizes);

    // The progress lines from the build on, in the order of the run.
    const std::vector<std::string> tail = {
        kHyphens,
        "Erzeuge Image im Speicher",
        "  ... Systeminfo",
        "  ... Driver",
        "  ... Device",
        "  ... Datenpunkte",
        "  ... Default Elemente",
        "  ... Multisprachen",
        "  ... Masken",
        "  ... Rezeptdefinitionen",
        "  ... Fonts",
        "  ... Device Fonts",
        "  ... Menüs",
        "  ... Alarmdefinitionen",
        "  ... Kalender",
        "  ... Logische IDs",
        "  ... Bitmaps",
        "  ... Palette",
        "  ... Resourcen Ende",
        fmt::format("  ... Errechnete Checksumme = {:X}h", crc),
        "  ... Errechnete Große = 3Kb",
        kHyphens,
        "  ... Schreibe Image in Datei",
        kHyphens,
        "  ... Datei '" + project.ImageFile().string() + "' erzeugt",  // the file as it is on disk
    };
    const std::vector<std::string>& progress = project.log.ProgressLines();
    ASSERT_GE(progress.size(), tail.size());
    EXPECT_EQ(std::vector<std::string>(progress.end() - static_cast<std::ptrdiff_t>(tail.size()), progress.end()),
              tail);
    // The thinning of fonts, menus and texts runs after the plan, before the build.
    const auto fonts = std::find(progress.begin(), progress.end(), "Ausdünnen der Fonts :");
    const auto build = std::find(progress.begin(), progress.end(), "Erzeuge Image im Speicher");
    EXPECT_LT(fonts, build);
}

// The thinning inside a whole run: bitmap status with the collection, then fonts,
// menus and texts in this order after the plan and before the build, each step
// with its line, "... OK" and its effect on the project tables.
TEST(PipelineTest, TheRunThinsFontsThenMenusThenTextsBeforeTheBuild) {
    RunProject project(R"json({"bitmaps": [{"id": 4, "file": "logo.bmp"}], "fonts": [{"id": 5, "file": "a.ttf"}],
      "menus": [{"id": 6, "file": "main.mnu"}], "texts": [{"id": 7, "texts": {"1031": "Hallo"}}]})json");
    ASSERT_NE(project.Run(), kExitSetUpFailed);
    const std::vector<std::string>& progress = project.log.ProgressLines();
    std::vector<std::string> steps;
    for (std::size_t i = 0; i < progress.size(); ++i) {
        const std::string& line = progress[i];
        if (line.rfind("Ausdünnen der ", 0) == 0 || line == "Bitmap Status anpassen :" ||
            line == "Erzeuge Image im Speicher") {
            steps.push_back(line);
            if (line != "Erzeuge Image im Speicher") {
                ASSERT_LT(i + 1, progress.size());
                EXPECT_EQ(progress[i + 1], "... OK") << line;
            }
        }
    }
    EXPECT_EQ(steps, (std::vector<std::string>{
                         "Bitmap Status anpassen :", "Ausdünnen der Bitmaps :", "Ausdünnen der Fonts :",
                         "Ausdünnen der Menüs :", "Ausdünnen der Texte :", "Erzeuge Image im Speicher"}));
    // Nothing used them: every entry is marked unused, none deleted.
    auto model = CreateProjectModel();
    ASSERT_NE(model->SetDevicePath(project.DeviceFolder().string()), 0);
    EXPECT_EQ(model->GetUnusedMark("BITMAP", 4), std::optional<bool>(true));
    EXPECT_EQ(model->GetUnusedMark("FONT", 5), std::optional<bool>(true));
    EXPECT_EQ(model->GetUnusedMark("MENU", 6), std::optional<bool>(true));
    EXPECT_EQ(model->GetUnusedMark("TEXT", 7), std::optional<bool>(true));
}

// A menu that only a mask's background names is used: the menu thinning leaves it
// unmarked, while a menu nobody names is marked unused.
TEST(PipelineTest, AMenuThatOnlyAMaskBackgroundNamesStaysUsed) {
    RunProject project(R"json({"menus": [{"id": 6, "file": "main.mnu"}, {"id": 7, "file": "other.mnu"}],
      "masks": [{"name": "MAIN", "id": 1, "kind": 1, "fields": {"menu": 6}}]})json");
    ASSERT_NE(project.Run(), kExitSetUpFailed);
    auto model = CreateProjectModel();
    ASSERT_NE(model->SetDevicePath(project.DeviceFolder().string()), 0);
    EXPECT_EQ(model->GetUnusedMark("MENU", 6), std::optional<bool>(false));
    EXPECT_EQ(model->GetUnusedMark("MENU", 7), std::optional<bool>(true));
}

// The recipe and data-logger definitions are collected from firmware 1.54 on: below it
// their step gives no line and their section stays empty.
TEST(PipelineTest, RecipeDefinitionsFromFirmware154) {
    for (const int firmware : {153, 154}) {
        SCOPED_TRACE(firmware);
        RunProject project(R"json({"drivers": [{"number": 1, "name": "SPS", "type": "SIMPLC", "dll": "SIMPLC"}],
          "devices": [{"number": 1, "name": "Kessel", "type": "S7", "driver": 1, "node": "2"}],
          "dataPoints": [{"id": 12, "name": "TEMP", "type": 16, "device": 1, "argA": "D10", "argB": "WORD"}]})json",
                           fmt::format("[Config]\nFWVersion={}\n", firmware));
        fs::create_directories(project.DeviceFolder() / "Recipe");
        std::ofstream(project.DeviceFolder() / "Recipe" / "PUMPS.rdf") << "12\r\n";
        ASSERT_EQ(project.Run(), kExitImageWritten);  // no message
        const std::vector<std::string>& progress = project.log.ProgressLines();
        const bool bCollected =
            std::find(progress.begin(), progress.end(), "Generierte Rezeptdefinitionen:") != progress.end();
        EXPECT_EQ(bCollected, firmware >= 154);
        // 12 header bytes and the PUMPS block: size 4, name 32, count 4, one ID with its offset 8, "\"TEMP\"" 7;
        // 67 bytes, 68 with the padding.
        const std::string size = firmware >= 154 ? "68" : "0";
        const std::vector<std::string>& sizes = project.log.SizeLines();
        EXPECT_NE(std::find(sizes.begin(), sizes.end(), "Größe Rezeptdefinitionen : " + size + " Byte"), sizes.end());
    }
}

// What the window's progress bar is told during a run: the share of the run done
// never goes back, the masks are counted inside their step, and the run ends at 1.
class ProgressRecorder : public LogView {
public:
    explicit ProgressRecorder(const LogModel& log) : m_log(log) {}
    void ProgressLineAdded(const std::string&) override {}
    void SizeLineAdded(const std::string&) override {}
    void MessageLineAdded(const MessageLine&, bool, bool) override {}
    void ProgressChanged() override { states.push_back(m_log.Progress()); }
    std::vector<RunProgress> states;

private:
    const LogModel& m_log;
};

TEST(PipelineTest, TheProgressOfTheRunOnlyGrowsAndCountsTheMasks) {
    RunProject project(R"json({"masks": [{"name": "A", "id": 1}, {"name": "B", "id": 2}, {"name": "C", "id": 3}],
      "texts": [{"id": 1, "texts": {"1031": "Eins", "1033": "One"}}, {"id": 2, "texts": {"1031": "Zwei"}}]})json");
    ProgressRecorder recorder(project.log);
    project.log.SetView(&recorder);
    ASSERT_NE(project.Run(), kExitSetUpFailed);
    project.log.SetView(nullptr);
    ASSERT_FALSE(recorder.states.empty());
    double last = 0;
    std::vector<std::size_t> maskCounts;
    for (const RunProgress& p : recorder.states) {
        EXPECT_GE(p.Fraction(), last) << p.nStepsDone << "/" << p.nSteps << " " << p.nItemsDone << "/" << p.nItems;
        last = p.Fraction();
        if (p.nItems == 3) {
            maskCounts.push_back(p.nItemsDone);
        }
    }
    EXPECT_EQ(maskCounts, (std::vector<std::size_t>{1, 2, 3}));
    // The texts step (8 steps done before it) counts every text row of every language, the
    // built-in texts included, up to all of them.
    std::size_t textsDone = 0;
    std::size_t textsTotal = 0;
    for (const RunProgress& p : recorder.states) {
        if (p.nStepsDone == 8 && p.nItems > 0) {
            textsDone = p.nItemsDone;
            textsTotal = p.nItems;
        }
    }
    EXPECT_GE(textsTotal, 3u);
    EXPECT_EQ(textsDone, textsTotal);
    EXPECT_EQ(recorder.states.back().Fraction(), 1.0);
}

TEST(PipelineTest, TheRunIsReproducibleAndOverwritesTheLastImage) {
    RunProject project("{}");
    ASSERT_EQ(project.Run(), kExitImageWritten);
    const std::vector<std::uint8_t> first = ReadImage(project.ImageFile());
    ASSERT_EQ(project.Run(), kExitImageWritten);
    EXPECT_EQ(ReadImage(project.ImageFile()), first);
    // No temporary file of the atomic write stays behind.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(project.ResourceFolder())) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"download.txt", "resourc.res"}));
}

TEST(PipelineTest, MessagesOfSectionsDoNotStopTheRun) {
    RunProject project(R"json({
      "drivers": [{"number": 1, "name": "Gone", "type": "X", "dll": "NOSUCH"}],
      "devices": [{"number": 2, "name": "PLC", "type": "X", "driver": 1, "node": "2"}],
      "dataPoints": [{"id": 1, "name": "Temp", "type": 16, "device": 2, "argA": "D1", "argB": "WORD"}]
    })json");
    EXPECT_EQ(project.Run(), kExitWrittenWithMessages);
    EXPECT_TRUE(fs::exists(project.ImageFile()));
    const auto messages = Messages(project.log);
    ASSERT_FALSE(messages.empty());
    // The F1 hint closes the list; no code 1000-1999, so no double-click hint.
    const std::vector<MessageLine>& lines = project.log.MessageLines();
    EXPECT_EQ(lines.back().strText, "<Markieren Sie den Fehler und drücken Sie F1 für Hilfe>");
    ASSERT_TRUE(lines.back().data.has_value());
    EXPECT_EQ(lines.back().data->m_nCode, -1);
    EXPECT_EQ(lines.size(), messages.size() + 1);
}

// A project of 3000 data points and 1500 texts in two languages: tables of many pages.
std::string LargeProject() {
    std::string json = R"json({"drivers": [{"number": 1, "name": "Steuerung", "type": "SIMPLC", "dll": "SIMPLC"}],
      "devices": [{"number": 2, "name": "PLC", "type": "PLC", "driver": 1, "node": "2"}], "dataPoints": [)json";
    for (int i = 1; i <= 3000; ++i) {
        json += fmt::format(R"({}{{"id": {}, "name": "Messwert_{}", "description": "Messwert Nummer {} des Kessels",)"
                            R"( "type": 16, "device": 2, "argA": "D{}", "argB": "WORD"}})",
                            i == 1 ? "" : ",", i, i, i, i);
    }
    json += R"(], "texts": [)";
    for (int i = 1; i <= 1500; ++i) {
        json += fmt::format(R"({}{{"id": {}, "texts": {{"1031": "Text Nummer {} der Anlage", "1033": "Text {}"}}}})",
                            i == 1 ? "" : ",", i, i, i);
    }
    return json + "]}";
}

// The device's database replaced by a new SQLite file made with `sql` alone.
void ReplaceDatabase(const RunProject& p, const std::string& sql) {
    for (const char* suffix : {"", "-wal", "-shm"})
        fs::remove(p.DatabaseFile().string() + suffix);
    std::ofstream(p.DatabaseFile(), std::ios::binary).flush();
    ASSERT_TRUE(test::ExecuteOn(p.DatabaseFile(), sql));
    ASSERT_GT(fs::file_size(p.DatabaseFile()), 0u);
}

TEST(PipelineTest, ADamagedProjectDatabaseStopsTheRunAndKeepsThePreviousImage) {
    struct Case {
        const char* name;
        std::function<void(const RunProject&)> damage;
        int nExit;
        std::string strExpected;  // in the numbered message (exit 3) or the set-up's box (exit 1)
    };
    const std::vector<Case> cases = {
        {"a page of the data point table",
         [](const RunProject& p) { ASSERT_NE(test::DamageTablePage(p.DatabaseFile(), "data_points"), 0u); },
         kExitNoImage, "database disk image is malformed"},
        {"a page of the text table",
         [](const RunProject& p) { ASSERT_NE(test::DamageTablePage(p.DatabaseFile(), "texts"), 0u); }, kExitNoImage,
         "database disk image is malformed"},
        {"a type code beyond 16 bits",
         [](const RunProject& p) {
             ASSERT_TRUE(test::ExecuteOn(p.DatabaseFile(),
                                         "UPDATE data_points SET type = 9223372036854775807 WHERE id = 1500"));
         },
         kExitNoImage, "data point 1500: the column 'type' holds 9223372036854775807, outside 0 .. 65535"},
        {"the text table dropped",
         [](const RunProject& p) { ASSERT_TRUE(test::ExecuteOn(p.DatabaseFile(), "DROP TABLE texts")); },
         kExitSetUpFailed, "its table 'texts' is missing"},
        {"the database deleted", [](const RunProject& p) { fs::remove(p.DatabaseFile()); }, kExitSetUpFailed,
         "has no project database"},
        {"the database emptied", [](const RunProject& p) { fs::resize_file(p.DatabaseFile(), 0); }, kExitSetUpFailed,
         "has no project database"},
        // SQLite files without the schema, as a stopped first import left them: never an empty project.
        {"a database holding only the application ID",
         [](const RunProject& p) { ReplaceDatabase(p, "PRAGMA application_id = 1414550084"); }, kExitSetUpFailed,
         "is damaged: it holds no tables (schema version 0)"},
        {"a database without any table",
         [](const RunProject& p) { ReplaceDatabase(p, "CREATE TABLE t (x); DROP TABLE t"); }, kExitSetUpFailed,
         "is damaged: it holds no tables (schema version 0)"},
        {"a database with some of the tables and no schema version",
         [](const RunProject& p) {
             ReplaceDatabase(p,
                             "PRAGMA application_id = 1414550084; "
                             "CREATE TABLE project_info (key TEXT PRIMARY KEY NOT NULL, value) WITHOUT ROWID");
         },
         kExitSetUpFailed, "is damaged: it holds none of the project's tables (schema version 0)"},
        {"a database with some of the tables",
         [](const RunProject& p) {
             ReplaceDatabase(p,
                             "PRAGMA application_id = 1414550084; PRAGMA user_version = 1; "
                             "CREATE TABLE project_info (key TEXT PRIMARY KEY NOT NULL, value) WITHOUT ROWID");
         },
         kExitSetUpFailed, "its table 'drivers' is missing"},
    };
    const std::string json = LargeProject();
    const std::string hardware = RoomyPanelHardware();
    for (const Case& c : cases) {
        RunProject project(json, "[Config]\nFWVersion=220\n", hardware);
        ASSERT_EQ(project.Run(), kExitImageWritten) << c.name;
        const std::string previous = test::readBytes(project.ImageFile());
        ASSERT_GT(previous.size(), 3000u * 28) << c.name;
        c.damage(project);
        project.m_astrBoxes.clear();

        LogCapture log;  // the second run's lines
        EXPECT_EQ(project.Run(), c.nExit) << c.name;
        EXPECT_TRUE(test::readBytes(project.ImageFile()) == previous) << c.name << ": the previous image changed";
        if (c.nExit == kExitNoImage) {
            const auto messages = Messages(log);
            ASSERT_EQ(messages.size(), 1u) << c.name;
            EXPECT_EQ(messages[0].first, 9999) << c.name;
            EXPECT_NE(messages[0].second.find(project.DatabaseFile().string()), std::string::npos)
                << messages[0].second;
            EXPECT_NE(messages[0].second.find(c.strExpected), std::string::npos) << messages[0].second;
            const auto& progress = log.ProgressLines();
            EXPECT_EQ(std::find(progress.begin(), progress.end(), "Erzeuge Image im Speicher"), progress.end());
        } else {
            ASSERT_EQ(project.m_astrBoxes.size(), 1u) << c.name;
            EXPECT_NE(project.m_astrBoxes[0].find(c.strExpected), std::string::npos) << project.m_astrBoxes[0];
        }
    }
}

// A view of the run's lines that hands every progress line to `onLine` as it is added.
class ProgressWatcher final : public LogView {
public:
    explicit ProgressWatcher(std::function<void(const std::string&)> onLine) : m_onLine(std::move(onLine)) {}
    void ProgressLineAdded(const std::string& text) override { m_onLine(text); }
    void SizeLineAdded(const std::string&) override {}
    void MessageLineAdded(const MessageLine&, bool, bool) override {}

private:
    std::function<void(const std::string&)> m_onLine;
};

std::size_t LinesStartingWith(const std::vector<std::string>& lines, std::string_view start) {
    return static_cast<std::size_t>(
        std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.starts_with(start); }));
}

// A project whose run changes the database (its built-in texts) and reads its texts.
constexpr std::string_view kSmallProject = R"({"texts": [{"id": 1, "texts": {"1031": "Kessel", "1033": "Boiler"}}]})";

// Another process holds the write lock of the project database (in a transaction
// begun IMMEDIATE or EXCLUSIVE) through the whole run: the run says that it waits,
// waits once, and stops without an image, naming the database and the lock.
TEST(PipelineTest, ADatabaseLockedByAnotherProcessStopsTheRunAndKeepsThePreviousImage) {
    const test::ScopedEnv timeout("TARVIK_DB_LOCK_TIMEOUT_MS", "200");
    for (const char* begin : {"BEGIN IMMEDIATE", "BEGIN EXCLUSIVE"}) {
        SCOPED_TRACE(begin);
        RunProject project(kSmallProject);
        ASSERT_EQ(project.Run(), kExitImageWritten);
        const std::string previous = test::readBytes(project.ImageFile());

        test::HeldWriteLock lock(project.DatabaseFile(), begin);
        ASSERT_TRUE(lock.Held());
        LogCapture log;
        EXPECT_EQ(project.Run(), kExitNoImage);
        EXPECT_TRUE(test::readBytes(project.ImageFile()) == previous) << "the previous image changed";

        const auto messages = Messages(log);
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].first, 9999);
        EXPECT_EQ(messages[0].second, "The project database '" + project.DatabaseFile().string() +
                                          "' is locked by another process, which held its lock longer than the "
                                          "200 ms waited for it (database is locked); no image is written");
        const auto& progress = log.ProgressLines();
        const std::string waiting = "  ... waiting for the lock on '" + project.DatabaseFile().string() +
                                    "': another process is changing the project database (at most 200 ms)";
        EXPECT_EQ(std::count(progress.begin(), progress.end(), waiting), 1)
            << "one wait, the next changes fail at once";
        EXPECT_EQ(std::find(progress.begin(), progress.end(), "Erzeuge Image im Speicher"), progress.end());
        EXPECT_TRUE(project.m_astrBoxes.empty());
    }
}

// The lock is given back while the run waits for it: the run goes on and writes
// the image it writes without any lock.
TEST(PipelineTest, ALockReleasedDuringTheWaitLetsTheRunFinish) {
    const test::ScopedEnv timeout("TARVIK_DB_LOCK_TIMEOUT_MS", "600000");
    RunProject project(kSmallProject);
    ASSERT_EQ(project.Run(), kExitImageWritten);
    const std::string unlocked = test::readBytes(project.ImageFile());
    fs::remove(project.ImageFile());

    test::HeldWriteLock lock(project.DatabaseFile());
    ASSERT_TRUE(lock.Held());
    LogCapture log;
    std::size_t nWaits = 0;
    ProgressWatcher watcher([&](const std::string& line) {
        if (line.starts_with("  ... waiting for the lock on '")) {
            ++nWaits;
            lock.Release();  // the other process commits while the run waits
        }
    });
    log.SetView(&watcher);
    EXPECT_EQ(project.Run(), kExitImageWritten);
    log.SetView(nullptr);
    EXPECT_EQ(nWaits, 1u);
    EXPECT_TRUE(Messages(log).empty());
    EXPECT_TRUE(test::readBytes(project.ImageFile()) == unlocked);
    EXPECT_EQ(LinesStartingWith(log.ProgressLines(), "  ... waiting for the lock on '"), 1u);
}

// Failures that the run reports with a message box, with the too-large line or
// with a message of ours count for the exit code as numbered messages do: the
// image is written with exit code 2; with --strict no image is written (exit 4).
TEST(PipelineTest, FailuresShownAsABoxOrALineCountAsMessagesDo) {
    struct Case {
        const char* name;
        std::string deviceSet = "[Config]\nFWVersion=220\n";
        std::string hardware{kPanelHardware};
        std::string json = "{}";
        std::function<void(RunProject&)> prepare;
        std::size_t nBoxes = 0;
    };
    std::string tinyPanel(kPanelHardware);
    tinyPanel.replace(tinyPanel.find(R"(kb="64")"), 7, R"(kb="1")");
    std::string colourPanel(kPanelHardware);
    colourPanel.replace(colourPanel.find("colorDepth=\"1\""), 14, "colorDepth=\"8\"");
    const std::vector<Case> cases = {
        {"a keypad layout that does not parse", "[Config]\nFWVersion=220\nType=NOVA_Q9T\n", std::string(kPanelHardware),
         "{}",
         [](RunProject& p) {
             std::ofstream(p.DeviceFolder() / "keypads" / "keypad1.xml") << "<keypads><keypad><bmp name=";
         },
         1},
        {"a menu table that cannot be created", "[Config]\nFWVersion=220\n", std::string(kPanelHardware), "{}",
         [](RunProject& p) {
             // The name of the table is taken by an index: "CREATE TABLE menus" fails.
             ASSERT_TRUE(test::ExecuteOn(p.DatabaseFile(), "DROP TABLE menus; CREATE INDEX menus ON texts (id)"));
         },
         1},
        {"an image too large for the device (3467 bytes, 1 KB)", "[Config]\nFWVersion=220\n", tinyPanel, "{}",
         [](RunProject&) {}, 0},
        {"a small RLE8 file that unpacks to more than the device takes (1024 x 1024 pixels, 64 KB)",
         "[Config]\nFWVersion=220\n", colourPanel,
         R"json({"bitmaps": [{"id": 1, "file": "big.bmp", "logicalId": 4}]})json",
         [](RunProject& p) {
             std::string palette(24, '\0');
             for (int i = 0; i < 256; ++i) {
                 palette += std::string{static_cast<char>(i), static_cast<char>(i), static_cast<char>(i), '\0'};
             }
             std::ofstream(p.DeviceFolder() / "Hardware" / "Palette.pal", std::ios::binary) << palette;
             test::BmpSpec bmp;
             bmp.width = 1024;
             bmp.height = 1024;
             bmp.compression = 1;
             bmp.colours = {{0, 0, 0}, {255, 255, 255}};
             for (std::uint32_t row = 0; row < bmp.height; ++row) {
                 for (int run = 0; run < 4; ++run) {
                     bmp.rle.insert(bmp.rle.end(), {255, static_cast<std::uint8_t>(row % 2)});
                 }
                 bmp.rle.insert(bmp.rle.end(), {4, 0, 0, 0});  // the row's last 4 pixels, end of line
             }
             bmp.rle.insert(bmp.rle.end(), {0, 1});  // end of bitmap
             fs::create_directories(p.DeviceFolder() / "Bitmaps");
             std::ofstream(p.DeviceFolder() / "Bitmaps" / "big.bmp", std::ios::binary) << test::MakeBmp(bmp);
         },
         0},
        {"a menu file above 16 MiB", "[Config]\nFWVersion=220\n", std::string(kPanelHardware),
         R"({"menus": [{"id": 1, "file": "big.mnu"}]})",
         [](RunProject& p) {
             const fs::path file = p.DeviceFolder() / "MENUS" / "big.mnu";
             std::ofstream(file) << "<MENU>\n<ITEM>1<POSITION>0</POSITION></ITEM>\n";
             fs::resize_file(file, (16u << 20) + 1);  // sparse: no 16 MiB written
         },
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunProject project(c.json, c.deviceSet, c.hardware);
        fs::create_directories(project.DeviceFolder() / "keypads");
        fs::create_directories(project.DeviceFolder() / "MENUS");
        c.prepare(project);
        const fs::path menuFile = project.DeviceFolder() / "MENUS" / "big.mnu";
        const std::vector<std::pair<int, std::string>> expected =
            fs::exists(menuFile)
                ? std::vector<std::pair<int, std::string>>{{9999, "Menü '" + menuFile.string() +
                                                                      "': die Datei hält 16777217 Byte, "
                                                                      "eine Menüdatei höchstens 16777216 "
                                                                      "Byte! Das Menü fehlt im Image."}}
                : std::vector<std::pair<int, std::string>>{};
        for (const bool bStrict : {true, false}) {
            SCOPED_TRACE(bStrict ? "--strict" : "without --strict");
            LogCapture log;
            project.m_astrBoxes.clear();
            RunOptions options;
            options.bStrict = bStrict;
            EXPECT_EQ(project.Run(options), bStrict ? kExitStrictMessages : kExitWrittenWithMessages);
            EXPECT_EQ(fs::exists(project.ImageFile()), !bStrict) << "an image only without --strict";
            EXPECT_EQ(project.m_astrBoxes.size(), c.nBoxes);
            EXPECT_EQ(Messages(log), expected);
            EXPECT_EQ(log.UnnumberedFailureCount(), expected.empty() ? 1u : 0u);
        }
    }
}

TEST(PipelineTest, AColourPanelGetsItsUsedBitmapsAndThePalette) {
    std::string hardware(kPanelHardware);
    hardware.replace(hardware.find("colorDepth=\"1\""), 14, "colorDepth=\"8\"");
    RunProject project(R"json({"bitmaps": [{"id": 1, "file": "used.bmp", "logicalId": 4},
                                           {"id": 2, "file": "unused.bmp"}]})json",
                       "[Config]\nFWVersion=220\n", hardware);
    const auto put = [&](const fs::path& rel, const std::string& bytes) {
        fs::create_directories((project.DeviceFolder() / rel).parent_path());
        std::ofstream(project.DeviceFolder() / rel, std::ios::binary) << bytes;
    };
    std::string palette(24, '\0');
    for (int i = 0; i < 256; ++i) {
        palette += std::string{static_cast<char>(i), static_cast<char>(i), static_cast<char>(i), '\0'};  // greys
    }
    put("Hardware/Palette.pal", palette);
    test::BmpSpec bmp = test::GreyRampBmp(4, 2, 2);  // black and white under the indices 0 and 1
    put("Bitmaps/used.bmp", test::MakeBmp(bmp));
    put("Bitmaps/unused.bmp", test::MakeBmp(bmp));
    ASSERT_EQ(project.Run(), kExitImageWritten)
        << (Messages(project.log).empty() ? "" : Messages(project.log)[0].second);

    const std::vector<std::uint8_t> image = ReadImage(project.ImageFile());
    std::vector<std::pair<std::uint32_t, std::uint16_t>> records;
    std::size_t nBitmapAt = 0;
    for (std::size_t at = 0;;) {
        const ResSlotAt slot = ResSlotAtOffset(image, at);
        if (slot.eSlot != ResSlot::Record) {
            break;
        }
        records.emplace_back(slot.hdr.nResID, slot.hdr.nTyp);
        nBitmapAt = slot.hdr.nTyp == RES_TYPE_BITMAP ? at : nBitmapAt;
        at += slot.hdr.nLength;
    }
    ASSERT_GE(records.size(), 2u);
    EXPECT_EQ(records[records.size() - 2], (std::pair<std::uint32_t, std::uint16_t>{1000001, 7}));
    EXPECT_EQ(records.back(), (std::pair<std::uint32_t, std::uint16_t>{13000000, 13}));
    const LeReader r{std::span<const std::uint8_t>(image)};
    // The image's white (its index 1) is the palette's entry 255; its black stays at 0, where the palette has it.
    EXPECT_EQ(r.u8(nBitmapAt + 18), 255);  // the bottom row: (x + 1) mod 2 = 1 0 1 0
    EXPECT_EQ(r.u8(nBitmapAt + 19), 0);
    const std::size_t nPalette = image.size() - 15 - 780;
    EXPECT_EQ(r.u8(nPalette + 12 + 3 * 200 + 2), 200);  // blue of entry 200
    const auto& progress = project.log.ProgressLines();
    const std::string dropped = " ...  (1000002) " +
                                toUpperText((project.DeviceFolder() / "BITMAPS" / "unused.bmp").string()) +
                                " wird nicht mehr benötigt";
    EXPECT_NE(std::find(progress.begin(), progress.end(), dropped), progress.end());
}

TEST(PipelineTest, SetUpFailureEndsWithExitCode1AndWritesNothing) {
    RunProject project("{}");
    fs::remove(project.DeviceFolder() / "Device.Set");
    EXPECT_EQ(project.Run(), kExitSetUpFailed);
    ASSERT_EQ(project.m_astrBoxes.size(), 1u);
    EXPECT_FALSE(fs::exists(project.ImageFile()));
    const auto& progress = project.log.ProgressLines();
    EXPECT_EQ(std::find(progress.begin(), progress.end(), "Erzeuge Image im Speicher"), progress.end());
}

// A section that announces 4 bytes and writes 8.
class GreedySection : public CSectionGenerator {
public:
    int Generate() override { return 1; }
    std::uint32_t Size() const override { return 4; }
    std::uint32_t Write(LeWriter& destination, std::uint32_t nOffset) override {
        destination.u32(0, 0x11111111);
        destination.u32(4, 0x22222222);
        return nOffset + 8;
    }
};

// A section of one 16-byte record.
class SmallSection : public CSectionGenerator {
public:
    int Generate() override { return 1; }
    std::uint32_t Size() const override { return 16; }
    std::uint32_t Write(LeWriter& destination, std::uint32_t nOffset) override {
        destination.u32(0, 77);  // resource ID
        destination.u16(4, 1);   // type
        destination.u16(6, 0);
        destination.u32(8, 16);  // length
        destination.u32(12, 0xABCD);
        return nOffset + 16;
    }
};

TEST(PipelineTest, ASectionWritingPastItsSizeIsOurErrorAndLeavesNothing) {
    LogCapture log;
    SmallSection first;
    GreedySection greedy;
    SmallSection last;
    const BuildSlot slots[] = {
        {&first, "first", 10111, 10150},
        {&greedy, "greedy", 10123, 10151},
        {&last, "last", 10136, 10152},
    };
    const std::optional<std::uint32_t> size = PlanImageSize(slots);
    ASSERT_EQ(size, std::optional<std::uint32_t>(16 + 4 + 16 + 15));
    const std::vector<std::uint8_t> image = BuildImage(slots, *size);
    ASSERT_EQ(image.size(), 51u);
    const auto messages = Messages(log);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].first, 9999);
    EXPECT_NE(messages[0].second.find("internal error: section greedy"), std::string::npos) << messages[0].second;
    const LeReader r{std::span<const std::uint8_t>(image)};
    EXPECT_EQ(r.u32(0), 77u);
    EXPECT_EQ(r.u32(16), 77u);  // the next section starts where the greedy one did
    for (std::size_t i = 32; i < 48; ++i) {
        EXPECT_EQ(image[i], 0xFF) << i;  // its 4 bytes and the end marker
    }
    EXPECT_EQ(std::string(image.end() - 3, image.end()), "EOR");
    EXPECT_EQ(log.SizeLines(), (std::vector<std::string>{"Größe Systeminfo : 16 Byte", "Größe Driver : 0 Byte",
                                                         "Größe Device : 16 Byte"}));
}

TEST(PipelineTest, TooLargeWarningAboveTheDevicesLimit) {
    const struct {
        std::size_t nImageSize;
        std::uint32_t nMaxKB;
        bool bWarning;
    } cases[] = {{1024, 1, false}, {1025, 1, true}, {2048, 2, false}, {3000, 2, true}, {615, 1, false}};
    for (const auto& c : cases) {
        LogCapture log;
        std::vector<std::uint8_t> image(c.nImageSize, 0xFF);
        FinishImage(image, "/p/d/resource/resourc.res", c.nMaxKB);
        const auto& lines = log.ProgressLines();
        const bool warned = std::find(lines.begin(), lines.end(), " Ressourcendatei zu groß! ") != lines.end();
        EXPECT_EQ(warned, c.bWarning) << c.nImageSize << " " << c.nMaxKB;
        EXPECT_EQ(log.UnnumberedFailureCount(), c.bWarning ? 1u : 0u) << "the line is a failure of the run";
        EXPECT_EQ(lines.back(), kHyphens);
        EXPECT_NE(
            std::find(lines.begin(), lines.end(), fmt::format("  ... Errechnete Große = {}Kb", c.nImageSize / 1024)),
            lines.end());
        EXPECT_EQ(LeReader(std::span<const std::uint8_t>(image)).u32(16), c.nImageSize);
    }
}

TEST(PipelineTest, TheFinishStoresTheChecksumOfTheLinkedImage) {
    // Mask 4000001 carries the linked values 111 and 222 in its background
    // element (record offsets 64 and 68); mask 4000002 holds a key that follows
    // up with it, its fields at element offsets 40 and 44 not yet filled.
    constexpr std::uint32_t kKeyFollowsUp = 0x20000000;
    const test::Bytes target = test::Element(1, 0, 60, {{52, 111}, {56, 222}});
    const test::Bytes key = test::Element(8, kKeyFollowsUp, 48, {{24, 4000001}, {40, 0}, {44, 0}});
    std::vector<std::uint8_t> image =
        test::BuildImage({test::SystemInfoRecord(),
                          {4000001, RES_TYPE_MASK, test::MaskPayload({target})},
                          {4000002, RES_TYPE_MASK, test::MaskPayload({test::Element(1, 0, 60), key})}});
    const std::size_t nKey = 600 + 12 + 60 + 16 + 12 + 60;  // the key element's image offset

    LogCapture log;
    const std::uint32_t nChecksum = FinishImage(image, "/p/d/resource/resourc.res", 1000);

    EXPECT_EQ(test::U32At(image, nKey + 40), 111u);  // linked
    EXPECT_EQ(test::U32At(image, nKey + 44), 222u);
    // The checksum over the final bytes, offset 16 onwards, computed here bit by bit.
    const std::uint32_t expected = test::ReferenceKermit(image.data() + 16, image.size() - 16);
    EXPECT_EQ(nChecksum, expected);
    EXPECT_EQ(test::U32At(image, 12), expected);
    EXPECT_EQ(test::U32At(image, 16), image.size());
    RES_CONTEXT ctx;
    EXPECT_EQ(res_InitContext(image, &ctx), 1);  // the panel's reader accepts it
    EXPECT_NE(std::find(log.ProgressLines().begin(), log.ProgressLines().end(),
                        fmt::format("  ... Errechnete Checksumme = {:X}h", expected)),
              log.ProgressLines().end());
}

// Lowers the largest file the process may write, with SIGXFSZ ignored, so that a
// write fails with EFBIG (a real failure also for root).
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &m_old);
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_old;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }

private:
    rlimit m_old{};
    void (*m_oldHandler)(int) = nullptr;
};

TEST(PipelineTest, FailedWriteGivesRG0029AndKeepsThePreviousImage) {
    test::TempDir dir;
    const fs::path file = dir.write("Resource/resourc.res", "the previous image");
    LogCapture log;
    const std::vector<std::uint8_t> image(615, 0x5A);
    {
        FileSizeLimit limit(100);
        EXPECT_FALSE(WriteImageFile(file.string(), image));
    }
    EXPECT_EQ(test::readBytes(file), "the previous image");
    const auto messages = Messages(log);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], std::make_pair(29, "Konnte Datei " + file.string() + " nicht erzeugen"));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / "Resource"), fs::directory_iterator()), 1);

    EXPECT_TRUE(WriteImageFile(file.string(), image));
    EXPECT_EQ(test::readBytes(file), std::string(615, 0x5A));
}

// An element type the panel does not know stops the run before anything is
// written: exit code 3, the image of the previous run stays as it was.
TEST(PipelineTest, UnsupportedMaskElementKeepsThePreviousImage) {
    RunProject project(R"json({"masks": [{"name": "MAIN", "id": 1, "kind": 3, "elements": [
        {"field": 1, "id": 11, "type": "unsupported"}]}]})json");
    fs::create_directories(project.ResourceFolder());
    std::ofstream(project.ImageFile(), std::ios::binary) << "the previous image";
    EXPECT_EQ(project.Run(), kExitNoImage);
    EXPECT_EQ(test::readBytes(project.ImageFile()), "the previous image");
    const auto messages = Messages(project.log);
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0], std::make_pair(1999, std::string("Maske 'MAIN', Nicht unterstütztes Maskenelement")));
    EXPECT_EQ(messages[1], std::make_pair(1999, std::string("Das Erzeugen der Ressource wird abgebrochen!")));
    EXPECT_TRUE(project.log.SizeLines().empty() ||
                project.log.SizeLines().back().find("Größe der Datei") == std::string::npos);
}

TEST(PipelineTest, NotificationsReachBothPrograms) {
    for (const bool written : {true, false}) {
        test::TempDir runtime;
        test::ScopedEnv env("XDG_RUNTIME_DIR", runtime.path().string());
        SuiteWindow pindrax(WindowOfClass("Pindrax"));
        SuiteWindow zova(WindowTitled("ZOVA32"));
        ASSERT_TRUE(pindrax.Listening());
        ASSERT_TRUE(zova.Listening());
        NotifySuite(written, "/p/d/resource/resourc.res");
        const std::optional<WindowMessage> toPindrax = pindrax.Received();
        const std::optional<WindowMessage> toZova = zova.Received();
        ASSERT_TRUE(toPindrax.has_value());
        EXPECT_EQ(toPindrax->nMessage, 0x42Au);
        EXPECT_EQ(toPindrax->wParam, written ? 1u : 0u);
        EXPECT_EQ(toPindrax->lParam, written ? 1u : 0u);
        EXPECT_EQ(toPindrax->strText, "");
        ASSERT_TRUE(toZova.has_value());
        EXPECT_EQ(toZova->nMessage, 0xBD0u);
        EXPECT_EQ(toZova->wParam, 0u);
        EXPECT_EQ(toZova->lParam, 0u);
        EXPECT_EQ(toZova->strText, "/p/d/resource/resourc.res");
    }
}

TEST(PipelineTest, NoListeningProgramIsNoProblem) {
    test::TempDir runtime;
    test::ScopedEnv env("XDG_RUNTIME_DIR", runtime.path().string());
    LogCapture log;
    NotifySuite(true, "/p/d/resource/resourc.res");
    EXPECT_TRUE(log.MessageLines().empty());
}

TEST(PipelineTest, AFailedImageWriteInTheRun) {
    RunProject project("{}");
    fs::create_directories(project.ImageFile() / "in-the-way");  // a folder where the image belongs
    SuiteWindow pindrax(WindowOfClass("Pindrax"));
    SuiteWindow zova(WindowTitled("ZOVA32"));
    EXPECT_EQ(project.Run(), kExitNoImage);
    const std::optional<WindowMessage> toPindrax = pindrax.Received();
    ASSERT_TRUE(toPindrax.has_value());
    EXPECT_EQ(toPindrax->nMessage, 0x42Au);
    EXPECT_EQ(toPindrax->wParam, 0u);
    EXPECT_EQ(toPindrax->lParam, 0u);
    const std::optional<WindowMessage> toZova = zova.Received();
    ASSERT_TRUE(toZova.has_value());
    EXPECT_EQ(toZova->strText, project.ResFile());

    const auto messages = Messages(project.log);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], std::make_pair(29, "Konnte Datei " + project.ImageFile().string() + " nicht erzeugen"));
    // No "erzeugt" line and no file size for a file that is not there; a line
    // with the system's reason follows the message; the F1 hint closes the list.
    const auto& progress = project.log.ProgressLines();
    for (const std::string& line : progress) {
        EXPECT_FALSE(line.starts_with("  ... Datei '") && line.ends_with("' erzeugt")) << line;
    }
    EXPECT_NE(std::find(progress.begin(), progress.end(), "  ... " + project.ImageFile().string() + ": Is a directory"),
              progress.end());
    // After the write line only the reason: no hyphen line of the notification step.
    const auto writeLine = std::find(progress.begin(), progress.end(), "  ... Schreibe Image in Datei");
    ASSERT_NE(writeLine, progress.end());
    EXPECT_EQ(std::vector<std::string>(writeLine + 1, progress.end()),
              std::vector<std::string>{"  ... " + project.ImageFile().string() + ": Is a directory"});
    for (const std::string& line : project.log.SizeLines()) {
        EXPECT_EQ(line.find("Größe der Datei"), std::string::npos) << line;
    }
    EXPECT_EQ(project.log.MessageLines().back().strText, "<Markieren Sie den Fehler und drücken Sie F1 für Hilfe>");
    EXPECT_TRUE(fs::is_directory(project.ImageFile() / "in-the-way"));
}

TEST(PipelineTest, NetworkParaForms) {
    const struct {
        const char* pszValue;
        bool bQualifies;
    } cases[] = {
        {"a|1,2,3,4,1F", true},  {"a|1,2,,4,1F", false},
        {"a|1,2,3,4,0", false},  {"a|1,2,3,4,x", false},
        {"a|1,2,3,4, 1f", true}, {"a|1,2,3,4,0x10", true},
        {"a|1,2,3,4,00", false}, {"a|1,2,3,4,", false},
        {"a|1,2,3,4", false},    {"1,2,3,4,1F", false},
        {"1,2,3|4,1F", false},   {"|,,x,,7z", true},
        {"a|1,2,3,4,5,6", true}, {"", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(NetworkParaQualifies(c.pszValue), c.bQualifies) << c.pszValue;
    }
}

TEST(PipelineTest, OpcConfigurationCondition) {
    const struct {
        const char* pszName;
        std::string strDeviceSet;
        bool bCapability1;
        bool bQualifies;
    } cases[] = {
        {"NOVA_Q9 type", "[Config]\nType=nova_q9x\n[Connection]\nNetwork=CAN_QRB7\nNetworkPara=a|1,2,3,4,1F\n", false,
         true},
        {"capability", "[Config]\nType=KP\n[Connection]\nNetwork=can_qrb7\nNetworkPara=a|1,2,3,4,1F\n", true, true},
        {"neither", "[Config]\nType=NOVA_Q\n[Connection]\nNetwork=CAN_QRB7\nNetworkPara=a|1,2,3,4,1F\n", false, false},
        {"other network", "[Config]\nType=NOVA_Q9\n[Connection]\nNetwork=RS485\nNetworkPara=a|1,2,3,4,1F\n", false,
         false},
        {"bad NetworkPara", "[Config]\nType=NOVA_Q9\n[Connection]\nNetwork=CAN_QRB7\nNetworkPara=a|1,2,,4,1F\n", false,
         false},
        {"no Connection", "[Config]\nType=NOVA_Q9\n", false, false},
    };
    for (const auto& c : cases) {
        test::TempDir dir;
        theApp().Reset();
        theApp().m_strDevicePath = (dir / "dev").string();
        theApp().m_strDeviceSet = dir.write("dev/Device.Set", c.strDeviceSet).string();
        theApp().m_bCapability1 = c.bCapability1;
        const std::optional<std::string> file = OpcConfigurationFile(theApp());
        EXPECT_EQ(file.has_value(), c.bQualifies) << c.pszName;
        if (file) {
            EXPECT_EQ(*file, (dir / "dev" / "resource" / "KestaCanOPC.txt").string());
        }
    }
    theApp().Reset();
}

std::uint32_t Crc32(std::string_view bytes) {
    return static_cast<std::uint32_t>(
        crc32(0L, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
}

TEST(PipelineTest, DownloadList) {
    test::TempDir dir;
    // The device folder as set-up keeps it (lower case); on disk the case differs.
    const std::string device = (dir / "proj/dev").string();
    dir.write("Proj/Dev/Resource/Resourc.res", "IMAGE");
    dir.write("Proj/Dev/Fonts/Arial.ttf", "FONT");
    theApp().Reset();
    CTarvikApp& app = theApp();
    app.m_strDevicePath = device;
    app.m_strResFile = (dir / "Proj/Dev/Resource/Resourc.res").string();
    app.m_astrDownloadFiles = {app.m_strResFile + "\n", (dir / "Proj/Dev/Fonts/Arial.ttf").string() + ";Fonts\n",
                               (dir / "Proj/Dev/Keypads/Missing.xml").string() + "\n"};
    LogCapture log;
    WriteDownloadList(app);
    EXPECT_TRUE(log.MessageLines().empty());
    const std::string expected = fmt::format(
        "$$$DEVICEPATH$$$/resource/resourc.res;{:010}\n"
        "$$$DEVICEPATH$$$/fonts/arial.ttf;fonts;{:010}\n"
        "$$$DEVICEPATH$$$/keypads/missing.xml;0000000000\n",
        Crc32("IMAGE"), Crc32("FONT"));
    EXPECT_EQ(test::readBytes(dir / "Proj/Dev/Resource/download.txt"), expected);
    theApp().Reset();
}

TEST(PipelineTest, DownloadListThatCannotBeWrittenGivesRG0029) {
    test::TempDir dir;
    dir.write("dev/resource", "a file where the folder should be");
    theApp().Reset();
    theApp().m_strDevicePath = (dir / "dev").string();
    theApp().m_strResFile = (dir / "dev/resource/resourc.res").string();
    theApp().m_astrDownloadFiles = {theApp().m_strResFile + "\n"};
    LogCapture log;
    WriteDownloadList(theApp());
    const auto messages = Messages(log);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0],
              std::make_pair(29, "Konnte Datei " + (dir / "dev/resource/download.txt").string() + " nicht erzeugen"));
    theApp().Reset();
}

// The checksum that the first line of a list names (nothing for no list).
std::optional<std::uint32_t> ListedCrc(const fs::path& list) {
    if (!fs::exists(list)) {
        return std::nullopt;
    }
    const std::string text = test::readBytes(list);
    const std::string line = text.substr(0, text.find('\n'));
    return static_cast<std::uint32_t>(std::stoul(line.substr(line.rfind(';') + 1)));
}

// The image and its list change together: at every step of the commit, as a
// run killed there would leave them, a list that is there names the checksum
// of the image beside it; the old list goes before the image is renamed.
TEST(PipelineTest, TheImageAndItsListArePutInPlaceTogether) {
    test::TempDir dir;
    const fs::path image = dir.write("Proj/Dev/Resource/Resourc.res", "THE OLD IMAGE");
    const fs::path list = dir / "Proj/Dev/Resource/download.txt";
    dir.write("Proj/Dev/Fonts/Arial.ttf", "FONT");
    dir.write("Proj/Dev/Resource/download.txt",
              fmt::format("$$$DEVICEPATH$$$/resource/resourc.res;{:010}\n", Crc32("THE OLD IMAGE")));
    theApp().Reset();
    CTarvikApp& app = theApp();
    app.m_strDevicePath = (dir / "proj/dev").string();
    app.m_strResFile = (dir / "Proj/Dev/Resource/Resourc.res").string();
    app.m_astrDownloadFiles = {app.m_strResFile + "\n", (dir / "Proj/Dev/Fonts/Arial.ttf").string() + ";Fonts\n"};
    const std::string newImage = "THE NEW IMAGE, LONGER";
    const std::vector<std::uint8_t> bytes(newImage.begin(), newImage.end());

    struct State {
        std::string step;
        std::string image;
        bool bList;
    };
    std::vector<State> seen;
    LogCapture log;
    ASSERT_TRUE(WriteImageAndDownloadList(app, bytes, [&](std::string_view step) {
        seen.push_back({std::string(step), test::readBytes(image), fs::exists(list)});
        const std::optional<std::uint32_t> listed = ListedCrc(list);
        if (listed) {
            EXPECT_EQ(*listed, Crc32(test::readBytes(image))) << step;
        }
    }));
    const std::vector<std::tuple<std::string, std::string, bool>> expected = {
        {"prepared", "THE OLD IMAGE", true},
        {"list removed", "THE OLD IMAGE", false},
        {"image replaced", newImage, false},
        {"list replaced", newImage, true},
    };
    ASSERT_EQ(seen.size(), expected.size());
    for (std::size_t i = 0; i < seen.size(); ++i) {
        EXPECT_EQ(std::make_tuple(seen[i].step, seen[i].image, seen[i].bList), expected[i]);
    }
    EXPECT_TRUE(log.MessageLines().empty());
    EXPECT_EQ(test::readBytes(list), fmt::format("$$$DEVICEPATH$$$/resource/resourc.res;{:010}\n"
                                                 "$$$DEVICEPATH$$$/fonts/arial.ttf;fonts;{:010}\n",
                                                 Crc32(newImage), Crc32("FONT")));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / "Proj/Dev/Resource"), fs::directory_iterator()), 2);
    theApp().Reset();
}

// A list that cannot be written (a folder in its place) replaces neither file:
// the old image stays, RG0029 names the list, and the run ends without an
// image (exit code 3), under --strict with its exit code 4.
TEST(PipelineTest, AListThatCannotBeWrittenLeavesTheOldImage) {
    for (const bool bStrict : {false, true}) {
        SCOPED_TRACE(bStrict ? "--strict" : "without --strict");
        RunProject project("{}");
        ASSERT_EQ(project.Run(), kExitImageWritten);
        const fs::path list = project.ResourceFolder() / "download.txt";
        std::ofstream(project.ImageFile(), std::ios::binary) << "the previous image";
        fs::remove(list);
        fs::create_directories(list / "kept");
        theApp().Reset();
        RunOptions options;
        options.bStrict = bStrict;
        const std::size_t nFirstRunLines = project.log.ProgressLines().size();
        EXPECT_EQ(RunGeneration("-f" + project.ResFile(), options), bStrict ? kExitStrictMessages : kExitNoImage);
        EXPECT_EQ(test::readBytes(project.ImageFile()), "the previous image");
        EXPECT_TRUE(fs::is_directory(list / "kept"));
        const auto messages = Messages(project.log);
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0], std::make_pair(29, "Konnte Datei " + list.string() + " nicht erzeugen"));
        const auto& progress = project.log.ProgressLines();
        EXPECT_NE(std::find(progress.begin(), progress.end(), "  ... " + list.string() + ": Is a directory"),
                  progress.end());
        for (std::size_t i = nFirstRunLines; i < progress.size(); ++i) {
            EXPECT_FALSE(progress[i].starts_with("  ... Datei '") && progress[i].ends_with("' erzeugt")) << progress[i];
        }
        EXPECT_EQ(std::distance(fs::directory_iterator(project.ResourceFolder()), fs::directory_iterator()), 2);
    }
}

// What a run killed between the renames of an earlier version left, a list
// with the checksum of another image beside the image, is repaired at the
// start of the next run, and a progress line says so: by a run that writes a
// new image, and by one that stops before it writes (the list's other lines
// stay as they were then).
TEST(PipelineTest, AListWithAnotherImagesChecksumIsRepairedByTheNextRun) {
    const std::string unsupportedMask = R"json({"masks": [{"name": "MAIN", "id": 1, "kind": 3, "elements": [
        {"field": 1, "id": 11, "type": "unsupported"}]}]})json";
    for (const bool bWrites : {true, false}) {
        SCOPED_TRACE(bWrites ? "a run that writes" : "a run that stops");
        RunProject project(bWrites ? "{}" : unsupportedMask);
        fs::create_directories(project.ResourceFolder());
        std::ofstream(project.ImageFile(), std::ios::binary) << "THE IMAGE OF THE KILLED RUN";
        const fs::path list = project.ResourceFolder() / "download.txt";
        std::ofstream(list, std::ios::binary) << "$$$DEVICEPATH$$$/resource/resourc.res;0000000001\n"
                                                 "$$$DEVICEPATH$$$/fonts/arial.ttf;fonts;0000000007\n";
        EXPECT_EQ(project.Run(), bWrites ? kExitImageWritten : kExitNoImage);
        const std::string line =
            fmt::format("  ... {}: named the checksum 0000000001 for '{}', whose checksum is {:010}: repaired",
                        list.string(), project.ImageFile().string(), Crc32("THE IMAGE OF THE KILLED RUN"));
        const auto& progress = project.log.ProgressLines();
        EXPECT_NE(std::find(progress.begin(), progress.end(), line), progress.end());
        EXPECT_EQ(ListedCrc(list), Crc32(test::readBytes(project.ImageFile())));
        if (!bWrites) {
            EXPECT_EQ(test::readBytes(list), fmt::format("$$$DEVICEPATH$$$/resource/resourc.res;{:010}\n"
                                                         "$$$DEVICEPATH$$$/fonts/arial.ttf;fonts;0000000007\n",
                                                         Crc32("THE IMAGE OF THE KILLED RUN")));
        }
        // A list that matches its image is left alone, without a line.
        const std::size_t nFirstRunLines = progress.size();
        EXPECT_EQ(project.Run(), bWrites ? kExitImageWritten : kExitNoImage);
        for (std::size_t i = nFirstRunLines; i < project.log.ProgressLines().size(); ++i) {
            EXPECT_EQ(project.log.ProgressLines()[i].find("named the checksum"), std::string::npos);
        }
    }
}

TEST(PipelineTest, DownloadEntries) {
    EXPECT_EQ(DownloadListPath("/a/b/resourc.res"), "/a/b/download.txt");
    EXPECT_EQ(DownloadListPath("resourc.res"), "");
    const DownloadEntry e = PrepareDownloadEntry("  /P/Dev/Fonts/A.TTF;Fonts\n", "/p/dev");
    EXPECT_EQ(e.strLineEntry, "$$$DEVICEPATH$$$/fonts/a.ttf;fonts");
    EXPECT_EQ(e.strFile, "/p/dev/fonts/a.ttf");
    // Every occurrence of the device folder is replaced.
    EXPECT_EQ(PrepareDownloadEntry("/p/dev/x;/p/dev/y", "/p/dev").strLineEntry,
              "$$$DEVICEPATH$$$/x;$$$DEVICEPATH$$$/y");
}

// The bundled example, imported from its JSON as the README's run command does it
// (its contents come back through the inspector in tests/tools/example_project_test.cpp).
TEST(PipelineTest, TheExampleProjectCompiles) {
    test::TempDir dir;
    const fs::path device = test::CopyExampleDevice(dir, "Panel1");
    LogCapture log;
    const int exitCode = test::RunDeviceFolder(device);
    // The fonts and bitmaps of the example's masks are all known: the run is clean.
    EXPECT_TRUE(Messages(log).empty()) << Messages(log).front().second;
    ASSERT_EQ(exitCode, kExitImageWritten);

    std::vector<std::uint8_t> image = ReadImage(device / "Resource" / "resourc.res");
    RES_CONTEXT context;
    ASSERT_EQ(res_InitContext(image, &context), 1);
    std::vector<std::uint16_t> types;
    for (std::size_t at = 0;;) {
        const ResSlotAt slot = ResSlotAtOffset(image, at);
        if (slot.eSlot != ResSlot::Record) {
            EXPECT_EQ(slot.eSlot, ResSlot::EndMarker);
            break;
        }
        types.push_back(slot.hdr.nTyp);
        at += slot.hdr.nLength;
    }
    // Three drivers, five devices, the data points, the default components, the texts in three
    // languages, seven masks, the recipes, four fonts, the device fonts, the menu, the alarms, the
    // calendar, the logical IDs, six images and the two keypad images, the palette.
    EXPECT_EQ(types, (std::vector<std::uint16_t>{9, 1,  1, 1, 2, 2, 2,  2,  2,  3,  19, 8, 5, 6, 6, 6, 8, 8, 8, 8, 8, 8,
                                                 8, 16, 4, 4, 4, 4, 15, 12, 14, 10, 11, 7, 7, 7, 7, 7, 7, 7, 7, 13}));
    const LeReader r{std::span<const std::uint8_t>(image)};
    EXPECT_EQ(r.u32(456), 3000032u);  // the highest data point ID generated
    EXPECT_EQ(r.u32(504), 8000005u);  // the system info record, the ID table and three text tables
    theApp().Reset();
}

}  // namespace
}  // namespace tarvik
