// What the process-level tests of the tool's features share: the built programs
// run as processes with their output caught, and a copy of the example project
// whose device Panel1 is copied under further names, each imported with the
// real tarvik-project, with a suite settings folder of its own and a fixed
// generation time (SOURCE_DATE_EPOCH).
#pragma once

#include "services/scoped_env.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace tarvik::test {

inline const std::string kTarvik = TARVIK_BINARY_DIR "/src/tarvik";
inline const std::string kTarvikDump = TARVIK_BINARY_DIR "/tools/tarvik-dump/tarvik-dump";
inline const std::string kTarvikProject = TARVIK_BINARY_DIR "/tools/tarvik-project/tarvik-project";
inline const std::string kTarvikView = TARVIK_BINARY_DIR "/tools/tarvik-view/tarvik-view";

struct ProcessResult {
    int nExit = -1;
    std::string strOut;
    std::string strErr;
};

inline std::string ShellQuoted(const std::string& arg) {
    std::string q = "'";
    for (const char c : arg) {
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return q + "'";
}

// Runs the program with its arguments; its standard output and error go to
// files in `scratch` and come back whole. A sanitizer report gives exit code 86.
inline ProcessResult RunProgram(const std::vector<std::string>& args, const std::filesystem::path& scratch) {
    std::string cmd = "ASAN_OPTIONS=exitcode=86 UBSAN_OPTIONS=exitcode=86:halt_on_error=1";
    for (const std::string& a : args) {
        cmd += ' ' + ShellQuoted(a);
    }
    const std::filesystem::path out = scratch / "stdout.txt";
    const std::filesystem::path err = scratch / "stderr.txt";
    cmd += " >" + ShellQuoted(out.string()) + " 2>" + ShellQuoted(err.string());
    const int rc = std::system(cmd.c_str());
    ProcessResult r;
    r.nExit = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    r.strOut = readBytes(out);
    r.strErr = readBytes(err);
    return r;
}

inline std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t from = 0;
    for (std::size_t nl; (nl = text.find('\n', from)) != std::string::npos; from = nl + 1) {
        lines.push_back(text.substr(from, nl - from));
    }
    if (from < text.size()) {
        lines.push_back(text.substr(from));
    }
    return lines;
}

// Every occurrence of `from` in `text` replaced by `to`.
inline std::string ReplacedAll(std::string text, const std::string& from, const std::string& to) {
    for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size()) {
        text.replace(at, from.size(), to);
    }
    return text;
}

// A temporary folder in which the programs run as the suite starts them, for whole runs
// that are compared with reviewed texts: the suite's settings folder of its own
// (registry.ini naming the share folder and the sample plug-ins),
// a window-message folder, a fixed generation time and locale, and the folder as the
// working folder (so a relative -f keeps temporary paths out of the image).
class RunFolder {
public:
    RunFolder() {
        std::filesystem::create_directories(m_dir / "env" / "run");
        m_dir.write("env/config/KestaSoft/registry.ini", "[SOFTWARE\\KestaSoft]\nPATH=" TARVIK_SOURCE_DIR
                                                         "/share\nDEVICE=" TARVIK_BINARY_DIR "/drivers/bin\n");
    }

    // Further sections and values of the suite's settings.
    void AppendToRegistry(const std::string& lines) const {
        const std::filesystem::path file = SettingsFolder() / "registry.ini";
        m_dir.write("env/config/KestaSoft/registry.ini", readBytes(file) + lines);
    }

    const TempDir& Dir() const { return m_dir; }
    std::filesystem::path SettingsFolder() const { return m_dir / "env" / "config" / "KestaSoft"; }

    // A shell command run in the folder with the suite's settings, the fixed time and locale.
    ProcessResult Shell(const std::string& command) const {
        const std::string env = "XDG_CONFIG_HOME=" + ShellQuoted((m_dir / "env" / "config").string()) +
                                " XDG_RUNTIME_DIR=" + ShellQuoted((m_dir / "env" / "run").string()) +
                                " SOURCE_DATE_EPOCH=1700000000 LC_ALL=C.UTF-8";
        return RunProgram({"sh", "-c", "cd " + ShellQuoted(m_dir.path().string()) + " && " + env + " " + command},
                          m_dir.path() / "env");
    }

    // Text with the folders of this machine named by placeholders ($CASE, $BUILD, $SOURCE).
    std::string Normalised(std::string text) const {
        text = ReplacedAll(std::move(text), m_dir.path().string(), "$CASE");
        text = ReplacedAll(std::move(text), TARVIK_BINARY_DIR, "$BUILD");
        return ReplacedAll(std::move(text), TARVIK_SOURCE_DIR, "$SOURCE");
    }

private:
    TempDir m_dir;
};

// The example project Kesselhaus in a temporary folder with the devices named
// (each a copy of Panel1 unless it is Panel1), their databases imported.
class ExampleProject {
public:
    explicit ExampleProject(const std::vector<std::string>& devices = {"Panel1"})
        : m_config("XDG_CONFIG_HOME", (m_dir / "env" / "config").string()),
          m_runtime("XDG_RUNTIME_DIR", (m_dir / "env" / "run").string()),
          m_epoch("SOURCE_DATE_EPOCH", "1700000000") {
        namespace fs = std::filesystem;
        const fs::path example = fs::path(TARVIK_SOURCE_DIR) / "examples" / "Kesselhaus";
        fs::create_directories(Project());
        fs::copy(example / "Project.Set", Project() / "Project.Set");
        for (const std::string& device : devices) {
            fs::copy(example / "Panel1", Device(device), fs::copy_options::recursive);
            const ProcessResult imported = RunProgram(
                {kTarvikProject, "import", (Device(device) / "project.json").string(), Device(device).string()},
                m_dir.path());
            EXPECT_EQ(imported.nExit, 0) << imported.strErr;
        }
        m_dir.write("env/config/KestaSoft/registry.ini", "[SOFTWARE\\KestaSoft]\nPATH=" TARVIK_SOURCE_DIR
                                                         "/share\nDEVICE=" TARVIK_BINARY_DIR "/drivers/bin\n");
        fs::create_directories(m_dir / "env" / "run");
    }

    const TempDir& Dir() const { return m_dir; }
    std::filesystem::path Project() const { return m_dir / "Kesselhaus"; }
    std::filesystem::path Device(const std::string& name) const { return Project() / name; }
    std::filesystem::path ResourceFile(const std::string& name) const {
        return Device(name) / "resource" / "resourc.res";
    }
    // The image as it lies on disk (the run creates the folder as "Resource").
    std::filesystem::path ImageFile(const std::string& name) const { return Device(name) / "Resource" / "resourc.res"; }
    // tarvik with the arguments, then "-f" and the device's resource file.
    ProcessResult Compile(const std::string& device, std::vector<std::string> args = {"--console"}) const {
        args.insert(args.begin(), kTarvik);
        args.insert(args.end(), {"-f", ResourceFile(device).string()});
        return RunProgram(args, m_dir.path());
    }

private:
    TempDir m_dir;
    ScopedEnv m_config;
    ScopedEnv m_runtime;
    ScopedEnv m_epoch;
};

}  // namespace tarvik::test
