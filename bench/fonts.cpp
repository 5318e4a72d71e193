// What the font section costs for a project with many raster fonts: the large
// project's 50 fonts of 224 glyphs (16 x 16 pixels, characters 32..255),
// collected from the project database and the font files, sized and written;
// and the glyph conversion of one font alone.
#include "app/tarvik_app.h"
#include "graphics/font_file.h"
#include "graphics/font_section.h"
#include "large_project.h"
#include "plant/logid_table.h"
#include "platform/le.h"
#include "ui/log_model.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

using namespace tarvik;

// The large project with nothing but its fonts; removed afterwards.
class FontDevice {
public:
    // Builds the project on disk first and only then opens its database, since the database exists
    // only once the generator has run. Either failure aborts the whole benchmark program.
    FontDevice() {
        // mkdtemp replaces the six X characters in place, so the template must be a writable
        // string.
        std::string tmpl = (std::filesystem::temp_directory_path() / "tarvik-bench-XXXXXX").string();
        if (::mkdtemp(tmpl.data()) == nullptr) {
            std::abort();
        }
        m_root = tmpl;
        bench::LargeProjectSize size;
        // Recipes, alarms, menus and calendars keep their default counts and are still created.
        size.nDevices = 0;
        size.nDataPoints = 0;
        size.nTexts = 0;
        m_nFonts = size.nFonts;
        // The generator returns Large/Panel1/resource/resourc.res under the root; going up two
        // levels gives Panel1, the device folder.
        m_device = std::filesystem::path(bench::CreateLargeProject(
                                             m_root, TARVIK_SOURCE_DIR "/examples/hardware/KP-700T/Hardware.xml", size))
                       .parent_path()
                       .parent_path();
        if (m_model->SetDevicePath(m_device.string()) != 1) {
            std::abort();
        }
    }
    ~FontDevice() {
        std::error_code ec;
        std::filesystem::remove_all(m_root, ec);
    }
    // Reset comes first, so the paths set after it are the ones the run sees. Project.Set lies one
    // folder above Device.Set.
    void PointTheRunAtIt() const {
        theApp().Reset();
        theApp().m_strDevicePath = m_device.string();
        theApp().m_strDeviceSet = (m_device / "Device.Set").string();
        theApp().m_strProjectSet = (m_device.parent_path() / "Project.Set").string();
    }
    ProjectModel& model() { return *m_model; }
    int fonts() const { return m_nFonts; }

private:
    std::filesystem::path m_root;
    std::filesystem::path m_device;
    int m_nFonts = 0;
    // Initialised before the constructor body runs, which already uses it.
    std::unique_ptr<ProjectModel> m_model = CreateProjectModel();
};

void BM_FontSection_50RasterFonts(benchmark::State& state) {
    FontDevice device;
    LogCapture log;
    std::size_t bytes = 0;
    for (auto _ : state) {
        // Repeated in each pass so that none starts from the application state of the one before;
        // its cost is part of the measured time.
        device.PointTheRunAtIt();
        CLogIDTableReader logIds{theApp()};
        CResFontList fonts(theApp(), logIds, device.model());
        fonts.Generate();
        std::vector<std::uint8_t> image(fonts.Size(), 0xFF);
        LeWriter w(image);
        fonts.Write(w, 0);
        bytes = image.size();
        benchmark::DoNotOptimize(image.data());
    }
    // A 16 x 16 glyph at one bit per pixel takes 32 bytes, so 224 glyphs take 7168. With 72 and 12
    // more bytes that is 7252 per font, or 362600 for 50 fonts. Only the last pass is checked.
    if (bytes != static_cast<std::size_t>(device.fonts()) * (12 + (224u * 32 + 71 + 1))) {
        state.SkipWithError("unexpected section size");
    }
    state.SetItemsProcessed(state.iterations() * device.fonts());
}
BENCHMARK(BM_FontSection_50RasterFonts)->Unit(benchmark::kMillisecond);

void BM_ParseRasterFont_224Glyphs(benchmark::State& state) {
    // Made once outside the loop, so the timing covers parsing from memory, without disk or
    // database.
    const std::vector<std::uint8_t> file = bench::LargeProjectFont(1);
    for (auto _ : state) {
        std::optional<RasterFont> font = ParseRasterFont(std::span<const std::uint8_t>(file));
        benchmark::DoNotOptimize(font);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ParseRasterFont_224Glyphs)->Unit(benchmark::kMicrosecond);

}  // namespace
