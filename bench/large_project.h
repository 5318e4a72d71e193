// The generator of a large project for the benchmarks of the whole run: a project
// folder with one device (the KP-700T description), its settings files and its
// project database. It grows with each section: drivers, devices and data points
// over the SIMPLC sample plug-in (or on a CAN network over the CAN_QRB7 plug-in, with
// the settings that ask for the OPC export), texts in several languages, raster fonts,
// bitmap files, recipe files and the data-logger list, Alarm.adf, menu files, calendars
// and masks.
#pragma once

#include "graphics/font_file.h"
#include "services/project_model.h"
#include "support/bmp_file.h"

#include <fmt/format.h>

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
    int nLanguages = 3;        // 1031 first, then 1033, 1036, ...
    int nRecipes = 20;         // recipe files of 50 data points each, and a data-logger list of 50
    int nAlarms = 5000;        // lines of Alarm.adf, the three formats in turn
    int nMenus = 10;           // menu files of 10 items with 10 sub-items each
    int nCalendars = 10;       // calendars of 50 actions over 30 tables
    int nFonts = 50;           // raster fonts of 224 glyphs, 16 x 16 pixels, in the device's Fonts folder
    int nMasks = 0;            // masks of display and input fields on the data points, texts and font 1
    int nMaskFields = 50;      // the elements of a mask besides its background
    int nBitmaps = 0;          // 8-bit BMP files of 100 x 60 pixels in Bitmaps; every tenth element shows one
    int nMaskKeys = 0;         // function keys per mask (elements 5, 15, 25, ...), each to the next mask
    bool bCanNetwork = false;  // the devices on one CAN_QRB7 driver, Device.Set asking for the OPC export
    bool bPalette = false;     // the panel's palette file beside its description
};

// The project of every section at once, as a plant's project looks: 10 000 data points
// on a CAN network (with its OPC file), 5 000 texts in three languages, 50 raster fonts,
// 100 bitmap files, 1 000 masks of 100 elements (6 function keys each), recipes, alarms, menus and calendars.
inline LargeProjectSize FullFeaturedProjectSize() {
    LargeProjectSize size;
    size.nDataPoints = 10000;
    size.nTexts = 5000;
    size.nMasks = 1000;
    size.nMaskFields = 100;
    size.nBitmaps = 100;
    size.nMaskKeys = 6;
    size.bCanNetwork = true;
    size.bPalette = true;
    return size;
}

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

// The mask `m` of `size.nMaskFields` elements, display and input fields in turn
// (every tenth a bitmap when the project has bitmaps, the first `size.nMaskKeys` of
// the fifth, fifteenth, ... function keys to the next mask), on the data points
// 1..nDataPoints, the texts 1..nTexts and the font 1.
inline void AppendLargeMask(ProjectData& d, int m, const LargeProjectSize& size) {
    const int nDataPoints = size.nDataPoints;
    const int nTexts = size.nTexts;
    const int nFields = size.nMaskFields;
    // IDs of a mask: its background, then its fields (room for 99 fields per hundred).
    const std::uint32_t stride = static_cast<std::uint32_t>((nFields / 100 + 1) * 100);
    ProjectMaskElement bg;
    bg.strMask = fmt::format("MASK_{:05}", m);
    bg.nId = static_cast<std::uint32_t>(100000 + static_cast<std::uint32_t>(m) * stride);
    bg.nKind = 3;
    bg.fields = {{"width", {320}}, {"height", {240}}, {"bgColor", {0xFFFFFF}}, {"titleFont", {1}}};
    if (nTexts > 0) {
        bg.fields["caption"] = {static_cast<std::int64_t>(m % nTexts + 1)};
    }
    d.maskElements.push_back(bg);
    for (int f = 1; f <= nFields; ++f) {
        ProjectMaskElement e;
        e.strMask = bg.strMask;
        e.nField = static_cast<std::int16_t>(f);
        e.nId = bg.nId + static_cast<std::uint32_t>(f);
        e.nX = static_cast<std::uint16_t>((f * 4) % 320);
        e.nY = static_cast<std::uint16_t>((f / 80) * 20);
        if (size.nBitmaps > 0 && f % 10 == 0) {
            e.nType = 1;
            e.nKind = static_cast<std::uint32_t>((m * nFields + f) / 10 % size.nBitmaps + 1);
            e.fields = {{"scaleFactor", {1}}, {"pollTime", {1000}}};
            d.maskElements.push_back(std::move(e));
            continue;
        }
        if (f % 10 == 5 && f / 10 < size.nMaskKeys) {
            e.nType = 4;
            e.nKind = 1;
            const std::int64_t next = 100000 + static_cast<std::int64_t>((m + 1) % size.nMasks) * stride;
            e.fields = {{"keyCode", {0x70 + f / 10}},
                        {"functionCode", {10}},
                        {"followUpMask", {next}},
                        {"parameters", {1, 0, 0, 0}}};
            d.maskElements.push_back(std::move(e));
            continue;
        }
        e.nType = f % 2 == 0 ? 2 : 3;
        const std::int64_t point = (static_cast<std::int64_t>(m) * nFields + f) % std::max(1, nDataPoints) + 1;
        e.fields = {{"dataPoint", {point}}, {"font", {1}}, {"fgColor", {0xFF}}};
        if (e.nType == 2 && nTexts > 0) {
            e.nKind = 2;
            e.fields["text1"] = {(m * nFields + f) % nTexts + 1};
            e.fields["text2"] = {(m * nFields + f + 7) % nTexts + 1};
        }
        d.maskElements.push_back(std::move(e));
    }
}

// The mask `m` of 50 display and input fields.
inline void AppendLargeMask(ProjectData& d, int m, int nDataPoints, int nTexts) {
    LargeProjectSize size;
    size.nDataPoints = nDataPoints;
    size.nTexts = nTexts;
    AppendLargeMask(d, m, size);
}

// `nMasks` masks of 50 display and input fields.
inline void AppendLargeMasks(ProjectData& d, int nMasks, int nDataPoints, int nTexts) {
    for (int m = 0; m < nMasks; ++m) {
        AppendLargeMask(d, m, nDataPoints, nTexts);
    }
}

// The masks of the project's size.
inline void AppendLargeMasks(ProjectData& d, const LargeProjectSize& size) {
    for (int m = 0; m < size.nMasks; ++m) {
        AppendLargeMask(d, m, size);
    }
}

// The data point `i` (from 0) of the large project.
inline ProjectDataPoint LargeDataPoint(int i, const LargeProjectSize& size) {
    // Words 0, 2, 4 ... per device and area, every fifth with a gap: read blocks of several members.
    const int perDevice = i / std::max(1, size.nDevices);
    const int word = (perDevice * 2 + (perDevice % 5 == 4 ? 20 : 0)) % 32000;
    ProjectDataPoint p;
    p.nId = static_cast<std::uint32_t>(i + 1);
    p.strName = fmt::format("DP{:05}", i);
    p.strDescription = fmt::format("data point {}", i);
    p.nType = 16;
    p.nDevice = static_cast<std::int16_t>(2 + i % std::max(1, size.nDevices));
    p.strSigMax = "1000";
    p.strUnit = i % 3 == 0 ? "\u00b0C" : "";
    // Logical IDs are 16 bits: the first 65 000 data points have one each, the others none.
    p.nLogicalId = static_cast<std::uint16_t>(i < 65000 ? i + 1 : 0);
    if (size.bCanNetwork) {
        // An object of the CAN node: index 0x2000 on, sub-index by word; every fourth scaled.
        p.strArgA = fmt::format("{}.{}", 8192 + perDevice / 256, perDevice % 256);
        if (i % 4 == 0) {
            p.strMeasMax = "100.5";
        }
    } else {
        p.strArgA = fmt::format("{}{}", "DMIQ"[(i / 7) % 4], word);
    }
    p.strArgB = "WORD";
    return p;
}

// The text `t` (from 0) of the large project in its languages.
inline ProjectText LargeText(int t, const LargeProjectSize& size) {
    static constexpr std::uint16_t kLanguages[] = {1031, 1033, 1036, 1040, 1034, 1043};
    ProjectText text;
    text.nId = static_cast<std::uint32_t>(t + 1);
    text.nLogicalId = static_cast<std::uint16_t>((t % 60000) + 1);
    for (int l = 0; l < size.nLanguages && l < static_cast<int>(std::size(kLanguages)); ++l) {
        text.mapTexts[kLanguages[l]] = fmt::format("Text {} in Sprache {} \u2013 Gr\u00f6\u00dfe", t + 1, l);
    }
    return text;
}

// The project model, built in memory (a project of a million data points would
// take gigabytes as a JSON document).
inline ProjectData LargeProjectData(const LargeProjectSize& size) {
    ProjectData d;
    d.nDefaultLanguage = 1031;
    if (size.bCanNetwork) {
        d.drivers.push_back({1, "CAN-Bus", "CAN_QRB7", "", "", "CAN_QRB7"});
    } else {
        d.drivers.push_back({1, "Bus", "SIMPLC", "", "8N1", "SIMPLC"});
    }
    for (int n = 0; n < size.nDevices; ++n) {
        d.devices.push_back({static_cast<std::int16_t>(2 + n), fmt::format("PLC {}", n + 1), "PLC", 1,
                             std::to_string(2 + n), fmt::format("plc{};;", n + 1)});
    }
    d.dataPoints.reserve(static_cast<std::size_t>(size.nDataPoints));
    for (int i = 0; i < size.nDataPoints; ++i) {
        d.dataPoints.push_back(LargeDataPoint(i, size));
    }
    for (int t = 0; t < size.nTexts; ++t) {
        d.texts.push_back(LargeText(t, size));
    }
    for (int f = 1; f <= size.nFonts; ++f) {
        d.fonts.push_back(
            {static_cast<std::uint32_t>(f), fmt::format("Font{:03}.fnt", f), static_cast<std::uint16_t>(f), false});
    }
    for (int b = 1; b <= size.nBitmaps; ++b) {
        d.bitmaps.push_back(
            {static_cast<std::uint32_t>(b), fmt::format("bild{:03}.bmp", b), static_cast<std::uint16_t>(b), false});
    }
    for (int m = 0; m < size.nMenus; ++m) {
        d.menus.push_back({static_cast<std::uint32_t>(m + 1), fmt::format("menu{}.mnu", m + 1),
                           static_cast<std::uint16_t>(m + 1), false});
    }
    for (int c = 0; c < size.nCalendars; ++c) {
        ProjectCalendar calendar;
        calendar.nId = static_cast<std::uint32_t>(c + 1);
        calendar.strName = fmt::format("Kalender {}", c + 1);
        calendar.bInUse = true;
        for (int a = 0; a < 50; ++a) {
            ProjectCalendarAction action;
            action.nKind = static_cast<std::uint8_t>(1 + a % 6);
            action.nTable = static_cast<std::uint8_t>(a % 30);
            action.abParams = {static_cast<std::uint8_t>(a % 28), static_cast<std::uint8_t>(1 + a % 12), 1, 2, 3, 4};
            calendar.actions.push_back(action);
        }
        for (int t = 0; t < 30; ++t) {
            ProjectSwitchTimes table;
            table.nTable = static_cast<std::uint8_t>(t);
            table.aEntries[0] = {6, 0, 1, 0};
            table.aEntries[1] = {static_cast<std::uint8_t>(8 + t % 10), 30, 0, 0};
            calendar.tables.push_back(table);
        }
        d.calendars.push_back(std::move(calendar));
    }
    AppendLargeMasks(d, size);
    return d;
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
    // On the CAN network the device asks for the OPC export (the panel's description offers it).
    WriteTextFile(device / "Device.Set", size.bCanNetwork
                                             ? "[Config]\nType=KP-700T\nFWVersion=220\n[Connection]\nNode=1\n"
                                               "Network=CAN_QRB7\nNetworkPara=Q|1,2,3,4,1F\n"
                                             : "[Config]\nType=KP-700T\nFWVersion=220\n[Connection]\nNode=1\n");
    std::filesystem::create_directories(device / "Hardware");
    std::filesystem::copy_file(hardwareXml, device / "Hardware" / "Hardware.xml",
                               std::filesystem::copy_options::overwrite_existing);
    if (size.bPalette) {
        std::filesystem::copy_file(hardwareXml.parent_path() / "Palette.pal", device / "Hardware" / "Palette.pal",
                                   std::filesystem::copy_options::overwrite_existing);
    }
    for (int b = 1; b <= size.nBitmaps; ++b) {
        const test::BmpSpec bmp = test::GreyRampBmp(100, 60, 16 + static_cast<std::uint32_t>(b % 200));
        WriteTextFile(device / "Bitmaps" / fmt::format("bild{:03}.bmp", b), test::MakeBmp(bmp));
    }
    WriteSectionFiles(device, size);
    for (int f = 1; f <= size.nFonts; ++f) {
        const std::vector<std::uint8_t> font = LargeProjectFont(f);
        WriteTextFile(device / "Fonts" / fmt::format("Font{:03}.fnt", f), std::string(font.begin(), font.end()));
    }
    auto model = CreateProjectModel();
    if (!model->SetDevicePath(device.string()) || !model->ReplaceModel(LargeProjectData(size))) {
        throw std::runtime_error("large project database: " + model->lastError());
    }
    return (device / "resource" / "resourc.res").string();
}

}  // namespace tarvik::bench
