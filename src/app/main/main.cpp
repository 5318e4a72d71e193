// The program `tarvik`: the tool's own options, then the generation run.
#include "app/options.h"

#include <cstdio>
#include <fmt/format.h>

#ifndef TARVIK_VERSION
#define TARVIK_VERSION "0.0.0"
#endif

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
    fmt::print(stderr, "tarvik: the generation run is not built yet\n");
    return 1;
}
