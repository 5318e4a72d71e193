// The built program on real temporary projects: `tarvik -f PATH` runs the
// set-up and ends cleanly, every fatal message reaches standard error with
// exit code 1 and nothing else written, and the registry's language selects
// the texts. Also the start-up's help path.
#include "app/settings_file.h"
#include "app/tarvik_app.h"
#include "platform/text.h"
#include "services/device_config.h"
#include "services/localisation.h"
#include "startup_project.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

extern char** environ;

namespace tarvik {
namespace {

using test::StartupProject;

const std::filesystem::path kProgram = std::filesystem::path(TARVIK_BINARY_DIR) / "src" / "tarvik";

struct Outcome {
    int nExitCode = -1;
    std::string strOut;
    std::string strErr;
};

// Runs the program with `args`; `env` replaces or (with nullopt) removes variables.
Outcome Run(const std::vector<std::string>& args, const std::map<std::string, std::optional<std::string>>& env,
            const std::filesystem::path& scratch) {
    std::vector<std::string> environment;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        if (!env.contains(entry.substr(0, entry.find('=')))) {
            environment.push_back(entry);
        }
    }
    for (const auto& [name, value] : env) {
        if (value) {
            environment.push_back(name + "=" + *value);
        }
    }
    std::vector<char*> envp;
    for (std::string& e : environment) {
        envp.push_back(e.data());
    }
    envp.push_back(nullptr);
    std::vector<std::string> argStrings{kProgram.string()};
    argStrings.insert(argStrings.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : argStrings) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);

    const std::string outFile = (scratch / "stdout.txt").string();
    const std::string errFile = (scratch / "stderr.txt").string();
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int out = ::open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(out, 1);
        ::dup2(err, 2);
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    Outcome outcome;
    int status = 0;
    if (pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status)) {
        outcome.nExitCode = WEXITSTATUS(status);
    }
    outcome.strOut = test::readBytes(outFile);
    outcome.strErr = test::readBytes(errFile);
    return outcome;
}

// A project with a settings folder of its own (registry.ini) beside it.
struct Setting {
    StartupProject project;
    test::TempDir scratch;

    std::filesystem::path ConfigHome() const { return scratch / "config"; }
    void Registry(std::string_view text) const {
        StartupProject::Write(ConfigHome() / "KestaSoft" / "registry.ini", text);
    }

    Outcome Tarvik(std::vector<std::string> args, std::map<std::string, std::optional<std::string>> env = {}) const {
        env.emplace("XDG_CONFIG_HOME", ConfigHome().string());
        env.emplace("SOURCE_DATE_EPOCH", std::nullopt);
        return Run(args, env, scratch.path());
    }
    std::string LowerDevice() const { return toLowerText(project.DeviceFolder().string()); }
};

class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::filesystem::exists(kProgram)) {
            GTEST_SKIP() << "the program is not built: " << kProgram;
        }
    }
};

TEST_F(ProgramTest, TheSetUpRunsAndEndsCleanlyInBothFrontEnds) {
    for (const std::vector<std::string>& frontEnd :
         {std::vector<std::string>{"--console"}, std::vector<std::string>{"--window"}}) {
        Setting s;
        s.project.ShippedHardware("KP-700T");
        // A valid plug-in folder, so that the run logs no message and the window closes by itself.
        s.Registry("[SOFTWARE\\KestaSoft]\nDEVICE=" + s.scratch.path().string() + "\n");
        std::vector<std::string> args = frontEnd;
        args.push_back("-f");
        args.push_back(s.project.ResourceFile().string());
        const Outcome outcome = s.Tarvik(
            args, {{"QT_QPA_PLATFORM", "offscreen"}, {"XDG_RUNTIME_DIR", (s.scratch / "run").string()}});
        EXPECT_EQ(outcome.nExitCode, 0) << frontEnd.front() << ": " << outcome.strErr;
        if (frontEnd.front() == "--console") {
            EXPECT_EQ(outcome.strErr, "");  // the window's Qt may note its platform there
            EXPECT_NE(outcome.strOut.find("Erzeuge Image im Speicher\n"), std::string::npos);
        }
        EXPECT_TRUE(std::filesystem::is_directory(s.project.DeviceFolder() / "Resource")) << frontEnd.front();
        EXPECT_NE(test::readBytes(s.project.DeviceSetPath()).find("Event=12000000\n"), std::string::npos);
        // The generation follows the set-up: the image is in the folder that set-up created.
        EXPECT_TRUE(std::filesystem::exists(s.project.DeviceFolder() / "Resource" / "resourc.res")) << frontEnd.front();
    }
}

TEST_F(ProgramTest, EveryFatalMessageGoesToStandardErrorWithExitCodeOne) {
    struct Case {
        const char* name;
        std::function<void(const Setting&)> prepare;
        std::function<std::vector<std::string>(const Setting&)> args;
        std::function<std::string(const Setting&)> text;
    };
    const auto standard = [](const Setting& s) {
        return std::vector<std::string>{"--console", "-f", s.project.ResourceFile().string()};
    };
    const auto withHardware = [](const Setting& s) { s.project.Hardware(test::kSmallHardware); };
    const Case cases[] = {
        {"A", withHardware,
         [](const Setting&) {
             return std::vector<std::string>{"--console", "-f", "/resourc.res"};
         },
         [](const Setting&) {
             return std::string(
                 "Ungültige Pfadangabe !\nBitte übergeben Sie TarvikExe "
                 "'-f <ProjektPfad\\Device\\Dateiname.res>' !");
         }},
        {"A, no switch", withHardware,
         // (not the temporary path: its random part may start with "-f")
         [](const Setting&) {
             return std::vector<std::string>{"--console", "/Plant/Panel1/resource/resourc.res"};
         },
         [](const Setting&) { return std::string(DefaultString(10029)); }},
        {"B", [](const Setting& s) { std::filesystem::remove(s.project.ProjectFolder() / "Project.Set"); }, standard,
         [](const Setting& s) {
             return "Die Datei '" + (s.project.ProjectFolder() / "Project.Set").string() + "' \nwurde nicht gefunden !";
         }},
        {"B, Device.Set", [](const Setting& s) { std::filesystem::remove(s.project.DeviceSetPath()); }, standard,
         [](const Setting& s) { return "Die Datei '" + s.LowerDevice() + "/Device.Set' \nwurde nicht gefunden !"; }},
        {"C", [](const Setting&) {}, standard,
         [](const Setting& s) {
             return "Die Datei '" + s.LowerDevice() + "/Hardware\\Hardware.XML(.DAT)' \nwurde nicht gefunden !";
         }},
        {"C, malformed",
         [](const Setting& s) { s.project.Hardware("<Hardware schema=\"1\"><Display graphic=\"yes\">"); }, standard,
         [](const Setting& s) {
             std::string error;
             EXPECT_EQ(GetDeviceConfig(s.LowerDevice() + "/Hardware", 1.54, &error), nullptr);
             EXPECT_FALSE(error.empty());
             return "Die Datei '" + s.LowerDevice() + "/Hardware\\Hardware.XML(.DAT)' \nwurde nicht gefunden !\n" +
                    error;
         }},
        {"D",
         [](const Setting& s) {
             s.project.Hardware(test::kSmallHardware);
             StartupProject::Write(s.project.DeviceFolder() / "RESOURCE", "not a folder");
         },
         standard,
         [](const Setting& s) {
             return "Das Verzeichnis '" + s.LowerDevice() + "/Resource'\nkonnte nicht erstellt werden !";
         }},
        {"E",
         [](const Setting& s) {
             s.project.Hardware(
                 R"(<Hardware schema="1"><MaxResourceSize kb="10"/><Display graphic="yes" colorDepth="0"/></Hardware>)");
         },
         standard,
         [](const Setting&) {
             return std::string(
                 "Es konnte keine Farbtiefe der Anzeige aus der Hardware.XML(.Set) gelesen werden. "
                 "Diese Datei ist fehlerhaft !");
         }},
        {"project database",
         [](const Setting& s) {
             s.project.Hardware(test::kSmallHardware);
             std::filesystem::remove(s.project.DatabaseFile());
             StartupProject::Write(s.project.DeviceFolder() / "Project.DB", "SQLite format 3" + std::string(200, '\1'));
         },
         standard,
         [](const Setting& s) {
             CTarvikApp probe;
             EXPECT_EQ(probe.Project().SetDevicePath(s.LowerDevice()), 0);
             EXPECT_NE(probe.Project().lastError(), "");
             return "The project database '" + (s.project.DeviceFolder() / "Project.DB").string() +
                    "' cannot be opened:\n" + probe.Project().lastError();
         }},
    };
    for (const Case& c : cases) {
        Setting s;
        c.prepare(s);
        const std::string deviceSetBefore = test::readBytes(s.project.DeviceSetPath());
        const Outcome outcome = s.Tarvik(c.args(s));
        EXPECT_EQ(outcome.nExitCode, 1) << c.name;
        EXPECT_EQ(outcome.strErr, "tarvik: " + c.text(s) + "\n") << c.name;
        EXPECT_EQ(outcome.strOut, "") << c.name;
        EXPECT_FALSE(std::filesystem::exists(s.project.ResourceFile())) << c.name;
        if (std::string_view(c.name) != "E") {
            // Only E comes after the offsets have been written back.
            EXPECT_EQ(test::readBytes(s.project.DeviceSetPath()), deviceSetBefore) << c.name;
        }
    }
}

TEST_F(ProgramTest, TheRegistryLanguageSelectsTheTexts) {
    const std::string german = std::string(DefaultString(10040));
    const std::string english = "The file '%s' \nwas not found !";
    struct Case {
        std::string language;  // the value line of [SOFTWARE\KestaSoft\KestaGraphII], empty for none
        std::string format;
    };
    const Case cases[] = {
        {"Language=ENU", english}, {"Language=enu", english},   {"Language=hex:09", english},
        {"Language=DEU", german},  {"Language=hex:07", german}, {"", german},
    };
    for (const Case& c : cases) {
        Setting s;
        std::filesystem::remove(s.project.ProjectFolder() / "Project.Set");
        s.Registry("[SOFTWARE\\KestaSoft]\nPATH=" TARVIK_SOURCE_DIR "/share\n[SOFTWARE\\KestaSoft\\KestaGraphII]\n" +
                   c.language + "\n");
        const Outcome outcome = s.Tarvik({"--console", "-f", s.project.ResourceFile().string()});
        EXPECT_EQ(outcome.nExitCode, 1) << c.language;
        EXPECT_EQ(outcome.strErr,
                  "tarvik: " + fmt::sprintf(c.format, (s.project.ProjectFolder() / "Project.Set").string()) + "\n")
            << c.language;
    }
}

TEST(InitInstance, FoldersAndTheHelpPathFollowTheRegistry) {
    struct Case {
        std::string language;
        std::string expectedCode;
    };
    const Case cases[] = {
        {"Language=DEU", "1031"}, {"Language=ENU", "1033"}, {"Language=hex:07", "1033"}, {"", "1033"}};
    const char* old = std::getenv("XDG_CONFIG_HOME");
    const std::optional<std::string> saved = old ? std::optional<std::string>(old) : std::nullopt;
    for (const Case& c : cases) {
        test::TempDir config;
        StartupProject::Write(
            config / "KestaSoft" / "registry.ini",
            "[SOFTWARE\\KestaSoft]\nPATH=/opt/suite\n[SOFTWARE\\KestaSoft\\KestaGraphII]\n" + c.language + "\n");
        ::setenv("XDG_CONFIG_HOME", config.path().c_str(), 1);
        CTarvikApp app;
        const FrontEndSettings settings = app.InitInstance("/usr/local/bin/tarvik");
        EXPECT_EQ(app.m_strInstallPath, "/opt/suite");
        EXPECT_EQ(app.m_strBaseName, "tarvik");
        EXPECT_EQ(app.m_strHelpPath, "/opt/suite/Help/tarvik_" + c.expectedCode) << c.language;
        EXPECT_EQ(settings.help.strLanguageCode, c.expectedCode);
        EXPECT_EQ(settings.help.strBaseName, "tarvik");
        EXPECT_EQ(settings.help.installFolder(), "/opt/suite");
        EXPECT_EQ(LocalSettingsFolder(), (config / "KestaSoft").string());
    }
    if (saved) {
        ::setenv("XDG_CONFIG_HOME", saved->c_str(), 1);
    } else {
        ::unsetenv("XDG_CONFIG_HOME");
    }
    InitMultiLanguage("Tarvik", "DEU");
}

}  // namespace
}  // namespace tarvik
