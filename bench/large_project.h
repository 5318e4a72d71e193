// The generator of a large project for the benchmarks of the whole run: a project
// folder with one device (the KP-700T description), its settings files and its
// project database. It grows with each section: drivers, devices and data points
// over the SIMPLC sample plug-in, texts in several languages, raster fonts, recipe
// files and the data-logger list, Alarm.adf, menu files and calendars so far.
#pragma once

#include "graphics/font_file.h"
#include "services/project_json.h"
#include "services/project_model.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

namespace tarvik::bench {

struct LargeProjectSize {
    int nDevices = 10;
    int nDataPoints = 20000;
    int nTexts = 5000;
    int nLanguages = 3;   // 1031 first, then 1033, 1036, ...
    int nRecipes = 20;    // recipe files of 50 data points each, and a data-logger list of 50
    int nAlarms = 5000;   // lines of Alarm.adf, the three formats in turn
    int nMenus = 10;      // menu files of 10 items with 10 sub-items each
    int nCalendars = 10;  // calendars of 50 actions over 30 tables
    int nFonts = 50;      // raster fonts of 224 glyphs, 16 x 16 pixels, in the device's Fonts folder
};

// The raster font `n` of the large project: characters 32..255 of 16 x 16 pixels, a pattern of its own.
inline std::vector<std::uint8_t> LargeProjectFont(int n) {
    RasterFontDrawing d;
    d.nWidth = 16;
    d.nHeight = 16;
    d.nFirstChar = 32;
    d.nLastChar = 255;
    d.abPixels.resize(std::size_t{d.CharCount()} * 16 * 16);
    for (std::size_t i = 0; i < d.abPixels.size(); ++i) {
        d.abPixels[i] = ((i * 2654435761u + static_cast<unsigned>(n)) >> 13) & 1;
    }
    return WriteRasterFontFile(d);
}

inline void WriteTextFile(const std::filesystem::path& file, const std::string& text) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

// The project model as the JSON project format gives it.
inline std::string LargeProjectJson(const LargeProjectSize& size) {
    static constexpr int kLanguages[] = {1031, 1033, 1036, 1040, 1034, 1043};
    nlohmann::ordered_json j;
    j["format"] = "tarvik-project";
    j["version"] = 1;
    j["defaultLanguage"] = 1031;
    j["drivers"] = nlohmann::ordered_json::array(
        {{{"number", 1}, {"name", "Bus"}, {"type", "SIMPLC"}, {"parameters", "8N1"}, {"dll", "SIMPLC"}}});
    auto& devices = j["devices"] = nlohmann::ordered_json::array();
    for (int d = 0; d < size.nDevices; ++d) {
        devices.push_back({{"number", 2 + d},
                           {"name", fmt::format("PLC {}", d + 1)},
                           {"type", "PLC"},
                           {"driver", 1},
                           {"node", std::to_string(2 + d)},
                           {"parameters", fmt::format("plc{};;", d + 1)}});
    }
    auto& points = j["dataPoints"] = nlohmann::ordered_json::array();
    for (int i = 0; i < size.nDataPoints; ++i) {
        // Words 0, 2, 4 ... per device and area, every fifth with a gap: read blocks of several members.
        const int perDevice = i / std::max(1, size.nDevices);
        const int word = (perDevice * 2 + (perDevice % 5 == 4 ? 20 : 0)) % 32000;
        points.push_back({{"id", i + 1},
                          {"name", fmt::format("DP{:05}", i)},
                          {"description", fmt::format("data point {}", i)},
                          {"type", 16},
                          {"device", 2 + i % std::max(1, size.nDevices)},
                          {"sigMax", "1000"},
                          {"unit", i % 3 == 0 ? "°C" : ""},
                          {"logicalId", (i % 60000) + 1},
                          {"argA", fmt::format("{}{}", "DMIQ"[(i / 7) % 4], word)},
                          {"argB", "WORD"}});
    }
    auto& texts = j["texts"] = nlohmann::ordered_json::array();
    for (int t = 0; t < size.nTexts; ++t) {
        nlohmann::ordered_json byLanguage;
        for (int l = 0; l < size.nLanguages && l < static_cast<int>(std::size(kLanguages)); ++l) {
            byLanguage[std::to_string(kLanguages[l])] = fmt::format("Text {} in Sprache {} – Größe", t + 1, l);
        }
        texts.push_back({{"id", t + 1}, {"logicalId", (t % 60000) + 1}, {"texts", byLanguage}});
    }
    auto& fonts = j["fonts"] = nlohmann::ordered_json::array();
    for (int f = 1; f <= size.nFonts; ++f) {
        fonts.push_back({{"id", f}, {"file", fmt::format("Font{:03}.fnt", f)}, {"logicalId", f}});
    }
    auto& menus = j["menus"] = nlohmann::ordered_json::array();
    for (int m = 0; m < size.nMenus; ++m) {
        menus.push_back({{"id", m + 1}, {"file", fmt::format("menu{}.mnu", m + 1)}, {"logicalId", m + 1}});
    }
    auto& calendars = j["calendars"] = nlohmann::ordered_json::array();
    for (int c = 0; c < size.nCalendars; ++c) {
        nlohmann::ordered_json actions = nlohmann::ordered_json::array();
        nlohmann::ordered_json tables = nlohmann::ordered_json::array();
        for (int a = 0; a < 50; ++a) {
            actions.push_back({{"kind", 1 + a % 6}, {"table", a % 30}, {"params", {a % 28, 1 + a % 12, 1, 2, 3, 4}}});
        }
        for (int t = 0; t < 30; ++t) {
            tables.push_back({{"table", t}, {"entries", {{6, 0, 1, 0}, {8 + t % 10, 30, 0, 0}}}});
        }
        calendars.push_back({{"id", c + 1},
                             {"name", fmt::format("Kalender {}", c + 1)},
                             {"inUse", true},
                             {"actions", actions},
                             {"switchTimes", tables}});
    }
    return j.dump();
}

// The recipe files, the data-logger list, Alarm.adf and the menu files of the device folder.
inline void WriteSectionFiles(const std::filesystem::path& device, const LargeProjectSize& size) {
    const int nPoints = std::max(1, size.nDataPoints);
    const auto list = [&](int from) {
        std::string text;
        for (int i = 0; i < 50; ++i) {
            text += fmt::format("{}\r\n", 1 + (from + i) % nPoints);
        }
        return text;
    };
    for (int r = 0; r < size.nRecipes; ++r) {
        WriteTextFile(device / "Recipe" / fmt::format("Rezept{:03}.rdf", r + 1), list(50 * r));
    }
    WriteTextFile(device / "datenlogger" / "datenlogger.log", list(7));
    std::string alarms;
    for (int a = 0; a < size.nAlarms; ++a) {
        const int point = 1 + a % nPoints;
        const int text = size.nTexts > 0 ? 1 + a % size.nTexts : 0;
        switch (a % 3) {
            case 0:
                alarms += fmt::format("{};{};1;A{};1;{};1;5;1;{};0;0;0;0\r\n", a + 1, point, a % 10, text, point);
                break;
            case 1:
                alarms += fmt::format("{};{};0;S;2;{};0;0;1\r\n", a + 1, point, text);
                break;
            default:
                alarms += fmt::format("{};{};1;W;0;0;0;0\r\n", a + 1, point);
                break;
        }
    }
    WriteTextFile(device / "Alarm.adf", alarms);
    for (int m = 0; m < size.nMenus; ++m) {
        std::string menu = "<MENU>\r\n";
        for (int t = 0; t < 10; ++t) {
            menu += fmt::format("<ITEM>{}\r\n<MENUTYPE>8</MENUTYPE>\r\n<POSITION>{}</POSITION>\r\n", 1 + t, t);
            for (int i = 0; i < 10; ++i) {
                menu +=
                    fmt::format("  <ITEM>{}<MENUTYPE>4</MENUTYPE><PARA1>{}</PARA1><POSITION>{}</POSITION></ITEM>\r\n",
                                11 + 10 * t + i, i, i);
            }
            menu += "</ITEM>\r\n";
        }
        WriteTextFile(device / "MENUS" / fmt::format("menu{}.mnu", m + 1), menu + "</MENU>\r\n");
    }
}

// Creates <root>/Large/Panel1 with Project.Set, Device.Set, Hardware/Hardware.xml
// (copied from `hardwareXml`) and the database; returns the resource file path
// for the command line.
inline std::string CreateLargeProject(const std::filesystem::path& root, const std::filesystem::path& hardwareXml,
                                      const LargeProjectSize& size) {
    const std::filesystem::path project = root / "Large";
    const std::filesystem::path device = project / "Panel1";
    WriteTextFile(project / "Project.Set", "[Config]\nName=Large\n");
    WriteTextFile(device / "Device.Set", "[Config]\nType=KP-700T\nFWVersion=220\n[Connection]\nNode=1\n");
    std::filesystem::create_directories(device / "Hardware");
    std::filesystem::copy_file(hardwareXml, device / "Hardware" / "Hardware.xml",
                               std::filesystem::copy_options::overwrite_existing);
    WriteSectionFiles(device, size);
    for (int f = 1; f <= size.nFonts; ++f) {
        const std::vector<std::uint8_t> font = LargeProjectFont(f);
        WriteTextFile(device / "Fonts" / fmt::format("Font{:03}.fnt", f), std::string(font.begin(), font.end()));
    }
    std::string error;
    const auto data = ProjectFromJson(LargeProjectJson(size), &error);
    if (!data) {
        throw std::runtime_error("large project refused: " + error);
    }
    auto model = CreateProjectModel();
    if (!model->SetDevicePath(device.string()) || !model->ReplaceModel(*data)) {
        throw std::runtime_error("large project database: " + model->lastError());
    }
    return (device / "resource" / "resourc.res").string();
}

}  // namespace tarvik::bench
