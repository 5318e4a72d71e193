// The built program on real temporary projects: `tarvik -f PATH` runs the
// set-up and ends cleanly, every fatal message reaches standard error with
// exit code 1 and nothing else written, and the registry's language selects
// the texts. Also the start-up's help path.
#include "app/tarvik_app.h"
#include "platform/text.h"
#include "services/device_config.h"
#include "services/localisation.h"
#include "services/scoped_env.h"
#include "startup_project.h"
#include "support/program_run.h"
#include "support/settings_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tarvik {
namespace {

using test::StartupProject;

// Starts the built program as a separate process on temporary projects and checks its exit code,
// both output streams and the files it leaves behind. Setting pairs a StartupProject with a
// scratch folder and passes each call through Run to test::RunProgram, with a registry folder that
// belongs to that test. A case first prepares or damages the project, then runs the program, then
// compares; some expected texts are literals, others come from calling the same library functions
// in the test process. The last test needs no program: it calls InitInstance in this process and
// therefore has to restore the environment and the message language itself.
const std::filesystem::path kProgram = std::filesystem::path(TARVIK_BINARY_DIR) / "src" / "tarvik";

using Outcome = test::ProgramOutcome;

// Runs the program with `args`; `env` replaces or (with nullopt) removes variables.
Outcome Run(const std::vector<std::string>& args, const std::map<std::string, std::optional<std::string>>& env,
            const std::filesystem::path& scratch) {
    return test::RunProgram(kProgram, args, env, scratch);
}

// A project with a settings folder of its own (registry.ini) beside it.
struct Setting {
    StartupProject project;
    // Kept apart from the project's own folder, so the registry and the run's working files never
    // appear among the project files a test checks.
    test::TempDir scratch;

    // Becomes XDG_CONFIG_HOME for the run. The folder holds a registry only after Registry() has
    // been called; a test that skips that call runs the program without one.
    std::filesystem::path ConfigHome() const { return scratch / "config"; }
    // Replaces the whole registry file and creates missing folders, so a second call drops the
    // entries of the first.
    void Registry(std::string_view text) const {
        StartupProject::Write(ConfigHome() / "KestaSoft" / "registry.ini", text);
    }

    // emplace leaves an entry that is already in the map alone, so a test can override either
    // default by passing its own value. Removing SOURCE_DATE_EPOCH keeps a value from the
    // surrounding build environment out of the run.
    Outcome Tarvik(std::vector<std::string> args, std::map<std::string, std::optional<std::string>> env = {}) const {
        env.emplace("XDG_CONFIG_HOME", ConfigHome().string());
        env.emplace("SOURCE_DATE_EPOCH", std::nullopt);
        return Run(args, env, scratch.path());
    }
    // The set-up works with a lower-cased device folder. Tests that call the library themselves
    // pass this form, so that they take the same path through it as the program does.
    std::string LowerDevice() const { return toLowerText(project.DeviceFolder().string()); }
    // The device folder as messages show it: as it is on disk.
    std::string ShownDevice() const { return project.DeviceFolder().string(); }
};

// Skips a test when the program is missing, because a skip in SetUp keeps the test body from
// running. A build without the program then reports skipped tests instead of a row of failed
// starts.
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
        // A new project for each front end, so that files left by the console run cannot satisfy
        // the checks of the window run.
        Setting s;
        s.project.ShippedHardware("KP-700T");
        // A valid plug-in folder, so that the run logs no message and the window closes by itself.
        s.Registry("[SOFTWARE\\KestaSoft]\nDEVICE=" + s.scratch.path().string() + "\n");
        std::vector<std::string> args = frontEnd;
        args.push_back("-f");
        args.push_back(s.project.ResourceFile().string());
        // The offscreen platform lets the window front end run on a machine without a display.
        const Outcome outcome =
            s.Tarvik(args, {{"QT_QPA_PLATFORM", "offscreen"}, {"XDG_RUNTIME_DIR", (s.scratch / "run").string()}});
        EXPECT_EQ(outcome.nExitCode, 0) << frontEnd.front() << ": " << outcome.strErr;
        if (frontEnd.front() == "--console") {
            EXPECT_EQ(outcome.strErr, "");  // the window's Qt may note its platform there
            EXPECT_NE(outcome.strOut.find("Erzeuge Image im Speicher\n"), std::string::npos);
        }
        // The command line says "resource" in lower case, but the set-up creates the folder as
        // "Resource". On a case-sensitive file system only this spelling finds it.
        EXPECT_TRUE(std::filesystem::is_directory(s.project.DeviceFolder() / "Resource")) << frontEnd.front();
        // StartupProject writes a Device.Set with nothing but FWVersion, so this line shows that
        // the run wrote its offsets back.
        EXPECT_NE(test::readBytes(s.project.DeviceSetPath()).find("Event=12000000\n"), std::string::npos);
        // The generation follows the set-up: the image is in the folder that set-up created.
        EXPECT_TRUE(std::filesystem::exists(s.project.DeviceFolder() / "Resource" / "resourc.res")) << frontEnd.front();
    }
}

// The window's libraries are a shared object of their own: a console run never loads Qt, a window loads it.
TEST_F(ProgramTest, OnlyTheWindowLoadsQt) {
    for (const bool window : {false, true}) {
        SCOPED_TRACE(window ? "--window" : "--console");
        Setting s;
        s.project.ShippedHardware("KP-700T");
        s.Registry("[SOFTWARE\\KestaSoft]\nDEVICE=" + s.scratch.path().string() + "\n");
        // The dynamic loader names every library it loads on standard error.
        const Outcome outcome = s.Tarvik({window ? "--window" : "--console", "-f", s.project.ResourceFile().string()},
                                         {{"QT_QPA_PLATFORM", "offscreen"},
                                          {"XDG_RUNTIME_DIR", (s.scratch / "run").string()},
                                          {"LD_DEBUG", "files"}});
        EXPECT_EQ(outcome.nExitCode, 0) << outcome.strErr;
        EXPECT_EQ(outcome.strErr.find("tarvik_window.so") != std::string::npos, window);
        EXPECT_EQ(outcome.strErr.find("libQt6Widgets") != std::string::npos, window);
        EXPECT_EQ(outcome.strErr.find("libQt6Core") != std::string::npos, window);
        EXPECT_TRUE(std::filesystem::exists(s.project.DeviceFolder() / "Resource" / "resourc.res"));
    }
}

// A window that cannot be shown ends in one line and exit code 1, before the set-up, never with Qt's abort.
TEST_F(ProgramTest, AWindowThatCannotBeShownSaysWhyInOneLine) {
    struct Case {
        const char* name;
        bool bProgramAlone;  // a copy of the program in a folder without the window's shared object
        std::map<std::string, std::optional<std::string>> env;
        std::string strErr;  // the whole of standard error, or (ending in "(") how its one line begins
    };
    const std::map<std::string, std::optional<std::string>> noDisplay{
        {"DISPLAY", std::nullopt}, {"WAYLAND_DISPLAY", std::nullopt}, {"QT_QPA_PLATFORM", std::nullopt}};
    const std::vector<Case> cases{
        {"no display", false, noDisplay,
         "tarvik: --window needs a display (DISPLAY or WAYLAND_DISPLAY, or QT_QPA_PLATFORM=offscreen); --console "
         "runs without one\n"},
        {"an empty display", false,
         {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}, {"QT_QPA_PLATFORM", std::nullopt}},
         "tarvik: --window needs a display (DISPLAY or WAYLAND_DISPLAY, or QT_QPA_PLATFORM=offscreen); --console "
         "runs without one\n"},
        {"no shared object", true, {{"QT_QPA_PLATFORM", "offscreen"}}, "tarvik: the output window cannot be loaded ("},
        // Qt's platform plug-in cannot reach the display: its fatal message in one line instead of its abort.
        {"a display that does not answer", false,
         {{"DISPLAY", ":4999"}, {"WAYLAND_DISPLAY", std::nullopt}, {"QT_QPA_PLATFORM", std::nullopt}},
         "tarvik: the output window cannot start ("},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Setting s;
        s.project.ShippedHardware("KP-700T");
        std::map<std::string, std::optional<std::string>> env = c.env;
        env.emplace("XDG_CONFIG_HOME", s.ConfigHome().string());
        env.emplace("XDG_RUNTIME_DIR", (s.scratch / "run").string());
        std::filesystem::path program = kProgram;
        if (c.bProgramAlone) {
            program = s.scratch / "bin" / "tarvik";
            std::filesystem::create_directories(program.parent_path());
            std::filesystem::copy_file(kProgram, program);
        }
        const Outcome outcome =
            test::RunProgram(program, {"--window", "-f", s.project.ResourceFile().string()}, env, s.scratch.path());
        EXPECT_EQ(outcome.nExitCode, 1) << outcome.strErr;
        EXPECT_EQ(outcome.nSignal, 0);
        EXPECT_EQ(outcome.strOut, "");
        if (!c.strErr.ends_with("(")) {
            EXPECT_EQ(outcome.strErr, c.strErr);
        } else {
            // Qt may write its own notes first (the platform plug-in's warnings); ours is the last line.
            const std::size_t last = outcome.strErr.rfind("tarvik: ");
            ASSERT_NE(last, std::string::npos) << outcome.strErr;
            const std::string line = outcome.strErr.substr(last);
            EXPECT_TRUE(line.starts_with(c.strErr)) << outcome.strErr;
            EXPECT_TRUE(line.ends_with("); --console runs without it\n")) << outcome.strErr;
            EXPECT_EQ(std::count(line.begin(), line.end(), '\n'), 1) << outcome.strErr;
            if (c.bProgramAlone) {
                EXPECT_NE(line.find((s.scratch / "lib" / "tarvik" / "tarvik_window.so").string()), std::string::npos)
                    << outcome.strErr;
            }
        }
        // Nothing ran: the set-up did not create the resource folder.
        EXPECT_FALSE(std::filesystem::exists(s.project.DeviceFolder() / "Resource")) << c.name;
    }
}

TEST_F(ProgramTest, DebugWritesTheReadersDiagnosticsOfTheRunToStandardError) {
    for (const std::string frontEnd : {"--console", "--window"}) {
        // Both settings run for each front end, four runs in all. The check below compares "found"
        // with the switch itself, so diagnostics that appear without --debug fail just as missing
        // ones do.
        for (const bool debug : {false, true}) {
            SCOPED_TRACE(frontEnd + (debug ? " --debug" : ""));
            Setting s;
            s.project.ShippedHardware("KP-700T");
            s.Registry("[SOFTWARE\\KestaSoft]\nDEVICE=" + s.scratch.path().string() + "\n");
            std::vector<std::string> args{frontEnd};
            if (debug) {
                args.push_back("--debug");
            }
            args.push_back("-f");
            args.push_back(s.project.ResourceFile().string());
            const Outcome outcome =
                s.Tarvik(args, {{"QT_QPA_PLATFORM", "offscreen"}, {"XDG_RUNTIME_DIR", (s.scratch / "run").string()}});
            EXPECT_EQ(outcome.nExitCode, 0) << outcome.strErr;
            // The link pass reads the finished image through a reader context.
            EXPECT_EQ(
                outcome.strErr.find("res_InitContext successful init of resource context by ") != std::string::npos,
                debug)
                << outcome.strErr;
        }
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
         [](const Setting& s) { return "Die Datei '" + s.ShownDevice() + "/Device.Set' \nwurde nicht gefunden !"; }},
        {"C", [](const Setting&) {}, standard,
         [](const Setting& s) {
             return "Die Datei '" + s.ShownDevice() + "/Hardware\\Hardware.XML(.DAT)' \nwurde nicht gefunden !";
         }},
        {"C, malformed",
         [](const Setting& s) { s.project.Hardware("<Hardware schema=\"1\"><Display graphic=\"yes\">"); }, standard,
         [](const Setting& s) {
             return s.ShownDevice() + "/Hardware/Hardware.xml: line 1, position 44: Start-end tags mismatch";
         }},
        {"D",
         [](const Setting& s) {
             s.project.Hardware(test::kSmallHardware);
             StartupProject::Write(s.project.DeviceFolder() / "RESOURCE", "not a folder");
         },
         standard,
         [](const Setting& s) {
             // The file in the way, as it is named on disk.
             return "Das Verzeichnis '" + s.ShownDevice() + "/RESOURCE'\nkonnte nicht erstellt werden !";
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

TEST_F(ProgramTest, CommandLineFormsAndWhereTheUsageGoes) {
    Setting s;
    struct Case {
        std::vector<std::string> args;
        int nExitCode;
        const char* pszOut;  // the start of standard output, or "" for none
        const char* pszErr;  // the start of standard error, or "" for none
    };
    const Case cases[] = {
        {{"--help"}, 0, "Usage: tarvik", ""},
        {{"-h"}, 0, "Usage: tarvik", ""},
        {{"--version"}, 0, "tarvik ", ""},
        {{"-V"}, 0, "tarvik ", ""},
        {{}, 1, "", "Usage: tarvik"},
        {{"--frob"}, 1, "", "tarvik: unknown option '--frob'"},
        {{"-f=/p/d/resource/resourc.res"}, 1, "", "tarvik: '-f=/p/d/resource/resourc.res': write the path"},
        // -h among other arguments is no request for help: here it is the command line, and the set-up refuses it.
        {{"--console", "-h", "x"}, 1, "", "tarvik: "},
        // The options of build systems only where they mean something.
        {{"--force", "-f", "/p/d/resource/resourc.res"}, 1, "", "tarvik: --force and --ninja go with --all"},
        {{"--ninja", "b.ninja", "-f", "/p/d/resource/resourc.res"}, 1, "", "tarvik: --force and --ninja go with"},
        {{"--render", "/tmp/x", "-f", "/p/d/resource/resourc.res"}, 1, "", "tarvik: --force and --ninja go with"},
        {{"--all", "/p", "--watch"}, 1, "", "tarvik: --all keeps each device's dependency file"},
        {{"--all", "/p", "--depfile", "x.d"}, 1, "", "tarvik: --all keeps each device's dependency file"},
    };
    for (const Case& c : cases) {
        const Outcome outcome = s.Tarvik(c.args);
        const std::string call = c.args.empty() ? std::string("(none)") : c.args.front();
        EXPECT_EQ(outcome.nExitCode, c.nExitCode) << call;
        EXPECT_TRUE(outcome.strOut.starts_with(c.pszOut)) << call << ": " << outcome.strOut;
        if (*c.pszOut == '\0') {
            EXPECT_EQ(outcome.strOut, "") << call;
        }
        EXPECT_TRUE(outcome.strErr.starts_with(c.pszErr)) << call << ": " << outcome.strErr;
        if (*c.pszErr == '\0') {
            EXPECT_EQ(outcome.strErr, "") << call;
        }
    }
}

// The three runs share one project and their order matters: strict with no image present, plain to
// create one, then strict again with an image that must survive.
TEST_F(ProgramTest, JsonImpliesTheConsoleAndStrictWritesNoImageAfterAMessage) {
    Setting s;
    s.project.ShippedHardware("KP-700T");
    // No plug-in folder in the registry: the data point section reports RG0001.
    const std::string argument = s.project.ResourceFile().string();
    const std::string image = (s.project.DeviceFolder() / "Resource" / "resourc.res").string();  // made by the set-up
    // DISPLAY is set and --console is not given, so it is --json that brings the messages to the
    // console.
    const Outcome strict =
        s.Tarvik({"--json", "--strict", "-f", argument}, {{"DISPLAY", ":98"}, {"QT_QPA_PLATFORM", "offscreen"}});
    // The exit codes in these tests: 0 for a run without messages, 1 for a fatal message or a
    // refused command line, 2 for an image written although messages were logged, 3 for a failed
    // write and 4 for --strict holding the image back.
    EXPECT_EQ(strict.nExitCode, 4) << strict.strErr;
    // The JSON form carries the bare number, so RG0001 appears as code 1.
    EXPECT_NE(strict.strErr.find("\"code\":1"), std::string::npos) << strict.strErr;  // JSON on the console
    EXPECT_NE(strict.strOut.find("--strict: 1 numbered message(s) logged"), std::string::npos) << strict.strOut;
    EXPECT_FALSE(std::filesystem::exists(image));

    // Without --strict the same run writes its image and says so.
    const Outcome plain = s.Tarvik({"--console", "-f", argument});
    EXPECT_EQ(plain.nExitCode, 2);
    EXPECT_TRUE(std::filesystem::exists(image));
    EXPECT_NE(plain.strOut.find("erzeugt"), std::string::npos);

    // A second strict run keeps the image the plain run wrote.
    const std::string before = test::readBytes(image);
    // The code is 4 again although an image exists: strictness judges the messages of this run,
    // not what lies on the disk.
    EXPECT_EQ(s.Tarvik({"--console", "--strict", "-f", argument}).nExitCode, 4);
    EXPECT_EQ(test::readBytes(image), before);
}

TEST_F(ProgramTest, AFailedWriteSaysWhyAndClaimsNoFile) {
    Setting s;
    s.project.ShippedHardware("KP-700T");
    s.Registry("[SOFTWARE\\KestaSoft]\nDEVICE=" + s.scratch.path().string() + "\n");
    // Puts a folder where the image file belongs. Because it has a subfolder, it can be neither
    // opened for writing nor removed the way an empty folder could.
    std::filesystem::create_directories(s.project.ResourceFile() / "in-the-way");
    const Outcome outcome = s.Tarvik({"--console", "-f", s.project.ResourceFile().string()});
    EXPECT_EQ(outcome.nExitCode, 3);
    EXPECT_NE(outcome.strErr.find("RG0029: "), std::string::npos) << outcome.strErr;
    // Neither the "created" line nor the file size line may appear, since both would claim a file
    // that was not written.
    EXPECT_EQ(outcome.strOut.find("  ... Datei '"), std::string::npos) << outcome.strOut;
    EXPECT_EQ(outcome.strOut.find("Größe der Datei"), std::string::npos) << outcome.strOut;
    // This is the system's own text for the error, and it ends the line.
    EXPECT_NE(outcome.strOut.find(": Is a directory\n"), std::string::npos) << outcome.strOut;
}

TEST_F(ProgramTest, TheCreatedLineNamesTheImageAsItIsOnDisk) {
    for (const char* asked : {"Resource", "resource", "RESOURCE"}) {
        Setting s;
        s.project.ShippedHardware("KP-700T");
        s.Registry("[SOFTWARE\\KestaSoft]\nDEVICE=" + s.scratch.path().string() + "\n");
        // Creating the folder beforehand fixes its spelling on disk. Two of the three arguments
        // then differ from it in case, and all of them must lead to this one folder.
        std::filesystem::create_directories(s.project.DeviceFolder() / "Resource");
        const std::filesystem::path argument = s.project.DeviceFolder() / asked / "resourc.res";
        const Outcome outcome = s.Tarvik({"--console", "-f", argument.string()});
        EXPECT_EQ(outcome.nExitCode, 0) << asked << ": " << outcome.strErr;
        const std::filesystem::path onDisk = s.project.DeviceFolder() / "Resource" / "resourc.res";
        EXPECT_TRUE(std::filesystem::exists(onDisk)) << asked;
        EXPECT_NE(outcome.strOut.find("  ... Datei '" + onDisk.string() + "' erzeugt\n"), std::string::npos)
            << asked << ": " << outcome.strOut;
    }
}

TEST_F(ProgramTest, TheRegistryLanguageSelectsTheTexts) {
    // The German text is taken from the built-in strings, the English one is spelled out because
    // it comes from a catalog file. Both still hold %s, which the comparison at the end fills with
    // the path.
    const std::string german = std::string(DefaultString(10040));
    const std::string english = "The file '%s' \nwas not found !";
    struct Case {
        std::string language;  // the value line of [SOFTWARE\KestaSoft\KestaGraphII], empty for none
        std::string format;
    };
    using Env = std::map<std::string, std::optional<std::string>>;
    struct LocaleCase {
        std::string language;
        Env locale;
        std::string format;
    };
    // With nothing in the registry this locale gives German, as the sixth row shows. English in
    // the first three rows therefore comes from the registry and not from the environment.
    const Env german_locale{{"LC_ALL", ""}, {"LC_MESSAGES", "de_DE.UTF-8"}, {"LANG", std::nullopt}};
    // The registry value may be a name in either case or a hex byte: hex:09 acts like ENU and
    // hex:07 like DEU. The two German rows run under an English locale, so there too the registry
    // has to win.
    const LocaleCase cases[] = {
        {"Language=ENU", german_locale, english},
        {"Language=enu", german_locale, english},
        {"Language=hex:09", german_locale, english},
        {"Language=DEU", {{"LC_ALL", "en_US.UTF-8"}}, german},
        {"Language=hex:07", {{"LC_ALL", "en_US.UTF-8"}}, german},
        // No language in the registry: the user's locale decides, LC_ALL before LC_MESSAGES before LANG.
        {"", german_locale, german},
        {"", {{"LC_ALL", std::nullopt}, {"LC_MESSAGES", std::nullopt}, {"LANG", "de_AT.UTF-8"}}, german},
        {"", {{"LC_ALL", "C"}, {"LC_MESSAGES", "de_DE.UTF-8"}, {"LANG", "de_DE.UTF-8"}}, english},
        {"", {{"LC_ALL", ""}, {"LC_MESSAGES", "en_GB.UTF-8"}, {"LANG", "de_DE.UTF-8"}}, english},
        {"", {{"LC_ALL", std::nullopt}, {"LC_MESSAGES", std::nullopt}, {"LANG", std::nullopt}}, english},
    };
    for (const LocaleCase& c : cases) {
        Setting s;
        // A missing Project.Set stops the run early with a single message, which makes it a cheap
        // probe for the language.
        std::filesystem::remove(s.project.ProjectFolder() / "Project.Set");
        // PATH has to point at the repository's share folder, because without the English catalog
        // there the messages stay German whatever Language says. TARVIK_SOURCE_DIR must be a
        // string literal, as it is joined to its neighbours at compile time.
        s.Registry("[SOFTWARE\\KestaSoft]\nPATH=" TARVIK_SOURCE_DIR "/share\n[SOFTWARE\\KestaSoft\\KestaGraphII]\n" +
                   c.language + "\n");
        const Outcome outcome = s.Tarvik({"--console", "-f", s.project.ResourceFile().string()}, c.locale);
        EXPECT_EQ(outcome.nExitCode, 1) << c.language;
        EXPECT_EQ(outcome.strErr,
                  "tarvik: " + fmt::sprintf(c.format, (s.project.ProjectFolder() / "Project.Set").string()) + "\n")
            << c.language;
    }
}

TEST(InitInstance, FoldersAndTheHelpPathFollowTheRegistry) {
    // The help's language is the language the messages come out in: English only
    // where the English catalog is there (the repository's share/ holds it).
    const std::string share = TARVIK_SOURCE_DIR "/share";
    struct Case {
        std::string language;
        std::string installFolder;
        std::string expectedCode;
    };
    // 1031 is the Windows language identifier for German and 1033 the one for US English. The pair
    // of ENU rows shows the rule: with share/ the code is 1033, with /opt/suite it falls back to
    // 1031.
    const Case cases[] = {
        {"Language=DEU", "/opt/suite", "1031"},
        {"Language=ENU", share, "1033"},
        {"Language=hex:09", share, "1033"},
        {"Language=ENU", "/opt/suite", "1031"},  // no catalog: German messages, German help
        {"Language=hex:07", share, "1031"},
        {"", share, "1031"},  // the tests' locale is German
    };
    const char* old = std::getenv("XDG_CONFIG_HOME");
    // Copied into a string because the pointer from getenv may no longer be valid once setenv has
    // changed the variable.
    const std::optional<std::string> saved = old ? std::optional<std::string>(old) : std::nullopt;
    for (const Case& c : cases) {
        test::TempDir config;
        StartupProject::Write(config / "KestaSoft" / "registry.ini", "[SOFTWARE\\KestaSoft]\nPATH=" + c.installFolder +
                                                                         "\n[SOFTWARE\\KestaSoft\\KestaGraphII]\n" +
                                                                         c.language + "\n");
        ::setenv("XDG_CONFIG_HOME", config.path().c_str(), 1);
        // Set before InitInstance runs, since the row without a registry language takes its result
        // from the locale.
        test::ScopedEnv locale("LC_ALL", "de_DE.UTF-8");
        CTarvikApp app;
        // The base name is the last part of this path. The install folder comes from PATH in the
        // registry, not from /usr/local/bin.
        const FrontEndSettings settings = app.InitInstance("/usr/local/bin/tarvik");
        EXPECT_EQ(app.m_strInstallPath, c.installFolder);
        EXPECT_EQ(app.m_strBaseName, "tarvik");
        // For the first row this is /opt/suite/Help/tarvik_1031.
        EXPECT_EQ(app.m_strHelpPath, c.installFolder + "/Help/tarvik_" + c.expectedCode)
            << c.language << " " << c.installFolder;
        EXPECT_EQ(settings.help.strLanguageCode, c.expectedCode);
        EXPECT_EQ(settings.help.strBaseName, "tarvik");
        EXPECT_EQ(settings.help.installFolder(), c.installFolder);
        // Each round uses another folder, so a value remembered from the first round would fail
        // here.
        EXPECT_EQ(LocalSettingsFolder(), (config / "KestaSoft").string());
    }
    // setenv changes the whole test process. A variable that was not set before has to be removed
    // again, not left behind with some value.
    if (saved) {
        ::setenv("XDG_CONFIG_HOME", saved->c_str(), 1);
    } else {
        ::unsetenv("XDG_CONFIG_HOME");
    }
    // InitInstance selects the message language for the whole process, so German is put back for
    // the tests that run later.
    InitMultiLanguage("Tarvik", "DEU");
}

}  // namespace
}  // namespace tarvik
