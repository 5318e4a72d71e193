// `cmake --install` into a temporary prefix, and the example project that the
// prefix holds compiled by the installed programs as a new user runs them: no
// registry.ini at all, so the installed programs find their catalogs, help and
// driver plug-ins beside their bin/ folder, and speak the locale's language.
#include "support/temp_dir.h"
#include "tool_run.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace tarvik {
namespace {

namespace fs = std::filesystem;
using test::ShellQuoted;

// The example (from `examples`) imported and compiled in `folder`, the
// resource file named relative to it so that no temporary path lands in the
// image, with the settings folder `config` and the locale `lang`.
test::ProcessResult CompileExample(const fs::path& folder, const fs::path& examples, const std::string& tarvikProject,
                                   const std::string& tarvik, const fs::path& config, const std::string& lang) {
    fs::create_directories(folder);
    fs::copy(examples / "Kesselhaus", folder / "Kesselhaus", fs::copy_options::recursive);
    const std::string env = "XDG_CONFIG_HOME=" + ShellQuoted(config.string()) +
                            " XDG_RUNTIME_DIR=" + ShellQuoted(folder.string()) +
                            " SOURCE_DATE_EPOCH=1700000000 LC_ALL= LC_MESSAGES= LANG=" + lang + " ";
    const std::string command = "cd " + ShellQuoted(folder.string()) + " && " + env + ShellQuoted(tarvikProject) +
                                " import Kesselhaus/Panel1/project.json Kesselhaus/Panel1 && " + env +
                                ShellQuoted(tarvik) + " --console -f Kesselhaus/Panel1/resource/resourc.res";
    return test::RunProgram({"sh", "-c", command}, folder);
}

TEST(InstallTest, TheInstalledProgramsCompileTheInstalledExampleWithoutARegistry) {
    test::TempDir dir;
    const fs::path prefix = dir / "prefix";
    const test::ProcessResult install =
        test::RunProgram({CMAKE_COMMAND_PATH, "--install", TARVIK_BINARY_DIR, "--prefix", prefix.string()}, dir.path());
    ASSERT_EQ(install.nExit, 0) << install.strErr;
    for (const char* file :
         {"bin/tarvik", "bin/tarvik-dump", "bin/tarvik-project", "bin/tarvik-fnt", "bin/tarvik-view",
          "lib/tarvik/tarvik_window.so", "share/tarvik/lang/ENU.txt",
          "share/tarvik/Help/Tarvik_1031/562.html", "share/tarvik/Help/Tarvik_1033/562.html",
          "share/man/man1/tarvik.1.gz", "share/man/man1/tarvik-dump.1.gz", "share/man/man1/tarvik-project.1.gz",
          "share/man/man1/tarvik-fnt.1.gz", "share/man/man1/tarvik-view.1.gz", "share/bash-completion/completions/tarvik",
          "share/bash-completion/completions/tarvik-dump", "share/bash-completion/completions/tarvik-project",
          "share/bash-completion/completions/tarvik-fnt", "share/doc/tarvik/copyright",
          "share/doc/tarvik/examples/Kesselhaus/Panel1/project.json"}) {
        EXPECT_TRUE(fs::exists(prefix / file)) << file;
    }
    ASSERT_TRUE(fs::exists(prefix / "lib/tarvik/drivers"));
    EXPECT_FALSE(fs::is_empty(prefix / "lib/tarvik/drivers"));

    // A new user: a settings folder without registry.ini.
    const fs::path fresh = dir / "fresh-config";
    fs::create_directories(fresh);
    const fs::path examples = prefix / "share/doc/tarvik/examples";
    const test::ProcessResult installed =
        CompileExample(dir / "installed", examples, (prefix / "bin/tarvik-project").string(),
                       (prefix / "bin/tarvik").string(), fresh, "en_US.UTF-8");
    EXPECT_EQ(installed.nExit, 0) << installed.strOut << installed.strErr;
    EXPECT_EQ(installed.strErr.find("RG0001"), std::string::npos) << installed.strErr;
    EXPECT_EQ(installed.strErr.find("RG0003"), std::string::npos) << installed.strErr;
    // English lines: the catalog came from the prefix, the language from the locale.
    EXPECT_NE(installed.strOut.find("Generated drivers"), std::string::npos) << installed.strOut;
    EXPECT_EQ(installed.strOut.find("Generierte Driver"), std::string::npos) << installed.strOut;
    EXPECT_FALSE(fs::exists(fresh / "KestaSoft" / "registry.ini"));

    // The build tree's programs, with the registry naming the source's share folder and the built plug-ins.
    const fs::path config = dir / "config";
    dir.write("config/KestaSoft/registry.ini",
              "[SOFTWARE\\KestaSoft]\nPATH=" TARVIK_SOURCE_DIR "/share\nDEVICE=" TARVIK_BINARY_DIR "/drivers/bin\n");
    const test::ProcessResult tree = CompileExample(dir / "tree", fs::path(TARVIK_SOURCE_DIR) / "examples",
                                                    test::kTarvikProject, test::kTarvik, config, "en_US.UTF-8");
    ASSERT_EQ(tree.nExit, 0) << tree.strErr;
    const std::string image = test::readBytes(dir / "installed" / "Kesselhaus" / "Panel1" / "Resource" / "resourc.res");
    ASSERT_FALSE(image.empty());
    EXPECT_TRUE(image == test::readBytes(dir / "tree" / "Kesselhaus" / "Panel1" / "Resource" / "resourc.res"))
        << "the installed program's image differs from the build tree's";

    // The registry still wins: a driver folder it names without the plug-ins leaves them unloaded.
    dir.write("named/config/KestaSoft/registry.ini",
              "[SOFTWARE\\KestaSoft]\nDEVICE=" + (dir / "empty").string() + "\n");
    fs::create_directories(dir / "empty");
    const test::ProcessResult named =
        CompileExample(dir / "named", examples, (prefix / "bin/tarvik-project").string(),
                       (prefix / "bin/tarvik").string(), dir / "named" / "config", "en_US.UTF-8");
    EXPECT_EQ(named.nExit, 2) << named.strErr;
    EXPECT_NE(named.strErr.find("RG0003"), std::string::npos) << named.strErr;

    // The locale's language: German under a German locale, still without a registry.
    const test::ProcessResult german =
        CompileExample(dir / "german", examples, (prefix / "bin/tarvik-project").string(),
                       (prefix / "bin/tarvik").string(), fresh, "de_DE.UTF-8");
    EXPECT_EQ(german.nExit, 0) << german.strErr;
    EXPECT_NE(german.strOut.find("Generierte Driver"), std::string::npos) << german.strOut;

    // The installed program shows the window with its own shared object (beside it in the prefix).
    const fs::path device = dir / "installed" / "Kesselhaus" / "Panel1";
    fs::remove(device / "Resource" / "resourc.res");
    const test::ProcessResult window = test::RunProgram(
        {"sh", "-c",
         "cd " + ShellQuoted((dir / "installed").string()) + " && XDG_CONFIG_HOME=" + ShellQuoted(fresh.string()) + " XDG_RUNTIME_DIR=" + ShellQuoted(dir.path().string()) +
             " QT_QPA_PLATFORM=offscreen LC_ALL=en_US.UTF-8 " + ShellQuoted((prefix / "bin/tarvik").string()) +
             " --window -f Kesselhaus/Panel1/resource/resourc.res"},
        dir / "installed");
    EXPECT_LE(window.nExit, 2) << window.strOut << window.strErr;
    EXPECT_TRUE(fs::exists(device / "Resource" / "resourc.res")) << window.strErr;
}

}  // namespace
}  // namespace tarvik
