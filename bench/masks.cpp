// The mask compiler's speed: 100 000 elements over 2 000 masks (display and
// input fields, every reference checked against 50 000 texts, the fonts and the
// data points), and twice and four times that; the time per element stays the
// same when the compile is linear. Compile, Size and Write are timed; building
// the project database is not.
#include "app/tarvik_app.h"
#include "masks/default_reader.h"
#include "masks/mask_reader.h"
#include "plant/logid_table.h"
#include "services/project_model.h"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <unistd.h>

#include <filesystem>
#include <vector>

namespace {

using namespace tarvik;

constexpr int kElementsPerMask = 50;
constexpr std::uint32_t kTexts = 50000;

struct MaskBenchProject {
    std::filesystem::path folder;
    std::vector<std::uint32_t> textIds;
    FontNameMap fonts = {{"ARIAL", 7000001}};

    explicit MaskBenchProject(int scale) {
        folder = std::filesystem::temp_directory_path() / fmt::format("tarvik-bench-masks-{}-{}", ::getpid(), scale);
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        CTarvikApp& app = theApp();
        app.Reset();
        for (std::size_t i = 0; i < ResKinds().size(); ++i) {
            app.m_anOffsets[i] = ResKinds()[i].nDefaultOffset;
        }
        app.m_nFWVersion = 220;
        app.m_strDevicePath = folder.string();
        ProjectData d;
        for (std::uint32_t i = 1; i <= 100; ++i) {
            app.m_mapDataPointIds[std::to_string(3000000 + i)] = fmt::format("DP{}", i);
        }
        for (std::uint32_t i = 1; i <= kTexts; ++i) {
            textIds.push_back(2000000 + i);
        }
        const int masks = 2000 * scale;
        for (int m = 0; m < masks; ++m) {
            ProjectMaskElement bg;
            bg.strMask = fmt::format("MASK_{:05}", m);
            bg.nId = static_cast<std::uint32_t>(100000 + m * 100);
            bg.nKind = 3;
            bg.fields = {{"width", {320}},
                         {"height", {240}},
                         {"bgColor", {0xFFFFFF}},
                         {"caption", {static_cast<std::int64_t>(m % kTexts + 1)}},
                         {"titleFont", {1}}};
            d.maskElements.push_back(bg);
            for (std::int16_t f = 1; f <= kElementsPerMask; ++f) {
                ProjectMaskElement e;
                e.strMask = bg.strMask;
                e.nField = f;
                e.nId = bg.nId + static_cast<std::uint32_t>(f);
                e.nX = static_cast<std::uint16_t>(f * 4);
                e.nType = f % 2 == 0 ? 2 : 3;
                e.fields = {{"dataPoint", {f % 100 + 1}}, {"font", {1}}, {"fgColor", {0xFF}}};
                if (e.nType == 2) {
                    e.nKind = 2;
                    e.fields["text1"] = {(m * kElementsPerMask + f) % kTexts + 1};
                    e.fields["text2"] = {(m * kElementsPerMask + f + 7) % kTexts + 1};
                }
                d.maskElements.push_back(e);
            }
        }
        ProjectModel& project = app.Project();
        if (project.SetDevicePath(folder.string()) != 1 || project.ReplaceModel(d) != 1) {
            throw std::runtime_error("the benchmark project could not be built: " + project.lastError());
        }
    }
    ~MaskBenchProject() {
        theApp().Reset();
        std::filesystem::remove_all(folder);
    }
};

void BM_CompileMasks(benchmark::State& state) {
    const int scale = static_cast<int>(state.range(0));
    MaskBenchProject p(scale);
    CMSKDefaultReader defaults(theApp().m_HdrTemplate);
    for (auto _ : state) {
        CLogIDTableReader logIds;
        CMaskReader reader(logIds);
        if (reader.Compile(p.fonts, {}, p.textIds) != 1) {
            state.SkipWithError("compile stopped");
            break;
        }
        std::vector<std::uint8_t> section(reader.Size());
        LeWriter w(section);
        benchmark::DoNotOptimize(reader.Write(w, 0));
    }
    state.SetItemsProcessed(state.iterations() * 2000 * scale * kElementsPerMask);
    state.counters["elements"] = 2000.0 * scale * kElementsPerMask;
}
BENCHMARK(BM_CompileMasks)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
