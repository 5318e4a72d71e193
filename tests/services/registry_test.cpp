// Registry values from registry.ini in a temporary XDG_CONFIG_HOME: present,
// absent, binary and string values, and the folder rules.
#include "services/registry.h"

#include "scoped_env.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace tarvik {
namespace {

using test::ScopedEnv;
using test::TempDir;

// Gives each test a temporary configuration folder of its own and points XDG_CONFIG_HOME at it, so
// the registry functions read only what the test wrote there. A test writes the text of
// registry.ini, then asks for values by key and name; an absent value or one of the other kind
// comes back as nullopt. The fallback test does without the fixture, because it has to control
// both HOME and XDG_CONFIG_HOME itself.
class RegistryTest : public ::testing::Test {
protected:
    TempDir dir;
    // Has to be declared after dir, whose path it reads. Destruction runs in reverse, so the
    // variable is put back before the folder object goes.
    ScopedEnv xdg{"XDG_CONFIG_HOME", dir.path().string()};

    void writeRegistry(std::string_view text) { dir.write("KestaSoft/registry.ini", text); }
};

TEST_F(RegistryTest, LocalUserFolderFollowsXdgConfigHome) {
    EXPECT_EQ(GetLocalUserFolder(), dir.path() / "KestaSoft");
    EXPECT_EQ(RegistryFile(), dir.path() / "KestaSoft" / "registry.ini");
}

TEST(RegistryFolder, UnsetEmptyOrRelativeXdgFallsBackToHomeConfig) {
    TempDir home;
    ScopedEnv h("HOME", home.path().string());
    for (std::optional<std::string> value : {std::optional<std::string>{}, std::optional<std::string>{""},
                                             std::optional<std::string>{"relative/dir"}}) {
        // A nullopt removes the variable, while "" sets it to an empty text; both must lead to the
        // same folder. The old value returns at the end of each round.
        ScopedEnv x("XDG_CONFIG_HOME", value);
        EXPECT_EQ(GetLocalUserFolder(), home.path() / ".config" / "KestaSoft");
    }
}

TEST_F(RegistryTest, ValuesOfTheSuiteKeys) {
    // Mixes what a hand-edited file may hold: a byte order mark, a comment, CRLF and LF line ends,
    // a blank after a value, quotes, and a section name in lower case with slashes. None of it may
    // show in the values read.
    writeRegistry(
        "\xEF\xBB\xBF; settings of the suite\r\n"
        "[SOFTWARE\\KestaSoft]\r\n"
        "PATH = /opt/kestasoft \r\n"
        "DEVICE=\"/opt/kestasoft/Device Drivers\"\r\n"
        "\r\n"
        "[software/kestasoft/KestaGraphII]\n"
        "language=ENU\n"
        "[SOFTWARE\\morvin anlagensteuerungen GmbH\\KestaCANOPCDA\\Configuration]\n"
        "FileName=/srv/opc/config.txt\n");
    EXPECT_EQ(GetRegistryKestaSoftString("PATH"), "/opt/kestasoft");
    EXPECT_EQ(GetRegistryKestaSoftString("path"), "/opt/kestasoft");
    EXPECT_EQ(GetRegistryKestaSoftString("DEVICE"), "/opt/kestasoft/Device Drivers");
    EXPECT_EQ(GetRegistryKestaGraphIIString("Language"), "ENU");
    EXPECT_EQ(get_registry_strvalue("SOFTWARE\\morvin anlagensteuerungen GmbH\\KestaCANOPCDA\\Configuration",
                                    "FileName"),
              "/srv/opc/config.txt");
    // a string value is no binary value
    EXPECT_EQ(GetRegistryKestaGraphIIBin("Language"), std::nullopt);
}

TEST_F(RegistryTest, AbsentValuesAreReportedAbsent) {
    writeRegistry(
        "[SOFTWARE\\KestaSoft]\n"
        "PATH=/opt/kestasoft\n"
        "[SOFTWARE\\KestaSoft\\Other]\n"
        "DEVICE=/elsewhere\n");
    EXPECT_EQ(GetRegistryKestaSoftString("DEVICE"), std::nullopt);  // only in another key
    EXPECT_EQ(GetRegistryKestaGraphIIString("Language"), std::nullopt);
    EXPECT_EQ(GetRegistryKestaGraphIIBin("Language"), std::nullopt);
    EXPECT_EQ(get_registry_strvalue("SOFTWARE\\morvin anlagensteuerungen GmbH\\KestaCANOPCDA\\Configuration",
                                    "FileName"),
              std::nullopt);
    // the parent key does not answer for its sub-key, nor the sub-key for its parent
    EXPECT_EQ(get_registry_strvalue("SOFTWARE", "PATH"), std::nullopt);
}

TEST_F(RegistryTest, NoSettingsFileMeansNoValues) {
    EXPECT_EQ(GetRegistryKestaSoftString("PATH"), std::nullopt);
    EXPECT_EQ(GetRegistryKestaGraphIIBin("Language"), std::nullopt);
}

TEST_F(RegistryTest, BinaryLanguageValue) {
    writeRegistry("[SOFTWARE\\KestaSoft\\KestaGraphII]\nLanguage=hex:09,00\n");
    // The bytes 09,00 must give 9; read with the high byte first they would give 2304.
    EXPECT_EQ(GetRegistryKestaGraphIIBin("Language"), 9);
    EXPECT_EQ(GetRegistryKestaGraphIIString("Language"), std::nullopt);  // binary values are not strings
    // The length 2 is needed, as a string built from the literal alone would end before the zero
    // byte.
    EXPECT_EQ(GetRegistryBinary(kKestaGraphIIKey, "Language"), std::string("\x09\x00", 2));
}

TEST_F(RegistryTest, MalformedBinaryValueIsNotRead) {
    // In turn: no bytes at all, a character that is no hex digit, an odd number of digits, and an
    // empty item between commas.
    for (const char* value : {"hex:", "hex:1g", "hex:123", "hex:01,,02"}) {
        writeRegistry(std::string("[SOFTWARE\\KestaSoft\\KestaGraphII]\nLanguage=") + value + "\n");
        EXPECT_EQ(GetRegistryKestaGraphIIBin("Language"), std::nullopt) << value;
    }
}

TEST_F(RegistryTest, FirstEntryOfAValueCountsAndEmptyValueIsPresent) {
    writeRegistry("[SOFTWARE\\KestaSoft]\nPATH=/first\nPATH=/second\nDEVICE=\n");
    EXPECT_EQ(GetRegistryKestaSoftString("PATH"), "/first");
    // An empty value is present and gives "", which differs from the nullopt of an absent one.
    EXPECT_EQ(GetRegistryKestaSoftString("DEVICE"), "");
}

TEST_F(RegistryTest, ChangesBetweenReadsAreSeen) {
    writeRegistry("[SOFTWARE\\KestaSoft]\nPATH=/one\n");
    EXPECT_EQ(GetRegistryKestaSoftString("PATH"), "/one");
    // Fails if the first read were kept in memory: the second must open the changed file.
    writeRegistry("[SOFTWARE\\KestaSoft]\nPATH=/two\n");
    EXPECT_EQ(GetRegistryKestaSoftString("PATH"), "/two");
}

}  // namespace
}  // namespace tarvik
