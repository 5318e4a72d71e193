// What the pattern matcher costs on the inputs that used to hurt it: compiling a
// pattern of many alternatives (each linked to the one before it directly),
// the command line's patterns on a long path, and ambiguous repetitions that
// plain backtracking would try in exponentially many ways.
#include "support/pattern_matcher.h"
#include "app/command_line.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using namespace tarvik;

void BM_CompileAlternatives(benchmark::State& state) {
    std::string pattern;
    for (int i = 0; i < state.range(0); ++i) {
        pattern += (i > 0 ? "|k" : "k") + std::to_string(i) + "=";
    }
    for (auto _ : state) {
        CPatternMatcher m;
        benchmark::DoNotOptimize(m.Compile(pattern));
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_CompileAlternatives)->RangeMultiplier(4)->Range(1250, 20000)->Complexity();

void BM_CommandLine(benchmark::State& state) {
    std::string path = "-f";
    while (path.size() < static_cast<std::size_t>(state.range(0))) {
        path += "/folder";
    }
    path += "/Plant/Panel1/resource/resourc.res";
    for (auto _ : state) {
        benchmark::DoNotOptimize(ParseCommandLinePaths(path));
    }
}
BENCHMARK(BM_CommandLine)->Arg(100)->Arg(8000);

void BM_AmbiguousRepetition(benchmark::State& state) {
    const std::string subject = std::string(static_cast<std::size_t>(state.range(0)), 'a') + "bac";
    CPatternMatcher m;
    m.Compile("(a|a)*c");
    for (auto _ : state) {
        benchmark::DoNotOptimize(m.Search(subject));
    }
}
BENCHMARK(BM_AmbiguousRepetition)->Arg(20)->Arg(1000);

}  // namespace
