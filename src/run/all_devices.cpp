// Every device of a project in child processes; see all_devices.h.
#include "run/all_devices.h"

#include "platform/process.h"
#include "platform/std_streams.h"
#include "platform/text.h"
#include "run/build_graph.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <deque>
#include <list>
#include <system_error>
#include <thread>

// Spawns one child process for each device folder and relays their output through pipes, all from
// a single thread. RunAllDevices fills the free places from a queue with StartChild, polls the
// open pipes, lets ReadStream cut the bytes into lines for DeviceOutput, then reaps children that
// have finished. A stream descriptor of -1 means that the stream has ended, and the loop decides
// by it what to poll and whom to wait for. The environment declared here is passed on to the
// children unchanged.
extern char** environ;

namespace tarvik {

namespace fs = std::filesystem;

namespace {

// The rank of an exit code: higher is worse.
int ExitRank(int code) {
    switch (code) {
        case 0:
            return 0;
        case 2:
            return 1;
        case 4:
            return 2;
        case 3:
            return 3;
        case 1:
            return 4;
        // Death by a signal ends up here too, since WaitForChild reports it as 128 or more.
        default:
            return 5;
    }
}

// One stream of a child: its pipe and the bytes of a line not yet ended.
struct ChildStream {
    int fd = -1;
    std::string strPending;
    bool bError = false;  // the child's standard error
};

struct Child {
    std::string strName;
    pid_t pid = -1;
    std::array<ChildStream, 2> streams;
};

class DeviceOutput {
public:
    explicit DeviceOutput(const AllDevicesRun& run) : m_run(run) {}

    // Writes one whole line of a child, marked with the device.
    void Line(const std::string& device, bool error, std::string_view line) const {
        std::string text;
        Mark(device, error, line, text);
        Write(error, text);
    }

    // Appends the line marked with the device to `text`.
    void Mark(const std::string& device, bool error, std::string_view line, std::string& text) const {
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        std::string json;
        if (error && m_run.bJson) {
            json = JsonLine(device, line);
        }
        if (json.empty()) {
            text += '[';
            text += device;
            text += "] ";
            text += line;
        } else {
            text += json;
        }
        text += '\n';
    }

    // Writes whole lines at once to the stream of the child's output or error.
    void Write(bool error, const std::string& text) const {
        std::FILE* stream = error ? m_run.pErr : m_run.pOut;
        WriteTo(stream, text);
        FlushTo(stream);
    }

private:
    // A JSON object with "device" first; empty for a line that is no object.
    static std::string JsonLine(const std::string& device, std::string_view line) {
        using json = nlohmann::ordered_json;
        // With exceptions turned off, a line that is not valid JSON yields a discarded value,
        // which is not an object either.
        const json parsed = json::parse(line, nullptr, false);
        if (!parsed.is_object()) {
            return {};
        }
        json out = {{"device", device}};
        // A "device" field of the child's own is skipped, so the folder name set above stands.
        for (const auto& [key, value] : parsed.items()) {
            if (key != "device") {
                out[key] = value;
            }
        }
        // Indent -1 keeps the object on one line. Bytes that are not valid UTF-8, possible in a
        // folder name, are replaced; the default handler would throw.
        return out.dump(-1, ' ', false, json::error_handler_t::replace);
    }

    // Held by reference, so the run's options must outlive this object.
    const AllDevicesRun& m_run;
};

bool OpenPipe(std::array<int, 2>& fds) {
    // Close-on-exec keeps the pipe ends themselves out of the spawned programs. The copies that
    // dup2 makes as descriptors 1 and 2 do not carry the flag and stay open.
    return ::pipe2(fds.data(), O_CLOEXEC) == 0;
}

// Starts the child of one device; false (with the reason in `error`) when it cannot start.
bool StartChild(const AllDevicesRun& run, const fs::path& device, Child& child, std::string* error) {
    std::array<int, 2> out{-1, -1};
    std::array<int, 2> err{-1, -1};
    if (!OpenPipe(out) || !OpenPipe(err)) {
        *error = std::strerror(errno);
        for (int fd : {out[0], out[1], err[0], err[1]}) {
            if (fd >= 0) {
                ::close(fd);
            }
        }
        return false;
    }
    const std::vector<std::string> args = DeviceRunArguments(run, device);
    std::vector<char*> argv = ArgvOf(args);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
    pid_t pid = -1;
    const int rc = ::posix_spawn(&pid, run.strProgram.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    ::close(err[1]);
    if (rc != 0) {
        *error = std::strerror(rc);
        ::close(out[0]);
        ::close(err[0]);
        return false;
    }
    child.pid = pid;
    child.streams[0].fd = out[0];
    child.streams[1].fd = err[0];
    child.streams[1].bError = true;
    return true;
}

// Reads what the stream holds; the complete lines go out at once. False at its end.
bool ReadStream(const std::string& device, ChildStream& s, const DeviceOutput& output) {
    char buf[65536];
    const ssize_t n = ::read(s.fd, buf, sizeof buf);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
        return true;
    }
    if (n <= 0) {
        if (!s.strPending.empty()) {
            output.Line(device, s.bError, s.strPending);  // the last line without its line feed
            s.strPending.clear();
        }
        ::close(s.fd);
        s.fd = -1;
        return false;
    }
    s.strPending.append(buf, static_cast<std::size_t>(n));
    // The complete lines of what was read go out in one write (each line whole, never mixed with another's).
    std::string text;
    std::size_t from = 0;
    for (std::size_t nl; (nl = s.strPending.find('\n', from)) != std::string::npos; from = nl + 1) {
        output.Mark(device, s.bError, std::string_view(s.strPending).substr(from, nl - from), text);
    }
    if (!text.empty()) {
        output.Write(s.bError, text);
    }
    s.strPending.erase(0, from);
    return true;
}

// Blocks until the child has ended. A child killed by signal 11 gives 128 + 11 = 139; a failing
// waitpid gives 1.
int WaitForChild(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            return 1;
        }
    }
    if (WIFEXITED(status)) {
        return WEXITSTATUS(status);
    }
    return 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}

}  // namespace

std::vector<fs::path> DeviceFolders(const fs::path& projectFolder) {
    std::vector<fs::path> devices;
    std::error_code ec;
    for (const fs::directory_entry& entry : fs::directory_iterator(projectFolder, ec)) {
        if (!entry.is_directory(ec)) {
            continue;
        }
        std::error_code inner;
        for (const fs::directory_entry& file : fs::directory_iterator(entry.path(), inner)) {
            if (equalsIgnoreCase(file.path().filename().string(), "Device.Set") && file.is_regular_file(inner)) {
                devices.push_back(entry.path());
                // One match is enough; without the break a folder holding both "Device.Set" and
                // "DEVICE.SET" would be listed twice.
                break;
            }
        }
    }
    // Directory order is unspecified, so sorting makes the start order repeatable. Names compare
    // byte by byte: "Panel10" comes before "Panel2".
    std::sort(devices.begin(), devices.end(),
              [](const fs::path& a, const fs::path& b) { return a.filename().string() < b.filename().string(); });
    return devices;
}

int WorseExitCode(int a, int b) {
    // On equal rank the first code stays: 139 followed by 134 gives 139.
    return ExitRank(b) > ExitRank(a) ? b : a;
}

std::string PerDeviceFile(std::string_view file, std::string_view deviceName) {
    const fs::path path(file);
    // Only the last extension counts: "a.tar.gz" becomes "a.tar.Panel1.gz", and a name without one
    // just gets ".Panel1" added.
    fs::path out =
        path.parent_path() / fmt::format("{}.{}{}", path.stem().string(), deviceName, path.extension().string());
    return out.string();
}

std::vector<std::string> ChildRunArguments(const AllDevicesRun& run, std::string_view deviceName) {
    const auto perDevice = [deviceName](const std::string& file) {
        return deviceName.empty() ? file : PerDeviceFile(file, deviceName);
    };
    std::vector<std::string> args = {run.strArgv0, "--console"};
    if (run.bJson) {
        args.emplace_back("--json");
    }
    if (run.bStrict) {
        args.emplace_back(run.strStrict.empty() ? "--strict" : "--strict=" + run.strStrict);
    }
    if (run.bDebug) {
        args.emplace_back("--debug");
    }
    if (!run.strBudget.empty()) {
        args.insert(args.end(), {"--budget", run.strBudget});
    }
    if (!run.strSizeReport.empty()) {
        args.insert(args.end(), {"--size-report", perDevice(run.strSizeReport)});
    }
    if (!run.strSarif.empty()) {
        args.insert(args.end(), {"--sarif", perDevice(run.strSarif)});
    }
    return args;
}

std::vector<std::string> DeviceRunArguments(const AllDevicesRun& run, const fs::path& device) {
    std::vector<std::string> args = ChildRunArguments(run, device.filename().string());
    args.insert(args.end(), {"-f", (device / "resource" / "resourc.res").string()});
    if (run.bDepfiles) {
        args.insert(args.end(), {"--depfile", DeviceDepfile(device).string()});
    }
    return args;
}

int RunAllDevices(const fs::path& projectFolder, const AllDevicesRun& run) {
    const std::vector<fs::path> devices = DeviceFolders(projectFolder);
    if (devices.empty()) {
        PrintTo(run.pErr, "tarvik: '{}' holds no device folder (a folder with a Device.Set)\n", projectFolder.string());
        return 1;
    }
    // A reader that went away must not end the program in the middle of a line.
    ::signal(SIGPIPE, SIG_IGN);
    const unsigned nParallel = std::max(1u, run.nParallel != 0 ? run.nParallel : std::thread::hardware_concurrency());
    const DeviceOutput output(run);
    std::deque<fs::path> waiting;
    for (const fs::path& device : devices) {
        if (run.bDepfiles && !run.bForce && DeviceIsUpToDate(device)) {
            output.Line(device.filename().string(), false,
                        "up to date: no file its last run read changed since that run began (--force compiles it)");
        } else {
            waiting.push_back(device);
        }
    }
    std::list<Child> running;
    int worst = 0;
    // Every device starts at once (as many as run at a time): the settings all
    // runs share, the default components' keys that a run writes back into
    // Tarvik.SET, are written in one replacement under the file's lock, so no
    // run loses another's keys and each reads what a single run reads (the
    // defaults are the same for every device).
    auto finish = [&](const std::string& name, int code) {
        output.Line(name, false, fmt::format("exit code {}", code));
        worst = WorseExitCode(worst, code);
    };
    while (!waiting.empty() || !running.empty()) {
        while (!waiting.empty() && running.size() < nParallel) {
            const fs::path device = waiting.front();
            waiting.pop_front();
            Child child;
            child.strName = device.filename().string();
            std::string error;
            if (!StartChild(run, device, child, &error)) {
                output.Line(child.strName, true, fmt::format("tarvik: cannot start '{}': {}", run.strProgram, error));
                finish(child.strName, 1);
                continue;
            }
            running.push_back(std::move(child));
        }
        std::vector<pollfd> fds;
        std::vector<ChildStream*> streams;
        std::vector<const Child*> owners;
        for (Child& c : running) {
            for (ChildStream& s : c.streams) {
                if (s.fd >= 0) {
                    fds.push_back(pollfd{s.fd, POLLIN, 0});
                    streams.push_back(&s);
                    owners.push_back(&c);
                }
            }
        }
        if (!fds.empty() && ::poll(fds.data(), fds.size(), -1) < 0 && errno != EINTR) {
            // Cannot wait on the pipes any more: no more output, but every child is still waited for.
            for (Child& c : running) {
                for (ChildStream& stream : c.streams) {
                    if (stream.fd >= 0) {
                        ::close(stream.fd);
                        stream.fd = -1;
                    }
                }
            }
        }
        for (std::size_t i = 0; i < fds.size(); ++i) {
            if ((fds[i].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) != 0) {
                ReadStream(owners[i]->strName, *streams[i], output);
            }
        }
        for (auto it = running.begin(); it != running.end();) {
            if (it->streams[0].fd < 0 && it->streams[1].fd < 0) {
                finish(it->strName, WaitForChild(it->pid));
                it = running.erase(it);
            } else {
                ++it;
            }
        }
    }
    return worst;
}

}  // namespace tarvik
