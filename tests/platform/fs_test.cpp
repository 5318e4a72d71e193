// The path resolver against real folders: case-insensitive components,
// folder creation under a differently-cased prefix, wildcard search and the
// atomic replacement.
#include "platform/fs.h"
#include "support/temp_dir.h"

#include <csignal>
#include <gtest/gtest.h>
#include <sys/resource.h>

namespace tarvik {
namespace {

using test::readBytes;
using test::TempDir;

TEST(FileSystemTest, FindsEveryComponentIgnoringCase) {
    TempDir t;
    t.write("Dev/Bitmaps/Logo.bmp", "BM");
    auto& fs = FileSystem::instance();
    auto p = fs.resolve(t / "dev/BITMAPS/LOGO.BMP");
    ASSERT_TRUE(p);
    EXPECT_EQ(*p, t / "Dev/Bitmaps/Logo.bmp");
    EXPECT_EQ(fs.readFile(t / "DEV/bitmaps/logo.Bmp").value_or(""), "BM");
    EXPECT_FALSE(fs.resolve(t / "dev/BITMAPS/missing.bmp"));
    EXPECT_TRUE(fs.isFile(t / "dev/bitmaps/logo.bmp"));
    EXPECT_TRUE(fs.isDirectory(t / "DEV/BITMAPS"));
    EXPECT_FALSE(fs.isDirectory(t / "dev/bitmaps/logo.bmp"));
}

TEST(FileSystemTest, ExactMatchWinsElseFirstInSortedOrder) {
    TempDir t;
    t.write("a/File.txt", "upper");
    t.write("a/file.txt", "lower");
    t.write("a/FILE.TXT", "caps");
    auto& fs = FileSystem::instance();
    EXPECT_EQ(fs.readFile(t / "a/file.txt").value_or(""), "lower");
    EXPECT_EQ(fs.readFile(t / "a/File.txt").value_or(""), "upper");
    // "FILE.TXT" < "File.txt" < "file.txt" in byte order.
    EXPECT_EQ(fs.readFile(t / "a/fILE.txt").value_or(""), "caps");
}

TEST(FileSystemTest, SeesFilesCreatedAfterAListingWasCached) {
    TempDir t;
    t.write("Dev/One.txt", "1");
    auto& fs = FileSystem::instance();
    ASSERT_TRUE(fs.resolve(t / "dev/one.txt"));
    t.write("Dev/Two.txt", "2");
    EXPECT_EQ(fs.readFile(t / "dev/two.TXT").value_or(""), "2");
}

TEST(FileSystemTest, CreatesOnlyTheMissingTailUnderAnExistingPrefix) {
    TempDir t;
    std::filesystem::create_directories(t / "Dev");
    auto& fs = FileSystem::instance();
    ASSERT_TRUE(fs.createDirectories(t / "dev/Resource"));
    EXPECT_TRUE(std::filesystem::is_directory(t / "Dev/Resource"));
    EXPECT_FALSE(std::filesystem::exists(t / "dev"));
    ASSERT_TRUE(fs.createDirectories(t / "DEV/RESOURCE/sub/deeper"));
    EXPECT_TRUE(std::filesystem::is_directory(t / "Dev/Resource/sub/deeper"));
}

TEST(FileSystemTest, CreateFailsWhereAFileStandsInTheWay) {
    TempDir t;
    t.write("Dev", "not a folder");
    std::string error;
    EXPECT_FALSE(FileSystem::instance().createDirectories(t / "dev/Resource", &error));
    EXPECT_FALSE(error.empty());
}

TEST(FileSystemTest, WildcardSearchIgnoresCaseInSortedOrder) {
    TempDir t;
    t.write("Hw/KEYPAD_b.XML", "");
    t.write("Hw/keypad_A.xml", "");
    t.write("Hw/keyboard.xml", "");
    t.write("Hw/Menu1.RDF", "");
    std::filesystem::create_directories(t / "Hw/keypad_dir.xml");
    auto& fs = FileSystem::instance();
    auto found = fs.findFiles(t / "hw", "keypad*.xml");
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].filename(), "KEYPAD_b.XML");
    EXPECT_EQ(found[1].filename(), "keypad_A.xml");
    EXPECT_EQ(fs.findFiles(t / "HW", "*.rdf").size(), 1u);
    EXPECT_TRUE(fs.findFiles(t / "nowhere", "*").empty());
}

TEST(WildcardTest, Patterns) {
    struct Case {
        const char* pattern;
        const char* name;
        bool match;
    } cases[] = {
        {"*", "", true},          {"*", "abc", true},          {"a*c", "abbbc", true},
        {"a*c", "abcd", false},   {"a?c", "abc", true},        {"a?c", "ac", false},
        {"*.xml", "K.XML", true}, {"keypad*.xml", "keypad.xml", true}, {"*a*b", "xaxxb", true},
        {"Ü*", "übung", true},    {"*.rdf", "menu.rdf.bak", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(wildcardMatch(c.pattern, c.name), c.match) << c.pattern << " / " << c.name;
    }
}

TEST(FileSystemTest, ReplaceWritesTheNewContentUnderAnyCase) {
    TempDir t;
    t.write("Dev/Resource/resourc.res", "old");
    auto& fs = FileSystem::instance();
    ASSERT_TRUE(fs.replaceFile(t / "dev/resource/RESOURC.RES", "new content"));
    EXPECT_EQ(readBytes(t / "Dev/Resource/resourc.res"), "new content");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(t / "Dev/Resource"), {}), 1);
}

TEST(FileSystemTest, FailedReplaceLeavesThePreviousFileByteForByte) {
    TempDir t;
    const std::string previous = std::string("previous\0image\xff", 15);
    const auto file = t.write("Dev/Resource/resourc.res", previous);
    // A file-size limit makes the write itself fail, whoever runs the test.
    struct rlimit old {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    small.rlim_cur = 64;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    std::string error;
    const bool ok = FileSystem::instance().replaceFile(file, std::string(4096, 'x'), &error);
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(ok);
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(readBytes(file), previous);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(t / "Dev/Resource"), {}), 1);
}

TEST(FileSystemTest, ReplaceIntoAMissingFolderFails) {
    TempDir t;
    EXPECT_FALSE(FileSystem::instance().replaceFile(t / "none/file.res", "x"));
}

TEST(FileSystemTest, AppendAndRemove) {
    TempDir t;
    std::filesystem::create_directories(t / "Dev");
    auto& fs = FileSystem::instance();
    ASSERT_TRUE(fs.appendFile(t / "dev/xref_txt.txt", "a\r\n"));
    ASSERT_TRUE(fs.appendFile(t / "DEV/XREF_TXT.TXT", "b\r\n"));
    EXPECT_EQ(readBytes(t / "Dev/xref_txt.txt"), "a\r\nb\r\n");
    EXPECT_TRUE(fs.removeFile(t / "dev/Xref_Txt.txt"));
    EXPECT_FALSE(std::filesystem::exists(t / "Dev/xref_txt.txt"));
    EXPECT_TRUE(fs.removeFile(t / "dev/xref_txt.txt"));
}

}  // namespace
}  // namespace tarvik
