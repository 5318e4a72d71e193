// `cmake --install` into a temporary prefix, and the example project compiled by
// the installed programs: the installed compiler finds its catalogs and help in
// the prefix without the registry naming an installation folder.
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace tarvik {
namespace {

namespace fs = std::filesystem;

std::string Quote(const fs::path& path) {
    return "'" + path.string() + "'";
}

TEST(InstallTest, TheInstalledProgramCompilesTheExampleWithItsOwnCatalogsAndHelp) {
    test::TempDir dir;
    const fs::path prefix = dir / "prefix";
    const std::string install =
        "'" CMAKE_COMMAND_PATH "' --install '" TARVIK_BINARY_DIR "' --prefix " + Quote(prefix) + " >/dev/null";
    ASSERT_EQ(std::system(install.c_str()), 0) << install;
    for (const char* file : {"bin/tarvik", "bin/tarvik-dump", "bin/tarvik-project", "lib/tarvik/tarvik_window.so",
                             "share/tarvik/lang/ENU.txt",
                             "share/tarvik/Help/Tarvik_1031/562.html", "share/tarvik/Help/Tarvik_1033/562.html"}) {
        EXPECT_TRUE(fs::exists(prefix / file)) << file;
    }
    ASSERT_TRUE(fs::exists(prefix / "lib/tarvik/drivers"));
    EXPECT_FALSE(fs::is_empty(prefix / "lib/tarvik/drivers"));

    // The suite's registry names only the plug-in folder, no installation folder.
    const fs::path config = dir / "config";
    fs::create_directories(config / "KestaSoft");
    std::ofstream(config / "KestaSoft" / "registry.ini")
        << "[SOFTWARE\\KestaSoft]\nDEVICE=" << (prefix / "lib/tarvik/drivers").string() << "\n";
    fs::copy(fs::path(TARVIK_SOURCE_DIR) / "examples" / "Kesselhaus", dir / "Kesselhaus", fs::copy_options::recursive);
    const fs::path device = dir / "Kesselhaus" / "Panel1";
    const std::string env = "XDG_CONFIG_HOME=" + Quote(config) + " XDG_RUNTIME_DIR=" + Quote(dir.path()) +
                            " LC_ALL=en_US.UTF-8 ASAN_OPTIONS=detect_leaks=0 ";
    const std::string import =
        env + Quote(prefix / "bin/tarvik-project") + " import " + Quote(device / "project.json") + " " + Quote(device);
    ASSERT_EQ(std::system(import.c_str()), 0) << import;
    const fs::path out = dir / "out.txt";
    const std::string run = env + Quote(prefix / "bin/tarvik") + " --console -f " +
                            Quote(device / "resource" / "resourc.res") + " >" + Quote(out) + " 2>&1";
    const int status = std::system(run.c_str());
    ASSERT_TRUE(WIFEXITED(status)) << run;
    EXPECT_LE(WEXITSTATUS(status), 2) << run;
    std::ifstream in(out);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // English lines: the catalog came from the prefix.
    EXPECT_NE(text.find("Generated drivers"), std::string::npos) << text;
    EXPECT_EQ(text.find("Generierte Driver"), std::string::npos) << text;
    EXPECT_TRUE(fs::exists(device / "Resource" / "resourc.res"));

    // The installed program shows the window with its own shared object (beside it in the prefix).
    fs::remove(device / "Resource" / "resourc.res");
    const std::string window = env + "QT_QPA_PLATFORM=offscreen " + Quote(prefix / "bin/tarvik") + " --window -f " +
                               Quote(device / "resource" / "resourc.res") + " >" + Quote(out) + " 2>&1";
    const int windowStatus = std::system(window.c_str());
    ASSERT_TRUE(WIFEXITED(windowStatus)) << window;
    EXPECT_LE(WEXITSTATUS(windowStatus), 2) << window;
    EXPECT_TRUE(fs::exists(device / "Resource" / "resourc.res")) << window;
}

}  // namespace
}  // namespace tarvik
