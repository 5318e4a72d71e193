// The bitmap section over N 8-bit BMP files of four sizes (800 x 480, 320 x 240,
// 100 x 60, 32 x 32, in turn): the list collected from the project database,
// every file decoded, mapped onto the device palette and written. Aim: 300
// images well under a second, linear in the pixel count (items = pixels).
#include "app/tarvik_app.h"
#include "graphics/bitmap_section.h"
#include "plant/logid_table.h"
#include "platform/le.h"
#include "services/project_model.h"
#include "services/project_types.h"
#include "support/bmp_file.h"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>

namespace tarvik {
namespace {

struct Size2 {
    std::uint32_t w;
    std::uint32_t h;
};
constexpr Size2 kSizes[] = {{800, 480}, {320, 240}, {100, 60}, {32, 32}};

// A device folder with N images in BITMAPS and their entries in the bitmap table, made once per N.
struct BenchProject {
    ~BenchProject() {
        model.reset();
        std::error_code ec;
        if (!device.empty()) {
            std::filesystem::remove_all(device, ec);
        }
    }
    std::filesystem::path device;
    std::unique_ptr<ProjectModel> model;
    std::uint64_t nPixels = 0;
};

BenchProject& ProjectOf(int n) {
    static std::map<int, BenchProject> projects;
    BenchProject& p = projects[n];
    if (p.model) {
        return p;
    }
    p.device = std::filesystem::temp_directory_path() / fmt::format("tarvik-bench-bitmaps-{}-{}", ::getpid(), n);
    std::filesystem::create_directories(p.device / "BITMAPS");
    ProjectData data;
    for (int i = 0; i < n; ++i) {
        const Size2 s = kSizes[i % 4];
        test::BmpSpec spec = test::GreyRampBmp(s.w, s.h);
        for (std::size_t c = 0; c < spec.colours.size(); ++c) {  // colours the palette holds elsewhere
            spec.colours[c] = {static_cast<std::uint8_t>(255 - c), static_cast<std::uint8_t>(c / 2), 60};
        }
        const std::string name = fmt::format("img{:03}.bmp", i);
        const std::string bytes = test::MakeBmp(spec);
        std::ofstream(p.device / "BITMAPS" / name, std::ios::binary)
            .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        data.bitmaps.push_back(
            ProjectFileEntry{static_cast<std::uint32_t>(i + 1), name, static_cast<std::uint16_t>(i + 1), false});
        p.nPixels += static_cast<std::uint64_t>(s.w) * s.h;
    }
    p.model = CreateProjectModel();
    if (!p.model->SetDevicePath(p.device.string()) || !p.model->ReplaceModel(data)) {
        throw std::runtime_error("bench database: " + p.model->lastError());
    }
    return p;
}

void BM_BitmapSection(benchmark::State& state) {
    BenchProject& p = ProjectOf(static_cast<int>(state.range(0)));
    CTarvikApp& app = theApp();
    app.Reset();
    app.m_strDevicePath = p.device.string();
    app.m_strDeviceSet = (p.device / "Device.Set").string();
    app.m_nColorDepth = 8;
    for (int i = 0; i < 256; ++i) {
        app.m_aPalette[i] = PaletteEntry{static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i * 7),
                                         static_cast<std::uint8_t>(i * 13), 0};
    }
    std::vector<std::uint8_t> buffer;
    for (auto _ : state) {
        CLogIDTableReader logIds{theApp()};
        CResBitmapList list(theApp(), logIds);
        list.Generate(*p.model);
        buffer.assign(list.Size(), 0xFF);
        LeWriter w(buffer);
        benchmark::DoNotOptimize(list.Write(w, 0));
        if (list.Bitmaps().size() != static_cast<std::size_t>(state.range(0))) {
            state.SkipWithError("not every image was accepted");
        }
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * p.nPixels));
    state.counters["bytes written"] = static_cast<double>(buffer.size());
    app.Reset();
}
BENCHMARK(BM_BitmapSection)->Arg(75)->Arg(150)->Arg(300)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tarvik
