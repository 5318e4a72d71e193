// The standard streams of every program; see std_streams.h.
#include "platform/std_streams.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <exception>
#include <iostream>
#include <string>
#include <system_error>

namespace tarvik {

namespace {

int g_nStdoutErrno = 0;        // the reason of the first failed write to standard output
bool g_bStdoutClosed = false;  // the caller closed standard output: that is the reason of a failure

// Opens `fd` on the first device that opens when the caller closed it; true when it was closed.
bool StandIn(int fd, std::initializer_list<const char*> devices, int flags) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) {
        return false;
    }
    for (const char* device : devices) {
        const int opened = ::open(device, flags | O_CLOEXEC);
        if (opened < 0) {
            continue;
        }
        if (opened != fd) {  // the lowest free number is `fd` unless a lower one was closed too
            ::dup2(opened, fd);
            ::close(opened);
        } else {
            ::fcntl(fd, F_SETFD, 0);  // a standard stream goes on to the programs started
        }
        break;
    }
    return true;
}

}  // namespace

void GuardStandardStreams() {
    StandIn(STDIN_FILENO, {"/dev/null"}, O_RDONLY);
    g_bStdoutClosed = StandIn(STDOUT_FILENO, {"/dev/full", "/dev/null"}, O_WRONLY);
    StandIn(STDERR_FILENO, {"/dev/full", "/dev/null"}, O_WRONLY);
}

bool WriteTo(std::FILE* stream, std::string_view text) noexcept {
    if (text.empty()) {
        return true;
    }
    errno = 0;
    const bool written = std::fwrite(text.data(), 1, text.size(), stream) == text.size();
    if (!written && stream == stdout && g_nStdoutErrno == 0) {
        g_nStdoutErrno = errno != 0 ? errno : EIO;
    }
    return written;
}

bool FlushTo(std::FILE* stream) noexcept {
    errno = 0;
    const bool flushed = std::fflush(stream) == 0;
    if (!flushed && stream == stdout && g_nStdoutErrno == 0) {
        g_nStdoutErrno = errno != 0 ? errno : EIO;
    }
    return flushed;
}

int FinishStandardOutput(std::string_view program, int exitCode) noexcept {
    errno = 0;
    const bool flushed = std::fflush(stdout) == 0;  // first: the flush of std::cout would flush it too
    const int flushErrno = errno;
    try {
        std::cout.flush();
    } catch (...) {  // an exception mask set by someone: the state below still tells
    }
    if (flushed && std::ferror(stdout) == 0 && !std::cout.bad()) {
        return exitCode;
    }
    const int reason = g_bStdoutClosed          ? EBADF
                       : g_nStdoutErrno != 0    ? g_nStdoutErrno
                       : !flushed && flushErrno ? flushErrno
                                                : 0;
    try {
        std::string line = std::string(program) + ": cannot write standard output";
        if (reason != 0) {
            line += std::string(": ") + std::strerror(reason);
        }
        line += '\n';
        WriteTo(stderr, line);
    } catch (...) {  // no memory for the line: the exit code still says it
    }
    return kExitStandardOutputLost;
}

int RunProgramMain(std::string_view program, const std::function<int()>& body) noexcept {
    GuardStandardStreams();
    int exitCode = 1;
    try {
        exitCode = body();
    } catch (const std::exception& e) {  // a print that threw on a stream that failed, or no memory left
        try {
            WriteTo(stderr, fmt::format("{}: {}\n", program, e.what()));
        } catch (...) {
        }
        exitCode = 1;
    } catch (...) {  // nothing of ours throws anything else: still no abort
        exitCode = 1;
    }
    return FinishStandardOutput(program, exitCode);
}

}  // namespace tarvik
