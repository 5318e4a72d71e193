// tarvik --watch: the device compiled by a child process of the program, then
// again whenever a file that run read changes (the prerequisites of its
// dependency file), until SIGINT or SIGTERM. One run at a time: a change while a
// run goes on is compiled by one more run after it; changes that come in a
// burst (an editor's save, a copied folder) are waited out first (`quiet`). A run is
// never cut off: a signal lets it finish, and every file it writes is replaced
// whole, so nothing is ever half-written.
#pragma once

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace tarvik {

struct WatchRun {
    std::string strProgram = "/proc/self/exe";  // what each run runs
    std::vector<std::string> args;              // its arguments, argv[0] first; they name `depfile` (--depfile)
    std::filesystem::path depfile;              // the dependency file each run writes
    // Watched while no run has written its dependency file yet (the set-up failed).
    std::vector<std::filesystem::path> fallbackFiles;
    // After each run that wrote an image: the image (the pictures of --render).
    std::function<void(const std::filesystem::path& image)> afterImage;
    std::chrono::milliseconds quiet{250};  // how long no further change must come before a run starts
    std::FILE* pOut = stdout;
};

// Runs until SIGINT or SIGTERM; 0, or 1 (after a line on standard error) when
// no watch can be set up or a run cannot start.
int RunWatch(const WatchRun& run);

// `program` with `args` (argv[0] first) as a child process that the watch's own
// signals do not end, waited for; its exit code (128 + the signal that ended it),
// or -1 with the reason in `error` when it cannot start.
int RunChildProcess(const std::string& program, const std::vector<std::string>& args, std::string* error);

}  // namespace tarvik
