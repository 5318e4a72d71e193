// A built program run as a process of its own, with an environment of the test's
// choosing: its exit code and what it wrote to standard output and error.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tarvik::test {

struct ProgramOutcome {
    int nExitCode = -1;  // -1: ended by a signal
    int nSignal = 0;     // the signal that ended it; 0 when it exited
    std::string strOut;
    std::string strErr;
};

// Where a standard stream of the program goes: a file in `scratch` whose bytes
// come back, /dev/full (every write fails with "No space left on device"),
// /dev/null (written and dropped, beyond any file-size limit), or nowhere (the
// descriptor closed, as the shell's `2>&-`).
enum class StreamTarget { Captured, DevFull, Discarded, Closed };

struct ProgramStreams {
    StreamTarget eOut = StreamTarget::Captured;
    StreamTarget eErr = StreamTarget::Captured;
    // The largest file the program may write (RLIMIT_FSIZE, SIGXFSZ ignored, so that a
    // write beyond it fails with EFBIG); nothing: no limit of ours.
    std::optional<std::uint64_t> nFileSizeLimit;
};

// Runs `program` with `args`; `env` replaces or (with nullopt) removes variables of
// the test's environment. Standard output and error go through files in `scratch`,
// or where `streams` sends them.
ProgramOutcome RunProgram(const std::filesystem::path& program, const std::vector<std::string>& args,
                          const std::map<std::string, std::optional<std::string>>& env,
                          const std::filesystem::path& scratch, const ProgramStreams& streams = {});

}  // namespace tarvik::test
