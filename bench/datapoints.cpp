// The data point section over the SIMPLC sample plug-in: N data points across 10
// devices, each bound, run through the driver step, grouped into read blocks and
// written. Aim: 20 000 data points well under a second, linear in the count.
#include "app/tarvik_app.h"
#include "plant/datapoint.h"
#include "plant/device.h"
#include "plant/logid_table.h"
#include "platform/le.h"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>

namespace tarvik {
namespace {

const std::array<std::uint8_t, 12> kTemplate{};

// The plug-in folder beside the benchmark's build folder, named in a registry file of our own.
void PointRegistryAtPlugins() {
    static const std::filesystem::path config = [] {
        const auto exe = std::filesystem::read_symlink("/proc/self/exe");
        const auto plugins = exe.parent_path().parent_path() / "drivers" / "bin";
        const auto dir = std::filesystem::temp_directory_path() / fmt::format("tarvik-bench-{}", ::getpid());
        std::filesystem::create_directories(dir / "KestaSoft");
        std::ofstream(dir / "KestaSoft" / "registry.ini") << "[SOFTWARE\\KestaSoft]\nDEVICE=" << plugins.string()
                                                           << "\n";
        return dir;
    }();
    ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
}

DataPointInfoBytes Info(const std::string& textA) {
    DataPointInfoBytes info{};
    LeWriter w(std::span<std::uint8_t>(info.data(), info.size()));
    w.u32(0, 776);
    w.fixedText(280, 9, "SIMPLC");
    w.fixedText(289, 400, textA);
    w.fixedText(700, 76, "WORD");
    return info;
}

void BM_DataPoints(benchmark::State& state) {
    PointRegistryAtPlugins();
    const int count = static_cast<int>(state.range(0));
    std::vector<DataPointFields> points;
    std::map<std::string, DataPointInfoBytes> infos;
    for (int i = 0; i < count; ++i) {
        DataPointFields f;
        f.nNumber = static_cast<std::uint32_t>(i + 1);
        f.strName = fmt::format("DP{}", i);
        f.nDevice = static_cast<std::int16_t>(2 + i % 10);
        f.nType = 16;
        f.strSigMax = "100";
        f.nLogicalId = static_cast<std::uint16_t>(i + 1);
        // Words 0, 1, 2 ... per device, every fifth with a gap: blocks of several members.
        const int word = (i / 10) * 2 + ((i / 10) % 5 == 4 ? 20 : 0);
        infos[f.strName] = Info(fmt::format("{}{}", "DMIQ"[(i / 10) % 4], word % 32000));
        points.push_back(f);
    }
    DataPointSource source;
    source.getDataPoint = [&, next = std::size_t{0}](int first, DataPointFields& out) mutable {
        if (first) {
            next = 0;
        }
        if (next >= points.size()) {
            return 1;
        }
        out = points[next++];
        return 0;
    };
    source.getInfo = [&](const std::string& name, DataPointInfoBytes& info) {
        info = infos.at(name);
        return true;
    };
    CDeviceReader devices(kTemplate);
    std::vector<std::uint8_t> image;
    for (auto _ : state) {
        theApp().Reset();
        CLogIDTableReader logIds;
        CDatapointReader reader(kTemplate, &logIds);
        reader.Generate(devices, source);
        image.assign(reader.Size(), 0xFF);
        benchmark::DoNotOptimize(reader.Write(image, 0));
    }
    state.SetItemsProcessed(state.iterations() * count);
    state.counters["bytes"] = static_cast<double>(image.size());
}
BENCHMARK(BM_DataPoints)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tarvik
