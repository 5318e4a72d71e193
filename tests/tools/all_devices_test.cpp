// tarvik --all: every device folder of a project in child processes, each line
// marked with its device, the images byte for byte those of single runs, and
// the worst exit code.
#include "run/all_devices.h"
#include "services/scoped_env.h"
#include "tool_run.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <map>

namespace tarvik {
namespace {

namespace fs = std::filesystem;

// The cases chain the codes from best to worst as 0, 2, 4, 3, 1, which is not their numeric order:
// 3 beats 4, and 1 beats 3. The code 86, outside that chain, beats even 1.
TEST(AllDevicesTest, WorseExitCodeFollowsTheOrder) {
    const struct {
        int a, b, worse;
    } cases[] = {
        {0, 2, 2}, {2, 4, 4}, {4, 3, 3}, {3, 1, 1}, {1, 0, 1}, {2, 0, 2}, {1, 86, 86}, {0, 0, 0},
    };
    // Both argument orders are checked because the result must not depend on which device finishes
    // first.
    for (const auto& c : cases) {
        EXPECT_EQ(WorseExitCode(c.a, c.b), c.worse) << c.a << " " << c.b;
        EXPECT_EQ(WorseExitCode(c.b, c.a), c.worse) << c.b << " " << c.a;
    }
}

TEST(AllDevicesTest, DeviceFoldersHoldADeviceSetInAnyCaseAndComeSorted) {
    test::TempDir dir;
    dir.write("proj/Zeta/Device.Set", "[Config]\n");
    dir.write("proj/alpha/DEVICE.SET", "[Config]\n");
    dir.write("proj/Mid/device.set", "[Config]\n");
    dir.write("proj/NoDevice/Project.Set", "[Config]\n");
    // This one lies directly in the project folder, so it must not turn the project itself into a
    // device.
    dir.write("proj/Device.Set", "[Config]\n");  // a file, not a folder
    dir.write("proj/Folder/Device.Set/x", "");   // a folder named like the file
    std::vector<std::string> names;
    for (const fs::path& p : DeviceFolders(dir / "proj")) {
        names.push_back(p.filename().string());
    }
    // The order is by character code, not alphabetical without case: the capital Z sorts before
    // the small a.
    EXPECT_EQ(names, (std::vector<std::string>{"Mid", "Zeta", "alpha"}));
    // A folder that does not exist gives an empty list, not an exception.
    EXPECT_TRUE(DeviceFolders(dir / "missing").empty());
}

TEST(AllDevicesTest, PerDeviceFilesAndChildArguments) {
    EXPECT_EQ(PerDeviceFile("out/report.json", "Panel1"), "out/report.Panel1.json");
    EXPECT_EQ(PerDeviceFile("sarif", "P"), "sarif.P");
    AllDevicesRun run;
    run.strArgv0 = "tarvik";
    run.bJson = true;
    run.strBudget = "b.txt";
    run.strSarif = "/x/run.sarif";
    EXPECT_EQ(DeviceRunArguments(run, "/p/Panel1"),
              (std::vector<std::string>{"tarvik", "--console", "--json", "--budget", "b.txt", "--sarif",
                                        "/x/run.Panel1.sarif", "-f", "/p/Panel1/resource/resourc.res"}));
    // A run of --watch: the same options, the files named as given, the strictness with its filter.
    run.bStrict = true;
    run.strStrict = "RG0003,RG1999";
    run.bDebug = true;
    run.strSizeReport = "size.json";
    EXPECT_EQ(ChildRunArguments(run),
              (std::vector<std::string>{"tarvik", "--console", "--json", "--strict=RG0003,RG1999", "--debug",
                                        "--budget", "b.txt", "--size-report", "size.json", "--sarif",
                                        "/x/run.sarif"}));
}

// The key=value lines of a settings file, each after its section's name, sorted.
std::vector<std::string> SettingsLines(const fs::path& file) {
    std::vector<std::string> lines;
    std::string section;
    for (const std::string& line : test::Lines(test::readBytes(file))) {
        if (line.starts_with("[")) {
            section = line;
        } else if (!line.empty()) {
            lines.push_back(section + line);
        }
    }
    std::sort(lines.begin(), lines.end());
    return lines;
}

TEST(AllDevicesTest, FourDevicesGiveTheImagesOfTheirSingleRuns) {
    // The image carries the time of its generation: one fixed time for every run
    // (without it, runs a second apart give other bytes).
    const test::ScopedEnv epoch("SOURCE_DATE_EPOCH", "1700000000");
    const std::vector<std::string> names = {"Panel1", "Panel2", "Panel3", "Panel4"};
    test::ExampleProject project(names);
    // A run changes its project's tables (device fonts are entered): the single
    // runs start from the same databases as the parallel one.
    const fs::path before = project.Dir() / "before";
    fs::copy(project.Project(), before, fs::copy_options::recursive);
    const test::ProcessResult all =
        test::RunProgram({test::kTarvik, "--all", project.Project().string()}, project.Dir().path());
    ASSERT_EQ(all.nExit, 0) << all.strErr;
    EXPECT_EQ(all.strErr, "");

    std::map<std::string, std::string> images;
    std::map<std::string, int> lines;
    for (const std::string& line : test::Lines(all.strOut)) {
        const std::size_t close = line.find("] ");
        ASSERT_TRUE(line.starts_with("[") && close != std::string::npos) << line;
        const std::string device = line.substr(1, close - 1);
        ASSERT_NE(std::find(names.begin(), names.end(), device), names.end()) << line;
        // Every line of a device names its own resource file, never another's.
        for (const std::string& other : names) {
            if (other != device && line.find("/" + other + "/") != std::string::npos) {
                ADD_FAILURE() << line;
            }
        }
        ++lines[device];
    }
    // The four runs, started together, wrote their defaults into one fresh
    // Tarvik.SET at the same time: it holds what a single run writes, no key
    // lost, byte for byte.
    const fs::path settings = project.Dir() / "env" / "config" / "KestaSoft" / "Tarvik.SET";
    const std::vector<std::string> parallelSettings = SettingsLines(settings);
    const std::string parallelBytes = test::readBytes(settings);
    EXPECT_GT(parallelSettings.size(), 100u);
    fs::remove(settings);
    for (const std::string& name : names) {
        images[name] = test::readBytes(project.ImageFile(name));
        ASSERT_GT(images[name].size(), 615u) << name;
        EXPECT_GT(lines[name], 10) << name;
        EXPECT_NE(all.strOut.find("[" + name + "] exit code 0\n"), std::string::npos);
    }
    fs::remove_all(project.Project());
    fs::copy(before, project.Project(), fs::copy_options::recursive);
    for (const std::string& name : names) {
        const test::ProcessResult single = project.Compile(name);
        ASSERT_EQ(single.nExit, 0) << single.strErr;
        EXPECT_TRUE(test::readBytes(project.ImageFile(name)) == images[name]) << name << " differs from its single run";
        // The console lines of the single run are the device's lines of the parallel one.
        std::string mine;
        for (const std::string& line : test::Lines(all.strOut)) {
            if (line.starts_with("[" + name + "] ") && line != "[" + name + "] exit code 0") {
                mine += line.substr(name.size() + 3) + "\n";
            }
        }
        EXPECT_EQ(mine, single.strOut) << name;
    }
    EXPECT_EQ(SettingsLines(settings), parallelSettings);
    EXPECT_TRUE(test::readBytes(settings) == parallelBytes) << "the settings differ from a single run's";
}

TEST(AllDevicesTest, TheWorstExitCodeWinsAndJsonObjectsNameTheirDevice) {
    test::ExampleProject project({"Panel1"});
    project.Dir().write("Kesselhaus/Broken/DEVICE.SET", "[Config]\n");  // no hardware description: set-up fails
    const fs::path sarif = project.Dir() / "logs" / "run.sarif";
    // Only the folder is created; the logs checked below have the device name inserted, such as
    // run.Panel1.sarif.
    fs::create_directories(sarif.parent_path());
    const test::ProcessResult all =
        test::RunProgram({test::kTarvik, "--json", "--sarif", sarif.string(), "--all", project.Project().string()},
                         project.Dir().path());
    // Panel1 ends with 0 and Broken with 1, and the worse of the two becomes the exit code of the
    // whole run.
    EXPECT_EQ(all.nExit, 1);
    // Each device writes its own log; the one whose set-up failed says so.
    EXPECT_NE(test::readBytes(project.Dir() / "logs" / "run.Panel1.sarif").find("\"exitCode\": 0"), std::string::npos);
    EXPECT_NE(test::readBytes(project.Dir() / "logs" / "run.Broken.sarif").find("\"exitCode\": 1"), std::string::npos);
    EXPECT_NE(all.strOut.find("[Broken] exit code 1\n"), std::string::npos) << all.strOut;
    EXPECT_NE(all.strOut.find("[Panel1] exit code 0\n"), std::string::npos) << all.strOut;
    const std::vector<std::string> errors = test::Lines(all.strErr);
    ASSERT_EQ(errors.size(), 1u) << all.strErr;
    // With exceptions switched off, text that is not JSON gives a discarded value, so the next
    // check fails and shows the line.
    const nlohmann::json box = nlohmann::json::parse(errors[0], nullptr, false);
    ASSERT_TRUE(box.is_object()) << errors[0];
    EXPECT_EQ(box["device"], "Broken");
    EXPECT_TRUE(box.contains("messageBox"));
    // The failure of one device does not keep the other from writing its image.
    EXPECT_EQ(test::readBytes(project.ImageFile("Panel1")).empty(), false);
}

TEST(AllDevicesTest, AProjectWithoutDevicesAndAnAllWithAResourceFileAreRefused) {
    test::TempDir dir;
    fs::create_directories(dir / "empty");
    EXPECT_EQ(test::RunProgram({test::kTarvik, "--all", (dir / "empty").string()}, dir.path()).nExit, 1);
    EXPECT_EQ(
        test::RunProgram({test::kTarvik, "--all", (dir / "empty").string(), "-f", "/x/y/z.res"}, dir.path()).nExit, 1);
    // --all without a project folder is refused with the same exit code 1.
    EXPECT_EQ(test::RunProgram({test::kTarvik, "--all"}, dir.path()).nExit, 1);
}

}  // namespace
}  // namespace tarvik
