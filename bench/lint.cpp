// The project linter's cost per element: `tarvik-project lint`'s work (the model
// read from the real project database, then every rule) over projects that grow as
// a whole, 50 elements per mask on as many data points, half as many texts in three
// languages and raster fonts on disk, from 10 000 to 100 000 elements. The time per
// element stays the same when the linter is linear. Building the project is not timed.
// TARVIK_BENCH_KEEP=DIR keeps the projects in DIR (for whole-process measurements).
#include "bench_folder.h"
#include "export/project_lint.h"
#include "large_project.h"
#include "services/project_model.h"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <stdexcept>

namespace {

using namespace tarvik;

const std::filesystem::path kSource = TARVIK_SOURCE_DIR;

const bench::BenchFolder& Folder() {
    static const bench::BenchFolder folder("lint", [] {
        const char* keep = std::getenv("TARVIK_BENCH_KEEP");
        return std::filesystem::path(keep != nullptr ? keep : "");
    }());
    return folder;
}

// The device folder of a project of `masks` masks (51 elements each), made once per size.
std::filesystem::path LintProjectFolder(int masks) {
    static std::map<int, std::filesystem::path> made;
    if (const auto it = made.find(masks); it != made.end()) {
        return it->second;
    }
    bench::LargeProjectSize size;
    size.nDevices = 4;
    size.nMasks = masks;
    size.nDataPoints = masks * 50;
    size.nTexts = masks * 25;
    size.nFonts = 4;
    size.nAlarms = 10;
    const std::filesystem::path root = Folder()() / fmt::format("lint-{}", masks);
    bench::CreateLargeProject(root, kSource / "examples" / "hardware" / "KP-700T" / "Hardware.xml", size);
    return made[masks] = root / "Large" / "Panel1";
}

void BM_LintPerElement(benchmark::State& state) {
    const std::filesystem::path device = LintProjectFolder(static_cast<int>(state.range(0)));
    std::size_t elements = 0;
    std::size_t findings = 0;
    for (auto _ : state) {
        auto model = CreateProjectModel();
        if (!model->SetDevicePath(device.string())) {
            throw std::runtime_error("lint benchmark: " + model->lastError());
        }
        const auto data = model->ReadModel();
        if (!data) {
            throw std::runtime_error("lint benchmark: " + model->lastError());
        }
        LintOptions options;
        options.deviceFolder = device;
        const std::vector<LintFinding> found = LintProject(*data, options);
        benchmark::DoNotOptimize(found.data());
        elements = data->maskElements.size();
        findings = found.size();
    }
    state.counters["elements"] = static_cast<double>(elements);
    state.counters["findings"] = static_cast<double>(findings);
    // Seconds per element (shown in the run's unit per element).
    state.counters["per_element"] = benchmark::Counter(static_cast<double>(elements),
                                                       benchmark::Counter::kIsIterationInvariantRate |
                                                           benchmark::Counter::kInvert);
}
BENCHMARK(BM_LintPerElement)->Arg(200)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
