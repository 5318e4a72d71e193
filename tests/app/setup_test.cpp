// The set-up of the project environment on real temporary projects: the
// written-back ID offsets, the firmware version, the case of the folders, the
// resource folder, display and remote unit, capabilities, the key test, and
// every fatal message as its box shows it.
#include "app/tarvik_app.h"
#include "platform/fs.h"
#include "platform/text.h"
#include "services/device_config.h"
#include "services/localisation.h"
#include "startup_project.h"
#include "ui/message_box.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <optional>
#include <vector>

namespace tarvik {
namespace {

using test::StartupProject;

// The set-up's box for a device folder without its project database (the folder as it is on disk).
std::string NoDatabaseText(const std::string& device) {
    // The device path goes in twice, once quoted in the sentence and once bare as the argument of
    // the init command. The cases of a deleted and of a zero-length database both expect this same
    // text.
    return "The device folder '" + device + "' has no project database: 'project.db' is missing or empty.\n" +
           "A new device's database is made with 'tarvik-project init " + device + "'.";
}

// Runs the set-up on a fresh application object and records the boxes it shows.
struct SetUpRun {
    // Kept as a member so that a test can read the fields that the set-up filled, or call further
    // methods on the same object, after the constructor has returned.
    CTarvikApp app;
    std::vector<std::string> boxes;
    bool bResult = false;

    explicit SetUpRun(const std::string& commandLine) {
        // The handler lives only until the constructor returns, so a box that `app` shows later is
        // not recorded here; a test that calls the application again installs a handler of its
        // own. The icon check does not abort, so a box with a wrong icon is still recorded with
        // its text.
        const ScopedMessageBoxHandler handler([this](const std::string& text, MessageIcon icon) {
            EXPECT_EQ(icon, MessageIcon::Exclamation);
            boxes.push_back(text);
        });
        bResult = app.SetUpProject(commandLine);
    }
};

// The section exactly as the set-up must write it into a file that has none of it. Tests compare
// whole files byte for byte, so the order of the keys, the missing spaces around '=' and the final
// line feed all count.
constexpr std::string_view kAllDefaultOffsets =
    "[Resource Offset]\n"
    "Bitmap=1000000\n"
    "Text=2000000\n"
    "DataPoint=3000000\n"
    "Mask=4000000\n"
    "Driver=5000000\n"
    "Device=6000000\n"
    "Font=7000000\n"
    "System=8000000\n"
    "Diary=9000000\n"
    "LogIDTable=10000000\n"
    "Menu=11000000\n"
    "Event=12000000\n";

// The file starts without a [Resource Offset] section, so the whole section is expected behind the
// existing text, which itself must stay unchanged.
TEST(SetUpProject, DeviceSetGainsAllTwelveOffsetsWithTheirDefaults) {
    StartupProject project;
    project.Hardware(test::kSmallHardware);
    project.DeviceSet("[Config]\nFWVersion=154\n");
    SetUpRun run(project.CommandLine());
    ASSERT_TRUE(run.bResult);
    EXPECT_TRUE(run.boxes.empty());
    EXPECT_EQ(test::readBytes(project.DeviceSetPath()), "[Config]\nFWVersion=154\n" + std::string(kAllDefaultOffsets));
    // One above the System offset: 8000000 + 1. The next check shows that type number 11 leads to
    // the LogIDTable offset, so type numbers do not follow the order of the keys in the section,
    // where LogIDTable is tenth.
    EXPECT_EQ(run.app.NextSystemId(), 8000001u);
    EXPECT_EQ(run.app.GetTypeOffset(11), 10000000u);

    // A second run finds them all and changes nothing.
    SetUpRun again(project.CommandLine());
    // The comparison after this run would fail if the set-up appended the section again or rewrote
    // values that are already there.
    ASSERT_TRUE(again.bResult);
    EXPECT_EQ(test::readBytes(project.DeviceSetPath()), "[Config]\nFWVersion=154\n" + std::string(kAllDefaultOffsets));
}

TEST(SetUpProject, AUtf16DeviceSetIsReadAndWrittenBackAsUtf16) {
    // Builds little-endian UTF-16 with its byte order mark by putting a zero byte behind each
    // character. This holds for ASCII text only, which is all that these settings contain.
    const auto utf16 = [](std::string_view text) {
        std::string out = "\xFF\xFE";
        for (const char c : text) {
            out += c;
            out += '\0';
        }
        return out;
    };
    StartupProject project;
    project.Hardware(test::kSmallHardware);
    project.DeviceSet(utf16("[Config]\r\nFWVersion=230\r\n"));
    SetUpRun run(project.CommandLine());
    ASSERT_TRUE(run.bResult);
    EXPECT_EQ(run.app.m_nFWVersion, 230);
    std::string offsets(kAllDefaultOffsets);
    std::string crlf;
    // The expected section has to follow the line ends of the file it is added to. The constant
    // uses bare line feeds, so each one becomes a carriage return and line feed before the text is
    // widened to UTF-16.
    for (const char c : offsets) {
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    }
    EXPECT_EQ(test::readBytes(project.DeviceSetPath()), utf16("[Config]\r\nFWVersion=230\r\n" + crlf));
}

// Two of the twelve offsets are present, one of them with a value of its own, and the section
// stands in the middle of the file. This covers merging into an existing section, where the first
// test covers adding a new one.
TEST(SetUpProject, NonDefaultOffsetsAreKeptAndRangeEndsAddTheCounts) {
    StartupProject project;
    project.Hardware(test::kSmallHardware);
    const std::string deviceSet =
        "; device settings\r\n"
        "[Resource Offset]\r\n"
        "Text = 2500000\r\n"
        "Bitmap=1000000\r\n"
        "\r\n"
        "[Resource IDs]\r\n"
        "Bitmap=500\r\n"
        "Text=70\r\n"
        "Event=3\r\n"
        "Diary=9\r\n"
        "[Config]\r\n"
        "FWVersion=154\r\n";
    project.DeviceSet(deviceSet);
    SetUpRun run(project.CommandLine());
    ASSERT_TRUE(run.bResult);
    // The ten added keys go directly behind the last existing key, before the blank line that
    // separates the next section. The existing lines keep their order, Text before Bitmap, and
    // even the spaces around '='; the comment line and the later sections are untouched.
    EXPECT_EQ(test::readBytes(project.DeviceSetPath()),
              "; device settings\r\n"
              "[Resource Offset]\r\n"
              "Text = 2500000\r\n"
              "Bitmap=1000000\r\n"
              "DataPoint=3000000\r\n"
              "Mask=4000000\r\n"
              "Driver=5000000\r\n"
              "Device=6000000\r\n"
              "Font=7000000\r\n"
              "System=8000000\r\n"
              "Diary=9000000\r\n"
              "LogIDTable=10000000\r\n"
              "Menu=11000000\r\n"
              "Event=12000000\r\n"
              "\r\n"
              "[Resource IDs]\r\n"
              "Bitmap=500\r\n"
              "Text=70\r\n"
              "Event=3\r\n"
              "Diary=9\r\n"
              "[Config]\r\n"
              "FWVersion=154\r\n");
    const CTarvikApp& app = run.app;
    EXPECT_EQ(app.Offset(ResKind::Text), 2500000u);
    EXPECT_EQ(app.GetTypeOffset(6), 2500000u);
    // The range end is the offset plus the count from [Resource IDs]: 1000000 + 500 for Bitmap,
    // 2500000 + 70 for Text with its own offset, and 12000000 + 3 for Event. Diary has a count of
    // 9 in the file as well, so its 0 below shows that the count is ignored for that kind.
    EXPECT_EQ(app.RangeEnd(ResKind::Bitmap), 1000500u);
    EXPECT_EQ(app.RangeEnd(ResKind::Text), 2500070u);
    EXPECT_EQ(app.RangeEnd(ResKind::Event), 12000003u);
    EXPECT_EQ(app.RangeEnd(ResKind::Mask), 4000000u);  // no count: the offset itself
    EXPECT_EQ(app.RangeEnd(ResKind::Diary), 0u);       // the kind has no range
    EXPECT_EQ(app.RangeEnd(ResKind::LogIDTable), 0u);
}

// Two versions come out of one setting: the application's own, which is never below 151 here, and
// the one handed to the configuration, which is the setting divided by 100. With 150 the
// application holds 151 while the configuration is read for 1.50 and keeps the limit of 1000; had
// it been given the raised version, the limit would be 2000.
TEST(SetUpProject, FirmwareVersionIsRaisedTo151ButTheConfigurationGetsTheRawValue) {
    // The image size limit changes at 1.51: it shows which version the configuration was read for.
    constexpr std::string_view hardware = R"(<Hardware schema="1">
  <MaxResourceSize kb="1000"/>
  <MaxResourceSize kb="2000" fromFirmware="1.51"/>
  <MaxResourceSize kb="3000" fromFirmware="1.54"/>
</Hardware>)";
    struct Case {
        // Empty means that Device.Set has its [Config] section but no FWVersion line. That must
        // give the same results as an explicit 0.
        std::optional<int> fwVersion;
        std::int16_t expectedVersion;
        double expectedConfigVersion;
        std::uint32_t expectedMaxKB;
    };
    const Case cases[] = {
        {std::nullopt, 151, 0.0, 1000}, {150, 151, 1.50, 1000}, {151, 151, 1.51, 2000},
        {154, 154, 1.54, 3000},         {0, 151, 0.0, 1000},
    };
    for (const Case& c : cases) {
        StartupProject project;
        project.Hardware(hardware);
        project.DeviceSet(c.fwVersion ? "[Config]\nFWVersion=" + std::to_string(*c.fwVersion) + "\n" : "[Config]\n");
        SetUpRun run(project.CommandLine());
        ASSERT_TRUE(run.bResult);
        EXPECT_EQ(run.app.m_nFWVersion, c.expectedVersion) << c.expectedVersion;
        EXPECT_DOUBLE_EQ(run.app.m_dConfigVersion, c.expectedConfigVersion) << c.expectedVersion;
        EXPECT_EQ(run.app.m_nMaxResourceKB, c.expectedMaxKB) << c.expectedVersion;
    }
}

// The set-up lower-cases the device path but keeps the project path as given. On a case-sensitive
// file system the lower-cased path names no existing folder, so each access through it has to look
// up the real spelling first.
TEST(SetUpProject, DeviceFolderIsLowerCasedAndEveryFileIsStillFound) {
    StartupProject project("Plant", "Panel1");
    project.ShippedHardware("KP-700T");
    const std::string resFile = (project.DeviceFolder() / "Resource" / "Resourc.RES").string();
    SetUpRun run("-f" + resFile);
    ASSERT_TRUE(run.bResult) << (run.boxes.empty() ? "" : run.boxes.front());
    const CTarvikApp& app = run.app;
    EXPECT_EQ(app.m_strResFile, resFile);
    EXPECT_EQ(app.m_strProjectPath, project.ProjectFolder().string());
    EXPECT_EQ(app.m_strDevicePath, toLowerText(project.DeviceFolder().string()));
    // Makes sure that the test means something: the folder's path must contain capitals, otherwise
    // lower-casing would change nothing and the lookups would succeed trivially.
    EXPECT_NE(app.m_strDevicePath, project.DeviceFolder().string());
    EXPECT_EQ(app.m_strProjectSet, project.ProjectFolder().string() + "/Project.Set");
    EXPECT_EQ(app.m_strDeviceSet, app.m_strDevicePath + "/Device.Set");
    EXPECT_EQ(app.m_strHardwarePath, app.m_strDevicePath + "/Hardware");
    // The entry is the path exactly as it was passed, capitals included, with a line feed
    // appended.
    EXPECT_EQ(app.m_astrDownloadFiles, std::vector<std::string>{resFile + "\n"});
    // Found through the lower-cased paths: the hardware description and Device.Set.
    EXPECT_EQ(app.m_nColorDepth, 16u);
    // Read through the path as it is on disk, so the offsets must have been written into the
    // existing file and not into a new one with a lower-cased path.
    EXPECT_NE(test::readBytes(project.DeviceSetPath()).find("[Resource Offset]"), std::string::npos);
    // Nothing was created beside the folders as they are on disk.
    std::vector<std::string> names;
    // The full listing catches any stray entry: a folder created through the lower-cased path
    // would appear here as a third name. Directory iteration has no defined order, hence the sort
    // before the comparison.
    for (const auto& entry : std::filesystem::directory_iterator(project.ProjectFolder())) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Panel1", "Project.Set"})) << "no folder 'panel1' beside 'Panel1'";
}

TEST(SetUpProject, ResourceFolderIsCreatedUnderTheDeviceFolderAsItIsCasedOnDisk) {
    StartupProject project("Plant", "PANEL1");
    project.Hardware(test::kSmallHardware);
    // Makes sure that the folder is absent, whatever the fixture has prepared, so that the check
    // below proves that the set-up created it. Removing a folder that does not exist is no error.
    std::filesystem::remove_all(project.DeviceFolder() / "Resource");
    SetUpRun run(project.CommandLine());
    ASSERT_TRUE(run.bResult);
    EXPECT_TRUE(std::filesystem::is_directory(project.DeviceFolder() / "Resource"));
    EXPECT_FALSE(std::filesystem::exists(project.ProjectFolder() / "panel1"));

    // An existing folder of another case is used as it is.
    StartupProject other("Plant", "Dev");
    other.Hardware(test::kSmallHardware);
    std::filesystem::create_directories(other.DeviceFolder() / "RESOURCE");
    SetUpRun second(other.CommandLine());
    ASSERT_TRUE(second.bResult);
    // With RESOURCE already there, a second folder that differs only in case would split the
    // output between the two.
    EXPECT_FALSE(std::filesystem::exists(other.DeviceFolder() / "Resource"));
}

// The setting counts only where the firmware is capable: at 154 UnicodeResource=1 has no effect.
// At 160 the resource is Unicode unless the setting is 0, so leaving the line out means yes.
TEST(SetUpProject, DisplayCapabilitiesAndUnicodeOfAGraphicPanel) {
    struct Case {
        std::string deviceSet;
        bool unicodeCapable;
        bool unicodeResource;
    };
    const Case cases[] = {
        {"[Config]\nFWVersion=154\n", false, false},
        {"[Config]\nFWVersion=154\nUnicodeResource=1\n", false, false},
        {"[Config]\nFWVersion=160\n", true, true},
        {"[Config]\nFWVersion=160\nUnicodeResource=0\n", true, false},
    };
    for (const Case& c : cases) {
        StartupProject project;
        project.ShippedHardware("KP-700T");
        project.DeviceSet(c.deviceSet);
        SetUpRun run(project.CommandLine());
        ASSERT_TRUE(run.bResult);
        const CTarvikApp& app = run.app;
        EXPECT_EQ(app.m_bUnicodeCapable, c.unicodeCapable) << c.deviceSet;
        EXPECT_EQ(app.m_bUnicodeResource, c.unicodeResource) << c.deviceSet;
        EXPECT_TRUE(app.m_bCapability1);
        EXPECT_FALSE(app.m_bCapability2);
        EXPECT_EQ(app.m_nColorDepth, 16u);
        EXPECT_TRUE(app.IsColor16());
        EXPECT_TRUE(app.m_bDisplayProp1);
        EXPECT_FALSE(app.m_bNoGraphicDisplay);
        EXPECT_EQ(app.m_nDisplayWidth, 800u);
        EXPECT_EQ(app.m_nDisplayHeight, 480u);
        EXPECT_EQ(app.m_nMaxResourceKB, 4096u);
        EXPECT_TRUE(app.m_strRemoteHardwarePath.empty());
    }
}

// The type is matched without regard to case. An empty type, the type TX-K99 and TX-K8 at firmware
// 154 leave the remote path empty, and the set-up still succeeds without showing that as an error.
TEST(SetUpProject, ADeviceWithoutDisplayTakesTheDisplayOfItsRemoteUnit) {
    struct Case {
        std::string remoteType;
        bool hasRemote;
    };
    const Case cases[] = {{"TX-K20", true}, {"tx-k20", true}, {"", false}, {"TX-K99", false}, {"TX-K8", false}};
    for (const Case& c : cases) {
        StartupProject project;
        project.ShippedHardware("TB-100");
        project.DeviceSet("[Config]\nFWVersion=154\nRemoteType=" + c.remoteType + "\n");
        SetUpRun run(project.CommandLine());
        ASSERT_TRUE(run.bResult) << c.remoteType;
        const CTarvikApp& app = run.app;
        if (c.hasRemote) {
            // Both sides are resolved to the spelling on disk first. The application builds its
            // path from the lower-cased device folder, so the plain strings may differ while they
            // name the same folder.
            EXPECT_EQ(FileSystem::instance().resolve(app.m_strRemoteHardwarePath),
                      FileSystem::instance().resolve(project.DeviceFolder() / "Hardware" / "TX-K20"))
                << c.remoteType;
        } else {
            EXPECT_EQ(app.m_strRemoteHardwarePath, "") << c.remoteType;
        }
        // The text terminal is no graphic display.
        EXPECT_EQ(app.m_nColorDepth, 0u);
        EXPECT_TRUE(app.m_bNoGraphicDisplay);
        // With a colour depth of 0 the colour value comes back unchanged.
        EXPECT_EQ(app.ConvertColor(0x00FF8040), 0x00FF8040u);
        EXPECT_EQ(app.m_nMaxResourceKB, 512u);
    }
}

TEST(SetUpProject, CanRemoteDefaultLanguageAndTheCrossReferenceFiles) {
    struct Case {
        std::string type;
        std::uint8_t canRemote;
    };
    // The type is compared exactly, case included, unlike the remote type: can_t40 does not count.
    // Nor is a shared beginning enough, as CAN_T4 gives 0 while CAN_T40 and CAN_T400 give 1.
    const Case cases[] = {{"CAN_W2", 1}, {"CAN_T40", 1}, {"CAN_T400", 1}, {"can_t40", 0}, {"CAN_T4", 0}, {"", 0}};
    for (const Case& c : cases) {
        StartupProject project;
        project.Hardware(test::kSmallHardware);
        project.DeviceSet("[Config]\nType=" + c.type + "\n");
        SetUpRun run(project.CommandLine());
        ASSERT_TRUE(run.bResult);
        EXPECT_EQ(run.app.m_bCanRemote, c.canRemote) << c.type;
        // The language used when nothing else is configured, 0x407 or decimal 1031. Project.Set
        // writes the value in decimal, so the 1033 further down is read back as 0x409.
        EXPECT_EQ(run.app.m_wDefaultLanguage, 0x407);
    }

    StartupProject project;
    project.Hardware(test::kSmallHardware);
    project.ProjectSet("[Config]\nDefaultLanguage=1033\n");
    // One name in lower case and one in upper case show that old cross-reference files are deleted
    // whatever their case; keep.txt shows that other text files in the same folder survive.
    StartupProject::Write(project.DeviceFolder() / "xref_fnt.txt", "old\n");
    StartupProject::Write(project.DeviceFolder() / "XREF_TXT.TXT", "old\n");
    StartupProject::Write(project.DeviceFolder() / "keep.txt", "old\n");
    SetUpRun run(project.CommandLine());
    ASSERT_TRUE(run.bResult);
    EXPECT_EQ(run.app.m_wDefaultLanguage, 0x409);
    EXPECT_FALSE(std::filesystem::exists(project.DeviceFolder() / "xref_fnt.txt"));
    EXPECT_FALSE(std::filesystem::exists(project.DeviceFolder() / "XREF_TXT.TXT"));
    EXPECT_TRUE(std::filesystem::exists(project.DeviceFolder() / "keep.txt"));
}

TEST(SetUpProject, TimeStampComesFromSourceDateEpochInUtc) {
    StartupProject project;
    project.Hardware(test::kSmallHardware);
    const char* old = std::getenv("SOURCE_DATE_EPOCH");
    // Copied into a string before the variable is changed, because the pointer from getenv may no
    // longer be valid after setenv.
    const std::optional<std::string> saved = old ? std::optional<std::string>(old) : std::nullopt;
    ::setenv("SOURCE_DATE_EPOCH", "1700000000", 1);  // 2023-11-14 22:13:20 UTC
    SetUpRun run(project.CommandLine());
    if (saved) {
        ::setenv("SOURCE_DATE_EPOCH", saved->c_str(), 1);
    } else {
        ::unsetenv("SOURCE_DATE_EPOCH");
    }
    // Stands behind the restoring of the variable because a failing ASSERT leaves the test at
    // once, and the changed time would then leak into later tests of the same process.
    ASSERT_TRUE(run.bResult);
    EXPECT_EQ(run.app.m_nGenYear, 2023);
    EXPECT_EQ(run.app.m_nGenMonth, 11);
    EXPECT_EQ(run.app.m_nGenDay, 14);
    // 1700000000 seconds are 19675 whole days and 80000 seconds. These are 22 hours (79200) and
    // 800 seconds, which is 13 minutes and 20 seconds; the fourth byte stays 0.
    EXPECT_EQ(run.app.m_GenTime, (std::array<std::uint8_t, 4>{22, 13, 20, 0}));
}

// Each case runs in a fixed order: prepare spoils a fresh project, commandLine is built from it,
// the set-up runs, and text is asked for last. The text function can therefore also check what the
// set-up left on disk.
TEST(SetUpProject, EveryFatalMessageShowsItsTextAndStopsTheSetUp) {
    struct Case {
        const char* name;
        std::function<void(const StartupProject&)> prepare;
        std::function<std::string(const StartupProject&)> commandLine;
        std::function<std::string(const StartupProject&)> text;
    };
    // The messages name each file as it is on disk, though the set-up lower-cases the device folder.
    const auto shownDevice = [](const StartupProject& p) { return p.DeviceFolder().string(); };
    const auto standard = [](const StartupProject& p) { return p.CommandLine(); };
    const Case cases[] = {
        {"A: no switch", [](const StartupProject&) {},
         [](const StartupProject&) { return std::string("/x/y/z/r.res"); },
         [](const StartupProject&) { return std::string(DefaultString(10029)); }},
        {"A: too few separators", [](const StartupProject&) {},
         [](const StartupProject&) { return std::string("-f/a/file.res"); },
         [](const StartupProject&) { return std::string(DefaultString(10029)); }},
        {"A: too complex to take apart", [](const StartupProject&) {},
         [](const StartupProject&) { return "-f" + std::string(100000, 'x'); },
         [](const StartupProject&) {
             return std::string(
                 "The command line is too long or too complex to take apart into the resource file, device folder "
                 "and project folder.");
         }},
        {"B: Project.Set", [](const StartupProject& p) { std::filesystem::remove(p.ProjectFolder() / "Project.Set"); },
         standard,
         [](const StartupProject& p) {
             return fmt::sprintf("Die Datei '%s' \nwurde nicht gefunden !",
                                 (p.ProjectFolder() / "Project.Set").string());
         }},
        {"B: Device.Set", [](const StartupProject& p) { std::filesystem::remove(p.DeviceSetPath()); }, standard,
         [shownDevice](const StartupProject& p) {
             return fmt::sprintf("Die Datei '%s/Device.Set' \nwurde nicht gefunden !", shownDevice(p));
         }},
        {"C: no Hardware.xml", [](const StartupProject&) {}, standard,
         [shownDevice](const StartupProject& p) {
             // The format mixes both separators: the device path comes with slashes, the rest of
             // the name with a literal backslash.
             return fmt::sprintf("Die Datei '%s/Hardware\\Hardware.XML(.DAT)' \nwurde nicht gefunden !",
                                 shownDevice(p));
         }},
        // A file that is there is not "not found": the parse error with its line and position.
        {"C: malformed Hardware.xml",
         [](const StartupProject& p) { p.Hardware("<Hardware schema=\"1\">\n  <Display\n"); }, standard,
         [](const StartupProject& p) {
             return (p.DeviceFolder() / "Hardware" / "Hardware.xml").string() +
                    ": line 2, position 11: Error parsing start element tag";
         }},
        {"D: a file where the resource folder belongs",
         [](const StartupProject& p) {
             // A valid description, so that the file in the way is the only thing wrong with the
             // project. The database cases below do the same for their own fault.
             p.Hardware(test::kSmallHardware);
             StartupProject::Write(p.DeviceFolder() / "Resource", "a file");
         },
         standard,
         [shownDevice](const StartupProject& p) {
             return fmt::sprintf("Das Verzeichnis '%s/Resource'\nkonnte nicht erstellt werden !", shownDevice(p));
         }},
        {"E: graphic display without colour depth",
         [](const StartupProject& p) {
             // The display is graphic and has a size, but no colorDepth attribute. A device
             // without a graphic display may have depth 0, as the text terminal shows, so only the
             // combination is fatal.
             p.Hardware(
                 R"(<Hardware schema="1"><MaxResourceSize kb="10"/><Display graphic="yes" width="10" height="10"/></Hardware>)");
         },
         standard,
         [](const StartupProject&) {
             return std::string(
                 "Es konnte keine Farbtiefe der Anzeige aus der Hardware.XML(.Set) gelesen werden. "
                 "Diese Datei ist fehlerhaft !");
         }},
        {"database that is none",
         [](const StartupProject& p) {
             p.Hardware(test::kSmallHardware);
             StartupProject::Write(p.DeviceFolder() / "project.db", std::string(4096, 'x'));
         },
         standard,
         [](const StartupProject& p) {
             // The second half of the message is the database layer's own wording. A fresh object
             // opens the same file to obtain it, so the test does not depend on that wording.
             CTarvikApp probe;
             EXPECT_EQ(probe.Project().SetDevicePath(p.DeviceFolder().string()), 0);
             return "The project database '" + (p.DeviceFolder() / "project.db").string() + "' cannot be opened:\n" +
                    probe.Project().lastError();
         }},
        // A deleted or emptied database never compiles as an empty project.
        {"no project database",
         [](const StartupProject& p) {
             p.Hardware(test::kSmallHardware);
             std::filesystem::remove(p.DatabaseFile());
         },
         standard, [shownDevice](const StartupProject& p) { return NoDatabaseText(shownDevice(p)); }},
        {"empty project database",
         [](const StartupProject& p) {
             p.Hardware(test::kSmallHardware);
             // SQLite opens a zero-length file as a valid empty database and reports no error, so
             // the set-up has to recognise this case by itself. It must give the same text as a
             // file that is not there.
             StartupProject::Write(p.DatabaseFile(), "");
         },
         standard,
         [shownDevice](const StartupProject& p) {
             EXPECT_EQ(std::filesystem::file_size(p.DatabaseFile()), 0u);  // not initialised by the attempt
             return NoDatabaseText(shownDevice(p));
         }},
        {"database without its data point table",
         [](const StartupProject& p) {
             p.Hardware(test::kSmallHardware);
             sqlite3* db = nullptr;
             ASSERT_EQ(sqlite3_open(p.DatabaseFile().c_str(), &db), SQLITE_OK);
             ASSERT_EQ(sqlite3_exec(db, "DROP TABLE data_points", nullptr, nullptr, nullptr), SQLITE_OK);
             // Closed before the set-up runs, so that it finds the changed file without another
             // connection open on it. The file is still a valid SQLite database; only the check
             // for its tables can refuse it.
             sqlite3_close(db);
         },
         standard,
         [](const StartupProject& p) {
             return "The project database '" + p.DatabaseFile().string() + "' cannot be opened:\n'" +
                    p.DatabaseFile().string() + "' is damaged: its table 'data_points' is missing.";
         }},
    };
    for (const Case& c : cases) {
        StartupProject project;
        c.prepare(project);
        SetUpRun run(c.commandLine(project));
        EXPECT_FALSE(run.bResult) << c.name;
        // Has to abort, since front() on an empty list is undefined. Exactly one box also means
        // that the set-up stopped at the first fault and did not go on to report others.
        ASSERT_EQ(run.boxes.size(), 1u) << c.name;
        EXPECT_EQ(run.boxes.front(), c.text(project)) << c.name;
        EXPECT_FALSE(std::filesystem::exists(project.ResourceFile())) << c.name;
    }
}

// The key codes are chosen so that the source of the answer shows. KP-700T itself lacks 0x30,
// while TB-100 has it only through TX-K20. For TX-K8 the same key 0x70 changes from unavailable at
// 154 to available at 210, because the firmware decides whether the unit exists for the device.
TEST(IsKeyAvailable, DeviceKeysRemoteUnitKeysAndNoDisplay) {
    struct Case {
        const char* hardware;  // shipped description, or nullptr for none at all
        std::string deviceSet;
        std::uint16_t key;
        bool available;
    };
    const Case cases[] = {
        {"KP-700T", "[Config]\nFWVersion=154\n", 0x70, true},
        {"KP-700T", "[Config]\nFWVersion=154\n", 0x0D, true},
        {"KP-700T", "[Config]\nFWVersion=154\n", 0x30, false},
        {"TB-100", "[Config]\nFWVersion=154\nRemoteType=TX-K20\n", 0x30, true},  // the terminal's key
        {"TB-100", "[Config]\nFWVersion=154\nRemoteType=TX-K20\n", 0x41, false},
        {"TB-100", "[Config]\nFWVersion=154\n", 0x70, false},  // no display, no remote unit
        {"TB-100", "[Config]\nFWVersion=154\nRemoteType=TX-K99\n", 0x70, false},
        {"TB-100", "[Config]\nFWVersion=154\nRemoteType=TX-K8\n", 0x70, false},  // TX-K8 only from 2.10
        {"TB-100", "[Config]\nFWVersion=210\nRemoteType=TX-K8\n", 0x70, true},
        {"TB-100", "[Config]\nFWVersion=210\nRemoteType=TX-K8\n", 0x30, false},
        {nullptr, "[Config]\nFWVersion=154\n", 0x70, false},
    };
    for (const Case& c : cases) {
        StartupProject project;
        if (c.hardware) {
            project.ShippedHardware(c.hardware);
        }
        project.DeviceSet(c.deviceSet);
        CTarvikApp app;
        // The test calls IsKeyAvailable without a set-up, so it fills in by hand the three paths
        // that the set-up would have derived from the command line.
        app.m_strDevicePath = project.DeviceFolder().string();
        app.m_strDeviceSet = project.DeviceSetPath().string();
        app.m_strHardwarePath = (project.DeviceFolder() / "Hardware").string();
        EXPECT_EQ(app.IsKeyAvailable(c.key), c.available)
            << (c.hardware ? c.hardware : "none") << " " << c.deviceSet << " key " << c.key;
    }
}

// The answer cannot change during a run: the settings and the device configuration are read
// once per set-up, and the next set-up (the next run) reads them afresh.
TEST(IsKeyAvailable, ReadsTheSettingsOncePerSetUp) {
    StartupProject project;
    project.ShippedHardware("TB-100");
    project.DeviceSet("[Config]\nFWVersion=154\nRemoteType=TX-K20\n");
    SetUpRun run(project.CommandLine());
    ASSERT_TRUE(run.bResult);
    EXPECT_TRUE(run.app.IsKeyAvailable(0x30));
    EXPECT_FALSE(run.app.IsKeyAvailable(0x41));
    // Replaces the whole file while the run is still going on, taking away the remote unit that
    // provides key 0x30.
    project.DeviceSet("[Config]\nFWVersion=154\n");
    EXPECT_TRUE(run.app.IsKeyAvailable(0x30));  // within the run: as at its first call
    // The handler inside SetUpRun is gone by now, and the two set-ups below are called directly.
    // This one stays in place to the end of the test and turns any box into a failure that shows
    // its text.
    const ScopedMessageBoxHandler noBoxes([](const std::string& text, MessageIcon) { ADD_FAILURE() << text; });
    ASSERT_TRUE(run.app.SetUpProject(project.CommandLine()));
    EXPECT_FALSE(run.app.IsKeyAvailable(0x30));  // the next set-up sees the settings without the remote unit
    // The way back is tested too: a remembered answer of "no remote unit" must be dropped by the
    // next set-up just as the earlier positive one was.
    project.DeviceSet("[Config]\nFWVersion=154\nRemoteType=TX-K20\n");
    ASSERT_TRUE(run.app.SetUpProject(project.CommandLine()));
    EXPECT_TRUE(run.app.IsKeyAvailable(0x30));
}

}  // namespace
}  // namespace tarvik
