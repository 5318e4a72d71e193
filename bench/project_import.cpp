// The import of a JSON project into the project database, as `tarvik-project
// import` makes it: the file read in chunks, each record read, checked and
// written at once in the one transaction (ReadProjectJson into
// ReplaceModelFrom). Generated projects of 10 000 and 100 000 data points
// (1 000 000 with TARVIK_BENCH_MILLION=1), a text per two data points in three
// languages and a mask of 50 elements per 500 data points, written as export
// writes them. Counter: microseconds per data point (the whole import divided
// by the data points); aim: the same at every size. Beside it the import of
// the model read whole into memory first (ProjectFromJson, ReplaceModel).
#include "bench_folder.h"
#include "large_project.h"
#include "services/project_json.h"
#include "services/project_model.h"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <vector>

namespace tarvik {
namespace {

namespace fs = std::filesystem;

const bench::BenchFolder& Folder() {
    static const bench::BenchFolder folder("import");
    return folder;
}

bench::LargeProjectSize SizeOf(int nDataPoints) {
    bench::LargeProjectSize size;
    size.nDataPoints = nDataPoints;
    size.nTexts = nDataPoints / 2;
    size.nMasks = nDataPoints / 500;
    return size;
}

// The elements of the array `key` in the export of `slice`, one per line as export writes them.
std::string ArrayElements(const ProjectData& slice, std::string_view key) {
    const std::string json = ProjectToJson(slice, JsonDefaults::Omit);
    const std::string open = fmt::format("\"{}\": [\n", key);
    const std::size_t from = json.find(open) + open.size();
    return json.substr(from, json.rfind("\n  ]") - from);
}

// The project as a JSON file, written slice by slice: the whole model of a
// million data points would take gigabytes as one document.
fs::path ProjectJson(int nDataPoints) {
    const fs::path file = Folder()() / fmt::format("project-{}.json", nDataPoints);
    if (fs::exists(file)) return file;
    const bench::LargeProjectSize size = SizeOf(nDataPoints);
    bench::LargeProjectSize rest = size;
    rest.nDataPoints = rest.nTexts = rest.nMasks = 0;
    std::string head = ProjectToJson(bench::LargeProjectData(rest), JsonDefaults::Omit);
    head.resize(head.rfind("\n}"));
    std::ofstream out(file, std::ios::binary);
    out << head;
    constexpr int kSlice = 10000;
    auto section = [&](std::string_view key, int count, auto&& fill) {
        out << fmt::format(",\n  \"{}\": [\n", key);
        for (int from = 0; from < count; from += kSlice) {
            ProjectData slice;
            for (int i = from; i < std::min(count, from + kSlice); ++i) fill(slice, i);
            out << (from > 0 ? ",\n" : "") << ArrayElements(slice, key);
        }
        out << "\n  ]";
    };
    section("dataPoints", size.nDataPoints,
            [&](ProjectData& d, int i) { d.dataPoints.push_back(bench::LargeDataPoint(i, size)); });
    section("texts", size.nTexts, [&](ProjectData& d, int t) { d.texts.push_back(bench::LargeText(t, size)); });
    section("masks", size.nMasks,
            [&](ProjectData& d, int m) { bench::AppendLargeMask(d, m, size.nDataPoints, size.nTexts); });
    out << "\n}\n";
    if (!out) throw std::runtime_error("cannot write " + file.string());
    return file;
}

// A file in chunks of 64 KiB, as the tool reads it.
class FileInput final : public JsonInput {
public:
    explicit FileInput(const fs::path& file) : m_in(file, std::ios::binary), m_buffer(1 << 16) {}
    std::string_view next() override {
        m_in.read(m_buffer.data(), static_cast<std::streamsize>(m_buffer.size()));
        return {m_buffer.data(), static_cast<std::size_t>(m_in.gcount())};
    }

private:
    std::ifstream m_in;
    std::vector<char> m_buffer;
};

// One import into a device folder of its own (made and removed outside the time taken).
template <typename Import>
void RunImports(benchmark::State& state, Import&& import) {
    const int nDataPoints = static_cast<int>(state.range(0));
    const fs::path file = ProjectJson(nDataPoints);
    int run = 0;
    double seconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const fs::path device = Folder()() / fmt::format("dev-{}", run++);
        fs::remove_all(device);
        fs::create_directories(device);
        auto model = CreateProjectModel();
        if (!model->SetDevicePath(device.string())) throw std::runtime_error(model->lastError());
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        if (!import(*model, file)) throw std::runtime_error("import: " + model->lastError());
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.PauseTiming();
        model.reset();
        fs::remove_all(device);
        state.ResumeTiming();
    }
    state.counters["us_per_dp"] = seconds / static_cast<double>(state.iterations()) / nDataPoints * 1e6;
    state.SetItemsProcessed(state.iterations() * nDataPoints);
}

void BM_ImportStreamed(benchmark::State& state) {
    RunImports(state, [](ProjectModel& model, const fs::path& file) {
        FileInput input(file);
        std::string error;
        return model.ReplaceModelFrom([&](ProjectRecordSink& sink) {
            if (!ReadProjectJson(input, sink, &error)) throw std::runtime_error(error);
            return true;
        }) == 1;
    });
}

void BM_ImportWhole(benchmark::State& state) {
    RunImports(state, [](ProjectModel& model, const fs::path& file) {
        std::ifstream in(file, std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::string error;
        const auto data = ProjectFromJson(text, &error);
        if (!data) throw std::runtime_error(error);
        return model.ReplaceModel(*data) == 1;
    });
}

BENCHMARK(BM_ImportStreamed)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ImportWhole)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

// 1 000 000 data points, once: only on request.
const bool kMillionRegistered = bench::RegisterMillionOnRequest("BM_ImportStreamed", BM_ImportStreamed, {1000000});

}  // namespace
}  // namespace tarvik
