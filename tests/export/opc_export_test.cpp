// The OPC server configuration export over real projects, the real pipeline and
// the sample plug-ins: the whole file of a small CAN project byte for byte, the
// item names, the numbers read and printed independently of the locale, the
// copy to the OPC server's configuration file, and the failures that leave no file.
#include "export/opc_export.h"

#include "app/tarvik_app.h"
#include "platform/fs.h"
#include "platform/le.h"
#include "platform/text.h"
#include "run/pipeline.h"
#include "services/project_records.h"
#include "services/scoped_env.h"
#include "support/logged_messages.h"
#include "support/project_fixture.h"
#include "support/temp_dir.h"
#include "ui/log_model.h"
#include "ui/message_box.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace tarvik {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kPanelHardware = test::kMonochromePanelHardware;
constexpr std::string_view kEmbeddedPanelHardware = R"(<?xml version="1.0" encoding="UTF-8"?>
<Hardware schema="1" type="T">
  <Identification text="T/320"/>
  <MaxResourceSize kb="64"/>
  <Capability name="EmbeddedRuntime" value="yes"/>
  <Display graphic="yes" width="320" height="240" colorDepth="1"/>
</Hardware>
)";

// A CAN panel: Type NOVA_Q9 qualifies it, its network is the CAN network.
constexpr std::string_view kCanDeviceSet =
    "[Config]\nType=NOVA_Q9-7\nFWVersion=220\n[Connection]\nNode=1\nNetwork=CAN_QRB7\nSlot=2  \n"
    "NetworkPara=QRB7|125,0,7,1,1F\n";

// OpcProject writes a section for each of these two keys into its registry.ini, with a different
// FileName in each, so a copy sent to the wrong server shows up as a file the tests can look for.
constexpr std::string_view kPcServerKey = "SOFTWARE\\morvin anlagensteuerungen GmbH\\KestaCANOPCDA\\Configuration";
constexpr std::string_view kEmbeddedServerKey =
    "SOFTWARE\\morvin anlagensteuerungen GmbH\\KestaCANOPCDACE and KestaCANOPCAECE\\Configuration";

// The project of most tests: a serial driver before the CAN driver, a device on
// the CAN network and one without a driver (whose data point is not exported).
const std::string kCanProject = R"json({
  "drivers": [{"number": 1, "name": "Seriell", "type": "SIMPLC", "dll": "SIMPLC"},
              {"number": 2, "name": "Netz 1", "type": "CAN_QRB7", "dll": "CAN_QRB7"}],
  "devices": [{"number": 1, "name": "Knoten 1", "type": "QRB7-B", "driver": 2, "node": "5", "parameters": "p1;;x  "},
              {"number": 2, "name": "Lager", "type": "LAGER", "driver": -1, "node": "9", "parameters": ""}],
  "dataPoints": [
    {"id": 1, "name": "1. Kühlung", "description": "Kühlung  ", "type": 16, "device": 1, "sigMin": "0",
     "sigMax": "27648", "measMin": "0", "measMax": "100", "unit": "%", "argA": "100.1", "argB": "WORD"},
    {"id": 2, "name": "Null", "type": 16, "device": 1, "sigMin": "0", "sigMax": "0", "measMin": "0", "measMax": "0",
     "argA": "100.2", "argB": "WORD"},
    {"id": 3, "name": "Gleich", "type": 16, "device": 1, "sigMin": "27648", "sigMax": "27648.0", "measMin": "5",
     "measMax": "5.0", "argA": "100.3", "argB": "WORD"},
    {"id": 4, "name": "Feld", "type": 16, "device": 1, "elementCount": 8, "argA": "101.0,8", "argB": "WORD"},
    {"id": 5, "name": "Lagerwert", "type": 16, "device": 2, "argA": "1.0", "argB": "WORD"},
    {"id": 6, "name": "Text", "type": 8200, "device": 1, "eValue": "ab", "argA": "102.0", "argB": "STRING8"},
    {"id": 7, "name": "Ventil", "type": 4, "device": 1, "accessType": 2, "argA": "103.4", "argB": "BIT"},
    {"id": 8, "name": "Durchfluss", "type": 32, "device": 1, "sigMax": "100000", "measMax": "250.5",
     "unit": "m3/h", "argA": "104.1", "argB": "DINT"},
    {"id": 9, "name": "Temperatur", "type": 128, "device": 1, "argA": "105.1", "argB": "REAL"},
    {"id": 10, "name": "NurMessbereich", "type": 16, "device": 1, "sigMin": "0", "sigMax": "0", "measMin": "0",
     "measMax": "10", "argA": "106.1", "argB": "WORD"},
    {"id": 11, "name": "NurSignal", "type": 16, "device": 1, "sigMin": "0", "sigMax": "1000", "measMin": "5",
     "measMax": "5", "argA": "107.1", "argB": "WORD"},
    {"id": 12, "name": "0Block", "type": 256, "device": 1, "elementCount": 40, "argA": "108.0,40", "argB": "BLOCK"}]
})json";

// The file of kCanProject, line by line.
const std::vector<std::string> kCanProjectFile = {
    "#ADDRESSSPACEROOT",
    R"("ID","","Name")",
    R"(1,,"Address Space")",
    "#NETWORKS",
    R"("ID","ParentID","Name","","Simulate","Driver","Slot","Parameter")",
    R"(1,1,"Netz_1",,0,"CAN_QRB7","2","QRB7|125,0,7,1,1F")",
    "#DEVICES",
    R"("ID","ParentID","Name","","Simulate","Device","Node","Parameter")",
    R"(1,1,"Knoten_1",,0,"QRB7-B","5","p1;;x")",
    "#DATAITEMS",
    R"("ID","ParentID","Name","","Monitor","Simulate","SimulationSignal","Manual","ManualValue","UseConversion",)"
    R"("Conversion","EUUnits","Description","CloseLabel","OpenLabel","DefDisplay","FgColor","BkColor","Blink",)"
    R"("BMPFile","SoundFile","HTMLFile","AVIFile","GenerateAlarms","MessagePrefix","DigitalAlarmDefinition",)"
    R"("LimitAlarmDefinition","eValue","SigMin","SigMax","MeasMin","MeasMax","Unit","AccessType","Length",)"
    R"("PhysAddress","OnlineType","TargetType","IDConvertRead","IDConvertWrite","AddressMode")",
    // The first scaled data point gets conversion 1; index 100 sub 1 is 100 x 256 + 1.
    R"(1,1,"A1__Kuehlung",,0,0,,0,,1,1,"%","Kühlung",,,,0,0,0,,,,,0,,,,"","0","27648","0","100","%",1,1,25601,)"
    R"(16,16,0,0,32)",
    // Pairwise equal limits: no conversion ("27648" and "27648.0" are one number).
    R"(2,1,"Null",,0,0,,0,,0,0,"","",,,,0,0,0,,,,,0,,,,"","0","0","0","0","",1,1,25602,16,16,0,0,32)",
    R"(3,1,"Gleich",,0,0,,0,,0,0,"","",,,,0,0,0,,,,,0,,,,"","27648","27648.0","5","5.0","",1,1,25603,16,16,0,0,32)",
    // An array of 8 words: conversion IDs 9 and 9, length 8.
    R"(4,1,"Feld",,0,0,,0,,0,0,"","",,,,0,0,0,,,,,0,,,,"","","","","","",1,8,25856,16,16,9,9,32)",
    // A text of 8 characters: target type 0x2008, length 8.
    R"(5,1,"Text",,0,0,,0,,0,0,"","",,,,0,0,0,,,,,0,,,,"ab","","","","","",1,8,26112,8200,8200,0,0,32)",
    // A bit: conversion IDs 9 and 9; the access type OR 1.
    R"(6,1,"Ventil",,0,0,,0,,0,0,"","",,,,0,0,0,,,,,0,,,,"","","","","","",3,1,26372,4,4,9,9,32)",
    R"(7,1,"Durchfluss",,0,0,,0,,1,2,"m3/h","",,,,0,0,0,,,,,0,,,,"","","100000","","250.5","m3/h",1,1,26625,)"
    R"(32,32,0,0,32)",
    // A REAL (target type 0x80) keeps the driver's conversion IDs ('F').
    R"(8,1,"Temperatur",,0,0,,0,,0,0,"","",,,,0,0,0,,,,,0,,,,"","","","","","",1,1,26881,128,128,70,70,32)",
    // Only the measuring range differs, then only the signal range: a conversion each.
    R"(9,1,"NurMessbereich",,0,0,,0,,1,3,"","",,,,0,0,0,,,,,0,,,,"","0","0","0","10","",1,1,27137,16,16,0,0,32)",
    R"(10,1,"NurSignal",,0,0,,0,,1,4,"","",,,,0,0,0,,,,,0,,,,"","0","1000","5","5","",1,1,27393,16,16,0,0,32)",
    // A name with a digit first gets an "A"; target type 0x100: length 40 / 20, the driver's conversion IDs.
    R"(11,1,"A0Block",,0,0,,0,,0,0,"","",,,,0,0,0,,,,,0,,,,"","","","","","",1,2,27648,256,256,0,0,32)",
    "#CONVERSIONSROOT",
    R"("ID","","Name",)",
    R"(1,,"Conversions")",
    "#CONVERSIONS",
    R"("ID","ParentID","Name","","Type","LowEU","HighEU","LowIR","HighIR","Clamping","LowClamp","HighClamp")",
    R"(1,1,"Conversion1",,1,0.000000,100.000000,0.000000,27648.000000,1,0.000000,100.000000)",
    R"(2,1,"Conversion2",,1,0.000000,250.500000,0.000000,100000.000000,1,0.000000,250.500000)",
    R"(3,1,"Conversion3",,1,0.000000,10.000000,0.000000,0.000000,1,0.000000,10.000000)",
    R"(4,1,"Conversion4",,1,5.000000,5.000000,0.000000,1000.000000,1,5.000000,5.000000)",
    "#SIMULATIONSIGNALSROOT",
    R"("ID","","Name")",
    R"(1,,"Simulation Signals")",
    "#SIMULATIONSIGNALS",
    R"("ID","ParentID","Name","","Type","Position","Amplitude","Period","Phase","Ratio","NumSteps")",
    "#ALARMDEFINITIONSROOT",
    R"("ID","","Name")",
    R"(1,,"Alarm Definitions")",
    "#LIMITALARMDEFINITIONS",
    R"("ID","ParentID","Name","","UpdateRate","ReturnToNormalEnable","ReturnToNormalMessageBody","DeadBand",)"
    R"("LoLoEnable","LoLoValue","LoLoMessageBody","LoLoSeverity","LoLoAckRequired","LoEnable","LoValue",)"
    R"("LoMessageBody","LoSeverity","LoAckRequired","HiEnable","HiValue","HiMessageBody","HiSeverity",)"
    R"("HiAckRequired","HiHiEnable","HiHiValue","HiHiMessageBody","HiHiSeverity","HiHiAckRequired")",
    "#DIGITALALARMDEFINITIONS",
    R"("ID","ParentID","Name","","UpdateRate","ReturnToNormalEnable","ReturnToNormalMessageBody","Enable",)"
    R"("AlarmValue","MessageBody","Severity","AckRequired")",
};

// Lines with CR LF, in the project's code page (Windows-1252: "ü" is one byte 0xFC).
std::string FileOf(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) {
        text += line + "\r\n";
    }
    return CodePage::windows1252().fromUtf8(text);
}

// A project folder with a CAN panel "Panel1", the suite's settings (driver folder,
// the OPC servers' configuration files) and the window-message folder.
class OpcProject {
public:
    // The initialisers point both XDG variables into m_env, and the body then puts registry.ini
    // where XDG_CONFIG_HOME leads. The defaults describe a qualifying CAN panel whose copy goes to
    // the PC server, so a test passes just the settings it varies. A test that wants a broken
    // setup changes the folders after construction and before Run.
    explicit OpcProject(std::string_view json, std::string_view deviceSet = kCanDeviceSet,
                        std::string_view hardware = kPanelHardware, std::string_view projectSet = "[Config]\n")
        : m_configEnv("XDG_CONFIG_HOME", (m_env / "config").string()),
          m_runtimeEnv("XDG_RUNTIME_DIR", (m_env / "run").string()),
          m_fixture(json, "Panel1"),
          m_boxes([](const std::string&, MessageIcon) {}) {
        // DEVICE names the folder the plug-ins are loaded from, and the two FileName entries name
        // the targets of the copies. TARVIK_BINARY_DIR has to be a string literal, because it is
        // joined to its neighbours at compile time.
        m_env.write("config/KestaSoft/registry.ini",
                    "[SOFTWARE\\KestaSoft]\nDEVICE=" TARVIK_BINARY_DIR "/drivers/bin\n[" + std::string(kPcServerKey) +
                        "]\nFileName=" + PcServerFile().string() + "\n[" + std::string(kEmbeddedServerKey) +
                        "]\nFileName=" + EmbeddedServerFile().string() + "\n");
        fs::create_directories(m_env / "run");
        fs::create_directories(m_env / "server");
        m_fixture.dir().write("Project/Project.Set", projectSet);
        m_fixture.dir().write("Project/Panel1/Device.Set", deviceSet);
        m_fixture.dir().write("Project/Panel1/Hardware/Hardware.xml", hardware);
        theApp().Reset();
    }
    // The body runs before the members are destroyed, so the application is reset while the
    // folders and environment variables of this project still exist.
    ~OpcProject() { theApp().Reset(); }

    // Resets the application first, so a test may call it more than once on the same project, as
    // the German locale test does. The argument spells the folder resource, while ImageFile and
    // OpcFile expect the results under Resource.
    int Run() {
        theApp().Reset();
        return RunGeneration("-f" + (m_fixture.deviceFolder() / "resource" / "resourc.res").string());
    }
    fs::path ImageFile() const { return m_fixture.deviceFolder() / "Resource" / "resourc.res"; }
    fs::path OpcFile() const { return m_fixture.deviceFolder() / "Resource" / "KestaCanOPC.txt"; }
    fs::path PcServerFile() const { return m_env / "server" / "pc.txt"; }
    fs::path EmbeddedServerFile() const { return m_env / "server" / "embedded.txt"; }
    fs::path DeviceFolder() const { return m_fixture.deviceFolder(); }

    // Messages and Notes are read side by side: entry i of one belongs to entry i of the other,
    // which the failure test relies on when it looks up the note of the last message but one.
    std::vector<std::pair<int, std::string>> Messages() const { return test::NumberedMessages(log); }
    std::vector<std::pair<int, std::string>> Notes() const { return test::NumberedMessageNotes(log); }

    LogCapture log;

private:
    // Has to stay above the two ScopedEnv members: members are initialised in the order of their
    // declaration, and both take their paths from this folder.
    test::TempDir m_env;
    test::ScopedEnv m_configEnv;
    test::ScopedEnv m_runtimeEnv;
    test::ProjectFixture m_fixture;
    ScopedMessageBoxHandler m_boxes;
};

bool HasProgressLine(const LogModel& log, std::string_view text) {
    const auto& lines = log.ProgressLines();
    return std::find(lines.begin(), lines.end(), text) != lines.end();
}

// The table covers three kinds of replacement. Umlauts and the sharp s become two letters, as
// Straße gives Strasse; other characters outside A to Z, a to z, the digits and the underscore
// become one underscore each, as a-b/c gives a_b_c; a digit in the first position gets an A before
// it. An empty name stays empty instead of gaining a prefix.
TEST(OpcExportTest, ItemNames) {
    const struct {
        const char* pszName;
        const char* pszItem;
    } cases[] = {
        {"1. Kühlung", "A1__Kuehlung"},  // a digit first, a full stop, a blank, an umlaut
        {"Ölstand Ä", "Oelstand_Ae"},
        {"Förderdruck_ÖÜü", "Foerderdruck_OeUeue"},
        {"Straße", "Strasse"},
        {"Motor2", "Motor2"},
        {"a-b/c", "a_b_c"},
        {"Preis €", "Preis__"},  // one character (three bytes) is one "_"
        {"é", "_"},
        {"", ""},
        {"9", "A9"},
        {"0", "A0"},   // every digit from 0 to 9
        {"_1", "_1"},  // a digit not in the first position
    };
    for (const auto& c : cases) {
        EXPECT_EQ(OpcItemName(c.pszName), c.pszItem) << c.pszName;
    }
    // An item name holds at most 259 characters. The A put before a digit counts towards that: A
    // and 1 leave room for 257 of the 300 x.
    EXPECT_EQ(OpcItemName(std::string(300, 'x')), std::string(259, 'x'));
    EXPECT_EQ(OpcItemName("1" + std::string(300, 'x')), "A1" + std::string(257, 'x'));
    // The byte C3 opens a two-byte UTF-8 character, but here its second byte does not follow. Such
    // a byte counts as one character of its own and gives one underscore; after 200 x there is
    // room for 59 of them.
    EXPECT_EQ(OpcItemName(std::string(200, 'x') + std::string(100, '\xC3')),
              std::string(200, 'x') + std::string(59, '_'));
}

// The number at the start of the text counts and what follows is ignored: 12abc gives 12, and 1,5
// gives 1 because the comma is not a decimal sign. Text without a number at its start gives 0, as
// does a value too small for a double such as 1e-999.
TEST(OpcExportTest, NumbersAsTheCLibraryReadsThemInAnyLocale) {
    const struct {
        const char* pszText;
        double value;
    } cases[] = {
        {"27648", 27648.0}, {"27648.0", 27648.0}, {" 100", 100.0}, {"\t-10.5", -10.5}, {"+2", 2.0},  {"250.5", 250.5},
        {"1,5", 1.0},       {"12abc", 12.0},      {"abc", 0.0},    {"", 0.0},          {"-", 0.0},   {"+-1", 0.0},
        {"1e3", 1000.0},    {".5", 0.5},          {"0x10", 16.0},  {"1e-999", 0.0},    {"0.0", 0.0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ReadDecimal(c.pszText), c.value) << c.pszText;
    }
    // Too large a number gives infinity with the sign of the text, not the largest finite double.
    EXPECT_EQ(ReadDecimal("1e999"), HUGE_VAL);
    EXPECT_EQ(ReadDecimal("-1e999"), -HUGE_VAL);
    EXPECT_TRUE(std::isnan(ReadDecimal("nan")));
}

// Twelve data points give eleven rows: Lagerwert sits on the device without a driver and is left
// out, and the row IDs close up, so Text with ID 6 becomes row 5. The message about it is why the
// exit code is the one for an image written with messages. Durchfluss shows an empty limit read as
// 0: its sigMin and measMin are empty, and Conversion2 starts at 0.000000 in both ranges.
TEST(OpcExportTest, TheFileOfACanProject) {
    OpcProject p(kCanProject);
    EXPECT_EQ(p.Run(), kExitWrittenWithMessages);
    // Only the data point section's message about the device without a driver.
    const auto messages = p.Messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].first, 3);
    EXPECT_EQ(test::readBytes(p.OpcFile()), FileOf(kCanProjectFile));
    EXPECT_TRUE(HasProgressLine(p.log, "  ... OPC-Datei '" + p.OpcFile().string() + "' erzeugt"));
    // The type NOVA_Q9 of the device's settings qualifies it; the PC server gets the copy.
    EXPECT_EQ(test::readBytes(p.PcServerFile()), FileOf(kCanProjectFile));
    EXPECT_FALSE(fs::exists(p.EmbeddedServerFile()));
}

// A German locale, built in a folder of the test when the machine has none.
class GermanLocale {
public:
    // setlocale with a null pointer asks for the current locale without changing it. The returned
    // text may be overwritten by the next call, so it is copied into m_old before the German
    // locale is tried.
    GermanLocale() : m_old(std::setlocale(LC_ALL, nullptr)) {
        if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr) {
            // localedef compiles the locale into a folder of the test, so no right to write into
            // the system's locale folder is needed. Its output is thrown away; the exit status
            // decides whether the result is tried.
            const std::string command =
                "localedef -i de_DE -f UTF-8 '" + (m_dir / "de_DE.UTF-8").string() + "' >/dev/null 2>&1";
            if (std::system(command.c_str()) == 0) {
                // The C library looks for locales below LOCPATH, so the variable has to name the
                // parent of the de_DE.UTF-8 folder and has to be set before the second setlocale.
                m_locPath.emplace("LOCPATH", m_dir.path().string());
                m_bActive = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
            }
        } else {
            m_bActive = true;
        }
    }
    // Goes back to the old locale while LOCPATH and the compiled files still exist, since the
    // members are destroyed after this body. Without it the tests that follow in the same process
    // would run with the German decimal comma.
    ~GermanLocale() { std::setlocale(LC_ALL, m_old.c_str()); }
    bool Active() const { return m_bActive; }

private:
    std::string m_old;
    test::TempDir m_dir;
    std::optional<test::ScopedEnv> m_locPath;
    bool m_bActive = false;
};

TEST(OpcExportTest, AGermanLocaleGivesTheSameFile) {
    OpcProject p(kCanProject);
    p.Run();
    const std::string underC = test::readBytes(p.OpcFile());
    // Stops here when the first file is already wrong; otherwise the comparison below could pass
    // with two equally wrong files.
    ASSERT_EQ(underC, FileOf(kCanProjectFile));
    {
        // Covers code that calls setlocale with an empty name, which takes the locale from the
        // environment: it would get the German one too and not fall back to C.
        test::ScopedEnv lcAll("LC_ALL", "de_DE.UTF-8");
        GermanLocale german;
        if (!german.Active()) {
            GTEST_SKIP() << "no German locale: localedef could not build de_DE.UTF-8 (package locales missing?)";
        }
        // Proves that the locale took effect before the export is judged. A locale that loads but
        // keeps the decimal point would let the comparison pass without testing anything.
        char printed[32];
        std::snprintf(printed, sizeof printed, "%f", 0.0);
        ASSERT_STREQ(printed, "0,000000") << "the C library does not print the German decimal comma";
        EXPECT_EQ(std::atof("250.5"), 250.0);  // what a locale-dependent read would make of MeasMax
        p.Run();
        EXPECT_EQ(test::readBytes(p.OpcFile()), underC);
    }
}

// The second case keeps NOVA_Q9 as the device's type and adds it as the project's type in small
// letters; the copy then moves from the PC server to the embedded one, so the project's type takes
// precedence and is compared without regard to case. The third case has the type in neither place
// and reaches the embedded server through the hardware's EmbeddedRuntime capability.
TEST(OpcExportTest, TheCopyGoesToTheServerOfThePanel) {
    const std::string kNotNova =
        "[Config]\nType=KP\nFWVersion=220\n[Connection]\nNetwork=CAN_QRB7\nNetworkPara=a|1,2,3,4,1\n";
    const struct {
        const char* pszName;
        std::string strDeviceSet;
        std::string_view hardware;
        std::string strProjectSet;
        bool bEmbedded;
    } cases[] = {
        {"device type NOVA_Q9", std::string(kCanDeviceSet), kPanelHardware, "[Config]\n", false},
        {"project type NOVA_Q9", std::string(kCanDeviceSet), kPanelHardware, "[Config]\nType=nova_q9\n", true},
        {"embedded runtime", kNotNova, kEmbeddedPanelHardware, "[Config]\n", true},
    };
    for (const auto& c : cases) {
        OpcProject p(kCanProject, c.strDeviceSet, c.hardware, c.strProjectSet);
        p.Run();
        const std::string file = test::readBytes(p.OpcFile());
        // An empty file has to stop the test, since it would compare equal to a copy that is just
        // as empty.
        ASSERT_FALSE(file.empty()) << c.pszName;
        EXPECT_EQ(test::readBytes(c.bEmbedded ? p.EmbeddedServerFile() : p.PcServerFile()), file) << c.pszName;
        EXPECT_FALSE(fs::exists(c.bEmbedded ? p.PcServerFile() : p.EmbeddedServerFile())) << c.pszName;
    }
}

TEST(OpcExportTest, ACopyThatCannotBeWrittenIsReportedAndTheFileStays) {
    OpcProject p(kCanProject);
    // A plain file where the folder was makes pc.txt impossible to create for root too, which a
    // folder without write permission would not. The temporary stream is closed at the end of its
    // statement, so the file is on disk before Run.
    fs::remove_all(p.PcServerFile().parent_path());
    std::ofstream(p.PcServerFile().parent_path()) << "a file where the server's folder should be";
    p.Run();
    EXPECT_EQ(test::readBytes(p.OpcFile()), FileOf(kCanProjectFile));
    const auto messages = p.Messages();
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back(),
              (std::pair<int, std::string>{29, "Konnte Datei " + p.PcServerFile().string() + " nicht erzeugen"}));
    EXPECT_EQ(p.Notes().back(), (std::pair<int, std::string>{29, "file '" + p.PcServerFile().string() + "'"}));
    EXPECT_TRUE(HasProgressLine(p.log, "  ... OPC-Datei '" + p.OpcFile().string() + "' erzeugt"));
}

// The cases fail at different points. In the first, Gut comes before Kaputt, so the failure
// follows a data point that worked. In the second the driver's type CAN_QRB decides, and its dll
// CAN_QRB7 does not help. The third writes the type as can_qrb7 and still gets past that check,
// then fails on Presse, whose driver is 3 and not 2.
TEST(OpcExportTest, AFailedExportLeavesNoFileAndTheImageWritten) {
    const std::string kDevice = R"({"number": 1, "name": "Knoten 1", "type": "B", "driver": 2, "node": "5"})";
    const struct {
        const char* pszName;
        std::string strJson;
        std::pair<int, std::string> message;  // the export's message before RG1999
        std::string strNote;                  // its note line
    } cases[] = {
        {"a plug-in that refuses a data point",
         R"({"drivers": [{"number": 2, "name": "Netz", "type": "CAN_QRB7", "dll": "CAN_QRB7"}], "devices": [)" +
             kDevice + R"(], "dataPoints": [{"id": 1, "name": "Gut", "type": 16, "device": 1, "argA": "1.1"},
             {"id": 2, "name": "Kaputt", "type": 16, "device": 1, "argA": "x.1"}]})",
         {7, "Datenpunkt Kaputt kann nicht bearbeitet werden (PDInfo)!"},
         "data point 'Kaputt'"},
        {"no CAN driver",
         R"({"drivers": [{"number": 2, "name": "Netz", "type": "CAN_QRB", "dll": "CAN_QRB7"}], "devices": [)" +
             kDevice + "]}",
         {2, "OPC: Kein QRB7-Unternetzwerk definiert!"},
         ""},
        {"a device on another driver",
         R"({"drivers": [{"number": 2, "name": "Netz", "type": "can_qrb7", "dll": "CAN_QRB7"},
                         {"number": 3, "name": "S", "type": "SIMPLC", "dll": "SIMPLC"}], "devices": [)" +
             kDevice + R"(, {"number": 4, "name": "Presse", "type": "P", "driver": 3}]})",
         {1999, "  ... OPC-Datei: Netzwerk zu Gerät Presse inkonsistent!"},
         "device 4 'Presse'"},
        // CVFAIL exists as CVFAIL.ddl only: the export looks for CVFAIL.DLL and nothing else.
        {"a plug-in under another extension",
         R"({"drivers": [{"number": 2, "name": "Netz", "type": "CAN_QRB7", "dll": "CVFAIL"}], "devices": [)" + kDevice +
             R"(], "dataPoints": [{"id": 1, "name": "Gut", "type": 16, "device": 1, "argA": "1.1"}]})",
         {3, "Die DLL 'CVFAIL' konnte nicht geladen werden !"},
         "driver 'CVFAIL'"},
    };
    for (const auto& c : cases) {
        OpcProject p(c.strJson);
        // The run meets a file left by an earlier one. Without it the test could not tell a file
        // that was removed from one that was not written.
        fs::create_directories(p.DeviceFolder() / "Resource");
        std::ofstream(p.OpcFile()) << "the file of an earlier run";
        EXPECT_EQ(p.Run(), kExitWrittenWithMessages) << c.pszName;
        EXPECT_TRUE(fs::exists(p.ImageFile())) << c.pszName;
        EXPECT_FALSE(fs::exists(p.OpcFile())) << c.pszName;
        EXPECT_FALSE(fs::exists(p.PcServerFile())) << c.pszName;
        const auto messages = p.Messages();
        // The failure gives two messages at the end, its cause and then the closing 1999 line, so
        // the cause is read from the place before the last. With fewer than two, size() - 2 would
        // wrap round to a huge index, hence the check of the count first.
        ASSERT_GE(messages.size(), 2u) << c.pszName;
        EXPECT_EQ(messages[messages.size() - 2], c.message) << c.pszName;
        EXPECT_EQ(p.Notes()[messages.size() - 2].second, c.strNote) << c.pszName;
        EXPECT_EQ(messages.back(), (std::pair<int, std::string>{
                                       1999, "  ... Fehler beim Erzeugen OPC-Datei '" + p.OpcFile().string() + "'!"}))
            << c.pszName;
    }
}

TEST(OpcExportTest, ThePanelNodeRuleDoesNotApply) {
    // The export's binder has no panel node: a data point of a NOVA_ plug-in on an
    // empty node (which an empty panel node would match) keeps its conversions 'K'.
    DataPointInfoBytes info{};
    // The record is built by hand at fixed offsets. The plug-in's name takes 9 bytes from 280 to
    // 288, text A 400 bytes from 289 to 688, and the node begins at 689. info starts zeroed, so a
    // field that is not written reads as empty text.
    LeWriter w{std::span<std::uint8_t>(info)};
    w.u32(0, kDataPointInfoSize);
    PutFixedText(w, 280, 9, "NOVA_PNL");  // the plug-in
    PutFixedText(w, 289, 400, "PW10");    // text A
    PutFixedText(w, 700, 76, "WORD");     // text B; the node at 689 stays empty
    CDriverBinder binder(TARVIK_BINARY_DIR "/drivers/bin");
    // The binder gets the prepared record from this function. The lambda holds info by reference,
    // so info has to outlive the binder, which its earlier declaration ensures.
    binder.SetInfoSource([&info](const std::string&, DataPointInfoBytes& out) {
        out = info;
        return true;
    });
    ASSERT_TRUE(binder.Bind(5, "NOVA_PNL"));
    DatapointEntry entry;
    DatapointAttributes attributes;
    DriverBlockParams block;
    ASSERT_TRUE(binder.DriverStep("Wort", 5, entry, attributes, block));
    EXPECT_EQ(entry.IDConvertRead, 'K');
    EXPECT_EQ(entry.IDConvertWrite, 'K');
}

TEST(OpcExportTest, ADeviceThatDoesNotQualifyGetsNoFile) {
    // Keeps the network and the NetworkPara line of kCanDeviceSet but has the type KP, so a CAN
    // network is not enough to get a file.
    OpcProject p(kCanProject,
                 "[Config]\nType=KP\nFWVersion=220\n[Connection]\nNetwork=CAN_QRB7\n"
                 "NetworkPara=QRB7|125,0,7,1,1F\n");
    p.Run();
    // The image proves that the run got through; without this check an aborted run would also
    // leave no OPC file.
    EXPECT_TRUE(fs::exists(p.ImageFile()));
    EXPECT_FALSE(fs::exists(p.OpcFile()));
    EXPECT_FALSE(fs::exists(p.PcServerFile()));
}

}  // namespace
}  // namespace tarvik
