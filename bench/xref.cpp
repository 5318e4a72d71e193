// What recording tens of thousands of font and text uses costs: the files kept
// open for the run (RecordTextUse) against opening and closing the file through
// the path resolver for every line, as a literal reading of the original does.
#include "app/xref.h"
#include "app/tarvik_app.h"
#include "platform/fs.h"

#include <benchmark/benchmark.h>
#include <fmt/printf.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

using namespace tarvik;

// A device folder a few levels deep, as a project's is; removed afterwards.
class BenchFolder {
public:
    BenchFolder() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "tarvik-bench-XXXXXX").string();
        if (::mkdtemp(tmpl.data()) == nullptr) {
            std::abort();
        }
        m_root = tmpl;
        m_device = m_root / "Projects" / "Plant" / "Line 3" / "Dev";
        std::filesystem::create_directories(m_device);
    }
    ~BenchFolder() {
        std::error_code ec;
        std::filesystem::remove_all(m_root, ec);
    }
    // The device folder as set-up holds it: lower-cased, so every component is resolved.
    std::string DevicePath() const {
        std::string s = m_device.string();
        const std::string root = m_root.string();
        for (std::size_t i = root.size(); i < s.size(); ++i) {
            s[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(s[i])));
        }
        return s;
    }
    void Clear() const {
        std::filesystem::remove(m_device / "xref_txt.txt");
        std::filesystem::remove(m_device / "xref_fnt.txt");
    }

private:
    std::filesystem::path m_root;
    std::filesystem::path m_device;
};

void BM_RecordTextUse_OpenForTheRun(benchmark::State& state) {
    BenchFolder folder;
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        CloseCrossReferenceFiles();
        folder.Clear();
        theApp().Reset();
        theApp().m_strDevicePath = folder.DevicePath();
        state.ResumeTiming();
        for (int i = 0; i < n; ++i) {
            RecordTextUse(theApp(), "Mask_0815_Overview", i % 200, static_cast<std::uint32_t>(i));
        }
        CloseCrossReferenceFiles();
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_RecordTextUse_OpenForTheRun)->Arg(50000)->Unit(benchmark::kMillisecond);

// One open and close per line through the path resolver: existence check for
// the header, then an appending open, write and close.
void BM_RecordTextUse_OpenPerCall(benchmark::State& state) {
    BenchFolder folder;
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        folder.Clear();
        CIdSet used;
        const std::filesystem::path file = std::filesystem::path(folder.DevicePath()) / "xref_txt.txt";
        state.ResumeTiming();
        for (int i = 0; i < n; ++i) {
            used.Add(static_cast<std::uint32_t>(i));
            std::string bytes;
            if (!FileSystem::instance().exists(file)) {
                bytes = fmt::sprintf("%s\t%s\t%s\r\n", "Mask", "No", "Text-ID");
            }
            bytes += fmt::sprintf("%s\t%d\t%ld\r\n", "Mask_0815_Overview", i % 200, static_cast<long>(i));
            FileSystem::instance().appendFile(file, bytes);
        }
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_RecordTextUse_OpenPerCall)->Arg(50000)->Unit(benchmark::kMillisecond);

}  // namespace
