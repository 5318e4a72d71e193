// What the font section costs for a project with many raster fonts: 50 fonts of
// 224 glyphs (16 x 16 pixels, characters 32..255), collected from the project
// database and the font files, sized and written; and the glyph conversion alone.
#include "app/tarvik_app.h"
#include "graphics/font_file.h"
#include "graphics/font_section.h"
#include "plant/logid_table.h"
#include "platform/le.h"
#include "services/project_json.h"
#include "services/project_model.h"
#include "ui/log_model.h"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

using namespace tarvik;

constexpr int kFonts = 50;

RasterFontDrawing Drawing(int seed) {
    RasterFontDrawing d;
    d.nWidth = 16;
    d.nHeight = 16;
    d.nFirstChar = 32;
    d.nLastChar = 255;
    d.abPixels.resize(std::size_t{d.CharCount()} * 16 * 16);
    for (std::size_t i = 0; i < d.abPixels.size(); ++i) {
        d.abPixels[i] = ((i * 2654435761u + static_cast<unsigned>(seed)) >> 13) & 1;
    }
    return d;
}

// A device folder with the fonts in its database and its Fonts folder; removed afterwards.
class FontDevice {
public:
    FontDevice() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "tarvik-bench-XXXXXX").string();
        if (::mkdtemp(tmpl.data()) == nullptr) {
            std::abort();
        }
        m_root = tmpl;
        m_device = m_root / "Project" / "Panel";
        std::filesystem::create_directories(m_device / "Fonts");
        std::string json = R"({"format": "tarvik-project", "version": 1, "fonts": [)";
        for (int i = 1; i <= kFonts; ++i) {
            const std::vector<std::uint8_t> file = WriteRasterFontFile(Drawing(i));
            std::ofstream(m_device / "Fonts" / fmt::format("Font{:02}.fnt", i), std::ios::binary)
                .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
            json +=
                fmt::format(R"({}{{"id": {}, "file": "Font{:02}.fnt", "logicalId": {}}})", i > 1 ? "," : "", i, i, i);
        }
        json += "]}";
        std::string error;
        const auto data = ProjectFromJson(json, &error);
        if (!data || m_model->SetDevicePath(m_device.string()) != 1 || m_model->ReplaceModel(*data) != 1) {
            std::abort();
        }
    }
    ~FontDevice() {
        std::error_code ec;
        std::filesystem::remove_all(m_root, ec);
    }
    void PointTheRunAtIt() const {
        theApp().Reset();
        theApp().m_strDevicePath = m_device.string();
        theApp().m_strDeviceSet = (m_device / "Device.Set").string();
        theApp().m_strProjectSet = (m_device.parent_path() / "Project.Set").string();
    }
    ProjectModel& model() { return *m_model; }

private:
    std::filesystem::path m_root;
    std::filesystem::path m_device;
    std::unique_ptr<ProjectModel> m_model = CreateProjectModel();
};

void BM_FontSection_50RasterFonts(benchmark::State& state) {
    FontDevice device;
    LogCapture log;
    std::size_t bytes = 0;
    for (auto _ : state) {
        device.PointTheRunAtIt();
        CLogIDTableReader logIds;
        CResFontList fonts(theApp().m_HdrTemplate, logIds, device.model());
        fonts.Generate();
        std::vector<std::uint8_t> image(fonts.Size(), 0xFF);
        LeWriter w(image);
        fonts.Write(w, 0);
        bytes = image.size();
        benchmark::DoNotOptimize(image.data());
    }
    if (bytes != kFonts * (12 + (224u * 32 + 71 + 1))) {
        state.SkipWithError("unexpected section size");
    }
    state.SetItemsProcessed(state.iterations() * kFonts);
}
BENCHMARK(BM_FontSection_50RasterFonts)->Unit(benchmark::kMillisecond);

void BM_ParseRasterFont_224Glyphs(benchmark::State& state) {
    const std::vector<std::uint8_t> file = WriteRasterFontFile(Drawing(1));
    for (auto _ : state) {
        std::optional<RasterFont> font = ParseRasterFont(std::span<const std::uint8_t>(file));
        benchmark::DoNotOptimize(font);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ParseRasterFont_224Glyphs)->Unit(benchmark::kMicrosecond);

}  // namespace
