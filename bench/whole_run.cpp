// The whole generation run on generated projects of 1 000, 10 000 and 100 000
// data points (half as many texts in three languages; 1 000 000 data points with
// TARVIK_BENCH_MILLION=1) and on the full-featured project (every section, a CAN
// network with its OPC file, bitmaps and fonts on disk, 1 000 masks of 100
// elements), through the real project database and the real sample plug-ins,
// beside the floor taken in the same process: every row of every table of the
// project database read through SQLite. Counters: run and floor in seconds
// (medians), their ratio, microseconds per data point. Aim: the run within twice
// the floor, the time per data point the same at every size (docs/performance.md).
// TARVIK_BENCH_KEEP=DIR keeps the projects in DIR (for the whole-process
// measurements of bench/whole-process.sh).
#include "app/tarvik_app.h"
#include "bench_folder.h"
#include "large_project.h"
#include "read_every_row.h"
#include "run/pipeline.h"
#include "services/project_model.h"
#include "ui/log_model.h"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <vector>

namespace tarvik {
namespace {

namespace fs = std::filesystem;

const fs::path kSource = TARVIK_SOURCE_DIR;

// The benchmark's folder (its projects kept in TARVIK_BENCH_KEEP when set).
const bench::BenchFolder& Folder() {
    static const bench::BenchFolder folder("run", [] {
        const char* keep = std::getenv("TARVIK_BENCH_KEEP");
        return keep != nullptr ? fs::path(keep) : fs::path();
    }());
    return folder;
}

double Seconds(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

// The resource file of the generated project of `size` in the folder `name` (made once).
std::string ResourceFile(const std::string& name, const bench::LargeProjectSize& size) {
    const fs::path root = Folder()() / name;
    const fs::path resFile = root / "Large" / "Panel1" / "resource" / "resourc.res";
    if (fs::exists(root / "Large" / "Panel1" / std::string(kProjectDatabaseFile))) {
        return resFile.string();  // kept from an earlier run
    }
    return bench::CreateLargeProject(root, kSource / "examples" / "hardware" / "KP-700T" / "Hardware.xml", size);
}

// The resource file of the generated project of `nDataPoints` and `nMasks` masks (made once per size).
std::string ResourceFile(int nDataPoints, int nMasks) {
    bench::LargeProjectSize size;
    size.nDataPoints = nDataPoints;
    size.nTexts = std::min(nDataPoints / 2, 50000);
    // The data points and texts alone (and the masks with their one font), as docs/performance.md counts them.
    size.nFonts = nMasks > 0 ? 1 : 0;
    size.nMasks = nMasks;
    size.nRecipes = 0;
    size.nAlarms = 0;
    size.nMenus = 0;
    size.nCalendars = 0;
    return ResourceFile(
        nMasks > 0 ? fmt::format("dp-{}-masks-{}", nDataPoints, nMasks) : fmt::format("dp-{}", nDataPoints), size);
}

// The floor and the run in turn on `resFile`, the medians as counters.
void MeasureWholeRun(benchmark::State& state, const std::string& resFile, int nDataPoints) {
    const fs::path database = fs::path(resFile).parent_path().parent_path() / std::string(kProjectDatabaseFile);
    std::vector<double> runs;
    std::vector<double> floors;
    for (auto _ : state) {
        // The floor and the run in turn, so that both meet the same state of the machine.
        const auto f0 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(bench::ReadEveryRow(database));
        floors.push_back(Seconds(std::chrono::steady_clock::now() - f0));

        theApp().Reset();
        const auto r0 = std::chrono::steady_clock::now();
        int result = 0;
        {
            LogModel log;
            log.SetKeepLines(false);  // as the console keeps them
            const ScopedLog installed(log);
            result = RunGeneration("-f" + resFile);
        }
        runs.push_back(Seconds(std::chrono::steady_clock::now() - r0));
        if (result != kExitImageWritten && result != kExitWrittenWithMessages) {
            state.SkipWithError(fmt::format("exit code {}", result).c_str());
            break;
        }
    }
    theApp().Reset();
    const double run = Median(runs);
    const double floor = Median(floors);
    state.counters["run_s"] = run;
    state.counters["floor_s"] = floor;
    state.counters["ratio"] = floor > 0 ? run / floor : 0.0;
    state.counters["us_per_dp"] = run / nDataPoints * 1e6;
    state.SetItemsProcessed(state.iterations() * nDataPoints);
}

void BM_WholeRun(benchmark::State& state) {
    const int nDataPoints = static_cast<int>(state.range(0));
    const int nMasks = static_cast<int>(state.range(1));
    MeasureWholeRun(state, ResourceFile(nDataPoints, nMasks), nDataPoints);
}

// Data points and masks (50 elements each).
BENCHMARK(BM_WholeRun)
    ->Args({1000, 0})
    ->Args({10000, 0})
    ->Args({100000, 0})
    ->Args({100000, 2000})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The full-featured project: every section, as a plant's project looks.
void BM_WholeRunFullFeatured(benchmark::State& state) {
    const bench::LargeProjectSize size = bench::FullFeaturedProjectSize();
    MeasureWholeRun(state, ResourceFile("full-featured", size), size.nDataPoints);
}
BENCHMARK(BM_WholeRunFullFeatured)->Unit(benchmark::kMillisecond)->UseRealTime();

// 1 000 000 data points, once: only on request (the project takes minutes to make).
const bool kMillionRegistered = bench::RegisterMillionOnRequest("BM_WholeRun", BM_WholeRun, {1000000, 0});

}  // namespace
}  // namespace tarvik
