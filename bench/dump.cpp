// The image inspector as users meet it: `tarvik-dump --json IMAGE` and the text
// form, run as whole processes on the images of generated projects of 10 000 and
// 100 000 data points with masks (1 000 000 with TARVIK_BENCH_MILLION=1); the images
// are written once by the program itself. Counters: the image in MiB, the peak
// memory of the inspector's process (its maximum resident set) in MiB and over the
// image's size, the time per MiB of image. Aim: peak within the image plus 64 MiB at
// every size, the time per MiB the same at every size. TARVIK_BENCH_KEEP=DIR keeps
// the projects in DIR.
#include "bench_folder.h"
#include "large_project.h"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace tarvik;

const fs::path kSource = TARVIK_SOURCE_DIR;

const bench::BenchFolder& Folder() {
    static const bench::BenchFolder folder("dump", [] {
        const char* keep = std::getenv("TARVIK_BENCH_KEEP");
        return keep != nullptr ? fs::path(keep) : fs::path();
    }());
    return folder;
}

// A built program beside the benchmark's own folder (build/bench/..).
fs::path BuiltProgram(const char* relative) {
    return fs::read_symlink("/proc/self/exe").parent_path().parent_path() / relative;
}

struct ChildRun {
    int nStatus = -1;
    double dSeconds = 0;
    double dPeakMiB = 0;
};

// Runs `args` (the program first) with standard output and error on /dev/null. The kernel's peak of a child
// counts what it held before its exec too, which is this process's memory: this process stays small (the
// projects are made in a child of their own), so the peak is the program's, or this process's size below it.
ChildRun RunChild(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const std::string& a : args) {
        argv.push_back(const_cast<char*>(a.c_str()));
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    ChildRun run;
    const auto t0 = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
        posix_spawn_file_actions_destroy(&actions);
        throw std::runtime_error("cannot start " + args.front());
    }
    posix_spawn_file_actions_destroy(&actions);
    struct rusage usage {};
    wait4(pid, &run.nStatus, 0, &usage);
    run.dSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    run.dPeakMiB = static_cast<double>(usage.ru_maxrss) / 1024.0;  // kilobytes
    return run;
}

// The image of a project of `nDataPoints` data points and a mask per 50 of them, written once.
fs::path ImageOf(int nDataPoints) {
    static std::map<int, fs::path> made;
    if (const auto it = made.find(nDataPoints); it != made.end()) {
        return it->second;
    }
    bench::LargeProjectSize size;
    size.nDataPoints = nDataPoints;
    size.nTexts = std::min(nDataPoints / 2, 50000);
    size.nMasks = nDataPoints / 50;
    size.nFonts = 1;
    const fs::path root = Folder()() / fmt::format("dump-{}", nDataPoints);
    const fs::path resFile = root / "Large" / "Panel1" / "resource" / "resourc.res";
    const fs::path image = root / "Large" / "Panel1" / "Resource" / "resourc.res";
    if (!fs::exists(image)) {
        const pid_t maker = ::fork();
        if (maker == 0) {
            int code = 0;
            try {
                bench::CreateLargeProject(root, kSource / "examples" / "hardware" / "KP-700T" / "Hardware.xml", size);
            } catch (const std::exception&) {
                code = 1;
            }
            std::_Exit(code);
        }
        int status = 0;
        if (maker < 0 || ::waitpid(maker, &status, 0) != maker || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            throw std::runtime_error(fmt::format("the project of {} data points could not be made", nDataPoints));
        }
        const ChildRun run = RunChild({BuiltProgram("src/tarvik").string(), "--console", "-f", resFile.string()});
        if (!fs::exists(image)) {
            throw std::runtime_error(fmt::format("no image written for {} data points (status {})", nDataPoints,
                                                 run.nStatus));
        }
    }
    return made[nDataPoints] = image;
}

void Inspect(benchmark::State& state, bool json) {
    const fs::path image = ImageOf(static_cast<int>(state.range(0)));
    const double imageMiB = static_cast<double>(fs::file_size(image)) / (1024.0 * 1024.0);
    std::vector<std::string> args{BuiltProgram("tools/tarvik-dump/tarvik-dump").string(), image.string()};
    if (json) {
        args.push_back("--json");
    }
    double peak = 0;
    std::vector<double> seconds;
    for (auto _ : state) {
        const ChildRun run = RunChild(args);
        if (!WIFEXITED(run.nStatus) || WEXITSTATUS(run.nStatus) > 1) {
            state.SkipWithError(fmt::format("tarvik-dump ended with status {}", run.nStatus).c_str());
            break;
        }
        state.SetIterationTime(run.dSeconds);
        seconds.push_back(run.dSeconds);
        peak = std::max(peak, run.dPeakMiB);
    }
    if (seconds.empty()) {
        return;
    }
    std::sort(seconds.begin(), seconds.end());
    state.counters["image_MiB"] = imageMiB;
    state.counters["peak_MiB"] = peak;
    state.counters["peak_over_image"] = peak / imageMiB;
    state.counters["ms_per_MiB"] = seconds[seconds.size() / 2] * 1000.0 / imageMiB;
}

void BM_DumpJson(benchmark::State& state) {
    Inspect(state, true);
}
void BM_DumpText(benchmark::State& state) {
    Inspect(state, false);
}
BENCHMARK(BM_DumpJson)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_DumpText)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
const bool kMillion = bench::RegisterMillionOnRequest(
    "BM_DumpJson/1000000", [](benchmark::State& state) { Inspect(state, true); }, {1000000});

}  // namespace
