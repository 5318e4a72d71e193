// The OPC server configuration export over a generated CAN project: N data points
// across 10 devices on the CAN_QRB7 sample plug-in, each asked for its addressing,
// every fourth one scaled. Aim: 20 000 data points in about half a second (the
// project database's look-ups by name dominate), linear in the count.
#include "export/opc_export.h"
#include "app/tarvik_app.h"
#include "bench_folder.h"
#include "services/project_json.h"
#include "services/project_model.h"
#include "ui/log_model.h"

#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <stdexcept>

namespace tarvik {
namespace {

namespace fs = std::filesystem;

const bench::BenchFolder kBenchFolder("opc");

// Points go round the ten devices in turn through the device number, 1 + i % 10, which must stay
// within the numbers 1 to 10 given out here.
std::string CanProjectJson(int nDataPoints) {
    nlohmann::ordered_json j;
    j["drivers"] = nlohmann::ordered_json::array(
        {{{"number", 1}, {"name", "CAN-Bus"}, {"type", "CAN_QRB7"}, {"dll", "CAN_QRB7"}}});
    auto& devices = j["devices"] = nlohmann::ordered_json::array();
    for (int d = 0; d < 10; ++d) {
        devices.push_back({{"number", 1 + d},
                           {"name", fmt::format("Knoten {}", d + 1)},
                           {"type", "QRB7"},
                           {"driver", 1},
                           {"node", std::to_string(2 + d)}});
    }
    auto& points = j["dataPoints"] = nlohmann::ordered_json::array();
    for (int i = 0; i < nDataPoints; ++i) {
        // These indices are even, so the scaled points land only on the devices with odd numbers:
        // point 4 on device 5, point 8 on device 9.
        const bool scaled = i % 4 == 0;
        // argA counts up like a two-part number, 256 values to each first part, so no two points
        // share an address: point 300 gets 8193.44, point 19999 gets 8270.31.
        points.push_back({{"id", i + 1},
                          {"name", fmt::format("{}. Größe", i)},
                          {"description", fmt::format("Datenpunkt {}", i)},
                          {"type", 16},
                          {"device", 1 + i % 10},
                          {"sigMax", scaled ? "27648" : ""},
                          {"measMax", scaled ? "100.5" : ""},
                          {"argA", fmt::format("{}.{}", 8192 + i / 256, i % 256)},
                          {"argB", "WORD"}});
    }
    return j.dump();
}

// The device folder of a project of `nDataPoints`, made once per size.
const fs::path& CanProject(int nDataPoints) {
    // References to a map's values stay valid when other sizes are added, so the path can be
    // returned by reference.
    static std::map<int, fs::path> made;
    auto [it, inserted] = made.try_emplace(nDataPoints);
    if (inserted) {
        it->second = kBenchFolder() / fmt::format("can-{}", nDataPoints);
        fs::create_directories(it->second / "resource");
        // The temporary stream closes at the end of this statement, so the settings are on disk
        // before anything reads them.
        std::ofstream(it->second / "Device.Set") << "[Connection]\nNetwork=CAN_QRB7\nNetworkPara=Q|1,2,3,4,1F\n";
        std::string error;
        const auto data = ProjectFromJson(CanProjectJson(nDataPoints), &error);
        auto model = CreateProjectModel();
        // The order matters: the data is dereferenced only if parsing succeeded, and the model has
        // its device path before it is filled.
        if (!data || !model->SetDevicePath(it->second.string()) || !model->ReplaceModel(*data)) {
            throw std::runtime_error("project: " + error + model->lastError());
        }
    }
    return it->second;
}

void BM_OpcExport(benchmark::State& state) {
    const fs::path& device = CanProject(static_cast<int>(state.range(0)));
    auto model = CreateProjectModel();
    model->SetDevicePath(device.string());
    // The application object is shared by the whole process, so it is reset before this project's
    // two paths are set.
    theApp().Reset();
    theApp().m_strDeviceSet = (device / "Device.Set").string();
    theApp().m_strProjectSet = (device / "Project.Set").string();
    const std::string file = (device / "resource" / "KestaCanOPC.txt").string();
    LogModel log;
    // Declared after the log, so it is destroyed before the log it refers to.
    ScopedLog scope(log);
    for (auto _ : state) {
        COPCGenerateData exporter(theApp());
        if (exporter.Generate(*model, file) != 1) {
            // The error marks the run as failed, and the loop must then be left by hand.
            state.SkipWithError("the export failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
// The library may call the function several times while it looks for an iteration count;
// CanProject keeps the built folder, so these calls do not build it again.
BENCHMARK(BM_OpcExport)->Arg(1000)->Arg(20000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tarvik
