// Whole runs compared with reviewed texts: every folder of tests/golden/ is a case, a small
// project (its JSON model, the files of its device folder) that the real programs build in a
// temporary folder (tarvik-project import, tarvik --console, tarvik-dump). The numbered
// messages of the run and the inspector's text of the image are compared with the case's
// expected.txt; on a difference the first differing lines are shown. TARVIK_UPDATE_GOLDEN=1
// writes the expected texts anew (then review `git diff`). docs/development.md says how to add
// a case.
#include "support/temp_dir.h"
#include "tool_run.h"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <bit>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace tarvik::test {
namespace {

namespace fs = std::filesystem;

const fs::path kGolden = fs::path(TARVIK_SOURCE_DIR) / "tests" / "golden";
const fs::path kExamples = fs::path(TARVIK_SOURCE_DIR) / "examples";

// The options of a case (its file case.txt, lines "key: value"; a missing file means none).
struct CaseOptions {
    std::string strExample;             // "example: DEVICE": the bundled example's DEVICE instead of the case's files
    std::vector<std::string> astrDump;  // "dump: --hex": options of the inspector's text dump
    bool bMasks = false;                // "masks: yes": the inspector's mask lines too
    std::set<std::string> records;      // "records: a, b": only these record types' fields in the text
    std::set<std::string> covered;      // "covered: a, b": every byte of these records shown by a field
    // "leave out: a, b": the fields of these record types ("palette") or records ("mask 4000000")
    // not in the text; without the key the palette and the default components.
    std::set<std::string> leftOut = {"palette", "mask 4000000"};
    bool bPalette = true;  // "palette: none": the device folder without the palette file
    // "from example: Bitmaps/alarm.bmp, ...": files of the example's device Panel1 copied to the same place
    std::set<std::string> fromExample;
    bool bUnicode = true;  // "unicode: no": UnicodeResource=0 in the [Config] section of Device.Set
};

std::string Trimmed(const std::string& s) {
    const std::size_t from = s.find_first_not_of(" \t\r");
    const std::size_t to = s.find_last_not_of(" \t\r");
    return from == std::string::npos ? std::string() : s.substr(from, to - from + 1);
}

std::set<std::string> CommaList(const std::string& value) {
    std::set<std::string> out;
    std::stringstream in(value);
    for (std::string item; std::getline(in, item, ',');) {
        if (!Trimmed(item).empty()) {
            out.insert(Trimmed(item));
        }
    }
    return out;
}

CaseOptions ReadOptions(const fs::path& folder) {
    CaseOptions o;
    if (!fs::exists(folder / "case.txt")) {
        return o;
    }
    for (const std::string& line : Lines(readBytes(folder / "case.txt"))) {
        const std::size_t colon = line.find(':');
        if (Trimmed(line).empty() || line[0] == '#' || colon == std::string::npos) {
            continue;
        }
        const std::string key = Trimmed(line.substr(0, colon));
        const std::string value = Trimmed(line.substr(colon + 1));
        if (key == "example") {
            o.strExample = value;
        } else if (key == "dump") {
            std::stringstream in(value);
            for (std::string arg; in >> arg;) {
                o.astrDump.push_back(arg);
            }
        } else if (key == "masks") {
            o.bMasks = value == "yes";
        } else if (key == "records") {
            o.records = CommaList(value);
        } else if (key == "leave out") {
            o.leftOut = CommaList(value);
        } else if (key == "from example") {
            o.fromExample = CommaList(value);
        } else if (key == "unicode") {
            o.bUnicode = value != "no";
        } else if (key == "palette") {
            o.bPalette = value != "none";
        } else if (key == "covered") {
            o.covered = CommaList(value);
        } else {
            ADD_FAILURE() << folder / "case.txt"
                          << ": unknown key '" << key << "'";
        }
    }
    return o;
}

std::vector<std::string> CaseNames() {
    std::vector<std::string> names;
    if (fs::is_directory(kGolden)) {
        for (const auto& entry : fs::directory_iterator(kGolden)) {
            if (entry.is_directory()) {
                names.push_back(entry.path().filename().string());
            }
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

// The text dump with only the decoded fields of the record types named, or without those of the
// types left out (the header facts, the record table, the warnings and the result stay).
std::string OnlyRecords(const std::string& dump, const std::set<std::string>& records,
                        const std::set<std::string>& leftOut) {
    std::string out;
    bool keep = true;
    for (const std::string& line : Lines(dump)) {
        const std::size_t at = line.find(" at offset ");
        if (!line.empty() && line[0] != ' ' && at != std::string::npos && line.ends_with("):")) {
            const std::string type = line.substr(0, at);
            const std::size_t id = line.rfind("(id ");
            const std::string record = type + " " + line.substr(id + 4, line.size() - id - 6);
            keep = records.empty() ? !leftOut.contains(type) && !leftOut.contains(record) : records.contains(type);
        }
        if (keep) {
            out += line + '\n';
        }
        if (line.empty()) {
            keep = true;
        }
    }
    return out;
}

std::vector<std::uint8_t> FromHex(const std::string& hex) {
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        bytes.push_back(static_cast<std::uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16)));
    }
    return bytes;
}

// True when `text` is `width` bytes as hexadecimal digits.
bool IsBytesOf(const std::string& text, std::size_t width) {
    return text.size() == 2 * width &&
           std::all_of(text.begin(), text.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
}

// The bytes of the records of the types named that no decoded field shows, into `unshown`
// (one line per run of bytes): a field shows its number (two's complement, a float's bit
// pattern) or its text's bytes (--hex), then zeros up to the next field; the header shows the
// record table's ID, type and length. With these lines the text pins every byte of those
// records. The result: the problems (a field that shows no bytes, a type without records).
std::vector<std::string> BytesNotShown(const nlohmann::json& dump, const std::string& image,
                                       const std::set<std::string>& covered, std::vector<std::string>* unshown) {
    std::vector<std::string> problems;
    std::set<std::string> seen;
    for (const nlohmann::json& r : dump["records"]) {
        const std::string type = r["type_name"].get<std::string>();
        if (!covered.contains(type)) {
            continue;
        }
        seen.insert(type);
        const auto offset = r["offset"].get<std::size_t>();
        const auto length = r["length"].get<std::size_t>();
        std::vector<std::uint8_t> shown(length, 0);
        const auto put = [&](std::size_t at, std::uint64_t value, std::size_t width) {
            for (std::size_t i = 0; i < width && at + i < length; ++i) {
                shown[at + i] = static_cast<std::uint8_t>(i < 8 ? value >> (8 * i) : 0);
            }
        };
        put(0, r["id"].get<std::uint32_t>(), 4);
        put(4, r["type"].get<std::uint32_t>(), 2);
        put(8, length, 4);
        const nlohmann::json& fields = r["fields"];
        for (std::size_t k = 0; k < fields.size(); ++k) {
            const nlohmann::json& f = fields[k];
            const auto at = f["offset"].get<std::size_t>();
            const std::size_t end = k + 1 < fields.size() ? fields[k + 1]["offset"].get<std::size_t>() : length;
            const nlohmann::json& v = f["value"];
            if (v.is_number_float()) {
                put(at, std::bit_cast<std::uint32_t>(v.get<float>()), 4);
            } else if (v.is_number_integer()) {
                const auto n = static_cast<std::uint64_t>(v.get<std::int64_t>());
                // A negative number fills its own width only: the field's bytes up to the next field.
                put(at, n, std::min<std::size_t>(end - at, 8));
            } else if (v.is_string() && (f.contains("hex") || IsBytesOf(v.get<std::string>(), end - at))) {
                // A text with its bytes (--hex), or bytes shown as their hexadecimal digits.
                const std::vector<std::uint8_t> bytes = FromHex(f.value("hex", v.get<std::string>()));
                std::copy(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(std::min(bytes.size(), end - at)),
                          shown.begin() + static_cast<std::ptrdiff_t>(at));
            } else {
                problems.push_back(fmt::format("{} at offset {}: field '{}' at {} shows no bytes", type, offset,
                                               f["name"].get<std::string>(), at));
            }
        }
        for (std::size_t i = 0; i < length; ++i) {
            if (shown[i] == static_cast<std::uint8_t>(image.at(offset + i))) {
                continue;
            }
            std::string line =
                fmt::format("{} {} at offset {}, bytes from {}:", type, r["id"].get<std::uint32_t>(), offset, i);
            for (; i < length && shown[i] != static_cast<std::uint8_t>(image.at(offset + i)); ++i) {
                line += fmt::format(" {:02X}", static_cast<std::uint8_t>(image.at(offset + i)));
            }
            unshown->push_back(line);
        }
    }
    for (const std::string& type : covered) {
        if (!seen.contains(type)) {
            problems.push_back("no record of the type '" + type + "' in the image");
        }
    }
    return problems;
}

// A readable difference: the first differing line with the two lines before it, then the lines
// of both texts (- expected, + the run) up to the next line where they agree again (at most six).
std::string Difference(const std::string& expected, const std::string& actual) {
    const std::vector<std::string> a = Lines(expected);
    const std::vector<std::string> b = Lines(actual);
    std::size_t first = 0;
    while (first < a.size() && first < b.size() && a[first] == b[first]) {
        ++first;
    }
    if (first == a.size() && first == b.size()) {
        return "same lines, other bytes (line ends?)";
    }
    std::size_t last = first;
    while (last < first + 6 && (last < a.size() || last < b.size()) &&
           (last >= a.size() || last >= b.size() || a[last] != b[last])) {
        ++last;
    }
    std::string out = fmt::format("first difference at line {} (- expected, + the run):\n", first + 1);
    for (std::size_t i = first >= 2 ? first - 2 : 0; i < first; ++i) {
        out += "    " + a[i] + '\n';
    }
    for (std::size_t i = first; i < std::min(a.size(), last); ++i) {
        out += "  - " + a[i] + '\n';
    }
    for (std::size_t i = first; i < std::min(b.size(), last); ++i) {
        out += "  + " + b[i] + '\n';
    }
    return out;
}

class GoldenTest : public ::testing::TestWithParam<std::string> {};

TEST_P(GoldenTest, RunMatchesTheReviewedText) {
    const fs::path source = kGolden / GetParam();
    const CaseOptions options = ReadOptions(source);
    const RunFolder folder;
    const TempDir& dir = folder.Dir();
    const auto shell = [&](const std::string& command) { return folder.Shell(command); };

    // The project folder: the example's, or Project.Set of the case (a plain one without) and
    // the device folder Panel1 from the case's folder device/ (without them: Device.Set and
    // Hardware.xml of a KP-700T, the example's palette), its model imported from project.json.
    std::string device;
    if (!options.strExample.empty()) {
        fs::copy(kExamples / "Kesselhaus", dir / "Kesselhaus", fs::copy_options::recursive);
        device = "Kesselhaus/" + options.strExample;
    } else {
        device = "Golden/Panel1";
        const fs::path panel = dir / device;
        fs::create_directories(panel);
        if (fs::exists(source / "device")) {
            fs::copy(source / "device", panel, fs::copy_options::recursive);
        }
        if (fs::exists(source / "Project.Set")) {
            fs::copy_file(source / "Project.Set", dir / "Golden" / "Project.Set");
        } else {
            dir.write("Golden/Project.Set", "[Config]\nName=Golden\n");
        }
        if (!fs::exists(panel / "Device.Set")) {
            dir.write(device + "/Device.Set", "[Config]\nType=KP-700T\nFWVersion=220\n\n[Connection]\nNode=1\n");
        }
        if (!fs::exists(panel / "Hardware" / "Hardware.xml")) {
            fs::create_directories(panel / "Hardware");
            fs::copy_file(kExamples / "hardware" / "KP-700T" / "Hardware.xml", panel / "Hardware" / "Hardware.xml");
        }
        if (options.bPalette && !fs::exists(panel / "Hardware" / "Palette.pal")) {
            fs::copy_file(kExamples / "Kesselhaus" / "Panel1" / "Hardware" / "Palette.pal",
                          panel / "Hardware" / "Palette.pal");
        }
        for (const std::string& file : options.fromExample) {
            fs::create_directories((panel / file).parent_path());
            fs::copy_file(kExamples / "Kesselhaus" / "Panel1" / file, panel / file);
        }
        fs::copy_file(source / "project.json", panel / "project.json");
    }
    if (!options.bUnicode) {
        std::string set = readBytes(dir / device / "Device.Set");
        const std::size_t config = set.find("[Config]");
        ASSERT_NE(config, std::string::npos);
        set.insert(set.find('\n', config) + 1, "UnicodeResource=0\n");
        std::ofstream(dir / device / "Device.Set", std::ios::binary | std::ios::trunc) << set;
    }
    const ProcessResult imported =
        shell(ShellQuoted(kTarvikProject) + " import " + ShellQuoted(device + "/project.json") + " " + device);
    ASSERT_EQ(imported.nExit, 0) << imported.strErr;

    const auto normalised = [&](std::string text) { return folder.Normalised(std::move(text)); };
    const ProcessResult run =
        shell(ShellQuoted(kTarvik) + " --console -f " + ShellQuoted(device + "/resource/resourc.res"));
    std::string actual =
        fmt::format("# tarvik --console: exit code {}, numbered messages:\n", run.nExit) + normalised(run.strErr);
    const std::string image = device + "/Resource/resourc.res";
    if (!fs::exists(dir / image)) {
        actual += "# no image written\n";
    } else {
        std::string command = ShellQuoted(kTarvikDump) + " " + ShellQuoted(image);
        std::string title = "# tarvik-dump IMAGE";
        for (const std::string& option : options.astrDump) {
            command += " " + ShellQuoted(option);
            title += " " + option;
        }
        const ProcessResult dump = shell(command);
        EXPECT_EQ(dump.strErr, "");
        std::string text = normalised(dump.strOut);
        text = OnlyRecords(text, options.records, options.leftOut);
        if (!options.records.empty() || !options.leftOut.empty()) {
            title += options.records.empty() ? " (decoded fields of all but: " : " (decoded fields of: ";
            for (const std::string& r : options.records.empty() ? options.leftOut : options.records) {
                title += (title.ends_with(": ") ? "" : ", ") + r;
            }
            title += ")";
        }
        actual += fmt::format("{}: exit code {}\n{}", title, dump.nExit, text);
        if (options.bMasks) {
            const ProcessResult masks = shell(ShellQuoted(kTarvikDump) + " " + ShellQuoted(image) + " --masks");
            actual +=
                fmt::format("# tarvik-dump IMAGE --masks: exit code {}\n{}", masks.nExit, normalised(masks.strOut));
        }
        if (!options.covered.empty()) {
            const ProcessResult json = shell(ShellQuoted(kTarvikDump) + " " + ShellQuoted(image) + " --json --hex");
            const nlohmann::json parsed = nlohmann::json::parse(json.strOut, nullptr, false);
            ASSERT_TRUE(parsed.is_object()) << json.strErr;
            std::vector<std::string> unshown;
            for (const std::string& problem :
                 BytesNotShown(parsed, readBytes(dir / image), options.covered, &unshown)) {
                ADD_FAILURE() << GetParam() << ": " << problem;
            }
            actual += "# bytes of the records of the types";
            for (const std::string& type : options.covered) {
                actual += (actual.ends_with("types") ? " " : ", ") + type;
            }
            actual += " that no decoded field shows:\n";
            for (const std::string& line : unshown) {
                actual += line + '\n';
            }
        }
    }

    const fs::path expectedFile = source / "expected.txt";
    if (const char* update = std::getenv("TARVIK_UPDATE_GOLDEN"); update != nullptr && std::string(update) == "1") {
        std::ofstream(expectedFile, std::ios::binary | std::ios::trunc) << actual;
        return;
    }
    ASSERT_TRUE(fs::exists(expectedFile)) << expectedFile << " is missing (TARVIK_UPDATE_GOLDEN=1 writes it)";
    const std::string expected = readBytes(expectedFile);
    EXPECT_TRUE(expected == actual) << "tests/golden/" << GetParam() << "/expected.txt differs from the run; "
                                    << Difference(expected, actual);
}

INSTANTIATE_TEST_SUITE_P(Cases, GoldenTest, ::testing::ValuesIn(CaseNames()), [](const auto& info) {
    std::string name = info.param;
    std::replace_if(
        name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
    return name;
});

}  // namespace
}  // namespace tarvik::test
