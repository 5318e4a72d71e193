// Settings files on real files: reads with the profile-file rules (case,
// first occurrence, trimming, quotes, any line end), write-back of defaults,
// writes that keep every other line, atomic replacement, the default file,
// writers of one file at the same time.
#include "support/settings_file.h"

#include "platform/file_lock.h"
#include "platform/fs.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <atomic>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace tarvik {
namespace {

using test::readBytes;
using test::TempDir;

TEST(SettingsFileTest, GetIntWritesTheMissingDefaultIntoItsSection) {
    TempDir dir;
    const auto file = dir.write("Device.Set",
                                "; device settings\n"
                                "[Config]\n"
                                "FWVersion=154\n"
                                "[Resource Offset]\n"
                                "Text=2000000\n"
                                "\n"
                                "[Other]\n"
                                "A=1\n");
    CSettingsFile set(file.string());
    const std::string after =
        "; device settings\n"
        "[Config]\n"
        "FWVersion=154\n"
        "[Resource Offset]\n"
        "Text=2000000\n"
        "Bitmap=1000000\n"
        "\n"
        "[Other]\n"
        "A=1\n";
    EXPECT_EQ(set.GetInt("Resource Offset", "Bitmap", 1000000, true), 1000000);
    EXPECT_EQ(readBytes(file), after);

    // The same call again finds the line and leaves the file as it is.
    EXPECT_EQ(set.GetInt("Resource Offset", "Bitmap", 1000000, true), 1000000);
    EXPECT_EQ(readBytes(file), after);
}

TEST(SettingsFileTest, AValueEqualToTheDefaultIsRewrittenInPlace) {
    TempDir dir;
    const std::string before =
        "[Resource Offset]\n"
        "  ; offsets of the resource kinds\n"
        "Bitmap=1000000\n"
        "text = 01000\n"
        "Mask=4000001\n";
    const auto file = dir.write("Device.Set", before);
    struct stat st0 {};
    ::stat(file.c_str(), &st0);

    CSettingsFile set(file.string());
    // Already the default text: nothing is written at all.
    EXPECT_EQ(set.GetInt("resource offset", "BITMAP", 1000000, true), 1000000);
    struct stat st1 {};
    ::stat(file.c_str(), &st1);
    EXPECT_EQ(st1.st_ino, st0.st_ino);
    EXPECT_EQ(readBytes(file), before);

    // Equal by value, not by text: the line becomes the default, spelt as the file spells its key.
    EXPECT_EQ(set.GetInt("Resource Offset", "Text", 1000, true), 1000);
    // A non-default value is kept and not rewritten.
    EXPECT_EQ(set.GetInt("Resource Offset", "Mask", 4000000, true), 4000001);
    EXPECT_EQ(readBytes(file),
              "[Resource Offset]\n"
              "  ; offsets of the resource kinds\n"
              "Bitmap=1000000\n"
              "text = 1000\n"
              "Mask=4000001\n");
}

TEST(SettingsFileTest, CrLfFilesKeepTheirLineEnds) {
    TempDir dir;
    const auto file = dir.write("Device.Set", "[Config]\r\nType=CAN_W2\r\n[Resource Offset]\r\nText=7\r\n");
    CSettingsFile set(file.string());
    EXPECT_EQ(set.GetString("Config", "Type", "", false), "CAN_W2");  // no CR in the value
    EXPECT_EQ(set.GetInt("Resource Offset", "Text", 0, false), 7);
    EXPECT_TRUE(set.WriteInt("Resource Offset", "Text", 8));
    EXPECT_TRUE(set.WriteString("Config", "RemoteType", "T40"));
    EXPECT_TRUE(set.WriteString("New", "Key", "v"));
    EXPECT_EQ(readBytes(file),
              "[Config]\r\nType=CAN_W2\r\nRemoteType=T40\r\n[Resource Offset]\r\nText=8\r\n[New]\r\nKey=v\r\n");
}

TEST(SettingsFileTest, ProfileReadingRules) {
    TempDir dir;
    const auto file = dir.write("Project.Set",
                                "Orphan=outside any section\n"
                                "[config]\r\n"
                                "  Name  =  Plant 1  \n"
                                "Name=second\n"
                                "Quoted=\"  padded  \"\r"
                                "Single='x'\n"
                                "Half=\"open\n"
                                "Mixed=\"a'\n"
                                "Empty=\n"
                                "\xC3\x84pfel=first\n"
                                "\xC3\xA4PFEL=second\n"
                                "; Commented=1\n"
                                "Bare line\n"
                                "[ Config ]\n"
                                "Later=1\n"
                                "[Second]\r"
                                "Name=other\r");
    CSettingsFile set(file.string());
    const struct {
        const char* section;
        const char* key;
        const char* expected;
    } cases[] = {
        {"Config", "Name", "Plant 1"},  // trimmed; the first of two wins; names ignore case
        {"CONFIG", "name", "Plant 1"},
        {"Config", "Quoted", "  padded  "},  // one pair of quotes goes, and the blanks
                                             // inside stay
        {"Config", "Single", "x"},
        {"Config", "Half", "\"open"},
        {"Config", "Mixed", "\"a'"},
        {"Config", "Empty", ""},
        {"Config", "\xC3\xA4pfel", "first"},  // a name beyond ASCII ignores case too; the first wins
        {"CONFIG", "\xC3\x84PFEL", "first"},
        {"Config", "Commented", "-"},
        {"Config", "Bare line", "-"},
        {"Config", "Later", "-"},  // a second section of the same name is not read
        {"Config", "Orphan", "-"},
        {"Second", "Name", "other"},  // lone CR line ends
        {"Missing", "Name", "-"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(set.GetString(c.section, c.key, "-", false), c.expected) << c.section << "/" << c.key;
    }
}

TEST(SettingsFileTest, GetIntReadsLeadingDigits) {
    TempDir dir;
    const auto file = dir.write("a.set",
                                "[S]\nPlain=154\nTail=12abc\nWord=abc\nNeg=-5\nPlus=+7\nEmpty=\n"
                                "Quoted=\"42\"\nHex=0x10\nHuge=4294967295\n");
    CSettingsFile set(file.string());
    const struct {
        const char* key;
        std::int32_t expected;
    } cases[] = {
        {"Plain", 154}, {"Tail", 12},   {"Word", 0}, {"Neg", -5},  {"Plus", 7},
        {"Empty", 99},  {"Quoted", 42}, {"Hex", 0},  {"Huge", -1}, {"Missing", 99},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(set.GetInt("S", c.key, 99, false), c.expected) << c.key;
    }
}

TEST(SettingsFileTest, GetHex) {
    const struct {
        const char* line;  // the key's line in the file, or nothing
        std::uint32_t result;
        const char* lineAfter;  // the line after the call with write-back
    } cases[] = {
        {"Color=0x1A", 26, "Color=0x1A"},
        {"Color=0x1a", 26, "Color=0x1a"},
        {"Color=0xFFFFFFFF", 0xFFFFFFFF, "Color=0xFFFFFFFF"},
        {"Color=1AB", 0xABC, "Color=1AB"},    // no "0x": the default, file unchanged
        {"Color=1A", 0xABC, "Color=0xABC"},   // shorter than 3 characters: written back
        {"Color=0X1A", 0xABC, "Color=0X1A"},  // capital X is not the prefix
        {"Color=0x", 0xABC, "Color=0xABC"},   // too short: the default written back
        {"Color=7", 0xABC, "Color=0xABC"},
        {"Color=0xZZ", 0, "Color=0xZZ"},
        {"", 0xABC, "Color=0xABC"},  // missing
    };
    for (const auto& c : cases) {
        TempDir dir;
        const auto file = dir.write("a.set", std::string("[S]\n") + c.line + (*c.line ? "\n" : "") + "Next=1\n");
        CSettingsFile set(file.string());
        EXPECT_EQ(set.GetHex("S", "Color", 0xABC, false), c.result) << c.line;
        EXPECT_EQ(set.GetHex("S", "Color", 0xABC, true), c.result) << c.line;
        const std::string after = readBytes(file);
        const std::string expected = *c.line ? std::string("[S]\n") + c.lineAfter + "\nNext=1\n"
                                             : std::string("[S]\nNext=1\n") + c.lineAfter + "\n";
        EXPECT_EQ(after, expected) << c.line;
    }
}

TEST(SettingsFileTest, GetFloat) {
    TempDir dir;
    const auto file = dir.write("a.set", "[S]\nRatio=1.25\nWord=abc\nMarker=#\nLead= -3.5e1x\n");
    CSettingsFile set(file.string());
    EXPECT_FLOAT_EQ(set.GetFloat("S", "Ratio", 2.5f, true), 1.25f);
    EXPECT_FLOAT_EQ(set.GetFloat("S", "Word", 2.5f, true), 0.0f);
    EXPECT_FLOAT_EQ(set.GetFloat("S", "Lead", 2.5f, true), -35.0f);
    EXPECT_FLOAT_EQ(set.GetFloat("S", "Marker", 2.5f, false), 2.5f);  // the marker reads as missing
    EXPECT_EQ(readBytes(file), "[S]\nRatio=1.25\nWord=abc\nMarker=#\nLead= -3.5e1x\n");
    EXPECT_FLOAT_EQ(set.GetFloat("S", "Missing", 2.5f, true), 2.5f);
    EXPECT_EQ(readBytes(file), "[S]\nRatio=1.25\nWord=abc\nMarker=#\nLead= -3.5e1x\nMissing=2.500000\n");
}

TEST(SettingsFileTest, GetStringWriteBackAndLength) {
    TempDir dir;
    const std::string longValue(300, 'v');
    const auto file = dir.write("a.set", "[S]\nLong=" + longValue + "\nName=Default\n");
    CSettingsFile set(file.string());
    EXPECT_EQ(set.GetString("S", "Long", "", false), std::string(259, 'v'));
    EXPECT_EQ(set.GetString("S", "Name", "Default", true), "Default");
    EXPECT_EQ(set.GetString("S", "Added", "Default", true), "Default");
    EXPECT_EQ(set.GetString("S", "NoWrite", "Default", false), "Default");
    EXPECT_EQ(readBytes(file), "[S]\nLong=" + longValue + "\nName=Default\nAdded=Default\n");
}

TEST(SettingsFileTest, MissingFileReadsEmptyAndIsCreatedOnFirstWrite) {
    TempDir dir;
    const auto file = dir / "Device.Set";
    CSettingsFile set(file.string());
    EXPECT_EQ(set.GetInt("Config", "FWVersion", 0, false), 0);
    EXPECT_EQ(set.GetString("Config", "Type", "", false), "");
    SettingsSection map;
    EXPECT_TRUE(set.ReadSection("Config", map));
    EXPECT_TRUE(map.empty());
    EXPECT_FALSE(std::filesystem::exists(file));

    EXPECT_EQ(set.GetInt("Resource Offset", "Bitmap", 1000000, true), 1000000);
    EXPECT_EQ(set.GetInt("Resource Offset", "Text", 2000000, true), 2000000);
    EXPECT_EQ(readBytes(file), "[Resource Offset]\nBitmap=1000000\nText=2000000\n");
}

TEST(SettingsFileTest, FileNamesIgnoreCase) {
    TempDir dir;
    const auto real = dir.write("Dev/device.set", "[Config]\nFWVersion=160\n");
    CSettingsFile set((dir / "dev/Device.Set").string());
    EXPECT_EQ(set.GetInt("Config", "FWVersion", 0, false), 160);
    EXPECT_TRUE(set.WriteInt("Config", "FWVersion", 161));
    EXPECT_EQ(readBytes(real), "[Config]\nFWVersion=161\n");
    EXPECT_FALSE(std::filesystem::exists(dir / "dev"));
}

TEST(SettingsFileTest, WritesKeepEveryOtherLine) {
    TempDir dir;
    const auto file = dir.write("a.set",
                                "\xEF\xBB\xBF; header comment\n"
                                "[A]\n"
                                "Key = \"old\"   \n"
                                "Unknown=1\n"
                                "\n"
                                "\n"
                                "[B]\n"
                                "x=1");  // no line end at the end
    CSettingsFile set(file.string());
    EXPECT_TRUE(set.WriteString("a", "KEY", "new"));
    EXPECT_TRUE(set.WriteString("A", "Added", "2"));
    EXPECT_TRUE(set.WriteString("B", "y", "3"));
    EXPECT_EQ(readBytes(file),
              "\xEF\xBB\xBF; header comment\n"
              "[A]\n"
              "Key = new\n"
              "Unknown=1\n"
              "Added=2\n"
              "\n"
              "\n"
              "[B]\n"
              "x=1\n"
              "y=3\n");
    EXPECT_EQ(set.GetString("A", "Key", "", false), "new");
}

TEST(SettingsFileTest, WritesThatWouldChangeTheFilesShapeAreRefused) {
    TempDir dir;
    const std::string before = "[S]\nA=1\n";
    const auto file = dir.write("a.set", before);
    CSettingsFile set(file.string());
    EXPECT_FALSE(set.WriteString("S", "A", "1\n[Evil]\nB=2"));
    EXPECT_FALSE(set.WriteString("S", "A=B", "1"));
    EXPECT_FALSE(set.WriteString("S", "", "1"));
    EXPECT_FALSE(set.WriteString("S", " A", "1"));
    EXPECT_FALSE(set.WriteString("S", "[T]", "1"));
    EXPECT_FALSE(set.WriteString("S]x", "A", "1"));
    EXPECT_FALSE(set.WriteString("S\r\n", "A", "1"));
    EXPECT_EQ(readBytes(file), before);
}

TEST(SettingsFileTest, AFailedWriteLeavesTheFileAsItWas) {
    TempDir dir;
    const std::string before = "[S]\nA=" + std::string(4000, 'a') + "\n";
    const auto file = dir.write("a.set", before);
    CSettingsFile set(file.string());

    // Files may not grow beyond 1000 bytes while we write.
    struct rlimit old {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    small.rlim_cur = 1000;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool written = set.WriteString("S", "B", "2");
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(written);
    EXPECT_EQ(readBytes(file), before);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), std::filesystem::directory_iterator()),
              1);  // no temporary file left behind

    // A path whose parent is a file, and a folder where the file should be.
    dir.write("plain", "x");
    EXPECT_FALSE(CSettingsFile((dir / "plain/a.set").string()).WriteString("S", "A", "1"));
    std::filesystem::create_directory(dir / "folder.set");
    EXPECT_FALSE(CSettingsFile((dir / "folder.set").string()).WriteString("S", "A", "1"));
    EXPECT_TRUE(std::filesystem::is_directory(dir / "folder.set"));
}

TEST(SettingsFileTest, ReadSection) {
    TempDir dir;
    const auto file = dir.write("a.set",
                                "[Keys]\r\n"
                                "Zeta = last letter \r\n"
                                "; comment\r\n"
                                "Alpha=\"quoted\"\r\n"
                                "\r\n"
                                "empty=\r\n"
                                "a=x=y\r\n"
                                "ZETA=again\r\n"
                                "a=later\r\n"
                                "[Broken]\n"
                                "k=v\n"
                                "no equals sign\n"
                                "[Empty]\n");
    CSettingsFile set(file.string());
    SettingsSection map;
    ASSERT_TRUE(set.ReadSection("keys", map));
    ASSERT_EQ(map.size(), 6u);  // every line, a repeated key too
    EXPECT_EQ(map[0].strKey, "Zeta");
    EXPECT_EQ(map[0].strValue, "last letter");
    EXPECT_EQ(map[1].strKey, "Alpha");
    EXPECT_EQ(map[1].strValue, "\"quoted\"");  // the section's text as it stands
    EXPECT_EQ(map[2].strKey, "empty");
    EXPECT_EQ(map[2].strValue, "");
    EXPECT_EQ(map[3].strKey, "a");
    EXPECT_EQ(map[3].strValue, "x=y");  // split at the first "="
    EXPECT_EQ(map[4].strKey, "ZETA");
    EXPECT_EQ(map[4].strValue, "again");
    EXPECT_EQ(map[5].strKey, "a");
    EXPECT_EQ(map[5].strValue, "later");
    // A single key's look-up: ignoring case, the first of its lines.
    ASSERT_TRUE(map.Lookup("zeta"));
    EXPECT_EQ(*map.Lookup("zeta"), "last letter");
    ASSERT_TRUE(map.Lookup("A"));
    EXPECT_EQ(*map.Lookup("A"), "x=y");
    EXPECT_FALSE(map.Lookup("missing"));
    // The section as a map of exact keys: a later line replaces an earlier one.
    ASSERT_TRUE(map.MappedValue("a"));
    EXPECT_EQ(*map.MappedValue("a"), "later");
    ASSERT_TRUE(map.MappedValue("ZETA"));
    EXPECT_EQ(*map.MappedValue("ZETA"), "again");
    EXPECT_FALSE(map.MappedValue("zeta"));
    std::vector<std::pair<std::string, std::string>> mapping;
    for (const SettingsSection::Entry& e : map.Mapping()) {
        mapping.emplace_back(e.strKey, e.strValue);
    }
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"Zeta", "last letter"}, {"Alpha", "\"quoted\""}, {"empty", ""}, {"ZETA", "again"}, {"a", "later"}};
    EXPECT_EQ(mapping, expected);

    EXPECT_FALSE(set.ReadSection("Broken", map));
    EXPECT_TRUE(map.empty());

    ASSERT_TRUE(set.ReadSection("Keys", map));
    EXPECT_TRUE(set.ReadSection("Empty", map));
    EXPECT_TRUE(map.empty());
    ASSERT_TRUE(set.ReadSection("Keys", map));
    EXPECT_TRUE(set.ReadSection("Missing", map));
    EXPECT_TRUE(map.empty());
}

TEST(SettingsFileTest, FilesInTheCodePageOfOlderTools) {
    TempDir dir;
    // Windows-1252 bytes: "Müller" and a euro sign, not valid UTF-8.
    const auto file = dir.write("Project.Set", "[Config]\nName=M\xFCller\nPrice=5 \x80\n");
    CSettingsFile set(file.string());
    EXPECT_EQ(set.GetString("Config", "Name", "", false), "M\xC3\xBCller");
    EXPECT_EQ(set.GetString("Config", "Price", "", false), "5 \xE2\x82\xAC");
    EXPECT_TRUE(set.WriteString("Config", "City", "K\xC3\xB6ln"));
    EXPECT_EQ(readBytes(file), "[Config]\nName=M\xFCller\nPrice=5 \x80\nCity=K\xF6ln\n");
}

TEST(SettingsFileTest, WritingOneKeyNeverChangesHowAnotherReads) {
    TempDir dir;
    // "a" holds the code page's e-acute (E9), "b" the UTF-8 one (C3 A9): each
    // value is read in its own encoding.
    const auto file = dir.write("Project.Set", "[S]\na=\xE9\nb=\xC3\xA9\n");
    CSettingsFile set(file.string());
    EXPECT_EQ(set.GetString("S", "a", "", false), "\xC3\xA9");
    EXPECT_EQ(set.GetString("S", "b", "", false), "\xC3\xA9");
    EXPECT_TRUE(set.WriteString("S", "a", "x"));  // the file's last code-page byte goes
    EXPECT_EQ(readBytes(file), "[S]\na=x\nb=\xC3\xA9\n");
    EXPECT_EQ(set.GetString("S", "b", "", false), "\xC3\xA9");

    // New text that the code page would read back differently, or lacks, is
    // written as UTF-8; text it holds goes in as the older tool wrote it.
    const auto old = dir.write("Old.Set", "[S]\nName=M\xFCller\n");
    CSettingsFile oldSet(old.string());
    EXPECT_TRUE(oldSet.WriteString("S", "Pair", "\xC3\x83\xC2\xA9"));  // "Ã©", C3 A9 in the code page
    EXPECT_TRUE(oldSet.WriteString("S", "Greek", "\xCE\xA9"));         // not in the code page
    EXPECT_TRUE(oldSet.WriteString("S", "City", "K\xC3\xB6ln"));
    EXPECT_EQ(readBytes(old), "[S]\nName=M\xFCller\nPair=\xC3\x83\xC2\xA9\nGreek=\xCE\xA9\nCity=K\xF6ln\n");
    EXPECT_EQ(oldSet.GetString("S", "Name", "", false), "M\xC3\xBCller");
    EXPECT_EQ(oldSet.GetString("S", "Pair", "", false), "\xC3\x83\xC2\xA9");
    EXPECT_EQ(oldSet.GetString("S", "Greek", "", false), "\xCE\xA9");
    EXPECT_EQ(oldSet.GetString("S", "City", "", false), "K\xC3\xB6ln");
}

// The bytes of a UTF-16 file with its byte order mark, from ASCII text.
std::string utf16Bytes(std::string_view text, bool bigEndian) {
    std::string out = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (const char c : text) {
        out += bigEndian ? std::string{'\0', c} : std::string{c, '\0'};
    }
    return out;
}

TEST(SettingsFileTest, Utf16FilesAreReadAndWrittenInTheirOwnEncoding) {
    for (const bool bigEndian : {false, true}) {
        SCOPED_TRACE(bigEndian ? "big-endian" : "little-endian");
        TempDir dir;
        const auto file =
            dir.write("Device.Set", utf16Bytes("[Config]\r\nFWVersion=230\r\nName=K", bigEndian) +
                                        (bigEndian ? std::string("\0\xF6", 2) : std::string("\xF6\0", 2)) +
                                        utf16Bytes("ln\r\n", bigEndian).substr(2));
        CSettingsFile set(file.string());
        EXPECT_EQ(set.GetInt("Config", "FWVersion", 151, true), 230);
        EXPECT_EQ(set.GetString("Config", "Name", "", false), "K\xC3\xB6ln");
        EXPECT_EQ(set.GetInt("Resource Offset", "Bitmap", 1000000, true), 1000000);
        std::string expected = utf16Bytes("[Config]\r\nFWVersion=230\r\nName=K", bigEndian) +
                               (bigEndian ? std::string("\0\xF6", 2) : std::string("\xF6\0", 2)) +
                               utf16Bytes("ln\r\n[Resource Offset]\r\nBitmap=1000000\r\n", bigEndian).substr(2);
        EXPECT_EQ(readBytes(file), expected);
        SettingsSection section;
        EXPECT_TRUE(set.ReadSection("config", section));
        ASSERT_EQ(section.size(), 2u);
        EXPECT_EQ(*section.Lookup("name"), "K\xC3\xB6ln");
    }

    // A damaged UTF-16 file (an odd last byte) is read but never rewritten.
    TempDir dir;
    const std::string damaged = utf16Bytes("[Config]\nA=1\n", false) + "x";
    const auto file = dir.write("Device.Set", damaged);
    CSettingsFile set(file.string());
    EXPECT_EQ(set.GetInt("Config", "A", 0, false), 1);
    EXPECT_FALSE(set.WriteString("Config", "B", "2"));
    EXPECT_EQ(readBytes(file), damaged);
}

// Moves the file's modification time a minute into the past (its change time
// stays now), so that a reading of it is no longer racy.
void AgeFile(const std::filesystem::path& file) {
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    timespec times[2] = {st.st_atim, st.st_mtim};
    times[1].tv_sec -= 60;
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
}

// Rewrites the file in place (same inode, same size) and gives it back the
// modification time it had: only its change time tells.
void RewriteKeepingSizeAndTime(const std::filesystem::path& file, const std::string& bytes) {
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    {
        std::ofstream out(file, std::ios::binary | std::ios::in | std::ios::out);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    timespec times[2] = {st.st_atim, st.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
}

TEST(SettingsFileTest, AFileChangedByAnotherProgramIsReadAfresh) {
    TempDir dir;
    const auto file = dir.write("Device.Set", "[Config]\nFWVersion=154\n");
    CSettingsFile set(file.string());
    // Changed at once after a reading (within one tick of the file system's clock).
    EXPECT_EQ(set.GetInt("Config", "FWVersion", 0, false), 154);
    dir.write("Device.Set", "[Config]\nFWVersion=220\n");
    EXPECT_EQ(set.GetInt("Config", "FWVersion", 0, false), 220);
    // Changed in place long after, the size and the modification time kept.
    AgeFile(file);
    EXPECT_EQ(set.GetInt("Config", "FWVersion", 0, false), 220);
    EXPECT_EQ(set.GetInt("Config", "FWVersion", 0, false), 220);  // from what was read
    RewriteKeepingSizeAndTime(file, "[Config]\nFWVersion=230\n");
    EXPECT_EQ(set.GetInt("Config", "FWVersion", 0, false), 230);
    // Replaced by a new file, and removed.
    AgeFile(file);
    EXPECT_EQ(set.GetInt("Config", "FWVersion", 0, false), 230);
    dir.write("Device.Set", "[Config]\nFWVersion=300\n");
    EXPECT_EQ(CSettingsFile(file.string()).GetInt("Config", "FWVersion", 0, false), 300);
    std::filesystem::remove(file);
    EXPECT_EQ(set.GetInt("Config", "FWVersion", 7, false), 7);
}

TEST(SettingsFileTest, WriteBackKeepsWhatIsReadTrue) {
    TempDir dir;
    const auto file = dir.write("Device.Set", "[Config]\nFWVersion=154\n");
    AgeFile(file);
    CSettingsFile set(file.string());
    EXPECT_EQ(set.GetInt("Config", "FWVersion", 0, false), 154);
    // Each write-back goes to the file and is seen by every later read.
    EXPECT_EQ(set.GetInt("Resource Offset", "Bitmap", 1000000, true), 1000000);
    EXPECT_EQ(set.GetHex("Config", "Mask", 0x1F, true), 0x1Fu);
    EXPECT_TRUE(set.WriteString("Config", "FWVersion", "160"));
    EXPECT_EQ(set.GetInt("Config", "FWVersion", 0, false), 160);
    SettingsSection section;
    ASSERT_TRUE(CSettingsFile(file.string()).ReadSection("Config", section));
    ASSERT_EQ(section.size(), 2u);
    EXPECT_EQ(*section.Lookup("Mask"), "0x1F");
    EXPECT_EQ(readBytes(file), "[Config]\nFWVersion=160\nMask=0x1F\n[Resource Offset]\nBitmap=1000000\n");
}

TEST(SettingsFileTest, TheDefaultFileLiesInTheLocalSettingsFolder) {
    TempDir dir;
    const std::string saved = LocalSettingsFolder();
    SetLocalSettingsFolder((dir / "KestaSoft/").string());
    {
        CSettingsFile set("");
        EXPECT_EQ(set.GetPath(), (dir / "KestaSoft/Tarvik.SET").string());
        EXPECT_EQ(set.GetInt("Defaults", "Width", 80, false), 80);
        EXPECT_EQ(set.GetInt("Defaults", "Width", 80, true), 80);  // the folder is made on the first write
        EXPECT_EQ(readBytes(dir / "KestaSoft/Tarvik.SET"), "[Defaults]\nWidth=80\n");
    }
    SetLocalSettingsFolder((dir / "KestaSoft").string());
    EXPECT_EQ(CSettingsFile().GetPath(), (dir / "KestaSoft/Tarvik.SET").string());
    EXPECT_EQ(CSettingsFile().GetInt("defaults", "width", 0, false), 80);

    // No folder known: defaults only, and nothing is written anywhere.
    SetLocalSettingsFolder("");
    CSettingsFile none;
    EXPECT_EQ(none.GetString("S", "K", "d", true), "d");
    EXPECT_FALSE(none.WriteString("S", "K", "v"));
    SetLocalSettingsFolder(saved);
}

// Writers of one fresh file at the same time, each with keys of its own, as runs
// of the tool writing their defaults back into one settings file: every key of
// every writer is in the file afterwards. Processes, and threads of one process
// (each write locks through an open file description of its own), and processes
// that gather their write-backs and write them in one replacement.
enum class Writers { kProcesses, kThreads, kGatheringProcesses };

class ConcurrentSettingsWritesTest : public ::testing::TestWithParam<Writers> {};

TEST_P(ConcurrentSettingsWritesTest, EveryKeyOfEveryWriterIsInTheFile) {
    TempDir dir;
    const std::string file = (dir / "Tarvik.SET").string();
    constexpr int kWriters = 4;
    constexpr int kKeys = 60;
    const auto section = [](int k) { return fmt::format("Section{}", k % 3); };
    const auto key = [](int w, int k) { return fmt::format("W{}K{}", w, k); };
    // Each writer waits until every writer is ready, then writes its keys.
    int gate[2];
    ASSERT_EQ(::pipe(gate), 0);
    const auto writeKeys = [&](int w) {
        char c = 0;
        while (::read(gate[0], &c, 1) < 0 && errno == EINTR) {
        }
        bool ok = true;
        if (GetParam() == Writers::kGatheringProcesses) {
            CSettingsFile set(file);
            set.BeginWriteBacks();
            for (int k = 0; k < kKeys; ++k) {
                ok = set.GetInt(section(k), key(w, k), k, true) == k && ok;
            }
            return set.EndWriteBacks() && ok;
        }
        for (int k = 0; k < kKeys; ++k) {
            CSettingsFile set(file);
            ok = set.GetInt(section(k), key(w, k), k, true) == k && ok;  // a write-back of the default
        }
        return ok;
    };
    if (GetParam() != Writers::kThreads) {
        std::vector<pid_t> children;
        for (int w = 0; w < kWriters; ++w) {
            const pid_t pid = ::fork();
            ASSERT_GE(pid, 0);
            if (pid == 0) {
                ::close(gate[1]);
                ::_exit(writeKeys(w) ? 0 : 1);
            }
            children.push_back(pid);
        }
        ::close(gate[1]);  // opens the gate: the writers read its end
        for (const pid_t pid : children) {
            int status = 0;
            ASSERT_EQ(::waitpid(pid, &status, 0), pid);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        }
    } else {
        std::vector<std::thread> threads;
        std::vector<int> ok(kWriters, 0);
        for (int w = 0; w < kWriters; ++w) {
            threads.emplace_back([&, w] { ok[static_cast<std::size_t>(w)] = writeKeys(w) ? 1 : 0; });
        }
        ::close(gate[1]);
        for (std::thread& t : threads) {
            t.join();
        }
        EXPECT_EQ(ok, std::vector<int>(kWriters, 1));
    }
    ::close(gate[0]);

    const std::string bytes = readBytes(file);
    std::string missing;
    for (int w = 0; w < kWriters; ++w) {
        for (int k = 0; k < kKeys; ++k) {
            if (CSettingsFile(file).GetInt(section(k), key(w, k), -1, false) != k) {
                missing += " " + key(w, k);
            }
        }
    }
    EXPECT_EQ(missing, "") << bytes;
    // Each section once, with every key once.
    SettingsSection lines;
    for (int s = 0; s < 3; ++s) {
        ASSERT_TRUE(CSettingsFile(file).ReadSection(fmt::format("Section{}", s), lines));
        EXPECT_EQ(lines.size(), static_cast<std::size_t>(kWriters * kKeys / 3));
        EXPECT_EQ(bytes.find(fmt::format("[Section{}]", s)), bytes.rfind(fmt::format("[Section{}]", s)));
    }
    // No temporary or lock file beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), std::filesystem::directory_iterator()), 1);
}

INSTANTIATE_TEST_SUITE_P(Writers, ConcurrentSettingsWritesTest,
                         ::testing::Values(Writers::kProcesses, Writers::kThreads, Writers::kGatheringProcesses),
                         [](const ::testing::TestParamInfo<Writers>& info) {
                             switch (info.param) {
                                 case Writers::kProcesses:
                                     return std::string("Processes");
                                 case Writers::kThreads:
                                     return std::string("Threads");
                                 default:
                                     return std::string("GatheringProcesses");
                             }
                         });

// Write-backs gathered and written together leave the bytes that one write per
// key leaves, reads in between included (a key read again finds its first
// default); a key that another writer set after its read keeps that writer's
// value, and the other gathered keys are written all the same.
TEST(SettingsFileTest, GatheredWriteBacksLeaveWhatOneWritePerKeyLeaves) {
    TempDir dir;
    const std::string start = "; defaults\r\n[Keep]\r\nA=1\r\n";
    const auto reads = [](CSettingsFile& set) {
        std::vector<std::string> got;
        got.push_back(std::to_string(set.GetInt("Keep", "B", 2, true)));
        got.push_back(std::to_string(set.GetHex("New", "nColor", 0xFF, true)));
        got.push_back(std::to_string(set.GetFloat("New", "fFactor", 0.5f, true)));
        got.push_back(set.GetString("keep", "C", "text", true));
        got.push_back(std::to_string(set.GetInt("KEEP", "b", 7, true)));  // read again: the first default
        got.push_back(std::to_string(set.GetInt("New", "nLast", 3, true)));
        return got;
    };
    const auto single = dir.write("single.set", start);
    CSettingsFile one(single.string());
    const std::vector<std::string> singleReads = reads(one);
    EXPECT_EQ(singleReads[4], "2");

    const auto gathered = dir.write("gathered.set", start);
    CSettingsFile set(gathered.string());
    set.BeginWriteBacks();
    EXPECT_EQ(reads(set), singleReads);
    EXPECT_TRUE(set.EndWriteBacks());
    EXPECT_EQ(readBytes(gathered), readBytes(single));

    // Another writer sets a gathered key before the write: its value stays.
    const auto other = dir.write("other.set", start);
    CSettingsFile late(other.string());
    late.BeginWriteBacks();
    EXPECT_EQ(late.GetInt("Late", "X", 1, true), 1);
    EXPECT_EQ(late.GetInt("Late", "Y", 2, true), 2);
    ASSERT_TRUE(FileSystem::instance().replaceFile(other, start + "[Late]\r\nX=9\r\n"));
    EXPECT_FALSE(late.EndWriteBacks());
    EXPECT_EQ(readBytes(other), start + "[Late]\r\nX=9\r\nY=2\r\n");
}

// Whether /proc/locks shows a thread of this process waiting for a flock (the
// lock's line: "N: -> FLOCK ADVISORY WRITE PID DEVICE:INODE 0 EOF").
bool AThreadWaitsForALock() {
    std::ifstream locks("/proc/locks");
    for (std::string line; std::getline(locks, line);) {
        std::istringstream fields(line);
        std::string number, arrow, kind, advisory, mode, pid;
        fields >> number >> arrow >> kind >> advisory >> mode >> pid;
        if (arrow == "->" && kind == "FLOCK" && pid == std::to_string(::getpid())) {
            return true;
        }
    }
    return false;
}

// A write-back whose read found the key missing, waiting for the lock while
// another writer sets the key: the other writer's value stays.
TEST(SettingsFileTest, AWriteBackLeavesAKeyThatAnotherWriterSetWhileItWaited) {
    if (!std::filesystem::exists("/proc/locks")) {
        GTEST_SKIP() << "no /proc/locks to see the waiting writer";
    }
    TempDir dir;
    const auto file = dir.write("Device.Set", "[Resource Offset]\nText=2000000\n");
    std::atomic<bool> done{false};
    bool waited = false;
    std::int32_t result = 0;
    std::thread writeBack;
    {
        const ReplacedFileLock held(file);
        ASSERT_TRUE(held.locked());
        writeBack = std::thread([&] {
            result = CSettingsFile(file.string()).GetInt("Resource Offset", "Bitmap", 1000000, true);
            done = true;
        });
        while (!done && !AThreadWaitsForALock()) {
            std::this_thread::yield();
        }
        waited = !done;
        // The other writer, holding the lock, replaces the file.
        EXPECT_TRUE(FileSystem::instance().replaceFile(file, "[Resource Offset]\nText=2000000\nBitmap=5\n"));
    }
    writeBack.join();
    EXPECT_TRUE(waited) << "the write-back did not wait for the lock";
    EXPECT_EQ(result, 1000000);  // what the read found
    EXPECT_EQ(readBytes(file), "[Resource Offset]\nText=2000000\nBitmap=5\n");
}

}  // namespace
}  // namespace tarvik
