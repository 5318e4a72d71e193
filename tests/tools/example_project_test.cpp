// The bundled example project (examples/Kesselhaus) through the whole run, in Unicode and
// in 8-bit mode, read back by the inspector (tarvik-dump --json): the drivers, devices,
// data points with their read blocks, the texts in three languages and the logical IDs
// come back as the project's JSON gives them, and the run logs no numbered message.
// The decoded text of the whole image, field by field, is the reviewed golden dump of the
// cases tests/golden/example-panel1 and example-panel1-8bit; the tests here cross-check the
// decoded values against project.json.
#include "app/tarvik_app.h"
#include "platform/text.h"
#include "run/pipeline.h"
#include "services/project_json.h"
#include "services/project_model.h"
#include "services/scoped_env.h"
#include "support/decoded_texts.h"
#include "support/program_run.h"
#include "support/temp_dir.h"
#include "ui/log_model.h"
#include "ui/message_box.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/wait.h>

#include <array>
#include <bit>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>

namespace tarvik {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::ordered_json;

const fs::path kExample = fs::path(TARVIK_SOURCE_DIR) / "examples" / "Kesselhaus";
const std::string kDump = TARVIK_BINARY_DIR "/tools/tarvik-dump/tarvik-dump";
const std::string kDrivers = TARVIK_BINARY_DIR "/drivers/bin";
const fs::path kProgram = fs::path(TARVIK_BINARY_DIR) / "src" / "tarvik";

// The working folder for the life of a run, put back afterwards.
class ScopedCurrentPath {
public:
    explicit ScopedCurrentPath(const fs::path& folder) : m_old(fs::current_path()) { fs::current_path(folder); }
    ~ScopedCurrentPath() { fs::current_path(m_old); }
    ScopedCurrentPath(const ScopedCurrentPath&) = delete;
    ScopedCurrentPath& operator=(const ScopedCurrentPath&) = delete;

private:
    fs::path m_old;
};

// The tool's standard output for an image file and options (nothing when it did not run or failed).
std::optional<std::string> DumpOutput(const fs::path& image, const std::string& options, const fs::path& stderrFile) {
    const std::string cmd = "ASAN_OPTIONS=exitcode=86 UBSAN_OPTIONS=exitcode=86:halt_on_error=1 '" + kDump + "' '" +
                            image.string() + "' " + options + " 2>'" + stderrFile.string() + "'";
    FILE* pipe = popen(cmd.c_str(), "r");
    if (pipe == nullptr) {
        return std::nullopt;
    }
    std::string out;
    char buf[4096];
    for (std::size_t n = 0; (n = fread(buf, 1, sizeof buf, pipe)) > 0;) {
        out.append(buf, n);
    }
    const int status = pclose(pipe);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return std::nullopt;
    }
    return out;
}

// The tool's JSON output for an image file (null when it did not run or printed no JSON).
json DumpJson(const fs::path& image, const fs::path& stderrFile) {
    const std::optional<std::string> out = DumpOutput(image, "--json", stderrFile);
    return out ? json::parse(*out, nullptr, false) : json(nullptr);
}

struct ExampleRun {
    int nExit = -1;
    std::vector<std::pair<int, std::string>> messages;  // numbered messages: code, line
    std::vector<std::string> boxes;
    json dump;               // the inspector's JSON form of the image
    std::string strMasks;    // the inspector's mask lines (--masks)
    std::string strText;     // the inspector's text form
    std::string strHexText;  // the inspector's text form with --hex
    json project;            // the example's project.json
    std::string downloadList;
};

// Copies the example into `root` and imports its JSON: the device folder, and the
// project JSON in `project`. `unicode` false: UnicodeResource=0 in Device.Set.
fs::path InstallExample(const fs::path& root, bool unicode, json* project = nullptr) {
    fs::create_directories(root);
    fs::copy(kExample, root / "Kesselhaus", fs::copy_options::recursive);
    const fs::path device = root / "Kesselhaus" / "Panel1";
    if (!unicode) {
        std::string set = test::readBytes(device / "Device.Set");
        const std::size_t config = set.find("[Config]\n");
        EXPECT_NE(config, std::string::npos);
        set.insert(config + 9, "UnicodeResource=0\n");
        std::ofstream(device / "Device.Set", std::ios::binary | std::ios::trunc) << set;
    }
    const std::string projectText = test::readBytes(device / "project.json");
    if (project != nullptr) {
        *project = json::parse(projectText);
    }
    std::string error;
    const auto data = ProjectFromJson(projectText, &error);
    EXPECT_TRUE(data) << error;
    if (data) {
        auto model = CreateProjectModel();
        EXPECT_TRUE(model->SetDevicePath(device.string()));
        EXPECT_TRUE(model->ReplaceModel(*data));
    }
    return device;
}

// Runs the generation of `device` in `workingFolder` with the suite's settings in a
// folder of their own; fills the exit code, the numbered messages and the message
// boxes of `run`.
void Generate(const fs::path& device, const fs::path& workingFolder, ExampleRun& run) {
    test::TempDir env;
    env.write("config/KestaSoft/registry.ini", "[SOFTWARE\\KestaSoft]\nDEVICE=" + kDrivers + "\n");
    fs::create_directories(env / "run");
    test::ScopedEnv config("XDG_CONFIG_HOME", (env / "config").string());
    test::ScopedEnv runtime("XDG_RUNTIME_DIR", (env / "run").string());
    ScopedMessageBoxHandler boxes([&](const std::string& text, MessageIcon) { run.boxes.push_back(text); });
    ScopedCurrentPath cwd(workingFolder);
    LogCapture log;
    theApp().Reset();
    run.nExit = RunGeneration("-f" + (device / "resource" / "resourc.res").string());
    for (const MessageLine& line : log.MessageLines()) {
        if (line.data && line.data->m_nCode >= 0) {
            run.messages.emplace_back(line.data->m_nCode, line.strText);
        }
    }
    theApp().Reset();
}

// Copies the example, imports its JSON, runs the generation in `workingFolder` (the device
// folder when empty) and inspects the image. `unicode` false: UnicodeResource=0 in Device.Set.
ExampleRun RunExample(bool unicode, std::optional<fs::path> workingFolder = std::nullopt) {
    ExampleRun run;
    test::TempDir dir;
    const fs::path device = InstallExample(dir.path(), unicode, &run.project);
    Generate(device, workingFolder.value_or(device), run);
    run.dump = DumpJson(device / "Resource" / "resourc.res", dir / "dump-stderr.txt");
    run.downloadList = test::readBytes(device / "Resource" / "download.txt");
    run.strMasks = DumpOutput(device / "Resource" / "resourc.res", "--masks", dir / "dump-stderr.txt").value_or("");
    run.strText = DumpOutput(device / "Resource" / "resourc.res", "", dir / "dump-stderr.txt").value_or("");
    run.strHexText = DumpOutput(device / "Resource" / "resourc.res", "--hex", dir / "dump-stderr.txt").value_or("");
    return run;
}

// The decoded fields of a record by name.
std::map<std::string, json> Fields(const json& record) {
    std::map<std::string, json> fields;
    for (const json& f : record["fields"]) {
        fields[f["name"].get<std::string>()] = f["value"];
    }
    return fields;
}

std::vector<json> RecordsOfType(const json& dump, int type) {
    std::vector<json> out;
    for (const json& r : dump["records"]) {
        if (r["type"] == type) {
            out.push_back(r);
        }
    }
    return out;
}

std::uint32_t U32(const json& value) {
    return value.get<std::uint32_t>();
}

// The 4 bytes of a decoded number as the record holds them: a float's bit pattern,
// a negative number in two's complement.
std::uint32_t Pattern(const json& value) {
    if (value.is_number_float()) {
        return std::bit_cast<std::uint32_t>(value.get<float>());
    }
    return static_cast<std::uint32_t>(value.get<std::int64_t>());
}

// A value text of the project as the panel holds it: integers as 32-bit two's complement,
// type 128 as a 32-bit float, an empty text as 0 (the example's texts are plain numbers).
std::uint32_t Binary(const std::string& text, std::uint16_t type) {
    if (text.empty()) {
        return 0;
    }
    if (type == 128) {
        return std::bit_cast<std::uint32_t>(static_cast<float>(std::stod(text)));
    }
    return static_cast<std::uint32_t>(static_cast<std::int32_t>(std::stol(text)));
}

// A project text as the panel shows it: backslash, backslash, n is a backslash and n;
// backslash and n a line break; every other backslash stays.
std::string Prepared(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text.compare(i, 3, "\\\\n") == 0) {
            out += "\\n";
            i += 2;
        } else if (text.compare(i, 2, "\\n") == 0) {
            out += '\n';
            i += 1;
        } else {
            out += text[i];
        }
    }
    return out;
}

class ExampleProjectTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        ASSERT_TRUE(fs::exists(kDump)) << kDump;
        ASSERT_TRUE(fs::exists(kDrivers + "/SIMPLC.dll")) << "the sample plug-ins are not built";
        m_run = RunExample(GetParam());
        ASSERT_TRUE(m_run.dump.is_object()) << "tarvik-dump gave no JSON";
    }
    ExampleRun m_run;
};

TEST_P(ExampleProjectTest, CleanRunGivesAValidImageOfEverySection) {
    EXPECT_EQ(m_run.nExit, kExitImageWritten);
    EXPECT_TRUE(m_run.messages.empty()) << m_run.messages.front().second;
    EXPECT_TRUE(m_run.boxes.empty());
    EXPECT_TRUE(m_run.dump["valid"].get<bool>()) << m_run.dump["problems"].dump();
    EXPECT_TRUE(m_run.dump["reader_accepts"].get<bool>());
    std::vector<int> types;
    for (const json& r : m_run.dump["records"]) {
        types.push_back(r["type"].get<int>());
    }
    // The default components, the texts, seven masks (the desktop, BASIS, KESSEL, LIST, START, TREND,
    // UEBERSICHT), the recipes, the fonts, the device fonts, the menu, the alarms, the calendar, the
    // logical IDs, the six images and the two keypad images, the palette.
    EXPECT_EQ(types, (std::vector<int>{9, 1, 1,  1, 2, 2, 2, 2,  2,  3,  19, 8,  5, 6, 6, 6, 8, 8, 8, 8, 8,
                                       8, 8, 16, 4, 4, 4, 4, 15, 12, 14, 10, 11, 7, 7, 7, 7, 7, 7, 7, 7, 13}));
    const auto info = Fields(RecordsOfType(m_run.dump, 9).at(0));
    EXPECT_EQ(U32(info.at("last data point ID")), 3000032u);
    EXPECT_EQ(U32(info.at("last driver ID")), 5999999u);  // offset + "Resource IDs" of Device.Set
    // Bit 16 of the device flags: a Unicode device with a Unicode resource.
    EXPECT_EQ(U32(info.at("device flags")) & 16u, GetParam() ? 16u : 0u);
}

TEST_P(ExampleProjectTest, DriversAndDevicesAsInTheProject) {
    const std::vector<json> drivers = RecordsOfType(m_run.dump, 1);
    const json& projectDrivers = m_run.project["drivers"];
    ASSERT_EQ(drivers.size(), projectDrivers.size());
    for (std::size_t i = 0; i < drivers.size(); ++i) {
        const json& d = projectDrivers[i];
        const auto f = Fields(drivers[i]);
        EXPECT_EQ(U32(drivers[i]["id"]), 5000000u + d["number"].get<std::uint32_t>());
        EXPECT_EQ(f.at("driver type text"), d.value("type", ""));
        EXPECT_EQ(f.at("second driver text"), d.value("secondText", ""));
        EXPECT_EQ(f.at("driver parameter text"), d.value("parameters", ""));
    }

    // The parameter texts as processed: the fields after the second ";", the symbol file's
    // project ID in front (kessel1/kessel1.sym), the GSD module bytes behind (et200/gsd.set,
    // section S3: 0x10 0x11, 0x20 0x21, 0x53).
    const std::map<std::uint32_t, std::string> parameters = {
        {1, ""}, {2, "KH-2024-017;ip=192.168.0.10"}, {3, "ip=192.168.0.11"}, {4, "baud=1500;1011202153"}, {5, ""}};
    const std::vector<json> devices = RecordsOfType(m_run.dump, 2);
    const json& projectDevices = m_run.project["devices"];
    ASSERT_EQ(devices.size(), projectDevices.size());
    for (std::size_t i = 0; i < devices.size(); ++i) {
        const json& d = projectDevices[i];
        const auto number = d["number"].get<std::uint32_t>();
        const auto f = Fields(devices[i]);
        EXPECT_EQ(U32(devices[i]["id"]), 6000000u + number);
        EXPECT_EQ(U32(f.at("driver resource ID")), 5000000u + d["driver"].get<std::uint32_t>());
        EXPECT_EQ(f.at("device type text"), d["type"]);
        EXPECT_EQ(f.at("node address text"), d["node"]);
        EXPECT_EQ(f.at("parameter text"), parameters.at(number)) << number;
    }
}

TEST_P(ExampleProjectTest, DataPointsAsInTheProject) {
    const std::vector<json> tables = RecordsOfType(m_run.dump, 3);
    ASSERT_EQ(tables.size(), 1u);
    const auto f = Fields(tables[0]);
    const json& points = m_run.project["dataPoints"];
    ASSERT_EQ(points.size(), 32u);
    EXPECT_EQ(f.count("entry[32].resource ID"), 0u);

    // What the plug-ins make of the address texts: physical address, address mode, read
    // conversion, address span. SIMPLC: byte address = 2 x word, mode = area (D 1, M 2, I 3);
    // OLDPLC: the register, mode 7, no span (older entry point); NOVA_PNL: the word, mode 16,
    // 'K' cleared on the panel's own node (device 1, node 1), kept on node 5.
    struct Driven {
        std::uint32_t nPhys, nMode, nConvert, nSpan;
    };
    const std::vector<Driven> driven = {
        {20, 1, 'S', 2}, {22, 1, 'S', 2}, {24, 1, 'S', 2},  {28, 1, 'F', 4},   {0, 2, 0, 1},      {0, 2, 0, 1},
        {0, 2, 0, 1},    {2, 2, 'S', 2},  {400, 1, 'S', 2}, {200, 1, 'S', 20}, {220, 1, 'S', 2},  {80, 1, 'L', 4},
        {84, 1, 'L', 4}, {600, 1, 0, 16}, {0, 3, 'S', 2},   {2, 3, 'S', 2},    {1000, 1, 'L', 4}, {4, 2, 0, 1},
        {20, 1, 'S', 2}, {22, 1, 'S', 2}, {0, 2, 0, 1},     {0, 2, 0, 1},      {40, 1, 'S', 2},   {0, 7, 'S', 0},
        {1, 7, 'S', 0},  {10, 7, 'S', 0}, {20, 7, 'F', 0},  {0, 16, 0, 1},     {1, 16, 0, 1},     {2, 16, 0, 1},
        {0, 16, 'K', 1}, {1, 16, 'K', 1},
    };
    for (std::size_t i = 0; i < points.size(); ++i) {
        const json& p = points[i];
        const std::string n = "entry[" + std::to_string(i) + "].";
        const auto type = p["type"].get<std::uint16_t>();
        SCOPED_TRACE(p["name"].get<std::string>());
        EXPECT_EQ(U32(f.at(n + "resource ID")), 3000000u + p["id"].get<std::uint32_t>());
        EXPECT_EQ(U32(f.at(n + "device resource ID")), 6000000u + p["device"].get<std::uint32_t>());
        EXPECT_EQ(U32(f.at(n + "OnlineType")), type);
        EXPECT_EQ(U32(f.at(n + "AccessType")), p.value("accessType", 0u));
        EXPECT_EQ(Pattern(f.at(n + "eValue")), Binary(p.value("eValue", ""), type));
        EXPECT_EQ(U32(f.at(n + "PhysAddress")), driven[i].nPhys);
        EXPECT_EQ(U32(f.at(n + "AddressMode")), driven[i].nMode);
        EXPECT_EQ(U32(f.at(n + "IDConvertRead")), driven[i].nConvert);
        EXPECT_EQ(U32(f.at(n + "IDConvertWrite")), driven[i].nConvert);
        EXPECT_EQ(U32(f.at(n + "address span")), driven[i].nSpan);

        const std::string unit = p.value("unit", "");
        const std::uint32_t count = p.value("elementCount", 1u);
        const std::set<std::uint16_t> plain = {1, 2, 4, 8, 16, 32, 64, 128, 512, 1024};
        bool attributes = !unit.empty() || count != 1 || plain.count(type) == 0;
        for (const char* limit : {"sigMin", "sigMax", "measMin", "measMax"}) {
            attributes = attributes || Binary(p.value(limit, ""), type) != 0;
        }
        ASSERT_EQ(U32(f.at(n + "attribute flag")), attributes ? 1u : 0u);
        if (attributes) {
            EXPECT_EQ(Pattern(f.at(n + "SigMin")), Binary(p.value("sigMin", ""), type));
            EXPECT_EQ(Pattern(f.at(n + "SigMax")), Binary(p.value("sigMax", ""), type));
            EXPECT_EQ(Pattern(f.at(n + "MeasMin")), Binary(p.value("measMin", ""), type));
            EXPECT_EQ(Pattern(f.at(n + "MeasMax")), Binary(p.value("measMax", ""), type));
            EXPECT_EQ(U32(f.at(n + "element count")), count);
            EXPECT_EQ(f.at(n + "Unit"), unit);
        }
    }
}

TEST_P(ExampleProjectTest, ReadBlocksOfTheControllers) {
    // Data point number -> block start, offset, block length (bytes). Kessel 1: D10-D14
    // (words 10, 11, 12 and the REAL at 14), the bits M0.0-M0.2 with M1 and M2.1, the
    // array D100,10 with D110, D40 and D42, the inputs I0 and I1; Kessel 2: D10 and D11,
    // M0.0 and M0.1. Alone in its block, without a record: D200, D300, D500, D20 of
    // Kessel 2. The fieldbus station (older entry point) and the panels form no blocks.
    struct Block {
        std::uint32_t nStart, nOffset, nLength;
    };
    const std::vector<std::pair<std::uint32_t, Block>> expected = {
        {1, {20, 0, 12}}, {2, {20, 2, 12}}, {3, {20, 4, 12}}, {4, {20, 8, 12}},   {5, {0, 0, 5}},
        {6, {0, 0, 5}},   {7, {0, 0, 5}},   {8, {0, 2, 5}},   {10, {200, 0, 22}}, {11, {200, 20, 22}},
        {12, {80, 0, 8}}, {13, {80, 4, 8}}, {15, {0, 0, 4}},  {16, {0, 2, 4}},    {18, {0, 4, 5}},
        {19, {20, 0, 4}}, {20, {20, 2, 4}}, {21, {0, 0, 1}},  {22, {0, 0, 1}},
    };
    const std::vector<json> tables = RecordsOfType(m_run.dump, 19);
    ASSERT_EQ(tables.size(), 1u);
    EXPECT_EQ(U32(tables[0]["length"]), 12u + 24u * expected.size());
    const auto f = Fields(tables[0]);
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const std::string n = "extension[" + std::to_string(i) + "].";
        const auto& [number, block] = expected[i];
        SCOPED_TRACE(number);
        EXPECT_EQ(U32(f.at(n + "data point resource ID")), 3000000u + number);
        EXPECT_EQ(U32(f.at(n + "block start")), block.nStart);
        EXPECT_EQ(U32(f.at(n + "offset in the block")), block.nOffset);
        EXPECT_EQ(U32(f.at(n + "block length")), block.nLength);
        EXPECT_EQ(U32(f.at(n + "unit size")), 1u);
    }
}

TEST_P(ExampleProjectTest, TextsDecodeBackToTheProjectTexts) {
    const std::vector<json> idTables = RecordsOfType(m_run.dump, 5);
    const std::vector<json> textTables = RecordsOfType(m_run.dump, 6);
    ASSERT_EQ(idTables.size(), 1u);
    // The default language first, then the others in ascending code.
    const std::vector<int> languages = {1031, 1033, 1036};
    ASSERT_EQ(textTables.size(), languages.size());
    const auto ids = Fields(idTables[0]);
    EXPECT_EQ(U32(ids.at("languages")), languages.size());
    EXPECT_EQ(U32(ids.at("text encoding")), GetParam() ? 1u : 0u);

    const json& texts = m_run.project["texts"];
    // The project's texts come first; behind them the built-in texts "Eingabe",
    // "Kennwort", "Esc", the ten built-in date and time formats and the five
    // column headers of the list on the mask LIST (column set 0x1F).
    constexpr std::size_t kBuiltinTexts = 13 + 5;
    EXPECT_EQ(U32(ids.at("rows")), texts.size() + 1 + kBuiltinTexts);
    for (std::size_t k = 0; k < languages.size(); ++k) {
        const auto table = Fields(textTables[k]);
        EXPECT_EQ(U32(table.at("language index")), k);
        EXPECT_EQ(U32(table.at("primary language")), static_cast<std::uint32_t>(languages[k] & 0x3FF));
        EXPECT_EQ(U32(table.at("sublanguage")), static_cast<std::uint32_t>(languages[k] >> 10));
        for (std::size_t row = 0; row < texts.size(); ++row) {
            const json& t = texts[row];
            const auto id = t["id"].get<std::uint32_t>();
            const std::string r = "row " + std::to_string(row) + ": ";
            SCOPED_TRACE("text " + std::to_string(id) + ", language " + std::to_string(languages[k]));
            EXPECT_EQ(U32(ids.at(r + "text ID")), 2000000u + id);
            const std::string language = std::to_string(languages[k]);
            const std::string name = "text ID " + std::to_string(2000000u + id);
            if (!t["texts"].contains(language)) {
                EXPECT_EQ(U32(ids.at(r + "text offset in language " + std::to_string(k))), 0xFFFFFFFFu);
                EXPECT_EQ(table.count(name), 0u);
                continue;
            }
            ASSERT_EQ(table.count(name), 1u);
            EXPECT_EQ(table.at(name).get<std::string>(), Prepared(t["texts"][language].get<std::string>()));
        }
    }
    // The escapes as the panel gets them.
    const auto german = Fields(textTables[0]);
    const auto text = [&](const char* name) { return german.at(name).get<std::string>(); };
    EXPECT_EQ(text("text ID 2000002"), "Temperatur zu hoch:\nBitte Tür schließen");
    EXPECT_EQ(text("text ID 2000004"), "Pfad C:\\neu");
}

TEST_P(ExampleProjectTest, LogicalIdsOfDataPointsAndTexts) {
    std::map<std::uint32_t, std::set<std::pair<std::uint32_t, std::uint32_t>>> expected;  // kind -> (logical, number)
    for (const json& p : m_run.project["dataPoints"]) {
        if (p.value("logicalId", 0u) != 0) {
            expected[3].emplace(p["logicalId"].get<std::uint32_t>(), p["id"].get<std::uint32_t>());
        }
    }
    for (const json& t : m_run.project["texts"]) {
        if (t.value("logicalId", 0u) != 0) {
            expected[6].emplace(t["logicalId"].get<std::uint32_t>(), t["id"].get<std::uint32_t>());
        }
    }
    for (const json& f : m_run.project["fonts"]) {
        if (f.value("logicalId", 0u) != 0) {
            expected[4].emplace(f["logicalId"].get<std::uint32_t>(), f["id"].get<std::uint32_t>());
        }
    }
    for (const json& b : m_run.project["bitmaps"]) {
        if (b.value("logicalId", 0u) != 0) {
            expected[7].emplace(b["logicalId"].get<std::uint32_t>(), b["id"].get<std::uint32_t>());
        }
    }
    for (const json& m : m_run.project["masks"]) {
        if (m.value("logicalId", 0u) != 0) {
            expected[8].emplace(m["logicalId"].get<std::uint32_t>(), m["id"].get<std::uint32_t>());
        }
    }
    const std::vector<json> tables = RecordsOfType(m_run.dump, 11);
    ASSERT_EQ(tables.size(), 1u);
    std::map<std::uint32_t, std::set<std::pair<std::uint32_t, std::uint32_t>>> found;
    std::uint32_t kind = 0;
    std::uint32_t logical = 0;
    for (const json& field : tables[0]["fields"]) {
        const std::string name = field["name"].get<std::string>();
        if (name.ends_with(": kind")) {
            kind = U32(field["value"]);
        } else if (name.ends_with(": logical ID")) {
            logical = U32(field["value"]);
        } else if (name.ends_with(": project number")) {
            found[kind].emplace(logical, U32(field["value"]));
        }
    }
    EXPECT_EQ(found, expected);
    EXPECT_EQ(expected[3].size(), 9u);
    EXPECT_EQ(expected[6].size(), 3u);
    EXPECT_EQ(expected[4].size(), 1u);
    EXPECT_EQ(expected[8].size(), 1u);
}

// The raster font Kessel16, the TrueType font DejaVuSansMono of the font folder, the
// bold device font that Device.Set [Fonts] names for English (entered in the
// project's font table by the run, its record where the table's order puts it),
// and the panel's default font; French draws with the TrueType project font.
TEST_P(ExampleProjectTest, FontsAndLanguageFonts) {
    const std::vector<json> fonts = RecordsOfType(m_run.dump, 4);
    ASSERT_EQ(fonts.size(), 4u);
    const std::uint32_t nBold = 7000000u + 0x8000;  // the first ID font_add gives
    EXPECT_EQ(U32(fonts[0]["id"]), 7000001u);
    EXPECT_EQ(U32(fonts[1]["id"]), 7000002u);
    EXPECT_EQ(U32(fonts[2]["id"]), nBold);
    EXPECT_EQ(U32(fonts[3]["id"]), 7999999u);
    for (const std::size_t i : {0u, 2u}) {
        const auto f = Fields(fonts[i]);
        EXPECT_EQ(U32(f.at("kind")), 0xFFu);
        EXPECT_EQ(U32(f.at("width")), 10u);
        EXPECT_EQ(U32(f.at("height")), 19u);
        EXPECT_EQ(U32(f.at("first character")), 32u);
        EXPECT_EQ(U32(f.at("last character")), 255u);
        EXPECT_EQ(U32(fonts[i]["length"]), 12u + (224 * 38 + 71 + 1));
    }
    const auto ttf = Fields(fonts[1]);
    EXPECT_EQ(U32(ttf.at("kind")), 0x11u);
    EXPECT_EQ(ttf.at("file name"), "DEJAVUSANSMONO.TTF");
    EXPECT_EQ(ttf.at("face name"), "DejaVu Sans Mono");
    EXPECT_EQ(U32(Fields(fonts[3]).at("width")), 7u);

    const std::vector<json> deviceFonts = RecordsOfType(m_run.dump, 15);
    ASSERT_EQ(deviceFonts.size(), 1u);
    const auto d = Fields(deviceFonts[0]);
    EXPECT_EQ(U32(d.at("entries")), 2u);
    EXPECT_EQ(U32(d.at("entry[0].language ID")), 1033u);
    EXPECT_EQ(U32(d.at("entry[0].font ID")), 7000001u);
    EXPECT_EQ(U32(d.at("entry[0].device font ID")), nBold);
    EXPECT_EQ(U32(d.at("entry[1].language ID")), 1036u);
    EXPECT_EQ(U32(d.at("entry[1].device font ID")), 7000002u);

    EXPECT_NE(m_run.downloadList.find("$$$DEVICEPATH$$$/fonts/dejavusansmono.ttf;fonts;"), std::string::npos)
        << m_run.downloadList;
}

// The recipe files, the data-logger list, Alarm.adf, the menu file with its sub-menu and
// the calendar of project.json (examples/README.md lists them) as the image holds them.
TEST_P(ExampleProjectTest, RecipesAlarmsMenuAndCalendarAsInTheFiles) {
    const std::vector<json> recipes = RecordsOfType(m_run.dump, 16);
    ASSERT_EQ(recipes.size(), 1u);
    const auto r = Fields(recipes[0]);
    const std::vector<std::pair<std::string, std::vector<std::pair<std::uint32_t, std::string>>>> blocks = {
        {"Kessel1", {{1, "Vorlauftemperatur"}, {2, "Ruecklauftemperatur"}, {9, "Sollwert"}}},
        {"Kessel2", {{19, "K2 Vorlauftemperatur"}, {20, "K2 Ruecklauftemperatur"}, {23, "K2 Sollwert"}}},
        {"$$$datenlogger$$$",
         {{1, "Vorlauftemperatur"},
          {2, "Ruecklauftemperatur"},
          {15, "Aussentemperatur"},
          {19, "K2 Vorlauftemperatur"}}},
    };
    EXPECT_EQ(r.count("block[3].name"), 0u);
    for (std::size_t b = 0; b < blocks.size(); ++b) {
        const std::string n = "block[" + std::to_string(b) + "].";
        EXPECT_EQ(r.at(n + "name"), blocks[b].first);
        ASSERT_EQ(U32(r.at(n + "data points")), blocks[b].second.size());
        for (std::size_t i = 0; i < blocks[b].second.size(); ++i) {
            const std::string p = n + "point[" + std::to_string(i) + "].";
            EXPECT_EQ(U32(r.at(p + "data point ID")), 3000000u + blocks[b].second[i].first);
            EXPECT_EQ(r.at(p + "name"), "\"" + blocks[b].second[i].second + "\"");
        }
    }

    // Alarm.adf: lines of 14, 9, 8 and 14 fields (the last with a blank before the tenth field's ";").
    const std::vector<json> alarms = RecordsOfType(m_run.dump, 14);
    ASSERT_EQ(alarms.size(), 1u);
    EXPECT_EQ(U32(alarms[0]["id"]), 12000001u);
    EXPECT_EQ(U32(alarms[0]["length"]), 16u + 4 * 40);
    const auto a = Fields(alarms[0]);
    struct Alarm {
        std::uint32_t nDataPoint, nText;
        std::string strCode;
        std::uint32_t nSwitch, nValue, nParameter, nEntry, nFlags;
        std::array<std::uint32_t, 5> anExtra;
    };
    const std::vector<Alarm> expected = {
        {6, 2, "ST", 1, 1, 5, 1, 1, {1, 2, 3, 0, 0}},
        {22, 2, "S2", 1, 1, 0, 2, 1, {}},
        {16, 3, "W ", 0, 0, 0, 3, 0, {}},
        {32, 0, "NP", 1, 1, 2, 4, 0, {28, 0, 0, 0, 0}},
    };
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const Alarm& e = expected[i];
        const std::string n = "entry[" + std::to_string(i) + "].";
        SCOPED_TRACE(n);
        EXPECT_EQ(U32(a.at(n + "data point ID")), 3000000u + e.nDataPoint);
        EXPECT_EQ(U32(a.at(n + "text ID")), e.nText == 0 ? 0u : 2000000u + e.nText);
        EXPECT_EQ(a.at(n + "code"), e.strCode);
        EXPECT_EQ(U32(a.at(n + "switch")), e.nSwitch);
        EXPECT_EQ(U32(a.at(n + "value")), e.nValue);
        EXPECT_EQ(U32(a.at(n + "parameter")), e.nParameter);
        EXPECT_EQ(U32(a.at(n + "entry number")), e.nEntry);
        EXPECT_EQ(U32(a.at(n + "flags")), e.nFlags);
        for (std::size_t k = 0; k < 5; ++k) {
            EXPECT_EQ(U32(a.at(n + "extra data point ID[" + std::to_string(k) + "]")), 3000000u + e.anExtra[k]);
        }
    }

    // The menu: item 5 opens the sub-menu of items 1 and 3 (mask items), item 2 is a mask item.
    const std::vector<json> menus = RecordsOfType(m_run.dump, 12);
    ASSERT_EQ(menus.size(), 1u);
    EXPECT_EQ(U32(menus[0]["id"]), 11000001u);
    EXPECT_EQ(U32(menus[0]["length"]), 12u + 4 + 16 * 4);
    const auto m = Fields(menus[0]);
    EXPECT_EQ(U32(m.at("top-level items")), 2u);
    const std::vector<std::array<std::uint32_t, 5>> items = {
        {8, 2000005, 0, 2, 32}, {2, 2000002, 0, 0, 4000012}, {4, 2000001, 0, 0, 4000010}, {4, 2000003, 2, 0, 4000011}};
    for (std::size_t i = 0; i < items.size(); ++i) {
        const std::string n = "item[" + std::to_string(i) + "].";
        SCOPED_TRACE(n);
        EXPECT_EQ(U32(m.at(n + "type flags")), items[i][0]);
        EXPECT_EQ(U32(m.at(n + "text ID")), items[i][1]);
        EXPECT_EQ(U32(m.at(n + "password level")), items[i][2]);
        EXPECT_EQ(U32(m.at(n + "child items")), items[i][3]);
        EXPECT_EQ(U32(m.at(n + "parameter or sub-menu offset")), items[i][4]);
    }

    // The calendar: tables 2 and 4 become indexes 0 and 1, the years count from 1990.
    const std::vector<json> calendars = RecordsOfType(m_run.dump, 10);
    ASSERT_EQ(calendars.size(), 1u);
    EXPECT_EQ(U32(calendars[0]["id"]), 9000001u);
    EXPECT_EQ(U32(calendars[0]["length"]), 64u);
    const auto c = Fields(calendars[0]);
    EXPECT_EQ(U32(c.at("actions")), 4u);
    EXPECT_EQ(U32(c.at("switching-time tables")), 2u);
    EXPECT_EQ(U32(c.at("table offset")), 32u);
    // The actions' fields: a rule's parameter bytes, a date (E9 07 is 2025), a span of dates.
    const std::pair<const char*, int> actions[] = {
        {"action[0].kind", 1},        {"action[0].first parameter", 0x1F}, {"action[0].second parameter", 0},
        {"action[1].table index", 1}, {"action[1].date: year", 2025},      {"action[1].date: month", 12},
        {"action[1].date: day", 24},  {"action[2].from: year", 2025},      {"action[2].from: month", 12},
        {"action[2].from: day", 27},  {"action[2].to: year", 2026},        {"action[2].to: month", 1},
        {"action[2].to: day", 6},     {"action[3].first parameter", 7},
    };
    for (const auto& [name, value] : actions) {
        EXPECT_EQ(c.at(name), value) << name;
    }
    EXPECT_EQ(c.at("table[0].entry[1]"), "16000000");
    EXPECT_EQ(c.at("table[1].entry[0]"), "081E0100");
}

// The masks decoded by field name: the base-mask chain BASIS <- KESSEL <- UEBERSICHT
// gives UEBERSICHT the elements of all three, the deepest first, and (its own
// background kind being 4) BASIS's background contents with its own ID.
TEST_P(ExampleProjectTest, MasksDecodeWithTheirBaseMasks) {
    const std::vector<json> masks = RecordsOfType(m_run.dump, 8);
    ASSERT_EQ(masks.size(), 8u);  // the default components, then seven masks in name order
    const auto defaults = Fields(masks[0]);
    EXPECT_EQ(U32(defaults.at("default components (resource ID = mask ID offset)")), 4000000u);
    const auto desktop = Fields(masks[1]);
    EXPECT_EQ(U32(desktop.at("mask resource ID")), 4000002u);
    EXPECT_EQ(U32(desktop.at("element[0].nWidth")), 800u);  // the display size of the KP-700T
    EXPECT_EQ(U32(desktop.at("element[0].nHeight")), 480u);
    const auto overview = Fields(masks[7]);
    EXPECT_EQ(U32(overview.at("mask resource ID")), 4000012u);
    EXPECT_EQ(U32(overview.at("element[0].resource ID")), 4000012u);
    EXPECT_EQ(U32(overview.at("element[0].nBGColor")), U32(Fields(masks[2]).at("element[0].nBGColor")));
    const std::uint32_t ids[] = {4001001, 4001101, 4001102, 4001201};
    const std::uint32_t dataPoints[] = {3000028, 3000009, 3000023, 3000001};
    for (std::size_t i = 0; i < 4; ++i) {
        const std::string n = "element[" + std::to_string(i + 1) + "].";
        EXPECT_EQ(U32(overview.at(n + "resource ID")), ids[i]);
        EXPECT_EQ(U32(overview.at(n + "nLogDataPointID")), dataPoints[i]);
    }
    EXPECT_EQ(overview.count("element[5].end element"), 1u);

    // One line per mask, its name from the device's project database.
    EXPECT_EQ(m_run.strMasks,
              "   4000002  !DEFAULT_DESKTOP                    1 elements      52 bytes\n"
              "   4000010  BASIS                               2 elements     104 bytes\n"
              "   4000011  KESSEL                              4 elements     136 bytes\n"
              "   4000015  LIST                                4 elements     588 bytes\n"
              "   4000013  START                               9 elements     856 bytes\n"
              "   4000014  TREND                               5 elements     692 bytes\n"
              "   4000012  UEBERSICHT                          5 elements     188 bytes\n");
}

// The element records of a mask record, by index: field name (without "element[N].") -> value.
std::vector<std::map<std::string, json>> Elements(const json& record) {
    std::vector<std::map<std::string, json>> out;
    for (const json& f : record["fields"]) {
        const std::string name = f["name"].get<std::string>();
        const std::size_t dot = name.find("].");
        if (name.rfind("element[", 0) != 0 || dot == std::string::npos) {
            continue;
        }
        const std::size_t index = std::stoul(name.substr(8, dot - 8));
        if (out.size() <= index) {
            out.resize(index + 1);
        }
        out[index][name.substr(dot + 2)] = f["value"];
    }
    return out;
}

// Where a decoded field of an element record comes from in the element of project.json:
// a field of its "fields" (plus an ID offset), one item of an array field, its "kind" (whole,
// its low or high 16 bits, plus an ID offset), or a field of its follow-up mask's background
// that the link pass copied in (plus the data point offset).
struct Source {
    enum class From { Field, Item, Kind, KindLow, KindHigh, Linked } eFrom;
    const char* pszName = nullptr;  // the project field (Field, Item, Linked: the background's field)
    std::size_t nIndex = 0;         // Item: the array index
    std::uint32_t nOffset = 0;      // added to the project value
};
constexpr std::uint32_t kMaskOffset = 4000000, kDataPointOffset = 3000000, kTextOffset = 2000000,
                        kBitmapOffset = 1000000, kFontOffset = 7000000;
constexpr Source Field(const char* name, std::uint32_t offset = 0) {
    return {Source::From::Field, name, 0, offset};
}
constexpr Source Item(const char* name, std::size_t index, std::uint32_t offset = 0) {
    return {Source::From::Item, name, index, offset};
}
constexpr Source Kind(std::uint32_t offset = 0) {
    return {Source::From::Kind, nullptr, 0, offset};
}
constexpr Source KindLow() {
    return {Source::From::KindLow};
}
constexpr Source KindHigh() {
    return {Source::From::KindHigh};
}
constexpr Source Linked(const char* backgroundField) {
    return {Source::From::Linked, backgroundField, 0, kDataPointOffset};
}

// Per project element type: its record type (nTyp) and the decoded fields with their sources.
// The values that no project field gives (a poll time that is not written, the list's date
// and time format IDs, unused entries) are pinned by the example's golden dumps
// (tests/golden/example-panel1*/expected.txt).
struct ElementSources {
    int nTyp;
    std::vector<std::pair<const char*, Source>> fields;
};
const std::map<std::string, ElementSources>& SourcesOfElements() {
    static const std::map<std::string, ElementSources> sources = {
        {"rectangle", {14, {{"nWidth", KindLow()}, {"nHeight", KindHigh()}, {"nPollTime", Field("pollTime")}}}},
        {"line", {15, {{"nX2", KindLow()}, {"nY2", KindHigh()}, {"nThickness", Field("thickness")}}}},
        {"bitmap", {2, {{"nBitmapID", Kind(kBitmapOffset)}, {"nScaleFactor", Field("scaleFactor")}}}},
        {"colourAutomation",
         {5,
          {{"nLogDataPointID", Kind(kDataPointOffset)},
           {"nPolltime", Field("pollTime")},
           {"nCount", Field("count")},
           {"fFrom[1]", Item("from", 1)},
           {"fTo[1]", Item("to", 1)}}}},
        {"comboBox",
         {11,
          {{"nLogDatapointID", Kind(kDataPointOffset)},
           {"nWidth", Field("width")},
           {"nComboHeight", Field("comboHeight")},
           {"nIDFont", Field("font", kFontOffset)},
           {"entry values[1]", Item("entryValues", 1)},
           {"entry texts[0]", Item("entryTexts", 0, kTextOffset)},
           {"entry texts[2]", Item("entryTexts", 2, kTextOffset)}}}},
        {"softKey",
         {9,
          {{"nLogDataPointID", Field("dataPoint", kDataPointOffset)},
           {"nWidth", Field("width")},
           {"nHeight", Field("height")},
           {"nKeyCodeIncrement", Field("keyIncrement")},
           {"nKeyCodeDecrement", Field("keyDecrement")},
           {"nLEDCode1", Field("ledCode1")},
           {"nPolltime", Field("pollTime")}}}},
        {"key",
         {8,
          {{"nKeyCode", Field("keyCode")},
           {"nVirtKeyCode", Field("functionCode")},
           {"nMaskID", Field("followUpMask", kMaskOffset)},
           {"parameters[0]", Item("parameters", 0)},
           {"linked value 1", Linked("offsetDataPoint")},
           {"linked value 2", Linked("moduleDataPoint")}}}},
        {"touchKey",
         {12,
          {{"nWidth", Field("width")},
           {"nHeight", Field("height")},
           {"nMaskID", Field("followUpMask", kMaskOffset)},
           {"nOperatorOffset", Field("operatorOffset")},
           {"nPolltime", Field("pollTime")},
           {"linked value 1", Linked("offsetDataPoint")},
           {"linked value 2", Linked("moduleDataPoint")}}}},
        {"dataLogger",
         {10,
          {{"nLogDatapointID", Kind(kDataPointOffset)},
           {"nWidth", Field("width")},
           {"nHeight", Field("height")},
           {"nOrdTo", Field("ordTo")},
           {"nAbzView", Field("abzView")},
           {"fMoveFactor", Field("moveFactor")},
           {"fFactor", Field("factor")},
           {"nOrdStepSize", Field("ordStepSize")},
           {"nAbzStepSize", Field("abzStepSize")},
           {"nAbzTo", Field("abzTo")},
           {"nPolltime", Field("pollTime")}}}},
        {"barGraph",
         {7,
          {{"nLogDataPointID", Field("dataPoint", kDataPointOffset)},
           {"nWidth", Field("width")},
           {"nHeight", Field("height")},
           {"fTo", Field("to")},
           {"fTicks", Field("ticksStep")},
           {"nTicks", Field("ticks")},
           {"nCount", Field("rangeCount")},
           {"fTo[0]", Item("rangeTo", 0)},
           {"fTo[1]", Item("rangeTo", 1)},
           {"nPolltime", Field("pollTime")}}}},
        {"list",
         {13,
          {{"nWidth", Field("width")},
           {"nHeight", Field("height")},
           {"nIDFont", Field("font", kFontOffset)},
           {"column set", Field("columnSet")},
           {"nKeyCode", Field("keyCode")},
           {"two-character code", Field("code")},
           {"nPolltime", Field("pollTime")}}}},
        {"listBox",
         {16,
          {{"nLogDatapointID", Kind(kDataPointOffset)},
           {"nWidth", Field("width")},
           {"nHeight", Field("height")},
           {"nIDFont", Field("font", kFontOffset)},
           {"entry values[2]", Item("entryValues", 2)},
           {"entry texts[1]", Item("entryTexts", 1, kTextOffset)}}}},
    };
    return sources;
}

// The value a source gives for the element `e` of project.json; `backgrounds` holds the
// masks' background fields by mask ID.
json ValueOf(const Source& source, const json& e, const std::map<std::uint32_t, const json*>& backgrounds) {
    const json& f = e["fields"];
    const std::uint32_t kind = e.value("kind", 0u);
    const auto plus = [&](const json& value) {
        return source.nOffset == 0 ? value : json(source.nOffset + value.get<std::uint32_t>());
    };
    switch (source.eFrom) {
        case Source::From::Field:
            return plus(f.value(source.pszName, json(0)));
        case Source::From::Item:
            return plus(f.contains(source.pszName) ? f[source.pszName][source.nIndex] : json(0));
        case Source::From::Kind:
            return json(source.nOffset + kind);
        case Source::From::KindLow:
            return json(kind & 0xFFFF);
        case Source::From::KindHigh:
            return json(kind >> 16);
        case Source::From::Linked:
            return json(source.nOffset + backgrounds.at(f.value("followUpMask", 0u))->value(source.pszName, 0u));
    }
    return json(nullptr);
}

// Every element record of the example's masks decodes to the fields of its source
// element in project.json; a field of a level the record leaves out holds the
// default record's value. Keys and touch keys carry the two values of their
// follow-up mask's background that the link pass copied in.
TEST_P(ExampleProjectTest, MaskElementsDecodeToTheirSourceElements) {
    std::map<std::uint32_t, std::vector<std::map<std::string, json>>> masks;  // resource ID -> elements
    for (const json& r : RecordsOfType(m_run.dump, 8)) {
        masks[U32(r["id"])] = Elements(r);
    }
    ASSERT_TRUE(masks.count(kMaskOffset));  // the default components
    std::map<int, std::map<std::string, json>> defaults;
    for (const auto& e : masks.at(kMaskOffset)) {
        if (e.count("nTyp") && e.at("nTyp") != 255) {
            defaults[e.at("nTyp").get<int>()] = e;
        }
    }
    std::map<std::uint32_t, const json*> backgrounds;
    for (const json& m : m_run.project["masks"]) {
        backgrounds[m["id"].get<std::uint32_t>()] = &m["fields"];
    }
    const std::map<std::string, ElementSources>& sources = SourcesOfElements();
    std::set<std::string> typesSeen;
    for (const json& m : m_run.project["masks"]) {
        if (m["name"] == "!DEFAULT_COMPONENTS") {
            continue;  // no mask record: its elements are the default records
        }
        const std::uint32_t maskId = kMaskOffset + m["id"].get<std::uint32_t>();
        ASSERT_TRUE(masks.count(maskId)) << maskId;
        for (const json& e : m.value("elements", json::array())) {
            const std::string type = e["type"].get<std::string>();
            if (!sources.count(type)) {
                continue;  // the masks' own element types have tests of their own
            }
            const ElementSources& element = sources.at(type);
            const std::uint32_t id = kMaskOffset + e["id"].get<std::uint32_t>();
            std::vector<std::pair<std::string, json>> want = {{"nTyp", element.nTyp}, {"resource ID", id}};
            if (type != "key") {
                want.insert(want.end(), {{"nX", e.value("x", 0)}, {"nY", e.value("y", 0)}});
            }
            for (const auto& [name, source] : element.fields) {
                want.emplace_back(name, ValueOf(source, e, backgrounds));
            }
            const auto& elements = masks.at(maskId);
            const auto it = std::find_if(elements.begin(), elements.end(), [&](const auto& d) {
                return d.count("resource ID") && U32(d.at("resource ID")) == id;
            });
            ASSERT_NE(it, elements.end()) << "element " << id << " is not in mask " << maskId;
            typesSeen.insert(type);
            for (const auto& [name, value] : want) {
                SCOPED_TRACE(type + " " + std::to_string(id) + ": " + name);
                const auto found = it->find(name);
                const json& got = found != it->end() ? found->second : defaults.at(element.nTyp).at(name);
                if (name[0] == 'f' && std::isupper(static_cast<unsigned char>(name[1]))) {
                    EXPECT_EQ(got.get<float>(), value.get<float>());
                } else {
                    EXPECT_EQ(got, value);
                }
            }
        }
    }
    EXPECT_EQ(typesSeen.size(), sources.size());  // every graphic, value, key and list element type
    // The list's five column headers are texts entered before the compile (from 0x8100 on).
    for (const auto& e : masks.at(kMaskOffset + 15)) {  // LIST
        if (e.count("nTyp") && e.at("nTyp") == 13) {
            for (int q = 0; q < 5; ++q) {
                EXPECT_GE(U32(e.at("column texts[" + std::to_string(q) + "]")), kTextOffset + 0x8100) << q;
            }
        }
    }
}

// What a reader of the inspector's output meets: every field named in words (no
// bare number as the last part of a name), texts as text, their bytes only with
// --hex, conversion IDs as characters, limits in decimal.
TEST_P(ExampleProjectTest, InspectorShowsReadableNamesAndValues) {
    const std::regex bareNumber(R"re((^|[.:] ?)[0-9]+$)re");
    std::size_t nFields = 0;
    for (const json& r : m_run.dump["records"]) {
        for (const json& f : r.value("fields", json::array())) {
            const std::string name = f["name"].get<std::string>();
            ++nFields;
            EXPECT_EQ(name.find("[0].0"), std::string::npos) << name;
            EXPECT_FALSE(std::regex_search(name, bareNumber)) << name << " in record " << r["id"];
        }
    }
    EXPECT_GT(nFields, 1000u);

    const std::string& text = m_run.strText;
    EXPECT_TRUE(std::regex_search(text, std::regex(R"re(\n +[0-9]+  text ID 2000001 +"Willkommen"\n)re"))) << text;
    EXPECT_TRUE(std::regex_search(text, std::regex(R"re(\n +[0-9]+  language name +"[^"]+"\n)re")));
    EXPECT_TRUE(std::regex_search(text, std::regex(R"re(entry\[0\]\.IDConvertRead +'S' \(83\)\n)re"))) << text;
    EXPECT_TRUE(std::regex_search(text, std::regex(R"re(entry\[0\]\.SigMax +1200\n)re"))) << text;
    EXPECT_TRUE(std::regex_search(text, std::regex(R"re(device identification +"KP-700T/800x480/16"\n)re"))) << text;
    EXPECT_EQ(text.find("570069006C006C006B006F006D006D0065006E00"), std::string::npos);

    // With --hex a text shows its bytes before it: UTF-16LE units or the code page's bytes.
    const std::string hex = GetParam() ? "570069006C006C006B006F006D006D0065006E00" : "57696C6C6B6F6D6D656E";
    EXPECT_TRUE(
        std::regex_search(m_run.strHexText, std::regex(R"re(text ID 2000001 +)re" + hex + R"re( "Willkommen"\n)re")))
        << m_run.strHexText;
}

INSTANTIATE_TEST_SUITE_P(Modes, ExampleProjectTest, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Unicode" : "EightBit"; });

// The device folders in the parameter texts are relative: they lie in the device folder,
// so a run started in any other folder finds the symbol file, gsd.set and datpkt.set
// all the same and stays free of messages.
TEST(ExampleProjectOutsideItsFolderTest, DeviceFilesAreFoundFromAnyFolder) {
    test::TempDir elsewhere;
    const ExampleRun run = RunExample(true, elsewhere.path());
    EXPECT_EQ(run.nExit, kExitImageWritten);
    EXPECT_TRUE(run.messages.empty());
    ASSERT_TRUE(run.dump.is_object());
    const std::vector<json> devices = RecordsOfType(run.dump, 2);
    ASSERT_EQ(devices.size(), 5u);
    EXPECT_EQ(Fields(devices[1]).at("parameter text"), "KH-2024-017;ip=192.168.0.10");
    EXPECT_EQ(Fields(devices[3]).at("parameter text"), "baud=1500;1011202153");
}

// A project for a panel on a CAN network: its driver, a device on it, one scaled data point.
constexpr const char* kCanProject = R"json({
  "drivers": [{"number": 2, "name": "Netz 1", "type": "CAN_QRB7", "dll": "CAN_QRB7"}],
  "devices": [{"number": 1, "name": "Knoten 1", "type": "QRB7-B", "driver": 2, "node": "5", "parameters": "p1;;x"}],
  "dataPoints": [{"id": 1, "name": "1. Kühlung", "type": 16, "device": 1, "sigMin": "0", "sigMax": "27648",
                  "measMin": "0", "measMax": "100.5", "unit": "%", "argA": "100.1", "argB": "WORD"}]
})json";

// Reproducible output: what a run writes, byte for byte, under a fixed time stamp
// (SOURCE_DATE_EPOCH) and a fixed message language (the registry value Language),
// whatever the folder of the project and the user's locale.
class ReproducibleOutputTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(fs::exists(kDrivers + "/SIMPLC.dll")) << "the sample plug-ins are not built";
        ASSERT_TRUE(fs::exists(kProgram)) << kProgram;
    }

    // Every file of the project folder after a run of the program over the example
    // installed below `root`, by its path inside the project folder; the project
    // database left out (the run's input, not its output). The message language is
    // English, fixed by the registry; the locale is LC_ALL, else LANG.
    static std::map<std::string, std::string> Outputs(const fs::path& root, const std::string& epoch,
                                                      const std::optional<std::string>& lcAll,
                                                      const std::optional<std::string>& lang, bool bCanPanel = false) {
        const fs::path device = InstallExample(root, true);
        if (bCanPanel) {
            // The panel on a CAN network with one scaled data point: the run also writes the OPC configuration.
            std::string set = test::readBytes(device / "Device.Set");
            set.replace(set.find("[Connection]\n"), 13,
                        "[Connection]\nNetwork=CAN_QRB7\nSlot=2\nNetworkPara=QRB7|125,0,7,1,1F\n");
            std::ofstream(device / "Device.Set", std::ios::binary | std::ios::trunc) << set;
            std::string error;
            const auto data = ProjectFromJson(kCanProject, &error);
            EXPECT_TRUE(data) << error;
            auto model = CreateProjectModel();
            EXPECT_TRUE(model->SetDevicePath(device.string()) && data && model->ReplaceModel(*data));
        }
        test::TempDir env;
        env.write("config/KestaSoft/registry.ini", "[SOFTWARE\\KestaSoft]\nDEVICE=" + kDrivers +
                                                       "\nPATH=" + (fs::path(TARVIK_SOURCE_DIR) / "share").string() +
                                                       "\n[SOFTWARE\\KestaSoft\\KestaGraphII]\nLanguage=ENU\n");
        fs::create_directories(env / "run");
        const test::ProgramOutcome run =
            test::RunProgram(kProgram, {"--console", "-f", (device / "resource" / "resourc.res").string()},
                             {{"XDG_CONFIG_HOME", (env / "config").string()},
                              {"XDG_RUNTIME_DIR", (env / "run").string()},
                              {"SOURCE_DATE_EPOCH", epoch},
                              {"LC_ALL", lcAll},
                              {"LC_MESSAGES", std::nullopt},
                              {"LANG", lang},
                              {"DISPLAY", std::nullopt},
                              {"WAYLAND_DISPLAY", std::nullopt}},
                             env.path());
        if (!bCanPanel) {
            EXPECT_EQ(run.nExitCode, kExitImageWritten) << run.strErr;
            EXPECT_EQ(run.strErr, "");
        }
        std::map<std::string, std::string> files;
        const fs::path project = root / "Kesselhaus";
        for (const fs::directory_entry& e : fs::recursive_directory_iterator(project)) {
            const std::string name = e.path().filename().string();
            if (e.is_regular_file() && !name.starts_with(std::string(kProjectDatabaseFile))) {
                files[fs::relative(e.path(), project).string()] = test::readBytes(e.path());
            }
        }
        return files;
    }

    // The image with the checksum (offset 12) and the field that names the image's
    // file (from the folder `root` to the field's zero byte) set to zero.
    static std::string WithoutOwnPath(std::string image, const std::string& root) {
        if (image.size() >= 16) {
            image.replace(12, 4, 4, '\0');
        }
        const std::size_t at = image.find(root);
        if (at != std::string::npos) {
            const std::size_t end = image.find('\0', at);
            image.replace(at, end - at, end - at, '\0');
        }
        return image;
    }

    // The download list with the image's checksum (behind "resourc.res;") left out.
    static std::string WithoutImageChecksum(std::string list) {
        const std::string key = "resourc.res;";
        if (const std::size_t at = list.find(key); at != std::string::npos) {
            list.erase(at + key.size(), list.find('\n', at) - at - key.size());
        }
        return list;
    }

    // The bytes with every mention of the folder `from` (as given and in lower case) turned into `to`.
    static std::string Moved(std::string bytes, const std::string& from, const std::string& to) {
        for (const auto& [a, b] : {std::pair{from, to}, std::pair{toLowerText(from), toLowerText(to)}}) {
            for (std::size_t at = bytes.find(a); at != std::string::npos; at = bytes.find(a, at + b.size())) {
                bytes.replace(at, a.size(), b);
            }
        }
        return bytes;
    }
};

// Run again in the same folder (emptied in between), later and under another
// locale: every output has the same bytes.
TEST_F(ReproducibleOutputTest, ARunAgainUnderAnotherLocaleWritesTheSameBytes) {
    test::TempDir dir;
    const auto a = Outputs(dir / "plant", "1700000000", std::nullopt, "de_DE.UTF-8");
    fs::remove_all(dir / "plant");
    const auto b = Outputs(dir / "plant", "1700000000", "fr_FR.UTF-8", "C");
    for (const char* output : {"Panel1/Resource/resourc.res", "Panel1/Resource/download.txt", "Panel1/xref_txt.txt",
                               "Panel1/xref_fnt.txt"}) {
        EXPECT_TRUE(a.contains(output)) << output;
    }
    ASSERT_EQ(a.size(), b.size());
    for (const auto& [name, bytes] : a) {
        ASSERT_TRUE(b.contains(name)) << name;
        EXPECT_TRUE(bytes == b.at(name)) << name << " differs";
    }
    // The language names follow the fixed message language, English, not the locale.
    // The language names follow the fixed message language, English, not the locale.
    EXPECT_NE(a.at("Panel1/Resource/resourc.res").find("German(Germany)"), std::string::npos);
}

// The project moved to another folder: the outputs differ only where they name
// the folder. The image names its own file in the system info record (and so
// has another checksum), and the download list gives the image's file checksum.
TEST_F(ReproducibleOutputTest, AMovedProjectWritesTheSameBytesApartFromItsPath) {
    test::TempDir first;
    test::TempDir second;
    const auto a = Outputs(first / "one", "1700000000", std::nullopt, "de_DE.UTF-8");
    const auto b = Outputs(second / "somewhere" / "else", "1700000000", std::nullopt, "de_DE.UTF-8");
    const std::string from = (first / "one").string();
    const std::string to = (second / "somewhere" / "else").string();
    const std::string image = "Panel1/Resource/resourc.res";
    const std::string download = "Panel1/Resource/download.txt";
    ASSERT_EQ(a.size(), b.size());
    for (const auto& [name, bytes] : a) {
        ASSERT_TRUE(b.contains(name)) << name;
        if (name == image) {
            ASSERT_NE(bytes.find(from), std::string::npos);
            EXPECT_TRUE(WithoutOwnPath(bytes, from) == WithoutOwnPath(b.at(name), to)) << "the images differ";
        } else if (name == download) {
            EXPECT_EQ(WithoutImageChecksum(Moved(bytes, from, to)), WithoutImageChecksum(b.at(name)));
        } else {
            EXPECT_TRUE(Moved(bytes, from, to) == b.at(name)) << name << " differs";
        }
    }
}

// The OPC configuration of a CAN panel: the same bytes in another folder and
// under another locale (its numbers never take the locale's decimal comma).
TEST_F(ReproducibleOutputTest, TheOpcConfigurationIsTheSameInAnotherFolderAndLocale) {
    test::TempDir first;
    test::TempDir second;
    const auto a = Outputs(first / "one", "1700000000", std::nullopt, "de_DE.UTF-8", true);
    const auto b = Outputs(second / "other" / "place", "1700000000", "fr_FR.UTF-8", "C", true);
    const std::string opc = "Panel1/Resource/KestaCanOPC.txt";
    ASSERT_TRUE(a.contains(opc));
    ASSERT_TRUE(b.contains(opc));
    EXPECT_EQ(a.at(opc), b.at(opc));
    EXPECT_NE(a.at(opc).find("100.500000"), std::string::npos) << a.at(opc);
}

TEST_F(ReproducibleOutputTest, TheTimeStampComesFromSourceDateEpoch) {
    test::TempDir first;
    test::TempDir second;
    const auto a = Outputs(first.path(), "1700000000", std::nullopt, "de_DE.UTF-8");
    const auto b = Outputs(second.path(), "1700000001", std::nullopt, "de_DE.UTF-8");
    EXPECT_NE(a.at("Panel1/Resource/resourc.res"), b.at("Panel1/Resource/resourc.res"));
}

}  // namespace
}  // namespace tarvik
