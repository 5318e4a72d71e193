// The whole generation run on generated projects of 1 000, 10 000 and 100 000
// data points (half as many texts in three languages; 1 000 000 data points with
// TARVIK_BENCH_MILLION=1), through the real project database and the real sample
// plug-ins, beside the floor taken in the same process: every row of every table
// of the project database read through SQLite. Counters: run and floor in
// seconds (medians), their ratio, microseconds per data point. Aim: the run within
// three times the floor at 100 000 data points, the time per data point the same
// at every size. TARVIK_BENCH_KEEP=DIR keeps the projects in DIR (for whole-process
// measurements of the program, docs/performance.md).
#include "app/tarvik_app.h"
#include "bench_folder.h"
#include "large_project.h"
#include "run/pipeline.h"
#include "services/project_model.h"
#include "ui/log_model.h"

#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <sqlite3.h>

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

// The floor: every row of every table of the database, each column's value fetched.
std::uint64_t ReadEveryRow(const fs::path& database) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        throw std::runtime_error("cannot open " + database.string());
    }
    std::vector<std::string> tables;
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT name FROM sqlite_master WHERE type = 'table'", -1, &st, nullptr);
    while (sqlite3_step(st) == SQLITE_ROW) {
        tables.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    }
    sqlite3_finalize(st);
    std::uint64_t sum = 0;
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    for (const std::string& table : tables) {
        const std::string sql = fmt::format("SELECT * FROM \"{}\"", table);
        sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr);
        const int columns = sqlite3_column_count(st);
        while (sqlite3_step(st) == SQLITE_ROW) {
            for (int c = 0; c < columns; ++c) {
                if (sqlite3_column_type(st, c) == SQLITE_INTEGER) {
                    sum += static_cast<std::uint64_t>(sqlite3_column_int64(st, c));
                } else {
                    const void* p = sqlite3_column_blob(st, c);
                    sum += static_cast<std::uint64_t>(sqlite3_column_bytes(st, c)) + (p != nullptr ? 1 : 0);
                }
            }
        }
        sqlite3_finalize(st);
    }
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return sum;
}

double Seconds(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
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
    const fs::path root = Folder()() / (nMasks > 0 ? fmt::format("dp-{}-masks-{}", nDataPoints, nMasks)
                                                   : fmt::format("dp-{}", nDataPoints));
    const fs::path resFile = root / "Large" / "Panel1" / "resource" / "resourc.res";
    if (fs::exists(root / "Large" / "Panel1" / std::string(kProjectDatabaseFile))) {
        return resFile.string();  // kept from an earlier run
    }
    return bench::CreateLargeProject(root, kSource / "examples" / "hardware" / "KP-700T" / "Hardware.xml", size);
}

void BM_WholeRun(benchmark::State& state) {
    const int nDataPoints = static_cast<int>(state.range(0));
    const int nMasks = static_cast<int>(state.range(1));
    const std::string resFile = ResourceFile(nDataPoints, nMasks);
    const fs::path database = fs::path(resFile).parent_path().parent_path() / std::string(kProjectDatabaseFile);
    std::vector<double> runs;
    std::vector<double> floors;
    for (auto _ : state) {
        // The floor and the run in turn, so that both meet the same state of the machine.
        const auto f0 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(ReadEveryRow(database));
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

// Data points and masks (50 elements each).
BENCHMARK(BM_WholeRun)
    ->Args({1000, 0})
    ->Args({10000, 0})
    ->Args({100000, 0})
    ->Args({100000, 2000})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// 1 000 000 data points, once: only on request (the project takes minutes to make).
const bool kMillionRegistered = bench::RegisterMillionOnRequest("BM_WholeRun", BM_WholeRun, {1000000, 0});

}  // namespace
}  // namespace tarvik
