// The data point section over the project database and the SIMPLC sample plug-in:
// N data points across 10 devices, each read from the database, bound, run through
// the driver step, grouped into read blocks and written. Aim: 20 000 data points
// well under a second, linear in the count.
#include "app/tarvik_app.h"
#include "large_project.h"
#include "plant/datapoint.h"
#include "plant/device.h"
#include "plant/logid_table.h"
#include "services/project_model.h"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace tarvik {
namespace {

// The plug-in folder beside the benchmark's build folder, named in a registry file of our own.
void PointRegistryAtPlugins() {
    static const std::filesystem::path config = [] {
        const auto exe = std::filesystem::read_symlink("/proc/self/exe");
        const auto plugins = exe.parent_path().parent_path() / "drivers" / "bin";
        const auto dir = std::filesystem::temp_directory_path() / fmt::format("tarvik-bench-{}", ::getpid());
        std::filesystem::create_directories(dir / "KestaSoft");
        std::ofstream(dir / "KestaSoft" / "registry.ini")
            << "[SOFTWARE\\KestaSoft]\nDEVICE=" << plugins.string() << "\n";
        return dir;
    }();
    ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
}

// The generated project of `count` data points (bench/large_project.h), made once per size.
std::string DeviceFolder(int count) {
    bench::LargeProjectSize size;
    size.nDataPoints = count;
    size.nTexts = 0;
    size.nFonts = 0;
    const auto root = std::filesystem::temp_directory_path() / fmt::format("tarvik-bench-dp-{}-{}", ::getpid(), count);
    const std::string resFile = bench::CreateLargeProject(
        root, std::filesystem::path(TARVIK_SOURCE_DIR) / "examples" / "hardware" / "KP-700T" / "Hardware.xml", size);
    return std::filesystem::path(resFile).parent_path().parent_path().string();
}

void BM_DataPoints(benchmark::State& state) {
    PointRegistryAtPlugins();
    const int count = static_cast<int>(state.range(0));
    const std::string device = DeviceFolder(count);
    auto project = CreateProjectModel();
    if (!project->SetDevicePath(device)) {
        state.SkipWithError(project->lastError().c_str());
        return;
    }
    CDeviceReader devices(theApp());
    devices.Generate(*project);
    std::vector<std::uint8_t> image;
    for (auto _ : state) {
        theApp().Reset();
        CLogIDTableReader logIds{theApp()};
        CDatapointReader reader(theApp(), &logIds);
        {
            const ProjectReadScope read(*project);  // as the run collects
            reader.Generate(devices, *project);
        }
        image.assign(reader.Size(), 0xFF);
        LeWriter w(image);
        benchmark::DoNotOptimize(reader.Write(w, 0));
    }
    state.SetItemsProcessed(state.iterations() * count);
    state.counters["bytes"] = static_cast<double>(image.size());
    project.reset();
    std::error_code ec;
    std::filesystem::remove_all(std::filesystem::path(device).parent_path().parent_path(), ec);
}
BENCHMARK(BM_DataPoints)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tarvik
