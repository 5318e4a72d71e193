// A built program run as a process of its own, with an environment of the test's
// choosing: its exit code and what it wrote to standard output and error.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tarvik::test {

struct ProgramOutcome {
    int nExitCode = -1;  // -1: ended by a signal
    std::string strOut;
    std::string strErr;
};

// Runs `program` with `args`; `env` replaces or (with nullopt) removes variables of
// the test's environment. Standard output and error go through files in `scratch`.
ProgramOutcome RunProgram(const std::filesystem::path& program, const std::vector<std::string>& args,
                          const std::map<std::string, std::optional<std::string>>& env,
                          const std::filesystem::path& scratch);

}  // namespace tarvik::test
