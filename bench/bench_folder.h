// A folder of a benchmark's own for its lifetime: the suite's settings (the sample
// plug-ins of the build as the driver folder), the window-message folder and room
// for the benchmark's projects; removed at the end.
#pragma once

#include <fmt/format.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string_view>

namespace tarvik::bench {

class BenchFolder {
public:
    explicit BenchFolder(std::string_view name) {
        namespace fs = std::filesystem;
        const fs::path exe = fs::read_symlink("/proc/self/exe");
        const fs::path plugins = exe.parent_path().parent_path() / "drivers" / "bin";
        m_root = fs::temp_directory_path() / fmt::format("tarvik-bench-{}-{}", name, ::getpid());
        fs::create_directories(m_root / "config" / "KestaSoft");
        fs::create_directories(m_root / "run");
        std::ofstream(m_root / "config" / "KestaSoft" / "registry.ini")
            << "[SOFTWARE\\KestaSoft]\nDEVICE=" << plugins.string() << "\n";
        ::setenv("XDG_CONFIG_HOME", (m_root / "config").c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", (m_root / "run").c_str(), 1);
    }
    ~BenchFolder() {
        std::error_code ec;
        std::filesystem::remove_all(m_root, ec);
    }
    BenchFolder(const BenchFolder&) = delete;
    BenchFolder& operator=(const BenchFolder&) = delete;
    const std::filesystem::path& operator()() const { return m_root; }

private:
    std::filesystem::path m_root;
};

}  // namespace tarvik::bench
