// A run again over inputs that have not changed: it writes no file (the inputs
// it writes back into, the image, the side outputs keep their bytes and time
// stamps), and the first run after an import writes the image the second
// writes. The example's devices compiled by the real programs, as the suite
// starts them.
#include "support/temp_dir.h"
#include "tool_run.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

namespace tarvik::test {
namespace {

namespace fs = std::filesystem;

const fs::path kExample = fs::path(TARVIK_SOURCE_DIR) / "examples" / "Kesselhaus";

// What a file is on disk: its bytes, inode and modification time.
struct FileState {
    std::string bytes;
    ino_t nInode = 0;
    std::int64_t nModifiedNs = 0;
    bool operator==(const FileState&) const = default;
};

// Every regular file below `root` by its path inside it, leaving out the folder
// of the window messages and the caught output of the programs.
std::map<std::string, FileState> FilesBelow(const fs::path& root) {
    std::map<std::string, FileState> files;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(root)) {
        const std::string name = fs::relative(e.path(), root).string();
        if (!e.is_regular_file() || name.starts_with("env/run") || name == "env/stdout.txt" ||
            name == "env/stderr.txt") {
            continue;
        }
        struct stat st {};
        EXPECT_EQ(::stat(e.path().c_str(), &st), 0) << name;
        files[name] = FileState{readBytes(e.path()), st.st_ino,
                                static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
    }
    return files;
}

// The example's two devices (Panel2 on the CAN network, with its OPC file and
// the copy for the OPC server) imported in a run folder.
class RepeatRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(m_run.Dir() / "opc");
        m_run.AppendToRegistry(
            "[SOFTWARE\\morvin anlagensteuerungen GmbH\\KestaCANOPCDACE and KestaCANOPCAECE\\Configuration]\n"
            "FileName=" +
            (m_run.Dir() / "opc" / "KestaCanOPC.txt").string() + "\n");
        fs::copy(kExample, m_run.Dir() / "Kesselhaus", fs::copy_options::recursive);
        for (const char* device : {"Panel1", "Panel2"}) {
            const std::string folder = std::string("Kesselhaus/") + device;
            const ProcessResult imported = m_run.Shell(ShellQuoted(kTarvikProject) + " import " +
                                                       ShellQuoted(folder + "/project.json") + " " + folder);
            ASSERT_EQ(imported.nExit, 0) << imported.strErr;
        }
    }

    ProcessResult Compile(const std::string& device) const {
        return m_run.Shell(ShellQuoted(kTarvik) + " --console -f " +
                           ShellQuoted("Kesselhaus/" + device + "/resource/resourc.res"));
    }

    RunFolder m_run;
};

// The first run after the import enters the device fonts and keypad images; the
// run after it, and the one after that, change nothing.
TEST_F(RepeatRunTest, ARunWithNothingChangedSinceTheLastWritesNoFile) {
    std::map<std::string, ProcessResult> first;
    for (int run = 0; run < 2; ++run) {
        for (const char* device : {"Panel1", "Panel2"}) {
            first[device] = Compile(device);
            ASSERT_EQ(first[device].nExit, 0) << first[device].strErr;
        }
    }
    const std::map<std::string, FileState> before = FilesBelow(m_run.Dir().path());
    for (const char* output : {"Kesselhaus/Panel1/Resource/resourc.res", "Kesselhaus/Panel1/Resource/download.txt",
                               "Kesselhaus/Panel1/xref_fnt.txt", "Kesselhaus/Panel1/xref_txt.txt",
                               "Kesselhaus/Panel1/project.db", "Kesselhaus/Panel1/Device.Set",
                               "Kesselhaus/Panel2/Resource/KestaCanOPC.txt", "opc/KestaCanOPC.txt",
                               "env/config/KestaSoft/Tarvik.SET"}) {
        EXPECT_TRUE(before.contains(output)) << output;
    }
    // A later write would give a later time stamp.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    for (const char* device : {"Panel1", "Panel2"}) {
        const ProcessResult again = Compile(device);
        EXPECT_EQ(again.nExit, 0) << again.strErr;
        // The run reports what it reports after any run: the image "created" at the same lines.
        EXPECT_EQ(again.strOut, first[device].strOut) << device;
    }
    const std::map<std::string, FileState> after = FilesBelow(m_run.Dir().path());
    for (const auto& [name, state] : before) {
        ASSERT_TRUE(after.contains(name)) << name << " is gone";
        EXPECT_TRUE(after.at(name).bytes == state.bytes) << name << ": other bytes";
        EXPECT_EQ(after.at(name).nInode, state.nInode) << name << ": replaced";
        EXPECT_EQ(after.at(name).nModifiedNs, state.nModifiedNs) << name << ": written";
    }
    for (const auto& [name, state] : after) {
        EXPECT_TRUE(before.contains(name)) << name << " is new";
    }
}

TEST_F(RepeatRunTest, TheFirstRunAfterAnImportWritesTheImageOfTheSecond) {
    const fs::path image = m_run.Dir() / "Kesselhaus" / "Panel1" / "Resource" / "resourc.res";
    const ProcessResult first = Compile("Panel1");
    ASSERT_EQ(first.nExit, 0) << first.strErr;
    const std::string firstImage = readBytes(image);
    // The first run entered the device font into the project's font table: the second finds it there.
    const ProcessResult model = m_run.Shell(ShellQuoted(kTarvikProject) + " export Kesselhaus/Panel1 -");
    ASSERT_EQ(model.nExit, 0) << model.strErr;
    EXPECT_NE(model.strOut.find("KESSEL16B.fnt"), std::string::npos) << model.strOut;

    const ProcessResult second = Compile("Panel1");
    ASSERT_EQ(second.nExit, 0) << second.strErr;
    EXPECT_TRUE(readBytes(image) == firstImage) << "the second run wrote another image";

    // The font records: the project fonts and the entered device font by ID, the default font last.
    const ProcessResult dump = m_run.Shell(ShellQuoted(kTarvikDump) + " Kesselhaus/Panel1/Resource/resourc.res");
    ASSERT_EQ(dump.nExit, 0) << dump.strErr;
    std::vector<std::string> fonts;
    for (const std::string& line : Lines(dump.strOut)) {
        if (line.find("  font  ") != std::string::npos && line.find(" 4  font") != std::string::npos) {
            std::istringstream fields(line);
            std::string offset;
            std::string id;
            fields >> offset >> id;
            fonts.push_back(id);
        }
    }
    EXPECT_EQ(fonts, (std::vector<std::string>{"7000001", "7000002", "7032768", "7999999"})) << dump.strOut;
}

}  // namespace
}  // namespace tarvik::test
