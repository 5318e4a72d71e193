// The program inside build systems, with the real programs: the dependency file
// of a run against the files the process really opened (strace), --all skipping
// the devices that are up to date, the Ninja file under the real ninja, and the
// watch mode compiling again after a change and ending on SIGINT.
#include "run/build_graph.h"
#include "tool_run.h"

#include <sqlite3.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <thread>

extern char** environ;

namespace tarvik {
namespace {

namespace fs = std::filesystem;

// The regular files a traced process opened to read them (strace -e trace=openat
// lines): read-only, or read-write without creating (the database); the system's
// own folders left out.
std::set<fs::path> FilesOpenedToRead(const std::string& trace) {
    static const std::regex line(R"re(openat\(AT_FDCWD, "((?:[^"\\]|\\.)*)", ([A-Z_|]+)[,) ])re");
    std::set<fs::path> files;
    for (const std::string& l : test::Lines(trace)) {
        std::smatch m;
        if (l.find("= -1 ") != std::string::npos || !std::regex_search(l, m, line)) {
            continue;
        }
        const std::string flags = m[2];
        const bool bRead = flags.find("O_RDONLY") != std::string::npos ||
                           (flags.find("O_RDWR") != std::string::npos && flags.find("O_CREAT") == std::string::npos);
        const fs::path file = fs::absolute(std::string(m[1])).lexically_normal();
        const std::string name = file.string();
        if (!bRead || flags.find("O_DIRECTORY") != std::string::npos || !fs::is_regular_file(file)) {
            continue;
        }
        bool bSystem = false;
        for (const char* system : {"/usr/", "/lib/", "/lib64/", "/etc/", "/proc/", "/sys/", "/dev/"}) {
            bSystem = bSystem || name.starts_with(system);
        }
        if (!bSystem) {
            files.insert(file);
        }
    }
    return files;
}

TEST(BuildGraphRunTest, TheDependencyFileListsEveryFileTheRunOpened) {
    test::ExampleProject project;
    const fs::path scratch = project.Dir().path();
    if (test::RunProgram({"strace", "-o", "/dev/null", "true"}, scratch).nExit != 0) {
        GTEST_SKIP() << "strace cannot trace a process here";
    }
    const fs::path depfile = project.Dir() / "run.d";
    const fs::path trace = project.Dir() / "trace.txt";
    // (The leak check of a sanitizer build cannot run under a tracer.) In English, so that the run reads
    // its language catalog (German is the program's own).
    const test::ProcessResult run =
        test::RunProgram({"env", "ASAN_OPTIONS=exitcode=86:detect_leaks=0", "LC_MESSAGES=en_US.UTF-8", "strace", "-f", "-s", "4096", "-e",
                          "trace=openat", "-o", trace.string(), test::kTarvik, "--console", "--depfile",
                          depfile.string(), "-f", project.ResourceFile("Panel1").string()},
                         scratch);
    ASSERT_EQ(run.nExit, 0) << run.strErr;
    const std::optional<Depfile> written = ReadDepfile(depfile);
    ASSERT_TRUE(written);
    const fs::path image = project.ImageFile("Panel1");
    EXPECT_EQ(written->target, image);
    // What the run opened to read, but its own outputs: an earlier image (its checksum for
    // the download list) and download list (checked for a stale line).
    std::set<fs::path> opened = FilesOpenedToRead(test::readBytes(trace));
    opened.erase(image);
    opened.erase(image.parent_path() / "download.txt");
    const std::set<fs::path> listed(written->prerequisites.begin(), written->prerequisites.end());
    EXPECT_EQ(listed.size(), written->prerequisites.size());  // each once
    std::vector<fs::path> unlisted, unopened;
    std::set_difference(opened.begin(), opened.end(), listed.begin(), listed.end(), std::back_inserter(unlisted));
    std::set_difference(listed.begin(), listed.end(), opened.begin(), opened.end(), std::back_inserter(unopened));
    EXPECT_TRUE(unlisted.empty()) << "opened, not listed: " << ::testing::PrintToString(unlisted);
    EXPECT_TRUE(unopened.empty()) << "listed, not opened: " << ::testing::PrintToString(unopened);
    // Every kind of input is among them.
    const fs::path device = project.Device("Panel1");
    for (const fs::path& file :
         {device / "Device.Set", project.Project() / "Project.Set", device / "project.db",
          device / "Hardware" / "Hardware.xml", device / "Hardware" / "Palette.pal", device / "Bitmaps" / "pumpe.gif",
          device / "Fonts" / "Kessel16.fnt", device / "keypads" / "keypad_num.xml", device / "MENUS" / "hauptmenue.mnu",
          device / "Alarm.adf", device / "Recipe" / "Kessel1.rdf", device / "datenlogger" / "datenlogger.log",
          project.Dir() / "env" / "config" / "KestaSoft" / "Tarvik.SET",
          project.Dir() / "env" / "config" / "KestaSoft" / "registry.ini",
          fs::path(TARVIK_BINARY_DIR) / "drivers" / "bin" / "SIMPLC.dll",
          fs::path(TARVIK_SOURCE_DIR) / "share" / "lang" / "ENU.txt"}) {
        EXPECT_EQ(listed.count(file), 1u) << file;
    }
}

// The devices of a lines of --all that were compiled, and those it found up to date.
struct AllResult {
    std::set<std::string> compiled;
    std::set<std::string> upToDate;
};
AllResult DevicesOf(const test::ProcessResult& all) {
    AllResult r;
    static const std::regex compiled(R"(^\[(\w+)\] exit code 0$)");
    static const std::regex upToDate(R"(^\[(\w+)\] up to date: )");
    for (const std::string& line : test::Lines(all.strOut)) {
        std::smatch m;
        if (std::regex_search(line, m, compiled)) {
            r.compiled.insert(m[1]);
        } else if (std::regex_search(line, m, upToDate)) {
            r.upToDate.insert(m[1]);
        }
    }
    return r;
}

// A text of the device's database changed, as the suite's editor changes it.
void ChangeAText(const fs::path& database) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(database.c_str(), &db), SQLITE_OK);
    char* error = nullptr;
    EXPECT_EQ(sqlite3_exec(db,
                           "UPDATE texts SET text = text || ' (neu)' WHERE (language, id) = "
                           "(SELECT language, id FROM texts ORDER BY language, id LIMIT 1)",
                           nullptr, nullptr, &error),
              SQLITE_OK)
        << (error != nullptr ? error : "");
    sqlite3_free(error);
    EXPECT_EQ(sqlite3_changes(db), 1);
    sqlite3_close(db);
}

TEST(BuildGraphRunTest, AllSkipsTheDevicesThatAreUpToDateAndForceCompilesThem) {
    test::ExampleProject project({"Panel1", "Panel2"});
    const std::vector<std::string> all = {test::kTarvik, "--all", project.Project().string()};
    test::ProcessResult first = test::RunProgram(all, project.Dir().path());
    ASSERT_EQ(first.nExit, 0) << first.strErr;
    EXPECT_EQ(DevicesOf(first).compiled, (std::set<std::string>{"Panel1", "Panel2"}));
    EXPECT_TRUE(fs::is_regular_file(project.Device("Panel1") / "Resource" / "resourc.res.d"));
    // The first run after an import enters the device fonts into the database: that
    // run's image is older than its database, so the next run may compile again.
    ASSERT_EQ(test::RunProgram(all, project.Dir().path()).nExit, 0);
    const test::ProcessResult second = test::RunProgram(all, project.Dir().path());
    ASSERT_EQ(second.nExit, 0) << second.strOut;
    EXPECT_EQ(DevicesOf(second).upToDate, (std::set<std::string>{"Panel1", "Panel2"})) << second.strOut;
    EXPECT_TRUE(DevicesOf(second).compiled.empty()) << second.strOut;
    // A bitmap touched without a change: Panel1 is compiled again, its image keeps
    // its bytes and its time, and the next run knows it is up to date.
    const fs::path bitmap = project.Device("Panel1") / "Bitmaps" / "alarm.bmp";
    fs::last_write_time(bitmap, fs::file_time_type::clock::now());
    const auto imageTime = fs::last_write_time(project.ImageFile("Panel1"));
    const test::ProcessResult touched = test::RunProgram(all, project.Dir().path());
    EXPECT_EQ(DevicesOf(touched).compiled, std::set<std::string>{"Panel1"}) << touched.strOut;
    EXPECT_EQ(fs::last_write_time(project.ImageFile("Panel1")), imageTime);
    const test::ProcessResult settled = test::RunProgram(all, project.Dir().path());
    EXPECT_EQ(DevicesOf(settled).upToDate, (std::set<std::string>{"Panel1", "Panel2"})) << settled.strOut;
    ChangeAText(project.Device("Panel2") / "project.db");
    const test::ProcessResult third = test::RunProgram(all, project.Dir().path());
    EXPECT_EQ(DevicesOf(third).compiled, std::set<std::string>{"Panel2"}) << third.strOut;
    EXPECT_EQ(DevicesOf(third).upToDate, std::set<std::string>{"Panel1"}) << third.strOut;
    std::vector<std::string> forced = all;
    forced.emplace_back("--force");
    const test::ProcessResult fourth = test::RunProgram(forced, project.Dir().path());
    EXPECT_EQ(DevicesOf(fourth).compiled, (std::set<std::string>{"Panel1", "Panel2"})) << fourth.strOut;
}

TEST(BuildGraphRunTest, NinjaCompilesExactlyTheDeviceWhoseTextChanged) {
    test::ExampleProject project({"Panel1", "Panel2", "Panel3"});
    const fs::path ninjaFile = project.Dir() / "build.ninja";
    const test::ProcessResult written = test::RunProgram(
        {test::kTarvik, "--all", project.Project().string(), "--ninja", ninjaFile.string()}, project.Dir().path());
    ASSERT_EQ(written.nExit, 0) << written.strErr;
    EXPECT_FALSE(fs::exists(project.ImageFile("Panel1")));  // written, nothing compiled
    const std::string ninja = "ninja -f " + test::ShellQuoted(ninjaFile.string()) + " -j 3";
    auto built = [&] {
        const test::ProcessResult r = test::RunProgram({"sh", "-c", ninja}, project.Dir().path());
        EXPECT_EQ(r.nExit, 0) << r.strOut << r.strErr;
        std::set<std::string> devices;
        static const std::regex edge(R"(\] tarvik (\w+)$)");
        for (const std::string& line : test::Lines(r.strOut)) {
            std::smatch m;
            if (std::regex_search(line, m, edge)) {
                devices.insert(m[1]);
            }
        }
        return std::make_pair(devices, r.strOut);
    };
    EXPECT_EQ(built().first, (std::set<std::string>{"Panel1", "Panel2", "Panel3"}));
    built();  // the first run after an import entered the device fonts into each database
    const auto [none, noneOut] = built();
    EXPECT_TRUE(none.empty()) << noneOut;
    EXPECT_NE(noneOut.find("no work to do"), std::string::npos) << noneOut;
    const std::string panel1 = test::readBytes(project.ImageFile("Panel1"));
    const std::string panel2 = test::readBytes(project.ImageFile("Panel2"));
    const std::string panel3 = test::readBytes(project.ImageFile("Panel3"));
    ChangeAText(project.Device("Panel2") / "project.db");
    const auto [changed, changedOut] = built();
    EXPECT_EQ(changed, std::set<std::string>{"Panel2"}) << changedOut;
    EXPECT_EQ(test::readBytes(project.ImageFile("Panel1")), panel1);
    EXPECT_EQ(test::readBytes(project.ImageFile("Panel3")), panel3);
    EXPECT_NE(test::readBytes(project.ImageFile("Panel2")), panel2);
}

// Waits until the file holds `text` `n` times (at most a minute, the bound of a failure); whether it did.
bool WaitForText(const fs::path& file, const std::string& text, std::size_t n) {
    for (int i = 0; i < 1200; ++i) {
        const std::string bytes = test::readBytes(file);
        std::size_t count = 0;
        for (std::size_t at = 0; (at = bytes.find(text, at)) != std::string::npos; at += text.size()) {
            ++count;
        }
        if (count >= n) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

TEST(BuildGraphRunTest, TheWatchCompilesAgainAfterABitmapIsTouchedAndEndsOnSigint) {
    test::ExampleProject project;
    const fs::path output = project.Dir() / "watch.txt";
    const fs::path pictures = project.Dir() / "pictures";
    const std::vector<std::string> args = {test::kTarvik,     "--watch", "--render",
                                           pictures.string(), "-f",      project.ResourceFile("Panel1").string()};
    std::vector<char*> argv;
    for (const std::string& a : args) {
        argv.push_back(const_cast<char*>(a.c_str()));
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    pid_t pid = -1;
    ASSERT_EQ(::posix_spawn(&pid, args[0].c_str(), &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    const std::string waiting = "tarvik --watch: waiting for a change";
    const bool bFirst = WaitForText(output, waiting, 1);
    EXPECT_TRUE(bFirst) << test::readBytes(output);
    // The first run changes files it read (the device's settings and database after an import):
    // one more run follows it, and only one, before the watch waits.
    const std::string firstOutput = test::readBytes(output);
    auto runsIn = [](const std::string& text) {
        std::size_t n = 0;
        for (std::size_t at = 0; (at = text.find("the run ended", at)) != std::string::npos; ++at) {
            ++n;
        }
        return n;
    };
    const std::size_t nRuns = runsIn(firstOutput);
    EXPECT_LE(nRuns, 2u) << firstOutput;
    const fs::path image = project.ImageFile("Panel1");
    const auto firstImage = fs::last_write_time(image);
    EXPECT_NE(test::readBytes(pictures / "index.html").find("http-equiv=\"refresh\""), std::string::npos);
    // A bitmap touched: the next run comes; the image holds the same bytes, so it stays as it was.
    const fs::path bitmap = project.Device("Panel1") / "Bitmaps" / "pumpe.gif";
    fs::last_write_time(bitmap, fs::file_time_type::clock::now());
    EXPECT_TRUE(bFirst && WaitForText(output, waiting, 2)) << test::readBytes(output);
    EXPECT_NE(test::readBytes(output).find("'" + bitmap.string() + "' changed; compiling again"), std::string::npos)
        << test::readBytes(output);
    EXPECT_EQ(runsIn(test::readBytes(output)), nRuns + 1) << test::readBytes(output);
    EXPECT_EQ(fs::last_write_time(image), firstImage);
    ASSERT_EQ(::kill(pid, SIGINT), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_NE(test::readBytes(output).find("tarvik --watch: ended\n"), std::string::npos) << test::readBytes(output);
}

}  // namespace
}  // namespace tarvik
