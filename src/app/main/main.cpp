// The program `tarvik`: the tool's own options, then the generation run inside
// the front-end that the options and the environment select (the console or
// the output window).
#include "app/options.h"
#include "ui/log_model.h"
#include "ui/qt/front_end.h"

#include <cstdio>
#include <fmt/format.h>

#ifndef TARVIK_VERSION
#define TARVIK_VERSION "0.0.0"
#endif

namespace {

// Until the pipeline is built, the run only says so; it writes no image.
int NotBuiltGeneration() {
    tarvik::AddProgressLine("tarvik: the generation run is not built yet");
    return 3;
}

}  // namespace

int main(int argc, char** argv) {
    const tarvik::ToolOptions options = tarvik::ParseToolOptions(argc, argv);
    if (!options.astrUnknown.empty()) {
        fmt::print(stderr, "tarvik: unknown option '{}'\n\n{}", options.astrUnknown.front(), tarvik::ToolUsage());
        return 1;
    }
    if (options.bVersion) {
        fmt::print("tarvik {}\n", TARVIK_VERSION);
        return 0;
    }
    if (options.bHelp || options.strCommandLine.empty()) {
        fmt::print("{}", tarvik::ToolUsage());
        return options.bHelp ? 0 : 1;
    }
    tarvik::FrontEndSettings settings;
    settings.strHeader = "Tarvik  V" TARVIK_VERSION;
    return tarvik::RunFrontEnd(options, settings, NotBuiltGeneration, argc, argv);
}
