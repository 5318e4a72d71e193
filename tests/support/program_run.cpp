// RunProgram; see program_run.h.
#include "support/program_run.h"

#include "support/temp_dir.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

// Runs a program in a forked child and collects its result through files. The parent builds the
// complete environment and argument list before the fork, so the child merely opens its two output
// files, redirects its streams and replaces itself. The parent then waits for the child and reads
// both files back.
extern char** environ;

namespace tarvik::test {

ProgramOutcome RunProgram(const std::filesystem::path& program, const std::vector<std::string>& args,
                          const std::map<std::string, std::optional<std::string>>& env,
                          const std::filesystem::path& scratch) {
    std::vector<std::string> environment;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        // The name ends at the first "=", so an entry "A=b=c" is matched as "A". Names in `env`
        // are left out here, then added below if they have a value.
        if (!env.contains(entry.substr(0, entry.find('=')))) {
            environment.push_back(entry);
        }
    }
    for (const auto& [name, value] : env) {
        if (value) {
            environment.push_back(name + "=" + *value);
        }
    }
    // These pointers refer into `environment`, which must not change from here on.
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
        const int out = ::open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(out, 1);
        ::dup2(err, 2);
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    ProgramOutcome outcome;
    int status = 0;
    // A child that could not start the program exits with 127; without a normal exit the code
    // stays -1.
    if (pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status)) {
        outcome.nExitCode = WEXITSTATUS(status);
    }
    outcome.strOut = readBytes(outFile);
    outcome.strErr = readBytes(errFile);
    return outcome;
}

}  // namespace tarvik::test
