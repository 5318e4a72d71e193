// A folder of a benchmark's own for its lifetime: the suite's settings (the sample
// plug-ins of the build as the driver folder), the window-message folder and room
// for the benchmark's projects; removed at the end, unless a folder to keep was given.
#pragma once

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <vector>

namespace tarvik::bench {

class BenchFolder {
public:
    // `keep`: the folder to use and to leave in place (empty: a temporary one).
    explicit BenchFolder(std::string_view name, const std::filesystem::path& keep = {}) : m_bKeep(!keep.empty()) {
        namespace fs = std::filesystem;
        const fs::path exe = fs::read_symlink("/proc/self/exe");
        const fs::path plugins = exe.parent_path().parent_path() / "drivers" / "bin";
        m_root = m_bKeep ? keep : fs::temp_directory_path() / fmt::format("tarvik-bench-{}-{}", name, ::getpid());
        fs::create_directories(m_root / "config" / "KestaSoft");
        fs::create_directories(m_root / "run");
        std::ofstream(m_root / "config" / "KestaSoft" / "registry.ini")
            << "[SOFTWARE\\KestaSoft]\nDEVICE=" << plugins.string() << "\n";
        ::setenv("XDG_CONFIG_HOME", (m_root / "config").c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", (m_root / "run").c_str(), 1);
    }
    ~BenchFolder() {
        if (!m_bKeep) {
            std::error_code ec;
            std::filesystem::remove_all(m_root, ec);
        }
    }
    BenchFolder(const BenchFolder&) = delete;
    BenchFolder& operator=(const BenchFolder&) = delete;
    const std::filesystem::path& operator()() const { return m_root; }

private:
    std::filesystem::path m_root;
    bool m_bKeep = false;
};

// Registers `fn` under `name` with `args` (1 000 000 data points first), run
// once, when TARVIK_BENCH_MILLION=1 asks for it (such a project takes minutes to make).
template <typename Fn>
bool RegisterMillionOnRequest(const char* name, Fn fn, const std::vector<std::int64_t>& args) {
    const char* million = std::getenv("TARVIK_BENCH_MILLION");
    if (million != nullptr && std::string_view(million) == "1") {
        benchmark::RegisterBenchmark(name, fn)
            ->Args(args)
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    }
    return true;
}

}  // namespace tarvik::bench
