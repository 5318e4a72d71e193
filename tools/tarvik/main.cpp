// The program `tarvik`: the tool's own options, the start-up (language, folders,
// help), then the generation run inside the front-end that the options and the
// environment select (the console or the output window).
#include "app/command_line.h"
#include "app/options.h"
#include "app/tarvik_app.h"
#include "image/res_debug.h"
#include "platform/fs.h"
#include "platform/std_streams.h"
#include "run/all_devices.h"
#include "run/build_graph.h"
#include "run/pipeline.h"
#include "run/watch.h"
#include "ui/log_model.h"
#include "ui/front_end_choice.h"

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

// The options that shape a run, for the child runs of --all (every device) and --watch (each run again).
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
    run.bDepfiles = true;
    run.bForce = options.bForce;
    return run;
}

// --all PROJECT --ninja FILE: the Ninja file of the project's devices, nothing compiled.
int WriteNinjaFile(const tarvik::ToolOptions& options, const tarvik::AllDevicesRun& run) {
    namespace fs = std::filesystem;
    std::error_code ec;
    std::vector<fs::path> devices;
    for (const fs::path& device : tarvik::DeviceFolders(options.strAllProject)) {
        devices.push_back(fs::absolute(device, ec).lexically_normal());
    }
    if (devices.empty()) {
        tarvik::PrintTo(stderr, "tarvik: '{}' holds no device folder (a folder with a Device.Set)\n",
                        options.strAllProject);
        return 1;
    }
    const fs::path program = fs::read_symlink("/proc/self/exe", ec);
    tarvik::FileReplacement file(options.strNinja);
    file.write(tarvik::NinjaFileText(ec ? std::string("tarvik") : program.string(), devices, run));
    std::string reason;
    if (!file.commit(&reason)) {
        tarvik::PrintTo(stderr, "tarvik: the Ninja file '{}' cannot be written: {}\n", options.strNinja, reason);
        return 1;
    }
    tarvik::PrintTo(stdout, "tarvik: '{}' written with {} device(s); compile them with: ninja -f {}\n",
                    options.strNinja, devices.size(), options.strNinja);
    return 0;
}

// The inspector, which draws the mask pictures (this program loads no Qt for them): beside the program when
// installed, in its tool folder in the build tree; empty when neither is there.
std::filesystem::path InspectorProgram() {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path folder = fs::read_symlink("/proc/self/exe", ec).parent_path();
    for (const fs::path& candidate :
         {folder / "tarvik-dump", folder.parent_path() / "tools" / "tarvik-dump" / "tarvik-dump"}) {
        if (!ec && tarvik::FileSystem::instance().isFile(candidate)) {
            return candidate;
        }
    }
    return {};
}

// --render DIR of --watch: the masks of the image drawn into DIR by the inspector, its index.html reloading itself.
void RenderPictures(const std::filesystem::path& image, const std::string& strFolder) {
    tarvik::FileSystem& files = tarvik::FileSystem::instance();
    const std::filesystem::path inspector = InspectorProgram();
    if (inspector.empty()) {
        tarvik::PrintTo(stderr, "tarvik: --render: tarvik-dump, which draws the masks, is not beside the program\n");
        return;
    }
    std::fflush(stdout);
    std::string error;
    const int code =
        tarvik::RunChildProcess(inspector.string(), {"tarvik-dump", "--render", strFolder, image.string()}, &error);
    if (code != 0) {
        tarvik::PrintTo(stderr, "tarvik: --render: {}\n",
                        code < 0 ? "cannot start '" + inspector.string() + "': " + error
                                 : fmt::format("tarvik-dump ended with exit code {}", code));
        return;
    }
    // The page in the browser shows each run's pictures without a click.
    const std::filesystem::path index = std::filesystem::path(strFolder) / "index.html";
    std::string html = files.readFile(index).value_or(std::string());
    const std::string reload = "<meta http-equiv=\"refresh\" content=\"2\">";
    if (html.find(reload) == std::string::npos) {
        const std::size_t head = html.find("<head>");
        html.insert(head == std::string::npos ? 0 : head + 6, head == std::string::npos ? reload + "\n" : reload);
    }
    if (!files.replaceFile(index, html, &error)) {
        tarvik::PrintTo(stderr, "tarvik: --render: cannot write '{}': {}\n", index.string(), error);
        return;
    }
    tarvik::PrintTo(stdout, "tarvik --watch: the masks drawn into '{}'\n",
                    (std::filesystem::path(strFolder) / "index.html").string());
}

// --watch: the run with the same options again and again, each a child process writing its dependency file.
int Watch(const tarvik::ToolOptions& options, const char* argv0) {
    tarvik::WatchRun watch;
    const std::optional<tarvik::CommandLinePaths> paths = tarvik::ParseCommandLinePaths(options.strCommandLine);
    watch.depfile = !options.strDepfile.empty() ? options.strDepfile
                    : paths                     ? paths->strResFile + ".d"
                                                : std::string("resourc.res.d");
    watch.args = tarvik::ChildRunArguments(AllDevicesRunOf(options, argv0));
    watch.args.insert(watch.args.end(), {"--depfile", watch.depfile.string(), options.strCommandLine});
    if (paths) {
        // Until a run has said what it reads: the device's settings, its database and the project's settings.
        watch.fallbackFiles = {std::filesystem::path(paths->strDevicePath) / "Device.Set",
                               std::filesystem::path(paths->strDevicePath) / "project.db",
                               std::filesystem::path(paths->strProjectPath) / "Project.Set"};
        for (std::filesystem::path& file : watch.fallbackFiles) {
            file = tarvik::PathAsOnDisk(file);
        }
    }
    if (!options.strRender.empty()) {
        watch.afterImage = [&options](const std::filesystem::path& image) { RenderPictures(image, options.strRender); };
    }
    return tarvik::RunWatch(watch);
}

// The program's options and its run; main adds the care for the standard streams.
int Main(int argc, char** argv) {
    const tarvik::ToolOptions options = tarvik::ParseToolOptions(argc, argv);
    if (!options.strMissingValue.empty() && options.astrUnknown.size() == 1) {
        tarvik::PrintTo(stderr, "tarvik: {}\n\n{}", options.strMissingValue, tarvik::ToolUsage());
        return 1;
    }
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
        if (options.bWatch || !options.strDepfile.empty()) {
            tarvik::PrintTo(stderr,
                            "tarvik: --all keeps each device's dependency file beside its image; give no --watch "
                            "or --depfile with it\n\n{}",
                            tarvik::ToolUsage());
            return 1;
        }
        const tarvik::AllDevicesRun run = AllDevicesRunOf(options, argc > 0 ? argv[0] : "tarvik");
        if (!options.strNinja.empty()) {
            return WriteNinjaFile(options, run);
        }
        return tarvik::RunAllDevices(options.strAllProject, run);
    }
    if (options.bForce || !options.strNinja.empty() || (!options.strRender.empty() && !options.bWatch)) {
        tarvik::PrintTo(stderr, "tarvik: --force and --ninja go with --all, --render with --watch\n\n{}",
                        tarvik::ToolUsage());
        return 1;
    }
    if (options.strCommandLine.empty()) {
        tarvik::PrintTo(stderr, "{}", tarvik::ToolUsage());  // a wrong call: standard error
        return 1;
    }
    if (options.bWatch) {
        return Watch(options, argc > 0 ? argv[0] : "tarvik");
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
    runOptions.strDepfile = options.strDepfile;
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
