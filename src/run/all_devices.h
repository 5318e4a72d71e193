// Every device of one project in one call: each device folder (a sub-folder of
// the project folder with a Device.Set, its name in any case) is compiled by a
// child process of the program itself, as many at a time as the machine has
// cores, from the start (the default keys they write back into the shared
// Tarvik.SET are written under its lock). The application object is one per process, so parallel runs need
// processes of their own. Each child's standard output and standard error are
// read line by line and written on with the device's name: "[Panel1] " before
// a line, or a "device" field in a JSON message object; a line is written whole,
// never mixed with another. The result is the worst of the children's exit codes.
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace tarvik {

// The device folders of a project folder in sorted order of their names.
std::vector<std::filesystem::path> DeviceFolders(const std::filesystem::path& projectFolder);

// The worse of two exit codes in the order 1 > 3 > 4 > 2 > 0; a code outside
// these (a child that crashed or could not start) is worse than all of them.
int WorseExitCode(int a, int b);

// A file of one device when several devices share one option's value:
// "out/report.json" and "Panel1" give "out/report.Panel1.json".
std::string PerDeviceFile(std::string_view file, std::string_view deviceName);

struct AllDevicesRun {
    std::string strProgram = "/proc/self/exe";  // what the children run
    std::string strArgv0 = "tarvik";            // their argv[0] (the installation folder follows it)
    bool bJson = false;
    bool bStrict = false;
    std::string strStrict;  // the filter of --strict=, passed on
    bool bDebug = false;
    std::string strBudget;      // handed to every device as it is
    std::string strSizeReport;  // per device: PerDeviceFile
    std::string strSarif;       // per device: PerDeviceFile
    bool bDepfiles = false;     // each device's dependency file beside its image (DeviceDepfile)
    bool bForce = false;        // compile also the devices that are up to date (DeviceIsUpToDate)
    unsigned nParallel = 0;     // 0: the machine's cores
    std::FILE* pOut = stdout;
    std::FILE* pErr = stderr;
};

// The arguments of a child run of this program that shape its run, argv[0] first: --console and the options
// `run` sets; with a `deviceName` the size report and the SARIF log named per device (PerDeviceFile), as --all
// writes them. --all and --watch both start their runs with them.
std::vector<std::string> ChildRunArguments(const AllDevicesRun& run, std::string_view deviceName = {});
// The arguments of the child for one device folder (argv[0] first).
std::vector<std::string> DeviceRunArguments(const AllDevicesRun& run, const std::filesystem::path& device);

// Runs every device of the project; the worst exit code, or 1 (with a line on
// pErr) when the folder holds no device folder. With bDepfiles and without
// bForce, a device whose image is up to date is not compiled (a line says so).
int RunAllDevices(const std::filesystem::path& projectFolder, const AllDevicesRun& run);

}  // namespace tarvik
