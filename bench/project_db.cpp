// Delivery speed of the project database: 20 000 data points, 50 000 texts and
// 100 000 mask element structures through the first/next enumerations.
#include "services/project_json.h"
#include "services/project_model.h"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <filesystem>
#include <memory>

namespace {

using namespace tarvik;

// Owns a throwaway project database: the constructor fills a ProjectData in memory and stores it
// through ReplaceModel in a temporary folder, and the destructor deletes that folder. The
// benchmarks below share one instance through TheProject() and only read from it, so they all
// measure the same content.
struct Project {
    std::filesystem::path folder;
    std::unique_ptr<ProjectModel> model;

    Project() {
        // The process id keeps the folders of benchmarks running at the same time apart; the
        // removal that follows clears whatever an earlier process with the same id left, so the
        // database starts from an empty folder.
        folder = std::filesystem::temp_directory_path() / fmt::format("tarvik-bench-{}", ::getpid());
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        ProjectData d;
        for (std::uint32_t i = 1; i <= 20000; ++i) {
            ProjectDataPoint p;
            p.nId = i;
            p.strName = fmt::format("DP_{:06}", i);
            p.strDescription = "Temperature of the boiler";
            p.nType = 32;
            p.nDevice = 2;
            p.strSigMax = "1000";
            p.strUnit = "degC";
            p.strArgA = fmt::format("DB10.DBD{}", i * 4);
            d.dataPoints.push_back(p);
        }
        for (std::uint32_t i = 1; i <= 50000; ++i) {
            ProjectText t;
            t.nId = i;
            t.mapTexts[1031] = fmt::format("Meldung Nummer {} der Anlage", i);
            d.texts.push_back(t);
        }
        // Each mask gets a block of 100 ids, one for the background and 99 for its elements: mask
        // 0 takes 100000 to 100099, mask 1 starts at 100100. The blocks must not overlap, so more
        // than 99 elements per mask would need a wider step. 1000 masks of 100 entries make the
        // 100 000 structures.
        for (std::uint32_t m = 0; m < 1000; ++m) {
            ProjectMaskElement bg;
            bg.strMask = fmt::format("MASK_{:04}", m);
            bg.nId = 100000 + m * 100;
            bg.fields = {{"width", {320}}, {"height", {240}}, {"bgColor", {0xFFFFFF}}, {"caption", {m + 1}}};
            d.maskElements.push_back(bg);
            for (std::int16_t f = 1; f < 100; ++f) {
                ProjectMaskElement e;
                e.strMask = bg.strMask;
                e.nField = f;
                e.nId = bg.nId + static_cast<std::uint32_t>(f);
                e.nType = 2;
                e.nX = static_cast<std::uint16_t>(f * 3);
                e.nY = static_cast<std::uint16_t>(f * 2);
                // The data point number is the field number, 1 to 99, and so stays within the ids
                // 1 to 20000 created above.
                e.fields = {{"width", {80}},      {"dataPoint", {static_cast<std::int64_t>(f)}},
                            {"fgColor", {0x0000FF}}, {"bgColor", {0xFFFFFF}},
                            {"font", {1}},           {"pollTime", {500}},
                            {"prePrecision", {3}},   {"postPrecision", {1}},
                            {"height", {16}},        {"fgColors", {1, 2, 3, 4, 5}}};
                d.maskElements.push_back(e);
            }
        }
        model = CreateProjectModel();
        // The device path is set first, and a failure of either step throws, so no benchmark runs
        // on a half-filled project.
        if (!model->SetDevicePath(folder.string()) || !model->ReplaceModel(d)) {
            throw std::runtime_error(model->lastError());
        }
    }
    ~Project() { std::filesystem::remove_all(folder); }
};

Project& TheProject() {
    // Built on the first call and kept until the process exits. The benchmarks call this before
    // their timing loop, so the costly fill is not measured.
    static Project p;
    return p;
}

void BM_DataPoints(benchmark::State& state) {
    ProjectModel& m = *TheProject().model;
    DataPointRecord r;
    std::int64_t rows = 0;
    for (auto _ : state) {
        // The flag is 1 for the first call only and 0 afterwards, which continues the enumeration;
        // a nonzero result ends it. Each pass of the outer loop starts again from the first row.
        for (int first = 1; m.GetDataPoint(first, r) == 0; first = 0) ++rows;
    }
    state.SetItemsProcessed(rows);
}
BENCHMARK(BM_DataPoints)->Unit(benchmark::kMillisecond);

void BM_DefaultTexts(benchmark::State& state) {
    ProjectModel& m = *TheProject().model;
    LangTextRecord r;
    std::int64_t rows = 0;
    for (auto _ : state) {
        for (int first = 1; m.GetDefaultLangText(first, r) == 0; first = 0) ++rows;
    }
    // The count runs on across iterations, so it is passed as it stands, not multiplied by the
    // iterations: three passes over 50 000 texts give 150 000.
    state.SetItemsProcessed(rows);
}
BENCHMARK(BM_DefaultTexts)->Unit(benchmark::kMillisecond);

void BM_MaskElements(benchmark::State& state) {
    ProjectModel& m = *TheProject().model;
    MaskStructure s;
    std::int64_t rows = 0;
    for (auto _ : state) {
        for (int first = 1; m.GetMaskElement(first, s) == 0; first = 0) ++rows;
    }
    state.SetItemsProcessed(rows);
}
BENCHMARK(BM_MaskElements)->Unit(benchmark::kMillisecond);

// The mask compiler's way: per mask, count, then every index.
void BM_MaskElementsByIndex(benchmark::State& state) {
    ProjectModel& m = *TheProject().model;
    MaskStructure mask, s;
    std::int64_t rows = 0;
    for (auto _ : state) {
        const int masks = m.GetMaskCount();
        for (int i = 0; i < masks; ++i) {
            m.GetMaskByIndex(i, mask);
            const std::string name = mask.maskName();
            const int n = m.GetMaskElementCount(name);
            // The upper bound is inclusive, so a count of n leads to n + 1 calls; only calls that
            // return 0 count as rows.
            for (int j = 0; j <= n; ++j) {
                if (m.GetMaskElementByIndex(j, name, s) == 0) ++rows;
            }
        }
    }
    state.SetItemsProcessed(rows);
}
BENCHMARK(BM_MaskElementsByIndex)->Unit(benchmark::kMillisecond);

}  // namespace
