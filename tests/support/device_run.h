// A generation run of a device folder as the suite starts it: the suite's settings
// naming the sample plug-ins of the build, a window-message folder of its own, and
// the device folder as the working folder (device parameter texts may name folders
// relative to it). For the test programs that link the run.
#pragma once

#include "app/tarvik_app.h"
#include "run/pipeline.h"
#include "services/scoped_env.h"
#include "support/temp_dir.h"

#include <filesystem>

namespace tarvik::test {

// The exit code of the run of `device` (its database imported already).
inline int RunDeviceFolder(const std::filesystem::path& device) {
    namespace fs = std::filesystem;
    TempDir env;
    env.write("config/KestaSoft/registry.ini", "[SOFTWARE\\KestaSoft]\nDEVICE=" TARVIK_BINARY_DIR "/drivers/bin\n");
    fs::create_directories(env / "run");
    const ScopedEnv config("XDG_CONFIG_HOME", (env / "config").string());
    const ScopedEnv runtime("XDG_RUNTIME_DIR", (env / "run").string());
    theApp().Reset();
    const fs::path cwd = fs::current_path();
    fs::current_path(device);
    const int exitCode = RunGeneration("-f" + (device / "resource" / "resourc.res").string());
    fs::current_path(cwd);
    return exitCode;
}

}  // namespace tarvik::test
