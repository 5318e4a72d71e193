// The program `tarvik`: the tool's own options, the start-up (language, folders,
// help), then the generation run inside the front-end that the options and the
// environment select (the console or the output window).
#include "app/options.h"
#include "app/tarvik_app.h"
#include "image/res_debug.h"
#include "platform/std_streams.h"
#include "run/all_devices.h"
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

// --all: every device as a child process of this program with the options that shape a run.
tarvik::AllDevicesRun AllDevicesRunOf(const tarvik::ToolOptions& options, const char* argv0) {
    tarvik::AllDevicesRun run;
    run.strArgv0 = argv0;
    run.bJson = options.bJson;
    run.bStrict = options.bStrict;
    run.strStrict = options.strStrict;
    run.bDebug = options.bDebug;
    run.strBudget = options.strBudget;
    run.strSizeReport = options.strSizeReport;
    run.strSarif = options.strSarif;
    return run;
}

// The program's options and its run; main adds the care for the standard streams.
int Main(int argc, char** argv) {
    const tarvik::ToolOptions options = tarvik::ParseToolOptions(argc, argv);
    if (!options.astrUnknown.empty()) {
        const std::string& wrong = options.astrUnknown.front();
        if (wrong.starts_with("--")) {
            tarvik::PrintTo(stderr, "tarvik: unknown option '{}'\n\n{}", wrong, tarvik::ToolUsage());
        } else {
            tarvik::PrintTo(stderr,
                            "tarvik: '{}': write the path after the switch without '=' (-fPATH or -f PATH)\n\n{}",
                            wrong, tarvik::ToolUsage());
        }
        return 1;
    }
    if (options.bVersion) {
        tarvik::PrintTo(stdout, "tarvik {}\n", TARVIK_VERSION);
        return 0;
    }
    if (options.bHelp) {
        tarvik::PrintTo(stdout, "{}", tarvik::ToolUsage());  // asked for: standard output
        return 0;
    }
    if (!options.strAllProject.empty()) {
        if (!options.strCommandLine.empty()) {
            tarvik::PrintTo(stderr, "tarvik: --all compiles the devices of a project; give no -f with it\n\n{}",
                            tarvik::ToolUsage());
            return 1;
        }
        return tarvik::RunAllDevices(options.strAllProject, AllDevicesRunOf(options, argc > 0 ? argv[0] : "tarvik"));
    }
    if (options.strCommandLine.empty()) {
        tarvik::PrintTo(stderr, "{}", tarvik::ToolUsage());  // a wrong call: standard error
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
    runOptions.strStrict = options.strStrict;
    runOptions.strSizeReport = options.strSizeReport;
    runOptions.strBudget = options.strBudget;
    runOptions.strSarif = options.strSarif;
    runOptions.strToolVersion = TARVIK_VERSION;
    tarvik::FrontEndChoice frontEnd;
    frontEnd.bConsole = options.bConsole;
    frontEnd.bJson = options.bJson;
    frontEnd.bWindow = options.bWindow;
    return tarvik::RunFrontEnd(
        frontEnd, settings, [&commandLine, &runOptions] { return Generation(commandLine, runOptions); }, argc, argv);
}

}  // namespace

// Standard output and error that cannot be written never abort the program
// (platform/std_streams.h); output lost on standard output gives exit code 1.
int main(int argc, char** argv) {
    return tarvik::RunProgramMain("tarvik", [argc, argv] { return Main(argc, argv); });
}
