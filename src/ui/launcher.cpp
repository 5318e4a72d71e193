// Program start; see launcher.h.
#include "ui/launcher.h"

#include "platform/process.h"
#include "services/localisation.h"
#include "ui/message_box.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <system_error>
#include <thread>

// Turns a command line into a program with its arguments and starts it as a separate process.
// LaunchProgram drives the steps: ProgramArguments finds where the program path ends and leaves
// the quoting to SplitCommandLine, then SpawnDetached starts the words in the given folder. A
// failure travels back as a negative process ID, which LaunchProgram turns into a message box and
// the result 0.
extern char** environ;

namespace tarvik {

namespace {

constexpr int kStartFailed = 10174;  // "Fehler beim Starten des Programms!"

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// The test for a regular file is needed because folders usually carry the execute permission too,
// so "/opt/my" could otherwise pass for a program.
bool IsExecutableFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

}  // namespace

std::vector<std::string> SplitCommandLine(std::string_view line) {
    std::vector<std::string> words;
    std::size_t i = 0;
    for (;;) {
        while (i < line.size() && IsBlank(line[i])) {
            ++i;
        }
        if (i >= line.size()) {
            return words;
        }
        std::string word;
        // The flag belongs to one word: a quote left open lets the word run to the end of the
        // line, and a bare "" still yields an empty word.
        bool quoted = false;
        while (i < line.size() && (quoted || !IsBlank(line[i]))) {
            if (line[i] == '\\') {
                std::size_t n = 0;
                while (i < line.size() && line[i] == '\\') {
                    ++n;
                    ++i;
                }
                if (i < line.size() && line[i] == '"') {
                    // Three backslashes and a quote give one backslash and a literal quote. With
                    // two, the quote is not consumed here, so the next pass treats it as a
                    // grouping or doubled quote.
                    word.append(n / 2, '\\');
                    if (n % 2 == 1) {
                        word += '"';
                        ++i;
                    }
                } else {
                    word.append(n, '\\');
                }
            } else if (line[i] == '"') {
                // Inside quotes, a doubled quote is one literal quote.
                if (quoted && i + 1 < line.size() && line[i + 1] == '"') {
                    word += '"';
                    i += 2;
                } else {
                    quoted = !quoted;
                    ++i;
                }
            } else {
                word += line[i++];
            }
        }
        words.push_back(std::move(word));
    }
}

std::vector<std::string> ProgramArguments(std::string_view line) {
    std::size_t start = 0;
    while (start < line.size() && IsBlank(line[start])) {
        ++start;
    }
    // A quoted program needs no search, as its quotes already show where it ends.
    if (start < line.size() && line[start] != '"') {
        // Try the shortest run of unquoted words that names an executable file.
        std::size_t end = start;
        // For "/opt/my tools/edit /L x" the candidates are "/opt/my", then "/opt/my tools/edit".
        // The first that is an executable file wins, and only the rest of the line is split by the
        // quoting rules. A quote ends the search.
        while (end < line.size()) {
            while (end < line.size() && !IsBlank(line[end]) && line[end] != '"') {
                ++end;
            }
            if (end < line.size() && line[end] == '"') {
                break;
            }
            const std::string candidate(line.substr(start, end - start));
            // A bare name without "/" is not tested against the current folder; it is left to the
            // PATH search in SpawnDetached.
            if (candidate.find('/') != std::string::npos && IsExecutableFile(candidate)) {
                std::vector<std::string> arguments{candidate};
                for (std::string& word : SplitCommandLine(line.substr(end))) {
                    arguments.push_back(std::move(word));
                }
                return arguments;
            }
            while (end < line.size() && IsBlank(line[end])) {
                ++end;
            }
        }
    }
    return SplitCommandLine(line);
}

long SpawnDetached(const std::vector<std::string>& arguments, const std::string& folder) {
    if (arguments.empty() || arguments.front().empty()) {
        return -1;
    }
    std::vector<char*> argv = ArgvOf(arguments);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The file actions run in the child before the program is loaded, so the caller's own
    // descriptors and working folder stay as they are.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    if (!folder.empty()) {
        posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    }
    pid_t pid = -1;
    const bool search = arguments.front().find('/') == std::string::npos;
    // Both calls return an error number instead of setting errno, so rc alone tells whether the
    // start failed.
    const int rc = search ? posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ)
                          : posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        return -1;
    }
    // The child runs on its own; a small waiter reaps it when it ends. Without a
    // thread left for the waiter (the system's limit) the child still runs and
    // counts as started; it is reaped when this process ends.
    try {
        // The process ID is captured by value because the detached thread outlives this call.
        // waitpid is repeated only when a signal interrupts it.
        std::thread([pid] {
            int status = 0;
            while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
        }).detach();
    } catch (const std::system_error&) {
    }
    return pid;
}

int LaunchProgram(const std::string& commandLine, const std::string& folder, std::uint32_t* pThreadId) {
    const long pid = SpawnDetached(ProgramArguments(commandLine), folder);
    if (pid < 0) {
        ShowMessageBox(LocalString(kStartFailed), MessageIcon::Information);
        return 0;
    }
    // Reached only after a successful start, so on failure the caller's variable keeps its old
    // value.
    if (pThreadId != nullptr) {
        *pThreadId = static_cast<std::uint32_t>(pid);
    }
    return 1;
}

}  // namespace tarvik
