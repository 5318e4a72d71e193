// The watch mode; see watch.h.
#include "run/watch.h"

#include "platform/file_watch.h"
#include "platform/fs.h"
#include "platform/process.h"
#include "platform/std_streams.h"
#include "run/build_graph.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <map>
#include <optional>

extern char** environ;

namespace tarvik {

namespace fs = std::filesystem;

namespace {

// The signal that ends the watch, and the pipe that wakes the wait for it.
volatile sig_atomic_t g_bStop = 0;
int g_nWakeFd = -1;

void OnStopSignal(int) {
    g_bStop = 1;
    if (g_nWakeFd >= 0) {
        const char c = 0;
        [[maybe_unused]] const ssize_t n = ::write(g_nWakeFd, &c, 1);
    }
}

using Stamps = std::map<fs::path, std::optional<FileStamp>>;

Stamps StampsOf(const std::vector<fs::path>& files) {
    Stamps stamps;
    for (const fs::path& file : files) {
        stamps[file] = FileSystem::instance().stampOf(file);
    }
    return stamps;
}

// The first file whose stamp is not the one in `earlier` (among the files of `earlier`); empty when none.
fs::path FirstChanged(const Stamps& earlier, const Stamps& now) {
    for (const auto& [file, stamp] : earlier) {
        const auto it = now.find(file);
        if (it == now.end() || it->second != stamp) {
            return file;
        }
    }
    return {};
}

// One run as a child process; its exit code (128 + the signal that ended it), or -1 when it cannot start.
int RunOnce(const WatchRun& run, std::string* error) {
    FlushTo(run.pOut);
    return RunChildProcess(run.strProgram, run.args, error);
}

}  // namespace

int RunChildProcess(const std::string& program, const std::vector<std::string>& args, std::string* error) {
    std::vector<char*> argv = ArgvOf(args);
    // The run is never cut off by the watch's own signals (a Ctrl-C at the terminal reaches it as well).
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGTERM);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF);
    pid_t pid = -1;
    const int rc = ::posix_spawn(&pid, program.c_str(), nullptr, &attr, argv.data(), environ);
    posix_spawnattr_destroy(&attr);
    if (rc != 0) {
        *error = std::strerror(rc);
        return -1;
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            *error = std::strerror(errno);
            return -1;
        }
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}

namespace {

// Waits for a change of a watched file followed by `quiet` without one; the first
// file changed against `stamps`, empty when the watch is to end.
fs::path WaitForChange(FileChangeWatch& watch, int wakeFd, const Stamps& stamps, std::chrono::milliseconds quiet) {
    for (;;) {
        std::array<pollfd, 2> fds = {pollfd{watch.fd(), POLLIN, 0}, pollfd{wakeFd, POLLIN, 0}};
        if (g_bStop != 0) {
            return {};
        }
        if (::poll(fds.data(), fds.size(), -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            return {};
        }
        if (g_bStop != 0) {
            return {};
        }
        if ((fds[0].revents & POLLIN) == 0 || !watch.ReadEvents()) {
            continue;
        }
        // A burst of changes: wait until it is over (a file written without a pause
        // is compiled after at most 20 times the quiet time all the same).
        for (int nWaits = 0; nWaits < 20; ++nWaits) {
            pollfd more{watch.fd(), POLLIN, 0};
            const int n = ::poll(&more, 1, static_cast<int>(quiet.count()));
            if (g_bStop != 0) {
                return {};
            }
            if (n <= 0) {
                break;
            }
            watch.ReadEvents();
        }
        // Only a new stamp counts (a touch is one): a file opened for writing and closed
        // unchanged is no change.
        std::vector<fs::path> files;
        for (const auto& entry : stamps) {
            files.push_back(entry.first);
        }
        if (fs::path changed = FirstChanged(stamps, StampsOf(files)); !changed.empty()) {
            return changed;
        }
    }
}

}  // namespace

int RunWatch(const WatchRun& run) {
    FileChangeWatch watch;
    if (!watch.ok()) {
        PrintTo(stderr, "tarvik: --watch: the files cannot be watched: {}\n", watch.error());
        return 1;
    }
    std::array<int, 2> wake{-1, -1};
    if (::pipe2(wake.data(), O_CLOEXEC | O_NONBLOCK) != 0) {
        PrintTo(stderr, "tarvik: --watch: {}\n", std::strerror(errno));
        return 1;
    }
    g_nWakeFd = wake[1];
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);

    std::vector<fs::path> files = run.fallbackFiles;
    bool bAgainForChangeInRun = false;
    int nExit = 0;
    while (g_bStop == 0) {
        const Stamps before = StampsOf(files);
        std::string error;
        const int code = RunOnce(run, &error);
        if (code < 0) {
            PrintTo(stderr, "tarvik: --watch: cannot start '{}': {}\n", run.strProgram, error);
            nExit = 1;
            break;
        }
        PrintTo(run.pOut, "tarvik --watch: the run ended with exit code {}\n", code);
        const std::optional<Depfile> depfile = ReadDepfile(run.depfile);
        if (depfile) {
            files = depfile->prerequisites;
            if ((code == 0 || code == 2) && run.afterImage) {
                run.afterImage(depfile->target);
            }
        }
        watch.Watch(files);
        const Stamps after = StampsOf(files);
        if (g_bStop != 0) {
            break;
        }
        // A file changed while the run read: once more (not again and again for a run that changes its own files).
        if (const fs::path changed = FirstChanged(before, after); !changed.empty() && !bAgainForChangeInRun) {
            bAgainForChangeInRun = true;
            PrintTo(run.pOut, "tarvik --watch: '{}' changed during the run; compiling again\n", changed.string());
            continue;
        }
        bAgainForChangeInRun = false;
        PrintTo(run.pOut, "tarvik --watch: waiting for a change of {} files (Ctrl-C ends)\n", files.size());
        FlushTo(run.pOut);
        const fs::path changed = WaitForChange(watch, wake[0], after, run.quiet);
        if (changed.empty()) {
            break;
        }
        PrintTo(run.pOut, "tarvik --watch: '{}' changed; compiling again\n", changed.string());
    }
    PrintTo(run.pOut, "tarvik --watch: ended\n");
    FlushTo(run.pOut);
    g_nWakeFd = -1;
    ::close(wake[0]);
    ::close(wake[1]);
    return nExit;
}

}  // namespace tarvik
