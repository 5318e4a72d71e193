// Dependency files, the up-to-date check of a device and the Ninja file, with
// real files and the real build engines that read them (make, ninja).
#include "run/build_graph.h"

#include "run/all_devices.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>

namespace tarvik {
namespace {

namespace fs = std::filesystem;

TEST(BuildGraphTest, PathsAreEscapedAsMakeReadsThem) {
    const struct {
        const char* path;
        const char* escaped;
    } cases[] = {
        {"/p/plain.bmp", "/p/plain.bmp"},
        {"/p/a b.bmp", "/p/a\\ b.bmp"},
        {"/p/tab\there", "/p/tab\\\there"},
        {"/p/cost$1", "/p/cost$$1"},
        {"/p/no#1", "/p/no\\#1"},
        {"/p/c:d", "/p/c\\:d"},
        {"/p/back\\slash", "/p/back\\slash"},      // a backslash before an ordinary character stands for itself
        {"/p/end\\ blank", "/p/end\\\\\\ blank"},  // before an escaped blank it is doubled
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MakeEscaped(c.path), c.escaped) << c.path;
    }
}

TEST(BuildGraphTest, ADependencyFileReadsBackAsWritten) {
    test::TempDir dir;
    const fs::path target = dir / "Res folder" / "resourc.res";
    const std::vector<fs::path> prerequisites = {dir / "a b.bmp", dir / "cost$1.txt", dir / "no#1:x", dir / "end\\ x",
                                                 dir / "plain"};
    fs::create_directories(target.parent_path());
    std::string error;
    ASSERT_TRUE(WriteDepfile(dir / "Res folder" / "resourc.res.d", target, prerequisites, &error)) << error;
    const std::optional<Depfile> read = ReadDepfile(dir / "Res folder" / "resourc.res.d");
    ASSERT_TRUE(read);
    EXPECT_EQ(read->target, target);
    EXPECT_EQ(read->prerequisites, prerequisites);
    EXPECT_FALSE(ReadDepfile(dir / "missing.d"));
    dir.write("norule.d", "just words\n");
    EXPECT_FALSE(ReadDepfile(dir / "norule.d"));
}

// make, reading the dependency file as it reads one of a compiler: up to date while the
// target is newer than every prerequisite, to be remade after one changed. Make stops on
// a prerequisite it cannot find, so each name must come out of the escapes as written.
TEST(BuildGraphTest, MakeReadsTheNamesAndTheirTimes) {
    test::TempDir dir;
    const std::vector<std::string> names = {"a b.bmp", "cost$1.txt", "no#1.mnu", "c:d.fnt"};
    const auto old = fs::file_time_type::clock::now() - std::chrono::hours(1);
    std::vector<fs::path> prerequisites;
    for (const std::string& name : names) {
        prerequisites.push_back(dir.write(name, "x"));
        fs::last_write_time(prerequisites.back(), old);
    }
    const fs::path target = dir.write("out image.res", "image");
    std::string error;
    ASSERT_TRUE(WriteDepfile(dir / "deps.d", target, prerequisites, &error)) << error;
    dir.write("Makefile", "include deps.d\n" + MakeEscaped(target.string()) + ": ; @echo remade\n");
    const std::string make = "cd '" + dir.path().string() + "' && make -q >/dev/null 2>&1";
    auto status = [&make] {
        const int rc = std::system(make.c_str());
        return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    };
    EXPECT_EQ(status(), 0);
    for (const fs::path& p : prerequisites) {
        fs::last_write_time(p, fs::file_time_type::clock::now() + std::chrono::hours(1));
        EXPECT_EQ(status(), 1) << p;
        fs::last_write_time(p, old);
    }
}

TEST(BuildGraphTest, ADeviceIsUpToDateWhileItsImageIsNewerThanEveryFileOfItsLastRun) {
    test::TempDir dir;
    const fs::path device = dir / "Panel1";
    const fs::path input = dir.write("Panel1/Bitmaps/a.bmp", "x");
    const auto now = fs::file_time_type::clock::now();
    fs::last_write_time(input, now - std::chrono::hours(1));
    EXPECT_FALSE(DeviceIsUpToDate(device));  // no image yet
    const fs::path image = dir.write("Panel1/Resource/resourc.res", "image");
    EXPECT_EQ(DeviceImageFile(device), image);
    EXPECT_EQ(DeviceDepfile(device), dir / "Panel1" / "Resource" / "resourc.res.d");
    EXPECT_FALSE(DeviceIsUpToDate(device));  // no dependency file
    std::string error;
    ASSERT_TRUE(WriteDepfile(DeviceDepfile(device), image, {input}, &error)) << error;
    EXPECT_TRUE(DeviceIsUpToDate(device));
    fs::last_write_time(input, now + std::chrono::hours(1));
    EXPECT_FALSE(DeviceIsUpToDate(device));
    fs::last_write_time(input, now - std::chrono::hours(1));
    ASSERT_TRUE(WriteDepfile(DeviceDepfile(device), image, {input, dir / "Panel1" / "gone.bmp"}, &error)) << error;
    EXPECT_FALSE(DeviceIsUpToDate(device));  // a prerequisite that is gone
    // Before the first run the image's folder does not exist: the run will create it as "Resource".
    EXPECT_EQ(DeviceImageFile(dir / "Panel2"), dir / "Panel2" / "Resource" / "resourc.res");
}

TEST(BuildGraphTest, TheNinjaFileHasOneEdgePerDeviceWithItsDependencyFile) {
    test::TempDir dir;
    fs::create_directories(dir / "P $1" / "resource");
    AllDevicesRun run;
    run.bStrict = true;
    const std::string text = NinjaFileText("/opt/tarvik", {dir / "P $1", dir / "Q:2"}, run);
    EXPECT_NE(text.find("  deps = gcc\n  restat = 1\n"), std::string::npos) << text;
    const std::string p1 = (dir / "P $1" / "resource" / "resourc.res").string();
    EXPECT_NE(text.find("\nbuild " + NinjaEscaped(p1) + ": tarvik\n  device = P $$1\n  depfile = " +
                        (dir / "P $$1" / "resource" / "resourc.res.d").string() + "\n"),
              std::string::npos)
        << text;
    EXPECT_EQ(NinjaEscaped("/a b/c:d$e"), "/a$ b/c$:d$$e");
    EXPECT_NE(text.find("command = '/opt/tarvik' '--console' '--strict' '-f' '" +
                        (dir / "P $$1" / "resource" / "resourc.res").string() + "' '--depfile' '"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("\nbuild " + NinjaEscaped((dir / "Q:2" / "Resource" / "resourc.res").string()) + ": tarvik\n"),
              std::string::npos);
}

}  // namespace
}  // namespace tarvik
