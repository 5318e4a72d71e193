// The program `tarvik`: the tool's own options, the start-up (language, folders,
// help), then the generation run inside the front-end that the options and the
// environment select (the console or the output window).
#include "app/options.h"
#include "app/tarvik_app.h"
#include "image/res_debug.h"
#include "run/pipeline.h"
#include "ui/log_model.h"
#include "ui/qt/front_end.h"

#include <fmt/format.h>
#include <cstdio>

#ifndef TARVIK_VERSION
#define TARVIK_VERSION "0.0.0"
#endif

namespace {

// The run inside the front-end: the set-up of the project environment first
// (a failure has shown its box and ends the process with exit code 1), then
// the whole generation; its result is the process's exit code.
int Generation(const std::string& commandLine, const tarvik::RunOptions& runOptions) {
    return tarvik::RunGeneration(commandLine, runOptions);
}

}  // namespace

int main(int argc, char** argv) {
    const tarvik::ToolOptions options = tarvik::ParseToolOptions(argc, argv);
    if (!options.astrUnknown.empty()) {
        const std::string& wrong = options.astrUnknown.front();
        if (wrong.starts_with("--")) {
            fmt::print(stderr, "tarvik: unknown option '{}'\n\n{}", wrong, tarvik::ToolUsage());
        } else {
            fmt::print(stderr, "tarvik: '{}': write the path after the switch without '=' (-fPATH or -f PATH)\n\n{}",
                       wrong, tarvik::ToolUsage());
        }
        return 1;
    }
    if (options.bVersion) {
        fmt::print("tarvik {}\n", TARVIK_VERSION);
        return 0;
    }
    if (options.bHelp) {
        fmt::print("{}", tarvik::ToolUsage());  // asked for: standard output
        return 0;
    }
    if (options.strCommandLine.empty()) {
        fmt::print(stderr, "{}", tarvik::ToolUsage());  // a wrong call: standard error
        return 1;
    }
    // The image reader's diagnostics of the run's own checks and link pass, in
    // either front-end.
    tarvik::ResDebugToStderr(options.bDebug);
    tarvik::FrontEndSettings settings = tarvik::theApp().InitInstance(argc > 0 ? argv[0] : "tarvik");
    settings.strHeader = "Tarvik  V" TARVIK_VERSION;
    const std::string commandLine = options.strCommandLine;
    tarvik::RunOptions runOptions;
    runOptions.bStrict = options.bStrict;
    return tarvik::RunFrontEnd(
        options, settings, [&commandLine, &runOptions] { return Generation(commandLine, runOptions); }, argc, argv);
}
