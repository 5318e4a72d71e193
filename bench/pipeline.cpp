// The whole generation run (set-up, collection, build, finish, atomic write,
// side outputs) on the bundled example project and on a generated large project
// (bench/large_project.h). Aim: the example in a few milliseconds; the large
// project well under a second, linear in its size.
#include "run/pipeline.h"
#include "app/tarvik_app.h"
#include "bench_folder.h"
#include "large_project.h"
#include "ui/log_model.h"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace tarvik {
namespace {

namespace fs = std::filesystem;

const bench::BenchFolder kBenchFolder("pipeline");
const fs::path& BenchRoot() {
    return kBenchFolder();
}

const fs::path kSource = TARVIK_SOURCE_DIR;

// The example, imported from its JSON as the run command does it.
std::string ExampleResourceFile() {
    static const std::string file = [] {
        const fs::path copy = BenchRoot() / "example";
        fs::create_directories(copy);
        fs::copy(kSource / "examples" / "Kesselhaus", copy / "Kesselhaus", fs::copy_options::recursive);
        const fs::path device = copy / "Kesselhaus" / "Panel1";
        std::ifstream in(device / "project.json", std::ios::binary);
        const std::string json((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::string error;
        const auto data = ProjectFromJson(json, &error);
        auto model = CreateProjectModel();
        if (!data || !model->SetDevicePath(device.string()) || !model->ReplaceModel(*data)) {
            throw std::runtime_error("example: " + error + model->lastError());
        }
        return (device / "resource" / "resourc.res").string();
    }();
    return file;
}

std::string LargeResourceFile(int nDataPoints) {
    bench::LargeProjectSize size;
    size.nDataPoints = nDataPoints;
    size.nTexts = nDataPoints / 4;
    return bench::CreateLargeProject(BenchRoot() / fmt::format("large-{}", nDataPoints),
                                     kSource / "examples" / "hardware" / "KP-700T" / "Hardware.xml", size);
}

void RunOnce(benchmark::State& state, const std::string& resFile) {
    std::uintmax_t bytes = 0;
    for (auto _ : state) {
        theApp().Reset();
        LogCapture log;
        const int result = RunGeneration("-f" + resFile);
        if (result != kExitImageWritten) {
            state.SkipWithError(fmt::format("exit code {}", result).c_str());
            break;
        }
        benchmark::DoNotOptimize(log.ProgressLines().size());
    }
    theApp().Reset();
    const fs::path image = fs::path(resFile).parent_path().parent_path() / "Resource" / "resourc.res";
    std::error_code ec;
    bytes = fs::file_size(image, ec);
    state.counters["image_bytes"] = static_cast<double>(bytes);
}

void BM_RunExample(benchmark::State& state) {
    const std::string resFile = ExampleResourceFile();
    // The devices' folders in the example's parameter texts are relative to the device folder.
    const fs::path cwd = fs::current_path();
    fs::current_path(fs::path(resFile).parent_path().parent_path());
    RunOnce(state, resFile);
    fs::current_path(cwd);
}
BENCHMARK(BM_RunExample)->Unit(benchmark::kMillisecond);

void BM_RunLargeProject(benchmark::State& state) {
    const std::string resFile = LargeResourceFile(static_cast<int>(state.range(0)));
    RunOnce(state, resFile);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_RunLargeProject)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tarvik
