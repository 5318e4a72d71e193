// The output window adding lines, on Qt's offscreen platform: the real dialog
// with its log installed, as a run fills it, against the console front-end's
// log for the same lines.
#include "ui/console_front_end.h"
#include "ui/log_model.h"
#include "ui/qt/dlg_output.h"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <QApplication>

#include <cstdio>
#include <cstdlib>

namespace {

QApplication& App() {
    static int argc = 1;
    static char name[] = "bench_output_window";
    static char* argv[] = {name, nullptr};
    static QApplication* s_app = [] {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        return new QApplication(argc, argv);
    }();
    return *s_app;
}

// The lines of a long run: mostly progress lines, every tenth a size line,
// every hundredth a numbered message.
void AddRunLines(int count) {
    for (int i = 0; i < count; ++i) {
        tarvik::AddProgressLine(fmt::format("  ... ({}) Datenpunkt_{:06d}", 3000000 + i, i));
        if (i % 10 == 0) {
            tarvik::AddSizeLine(fmt::format("Größe Datenpunkt {} : {} Byte", i, 48));
        }
        if (i % 100 == 0) {
            tarvik::AddMessage(fmt::format("Die logische ID von Datenpunkt {} ist unbestimmt!", i), 31);
        }
    }
}

void BM_WindowAddsLines(benchmark::State& state) {
    App();
    for (auto _ : state) {
        tarvik::FrontEndSettings settings;
        settings.strHeader = "Tarvik";
        tarvik::CDlgOutput window(settings);
        window.show();
        {
            const tarvik::ScopedLog installed(window.Log());
            AddRunLines(int(state.range(0)));
            window.Log().Pump();
        }
        window.hide();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_WindowAddsLines)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_ConsoleAddsLines(benchmark::State& state) {
    // The console front-end's lines go to a file that nobody reads.
    std::FILE* sink = std::fopen("/dev/null", "w");
    for (auto _ : state) {
        tarvik::RunConsoleFrontEnd(
            false,
            [&] {
                AddRunLines(int(state.range(0)));
                return 0;
            },
            sink, sink);
    }
    std::fclose(sink);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ConsoleAddsLines)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
