// RunProgram; see program_run.h.
#include "support/program_run.h"

#include "support/temp_dir.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

// Runs a program through fork and execve: the parent builds the environment and argument arrays,
// the child redirects its streams and sets the file-size limit before the exec, and the parent
// waits for it and then reads the captured files back.
extern char** environ;

namespace tarvik::test {

ProgramOutcome RunProgram(const std::filesystem::path& program, const std::vector<std::string>& args,
                          const std::map<std::string, std::optional<std::string>>& env,
                          const std::filesystem::path& scratch, const ProgramStreams& streams) {
    std::vector<std::string> environment;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        // Compares the name before the first '='. An inherited variable named in `env` is dropped
        // here whether it is replaced or removed; the loop below adds back those with a value.
        if (!env.contains(entry.substr(0, entry.find('=')))) {
            environment.push_back(entry);
        }
    }
    for (const auto& [name, value] : env) {
        if (value) {
            environment.push_back(name + "=" + *value);
        }
    }
    // The pointers refer into the strings of `environment`, which must not grow or change from
    // here until the exec. The closing null marks the end of the array for execve.
    std::vector<char*> envp;
    for (std::string& e : environment) {
        envp.push_back(e.data());
    }
    envp.push_back(nullptr);
    std::vector<std::string> argStrings{program.string()};
    argStrings.insert(argStrings.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : argStrings) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);

    const std::string outFile = (scratch / "stdout.txt").string();
    const std::string errFile = (scratch / "stderr.txt").string();
    const pid_t pid = ::fork();
    if (pid == 0) {
        // Only calls that are safe between fork and exec.
        const auto direct = [](StreamTarget target, const char* file, int fd) {
            if (target == StreamTarget::Closed) {
                ::close(fd);
                return;
            }
            const int opened = target == StreamTarget::DevFull     ? ::open("/dev/full", O_WRONLY)
                               : target == StreamTarget::Discarded ? ::open("/dev/null", O_WRONLY)
                                                                   : ::open(file, O_WRONLY | O_CREAT | O_TRUNC, 0644);
            // If the parent had this descriptor closed, open may return `fd` itself; closing it
            // then would shut the stream just set up.
            if (opened >= 0 && opened != fd) {
                ::dup2(opened, fd);
                ::close(opened);
            }
        };
        // Both streams are opened before the file-size limit is set.
        direct(streams.eOut, outFile.c_str(), 1);
        direct(streams.eErr, errFile.c_str(), 2);
        if (streams.nFileSizeLimit) {
            ::signal(SIGXFSZ, SIG_IGN);  // ignored signals stay ignored across exec
            struct rlimit limit {};
            ::getrlimit(RLIMIT_FSIZE, &limit);
            // Lowers the soft limit alone and keeps the hard limit that getrlimit returned.
            limit.rlim_cur = static_cast<rlim_t>(*streams.nFileSizeLimit);
            ::setrlimit(RLIMIT_FSIZE, &limit);
        }
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    ProgramOutcome outcome;
    int status = 0;
    // A program that could not be executed shows up as exit code 127, from the _exit in the child.
    // A failed fork or wait leaves the defaults, -1 and signal 0.
    if (pid > 0 && ::waitpid(pid, &status, 0) == pid) {
        if (WIFEXITED(status)) {
            outcome.nExitCode = WEXITSTATUS(status);
        } else if (WIFSIGNALED(status)) {
            outcome.nSignal = WTERMSIG(status);
        }
    }
    // Read after the wait, when the program has ended; for the other targets the text stays empty.
    if (streams.eOut == StreamTarget::Captured) {
        outcome.strOut = readBytes(outFile);
    }
    if (streams.eErr == StreamTarget::Captured) {
        outcome.strErr = readBytes(errFile);
    }
    return outcome;
}

}  // namespace tarvik::test
