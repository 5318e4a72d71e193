// The mask compiler's speed: 100 000 elements over 2 000 masks (display and
// input fields, every reference checked against 50 000 texts, the fonts and the
// data points), and twice and four times that; the time per element stays the
// same when the compile is linear. Compile, Size and Write are timed; building
// the project database is not.
#include "app/tarvik_app.h"
#include "large_project.h"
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

// Enters only the reported figures: AppendLargeMasks is not passed it, so it has to agree with the
// number of elements that function puts on a mask.
constexpr int kElementsPerMask = 50;
constexpr std::uint32_t kTexts = 50000;

// Fills the one application object of the process, which the constructor and the destructor both
// reset, so only one of these may be alive at a time.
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
        // IDs 3000001 to 3000100 get the names DP1 to DP100; the 100 passed to AppendLargeMasks
        // below must match this count.
        for (std::uint32_t i = 1; i <= 100; ++i) {
            app.m_mapDataPointIds.Assign(std::to_string(3000000 + i), fmt::format("DP{}", i));
        }
        // IDs 2000001 to 2050000 at every scale: only the number of masks grows.
        for (std::uint32_t i = 1; i <= kTexts; ++i) {
            textIds.push_back(2000000 + i);
        }
        bench::AppendLargeMasks(d, 2000 * scale, 100, static_cast<int>(kTexts));
        ProjectModel& project = app.Project();
        if (project.SetDevicePath(folder.string()) != 1 || project.ReplaceModel(d) != 1) {
            throw std::runtime_error("the benchmark project could not be built: " + project.lastError());
        }
    }
    ~MaskBenchProject() {
        // The application's project was pointed into this folder, so the reset comes before the
        // removal.
        theApp().Reset();
        std::filesystem::remove_all(folder);
    }
};

void BM_CompileMasks(benchmark::State& state) {
    const int scale = static_cast<int>(state.range(0));
    MaskBenchProject p(scale);
    CMSKDefaultReader defaults(theApp());
    for (auto _ : state) {
        CLogIDTableReader logIds{theApp()};
        CMaskReader reader(theApp(), logIds);
        if (reader.Compile(p.fonts, {}, p.textIds, theApp().m_mapDataPointIds) != 1) {
            state.SkipWithError("compile stopped");
            break;
        }
        // The size is asked for after Compile has succeeded, and allocating the buffer counts
        // towards the time.
        std::vector<std::uint8_t> section(reader.Size());
        LeWriter w(section);
        benchmark::DoNotOptimize(reader.Write(w, 0));
    }
    // At scale 4 this is 2000 * 4 * 50 = 400 000 elements per iteration.
    state.SetItemsProcessed(state.iterations() * 2000 * scale * kElementsPerMask);
    state.counters["elements"] = 2000.0 * scale * kElementsPerMask;
}
// With a fixed iteration count the library need not call the function repeatedly to find one, and
// each call would build the project anew.
BENCHMARK(BM_CompileMasks)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
