// Whole runs pinned byte for byte: the example's devices (Panel1 in UTF-16 and in the
// code page, the CAN panel Panel2 with its OPC file) and a generated project with masks,
// compiled by the real programs with a fixed generation time. Every output of a run is
// compared with the reviewed copy in tests/tools/pinned/<case>/: the image, the download
// list, the cross-reference files, the OPC file and its copy, the settings written back,
// the console's lines, the inspector's JSON of the image and the project model after the
// run. A change that moves a byte of any of them shows here; after a reviewed, intended
// change, TARVIK_UPDATE_PINNED=1 writes the new copies (then review `git diff`).
#include "large_project.h"
#include "support/temp_dir.h"
#include "tool_run.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace tarvik::test {
namespace {

namespace fs = std::filesystem;

const fs::path kPinned = fs::path(TARVIK_SOURCE_DIR) / "tests" / "tools" / "pinned";
const fs::path kExample = fs::path(TARVIK_SOURCE_DIR) / "examples" / "Kesselhaus";

// The first line where two texts differ, for the failure message.
std::string FirstDifference(const std::string& expected, const std::string& actual) {
    const std::vector<std::string> a = Lines(expected);
    const std::vector<std::string> b = Lines(actual);
    for (std::size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
        const std::string left = i < a.size() ? a[i] : "<none>";
        const std::string right = i < b.size() ? b[i] : "<none>";
        if (left != right) {
            return "line " + std::to_string(i + 1) + ":\n  pinned: " + left.substr(0, 300) +
                   "\n  now:    " + right.substr(0, 300);
        }
    }
    return "same lines, other bytes (line ends?)";
}

// One case: a project folder in a temporary folder, the device to compile and what to collect.
class PinnedRun {
public:
    PinnedRun() {
        fs::create_directories(Dir() / "opc");
        m_run.AppendToRegistry(
            "[SOFTWARE\\morvin anlagensteuerungen GmbH\\KestaCANOPCDACE and KestaCANOPCAECE\\Configuration]\n"
            "FileName=" +
            (Dir() / "opc" / "KestaCanOPC.txt").string() + "\n");
    }

    const TempDir& Dir() const { return m_run.Dir(); }
    ProcessResult Shell(const std::string& command) const { return m_run.Shell(command); }

    // Compiles `device` (relative to the case's folder, so that the image holds no temporary path)
    // and collects every output into `m_outputs` under the file names of the pinned copies.
    void CompileAndCollect(const std::string& device) {
        const ProcessResult run =
            Shell(ShellQuoted(kTarvik) + " --console -f " + ShellQuoted(device + "/resource/resourc.res"));
        m_outputs.push_back(
            {"console.txt", Normalised("exit code " + std::to_string(run.nExit) + "\n--- standard output\n" +
                                       run.strOut + "--- standard error\n" + run.strErr)});
        const fs::path folder = Dir() / device;
        Collect("resourc.res", folder / "Resource" / "resourc.res", false);
        Collect("download.txt", folder / "Resource" / "download.txt", true);
        Collect("KestaCanOPC.txt", folder / "Resource" / "KestaCanOPC.txt", true);
        Collect("opc-copy.txt", Dir() / "opc" / "KestaCanOPC.txt", true);
        Collect("xref_fnt.txt", folder / "xref_fnt.txt", true);
        Collect("xref_txt.txt", folder / "xref_txt.txt", true);
        Collect("Device.Set", folder / "Device.Set", true);
        Collect("Tarvik.SET", m_run.SettingsFolder() / "Tarvik.SET", true);
        const ProcessResult dump =
            Shell(ShellQuoted(kTarvikDump) + " --json " + ShellQuoted(device + "/Resource/resourc.res"));
        EXPECT_EQ(dump.nExit, 0) << dump.strErr;
        m_outputs.push_back({"dump.json", Normalised(dump.strOut)});
        const ProcessResult model = Shell(ShellQuoted(kTarvikProject) + " export " + ShellQuoted(device) + " -");
        EXPECT_EQ(model.nExit, 0) << model.strErr;
        m_outputs.push_back({"model.json", Normalised(model.strOut)});
    }

    // Compares every collected output with the pinned copies of `name` (or writes them).
    void ExpectPinned(const std::string& name) const {
        const fs::path folder = kPinned / name;
        if (std::getenv("TARVIK_UPDATE_PINNED") != nullptr) {
            fs::remove_all(folder);
            fs::create_directories(folder);
            for (const Output& o : m_outputs) {
                std::ofstream(folder / o.strName, std::ios::binary) << o.strBytes;
            }
            return;
        }
        std::vector<std::string> pinnedNames;
        for (const auto& entry : fs::directory_iterator(folder)) {
            pinnedNames.push_back(entry.path().filename().string());
        }
        std::vector<std::string> names;
        for (const Output& o : m_outputs) {
            names.push_back(o.strName);
            const std::string pinned = readBytes(folder / o.strName);
            if (o.strBytes == pinned) {
                continue;
            }
            if (o.strName == "resourc.res") {
                std::size_t at = 0;
                while (at < pinned.size() && at < o.strBytes.size() && pinned[at] == o.strBytes[at]) {
                    ++at;
                }
                ADD_FAILURE() << name << "/resourc.res: " << o.strBytes.size() << " bytes, pinned " << pinned.size()
                              << "; first difference at offset " << at;
            } else {
                ADD_FAILURE() << name << "/" << o.strName << ": " << FirstDifference(pinned, o.strBytes);
            }
        }
        std::sort(names.begin(), names.end());
        std::sort(pinnedNames.begin(), pinnedNames.end());
        EXPECT_EQ(names, pinnedNames) << name << ": the outputs of the run are not the pinned ones";
    }

private:
    struct Output {
        std::string strName;
        std::string strBytes;
    };

    std::string Normalised(std::string text) const { return m_run.Normalised(std::move(text)); }

    void Collect(const std::string& name, const fs::path& file, bool text) {
        if (fs::exists(file)) {
            m_outputs.push_back({name, text ? Normalised(readBytes(file)) : readBytes(file)});
        }
    }

    RunFolder m_run;
    std::vector<Output> m_outputs;
};

// The example project copied into the case's folder, the device's model imported, the
// copy's Device.Set changed by `edit` first.
void CopyExample(const PinnedRun& run, const std::string& device,
                 const std::function<void(const fs::path&)>& edit = {}) {
    fs::copy(kExample, run.Dir() / "Kesselhaus", fs::copy_options::recursive);
    const std::string folder = "Kesselhaus/" + device;
    if (edit) {
        edit(run.Dir() / folder / "Device.Set");
    }
    const ProcessResult imported =
        run.Shell(ShellQuoted(kTarvikProject) + " import " + ShellQuoted(folder + "/project.json") + " " + folder);
    ASSERT_EQ(imported.nExit, 0) << imported.strErr;
}

TEST(PinnedOutputsTest, ExamplePanel1InUtf16) {
    PinnedRun run;
    CopyExample(run, "Panel1");
    run.CompileAndCollect("Kesselhaus/Panel1");
    run.ExpectPinned("example-panel1");
}

TEST(PinnedOutputsTest, ExamplePanel1InTheCodePage) {
    PinnedRun run;
    CopyExample(run, "Panel1", [](const fs::path& deviceSet) {
        std::string text = readBytes(deviceSet);
        const std::size_t config = text.find("[Config]");
        ASSERT_NE(config, std::string::npos);
        const std::size_t lineEnd = text.find('\n', config);
        text.insert(lineEnd + 1, "UnicodeResource=0\r\n");
        std::ofstream(deviceSet, std::ios::binary) << text;
    });
    run.CompileAndCollect("Kesselhaus/Panel1");
    run.ExpectPinned("example-panel1-8bit");
}

TEST(PinnedOutputsTest, ExamplePanel2OnTheCanNetwork) {
    PinnedRun run;
    CopyExample(run, "Panel2");
    run.CompileAndCollect("Kesselhaus/Panel2");
    run.ExpectPinned("example-panel2");
}

TEST(PinnedOutputsTest, GeneratedProjectWithMasks) {
    PinnedRun run;
    bench::LargeProjectSize size;
    size.nDevices = 3;
    size.nDataPoints = 150;
    size.nTexts = 60;
    size.nLanguages = 3;
    size.nRecipes = 2;
    size.nAlarms = 24;
    size.nMenus = 2;
    size.nCalendars = 2;
    size.nFonts = 1;
    size.nMasks = 4;
    bench::CreateLargeProject(run.Dir().path(), kExample.parent_path() / "hardware" / "KP-700T" / "Hardware.xml", size);
    run.CompileAndCollect("Large/Panel1");
    run.ExpectPinned("generated");
}

}  // namespace
}  // namespace tarvik::test
