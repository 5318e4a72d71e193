// The text readers of the sections on large inputs: Alarm.adf lines through the
// three formats, and a menu file of many items with sub-menus parsed and laid
// out. Aim: linear in the input, well under a second for a hundred thousand
// lines or items.
#include "app/tarvik_app.h"
#include "sections/alarm_definitions.h"
#include "sections/menus.h"
#include "ui/log_model.h"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <string>

namespace tarvik {
namespace {

// n lines, one of each format in turn.
std::string AlarmFile(int n) {
    std::string text;
    for (int i = 0; i < n; ++i) {
        switch (i % 3) {
            case 0:
                text += fmt::format("{};{};1;AB;3;{};1;7;1 ;101;102;103;104;105\r\n", i, i + 1, i % 500);
                break;
            case 1:
                text += fmt::format("{};{};0;CD;3;0;1;7;1\r\n", i, i + 1);
                break;
            default:
                text += fmt::format("{};{};0;E;3;0;0;9\r\n", i, i + 1);
                break;
        }
    }
    return text;
}

void BM_AlarmFile(benchmark::State& state) {
    const std::string text = AlarmFile(static_cast<int>(state.range(0)));
    theApp().Reset();
    theApp().m_nFWVersion = 220;
    for (auto _ : state) {
        CResAlarmDefReader reader(theApp());
        benchmark::DoNotOptimize(reader.ReadDefinitions(text));
        benchmark::DoNotOptimize(reader.Size());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_AlarmFile)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

// Top-level items with ten sub-items each, listed in descending POSITION order.
std::string MenuText(int nTop) {
    std::string text;
    for (int t = nTop - 1; t >= 0; --t) {
        text += fmt::format("<ITEM>{}<MENUTYPE>8</MENUTYPE><POSITION>{}</POSITION>", t, t);
        for (int s = 9; s >= 0; --s) {
            text += fmt::format("<ITEM>{}<MENUTYPE>4</MENUTYPE><PARA1>{}</PARA1><POSITION>{}</POSITION></ITEM>",
                                10000 + s, s, s);
        }
        text += "</ITEM>";
    }
    return text + "</MENU>";
}

void BM_MenuParseAndLayOut(benchmark::State& state) {
    const std::string text = MenuText(static_cast<int>(state.range(0)));
    theApp().Reset();
    for (auto _ : state) {
        CETNFactory factory;
        CResMenu menu(factory);
        menu.Parse(text);
        menu.LayOut(theApp());
        benchmark::DoNotOptimize(menu.Items().size());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0) * 11);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_MenuParseAndLayOut)->Arg(100)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tarvik
