// The driver, device, data point and block records of two real runs, byte for
// byte against the bytes kept with the test (tests/run/data/*.hex): the bundled
// example and a generated project whose read blocks hold data points of equal
// area and address. Any change of the data point collection that moves a byte of
// these records fails here.
//
// The hex files were written once from a run of the code before the data point
// collection was reworked; TARVIK_WRITE_SECTION_BYTES=1 writes them again (only
// after a deliberate change of these records).
#include "app/tarvik_app.h"
#include "image/container.h"
#include "image/reader.h"
#include "platform/le.h"
#include "run/pipeline.h"
#include "services/project_json.h"
#include "services/project_model.h"
#include "services/scoped_env.h"
#include "support/device_run.h"
#include "support/example_project.h"
#include "support/temp_dir.h"
#include "ui/log_model.h"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace tarvik {
namespace {

namespace fs = std::filesystem;

const fs::path kData = fs::path(TARVIK_SOURCE_DIR) / "tests" / "run" / "data";

// The records of types 1 (driver), 2 (device), 3 (data points) and 19 (blocks) of
// an image as hex text: a line "type id length" per record, then its bytes, 32 a line.
std::string PlantRecordsHex(const std::vector<std::uint8_t>& image) {
    std::ostringstream out;
    for (std::size_t at = 0;;) {
        const ResSlotAt slot = ResSlotAtOffset(image, at);
        if (slot.eSlot != ResSlot::Record) {
            break;
        }
        const std::uint16_t type = slot.hdr.nTyp;
        if (type == 1 || type == 2 || type == 3 || type == 19) {
            out << fmt::format("# type {} id {} length {}\n", type, slot.hdr.nResID, slot.hdr.nLength);
            for (std::size_t i = 0; i < slot.hdr.nLength; ++i) {
                out << fmt::format("{:02x}", image[at + i])
                    << ((i % 32 == 31 || i + 1 == slot.hdr.nLength) ? "\n" : "");
            }
        }
        at += slot.hdr.nLength;
    }
    const LeReader r{std::span<const std::uint8_t>(image)};
    out << fmt::format("# highest data point ID {}\n", r.u32(456));
    return out.str();
}

// Runs the generation over the device folder (its database already imported) and
// returns the plant records of the image.
std::string RunAndDump(const fs::path& device) {
    const test::ScopedEnv epoch("SOURCE_DATE_EPOCH", "1700000000");
    LogCapture log;
    const int exitCode = test::RunDeviceFolder(device);
    theApp().Reset();
    // Messages of other sections (none concern these records) do not matter here.
    EXPECT_TRUE(exitCode == kExitImageWritten || exitCode == kExitWrittenWithMessages) << exitCode;
    const std::string bytes = test::readBytes(device / "Resource" / "resourc.res");
    return PlantRecordsHex(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
}

void Import(const fs::path& device, const std::string& json) {
    std::string error;
    const auto data = ProjectFromJson(json, &error);
    ASSERT_TRUE(data) << error;
    auto model = CreateProjectModel();
    ASSERT_TRUE(model->SetDevicePath(device.string()));
    ASSERT_TRUE(model->ReplaceModel(*data)) << model->lastError();
}

void ExpectKeptBytes(const std::string& actual, const std::string& fileName) {
    const fs::path file = kData / fileName;
    if (const char* write = std::getenv("TARVIK_WRITE_SECTION_BYTES"); write != nullptr && std::string(write) == "1") {
        fs::create_directories(kData);
        std::ofstream(file, std::ios::binary) << actual;
    }
    const std::string expected = test::readBytes(file);
    ASSERT_FALSE(expected.empty()) << file;
    EXPECT_TRUE(actual == expected) << "the plant records differ from " << file;
}

TEST(PlantSectionBytesTest, TheExampleProjectKeepsItsBytes) {
    test::TempDir dir;
    ExpectKeptBytes(RunAndDump(test::CopyExampleDevice(dir, "Panel1")), "example_plant_records.hex");
}

// Three controllers on the block-reading sample driver and one panel device; the
// addresses repeat, so that read blocks hold members of equal area and address,
// whose order is the order of arrival.
std::string BlockProjectJson() {
    nlohmann::ordered_json j;
    j["format"] = "tarvik-project";
    j["version"] = 1;
    j["defaultLanguage"] = 1031;
    j["drivers"] = nlohmann::ordered_json::array(
        {{{"number", 1}, {"name", "Bus"}, {"type", "SIMPLC"}, {"parameters", "8N1"}, {"dll", "SIMPLC"}},
         {{"number", 2}, {"name", "Panel"}, {"type", "NOVA"}, {"dll", "NOVA_PNL"}}});
    j["devices"] = nlohmann::ordered_json::array(
        {{{"number", 1}, {"name", "Panel"}, {"type", "PANEL"}, {"driver", 2}, {"node", "1"}, {"parameters", ";;"}},
         {{"number", 2}, {"name", "PLC A"}, {"type", "PLC"}, {"driver", 1}, {"node", "2"}, {"parameters", ";;"}},
         {{"number", 3}, {"name", "PLC B"}, {"type", "PLC"}, {"driver", 1}, {"node", "3"}, {"parameters", ";;"}},
         {{"number", 4}, {"name", "PLC C"}, {"type", "PLC"}, {"driver", 1}, {"node", "4"}, {"parameters", ";;"}}});
    static constexpr const char* kTypes[] = {"WORD", "INT", "BYTE", "DINT", "REAL", "BIT", "WORD,3"};
    auto& points = j["dataPoints"] = nlohmann::ordered_json::array();
    std::uint32_t seed = 12345;
    auto next = [&seed](std::uint32_t n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % n;
    };
    for (int i = 0; i < 600; ++i) {
        const int device = 2 + static_cast<int>(next(3));
        const char area = "DMIQ"[next(4)];
        const std::uint32_t word = next(5) == 0 ? next(400) : next(40);  // mostly close together, some far
        std::string type = kTypes[next(7)];
        std::string argA = fmt::format("{}{}", area, word);
        if (type == "BIT") {
            argA += fmt::format(".{}", next(16));
        } else if (type == "WORD,3") {
            argA += ",3";
            type = "WORD";
        }
        points.push_back({{"id", i + 1},
                          {"name", fmt::format("P{:04}", i)},
                          {"description", fmt::format("point {}", i)},
                          {"type", type == "BIT"    ? 4
                                   : type == "BYTE" ? 2
                                   : type == "INT"  ? 8
                                   : type == "DINT" ? 32
                                   : type == "REAL" ? 128
                                                    : 16},
                          {"device", device},
                          {"sigMax", next(3) == 0 ? "100" : ""},
                          {"unit", next(4) == 0 ? "bar" : ""},
                          {"logicalId", i + 1},
                          {"argA", argA},
                          {"argB", type}});
    }
    return j.dump();
}

TEST(PlantSectionBytesTest, AProjectOfManyReadBlocksKeepsItsBytes) {
    test::TempDir dir;
    dir.write("Plant/Project.Set", "[Config]\nName=Plant\n");
    dir.write("Plant/Panel1/Device.Set", "[Config]\nType=KP-700T\nFWVersion=220\n[Connection]\nNode=1\n");
    fs::create_directories(dir / "Plant" / "Panel1" / "Hardware");
    fs::copy_file(fs::path(TARVIK_SOURCE_DIR) / "examples" / "hardware" / "KP-700T" / "Hardware.xml",
                  dir / "Plant" / "Panel1" / "Hardware" / "Hardware.xml");
    const fs::path device = dir / "Plant" / "Panel1";
    Import(device, BlockProjectJson());
    const std::string dump = RunAndDump(device);
    EXPECT_NE(dump.find("# type 19"), std::string::npos);
    ExpectKeptBytes(dump, "block_plant_records.hex");
}

}  // namespace
}  // namespace tarvik
