// Helpers of the launch and help tests: an installation folder whose editor is
// the argument-recording test program, and a private runtime folder for the
// window messages.
#pragma once

#include "support/temp_dir.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace tarvik::test {

// `<root>/<name>` with Orbelle/Tessaly linked to the recording program.
inline std::filesystem::path MakeInstallFolder(const TempDir& root, const std::string& name) {
    const std::filesystem::path folder = root / name;
    std::filesystem::create_directories(folder / "Orbelle");
    std::filesystem::create_symlink(TARVIK_RECORD_ARGS, folder / "Orbelle" / "Tessaly");
    return folder;
}

// The lines the recording program wrote (its working folder first), once it has.
inline std::optional<std::vector<std::string>> WaitForRecordedArgs(
    const std::filesystem::path& program, std::chrono::seconds timeout = std::chrono::seconds(10)) {
    const std::filesystem::path file = program.native() + ".args";
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!std::filesystem::exists(file)) {
        if (std::chrono::steady_clock::now() > deadline) {
            return std::nullopt;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::istringstream in(readBytes(file));
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// Sets an environment variable for a scope.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value) : m_name(name) {
        if (const char* old = std::getenv(name)) {
            m_old = old;
        }
        setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv() {
        if (m_old) {
            setenv(m_name, m_old->c_str(), 1);
        } else {
            unsetenv(m_name);
        }
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* m_name;
    std::optional<std::string> m_old;
};

}  // namespace tarvik::test
