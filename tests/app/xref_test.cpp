// The cross-reference files and the used-ID marks that recording a font or a
// text use leaves, over real files in a temporary device folder.
#include "app/xref.h"

#include "app/tarvik_app.h"
#include "support/temp_dir.h"
#include "ui/log_model.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>

#include <filesystem>
#include <string>
#include <vector>

namespace tarvik {
namespace {

using test::readBytes;
using test::TempDir;

// Records font and text uses and compares the two cross-reference files byte for byte with the
// expected lines, together with the used-ID marks kept in theApp(). Lines are gathered in memory
// and reach the disk on a flush, on closing or when enough have gathered, so most tests read
// through Flushed. The gathered lines and the application object are shared by the whole process;
// each test therefore starts and ends by closing the files and resetting the object, and starts
// with a device path in a fresh folder.
class XrefTest : public ::testing::Test {
protected:
    void SetUp() override {
        CloseCrossReferenceFiles();
        theApp().Reset();
        std::filesystem::create_directories(m_dir / "Dev");
        theApp().m_strDevicePath = (m_dir / "Dev").string();
    }
    // Runs before m_dir is destroyed, so no gathered line is left over for a folder that no longer
    // exists.
    void TearDown() override {
        CloseCrossReferenceFiles();
        theApp().Reset();
    }
    std::filesystem::path File(const char* name) const { return m_dir / "Dev" / name; }
    // The file as a reader in the middle of the run sees it after a flush.
    static std::string Flushed(const std::filesystem::path& file) {
        FlushCrossReferenceFiles();
        return readBytes(file);
    }

    TempDir m_dir;
};

TEST_F(XrefTest, FirstUseCreatesEachFileWithItsHeaderLaterUsesAppend) {
    EXPECT_FALSE(std::filesystem::exists(File("xref_fnt.txt")));
    RecordFontUse(theApp(), "Main", 3, 12);
    RecordTextUse(theApp(), "Main", 3, 2001);
    RecordFontUse(theApp(), "Main", 4, 7);
    RecordTextUse(theApp(), "", 0, 15);
    RecordTextUse(theApp(), "Alarms", 12, 2001);
    EXPECT_EQ(Flushed(File("xref_fnt.txt")),
              "Mask\tNo\tFont-ID\r\n"
              "Main\t3\t12\r\n"
              "Main\t4\t7\r\n");
    EXPECT_EQ(Flushed(File("xref_txt.txt")),
              "Mask\tNo\tText-ID\r\n"
              "Main\t3\t2001\r\n"
              "\t0\t15\r\n"
              "Alarms\t12\t2001\r\n");
    EXPECT_EQ(theApp().m_mapUsedFonts.Ids(), (std::vector<std::uint32_t>{12, 7}));
    EXPECT_EQ(theApp().m_mapUsedTexts.Ids(), (std::vector<std::uint32_t>{2001, 15}));
}

// A run starts the files anew. Where a run writes the same lines as the run
// before, the earlier file stays as it was (its inode and time stamp); other
// lines, or none, replace or remove it; no file is left aside.
TEST_F(XrefTest, TheLastRunsFileWithTheSameLinesStaysAsItWas) {
    const struct {
        const char* what;
        std::vector<int> numbers;  // the element numbers of the second run's lines
        bool bKept;
    } cases[] = {
        {"the same lines", {3, 4}, true},
        {"another line", {3, 5}, false},
        {"one line less", {3}, false},
        {"no line", {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const char* name : {"xref_fnt.txt", "xref_txt.txt"}) {
            std::filesystem::remove(File(name));
        }
        SetAsideCrossReferenceFiles(theApp().m_strDevicePath);
        RecordFontUse(theApp(), "Main", 3, 12);
        RecordFontUse(theApp(), "Main", 4, 12);
        CloseCrossReferenceFiles();
        const std::string first = readBytes(File("xref_fnt.txt"));
        struct timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, File("xref_fnt.txt").c_str(), old, 0), 0);

        SetAsideCrossReferenceFiles(theApp().m_strDevicePath);
        EXPECT_FALSE(std::filesystem::exists(File("xref_fnt.txt")));  // the run starts it anew
        for (const int n : c.numbers) {
            RecordFontUse(theApp(), "Main", n, 12);
        }
        CloseCrossReferenceFiles();
        if (c.numbers.empty()) {
            EXPECT_FALSE(std::filesystem::exists(File("xref_fnt.txt")));
        } else {
            struct stat st {};
            ASSERT_EQ(::stat(File("xref_fnt.txt").c_str(), &st), 0);
            EXPECT_EQ(st.st_mtim.tv_sec == 1000000000, c.bKept);
            EXPECT_EQ(readBytes(File("xref_fnt.txt")) == first, c.bKept);
        }
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(m_dir / "Dev")) {
            names.push_back(e.path().filename().string());
        }
        EXPECT_EQ(names, c.numbers.empty() ? std::vector<std::string>{} : std::vector<std::string>{"xref_fnt.txt"});
    }
    // A file that a killed run left aside goes at the next start.
    std::filesystem::remove(File("xref_fnt.txt"));
    m_dir.write("Dev/.xref_fnt.txt.previous", "Mask\tNo\tFont-ID\r\n");
    SetAsideCrossReferenceFiles(theApp().m_strDevicePath);
    EXPECT_FALSE(std::filesystem::exists(File(".xref_fnt.txt.previous")));
}

TEST_F(XrefTest, LinesLostToAFullDiskAreSkippedAndReportedOncePerRun) {
    LogCapture log;
    RecordTextUse(theApp(), "Main", 1, 2001);
    const std::string before = Flushed(File("xref_txt.txt"));
    // No file may grow by more than a few bytes: the next lines fit only in part.
    struct rlimit old {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    small.rlim_cur = before.size() + 5;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    RecordTextUse(theApp(), "Alarms", 2, 2002);
    RecordTextUse(theApp(), "Alarms", 3, 2003);
    FlushCrossReferenceFiles();
    small.rlim_cur = 5;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    RecordFontUse(theApp(), "Main", 4, 12);  // the new font file's header is lost too
    FlushCrossReferenceFiles();
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    // Whole lines only, and the uses are marked all the same.
    EXPECT_EQ(Flushed(File("xref_txt.txt")), before);
    EXPECT_EQ(theApp().m_mapUsedTexts.Ids(), (std::vector<std::uint32_t>{2001, 2002, 2003}));
    EXPECT_EQ(theApp().m_mapUsedFonts.Ids(), (std::vector<std::uint32_t>{12}));
    ASSERT_EQ(log.MessageLines().size(), 1u);
    EXPECT_EQ(log.MessageLines()[0].strText, "RG9999: The cross-reference file '" + File("xref_txt.txt").string() +
                                                 "' is incomplete: a line could not be written (File too large).");
    EXPECT_EQ(ContextText(log.MessageLines()[0].data->m_context), "file '" + File("xref_txt.txt").string() + "'");

    EXPECT_FALSE(std::filesystem::exists(File("xref_fnt.txt")));  // no file without its header

    // With room again the lines go on.
    RecordTextUse(theApp(), "Alarms", 5, 2005);
    RecordFontUse(theApp(), "Main", 6, 13);
    EXPECT_EQ(Flushed(File("xref_txt.txt")), before + "Alarms\t5\t2005\r\n");
    EXPECT_EQ(Flushed(File("xref_fnt.txt")), "Mask\tNo\tFont-ID\r\nMain\t6\t13\r\n");
    EXPECT_EQ(log.MessageLines().size(), 1u);

    // The next run reports a lost line afresh.
    CloseCrossReferenceFiles();
    small.rlim_cur = 1;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    RecordTextUse(theApp(), "Alarms", 7, 2007);
    FlushCrossReferenceFiles();
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(log.MessageLines().size(), 2u);
}

TEST_F(XrefTest, LinesAreGatheredAndWrittenOutInWholeLines) {
    RecordTextUse(theApp(), "M", 1, 1);
    EXPECT_FALSE(std::filesystem::exists(File("xref_txt.txt")));  // gathered, not yet written
    // Past 64 KiB the gathered lines go out without a flush.
    std::string expected = "Mask\tNo\tText-ID\r\nM\t1\t1\r\n";
    int n = 2;
    while (expected.size() < 70 * 1024) {
        RecordTextUse(theApp(), "Mask_0815", n, static_cast<std::uint32_t>(n));
        expected += "Mask_0815\t" + std::to_string(n) + "\t" + std::to_string(n) + "\r\n";
        ++n;
    }
    const std::string early = readBytes(File("xref_txt.txt"));
    EXPECT_GE(early.size(), 64u * 1024 - 32);
    EXPECT_EQ(early, expected.substr(0, early.size()));
    EXPECT_EQ(early.back(), '\n');
    // Closing writes the rest.
    CloseCrossReferenceFiles();
    EXPECT_EQ(readBytes(File("xref_txt.txt")), expected);
}

TEST_F(XrefTest, AWriteThatFitsOnlyInPartKeepsTheWholeLinesBeforeTheCut) {
    LogCapture log;
    RecordTextUse(theApp(), "A", 1, 1);
    const std::string before = Flushed(File("xref_txt.txt"));
    RecordTextUse(theApp(), "B", 2, 2);
    RecordTextUse(theApp(), "C", 3, 3);
    struct rlimit old {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    small.rlim_cur = before.size() + 9;  // "B\t2\t2\r\n" and two bytes of the next line
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    FlushCrossReferenceFiles();
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(readBytes(File("xref_txt.txt")), before + "B\t2\t2\r\n");
    EXPECT_EQ(log.MessageLines().size(), 1u);
}

TEST_F(XrefTest, FontResourceIdsLoseTheFontOffset) {
    struct Case {
        std::uint32_t nOffset;
        std::uint32_t nGiven;
        std::uint32_t nRecorded;
    };
    const Case cases[] = {
        {7000000, 7000012, 12},       // a font resource ID
        {7000000, 12, 12},            // a project font ID
        {7000000, 7000000, 7000000},  // the offset itself stays unchanged
        {7000000, 7000001, 1},
        {500, 512, 12},  // the offset of Device.Set, not the default
        {500, 500, 500},
    };
    for (const Case& c : cases) {
        CloseCrossReferenceFiles();
        std::filesystem::remove(File("xref_fnt.txt"));
        theApp().m_mapUsedFonts.Clear();
        theApp().m_anOffsets[static_cast<int>(ResKind::Font)] = c.nOffset;
        RecordFontUse(theApp(), "M", 1, c.nGiven);
        EXPECT_EQ(theApp().m_mapUsedFonts.Ids(), std::vector<std::uint32_t>{c.nRecorded}) << c.nGiven;
        EXPECT_EQ(Flushed(File("xref_fnt.txt")), "Mask\tNo\tFont-ID\r\nM\t1\t" + std::to_string(c.nRecorded) + "\r\n")
            << c.nGiven;
    }
}

TEST_F(XrefTest, TextIdsAreUsedAsGiven) {
    RecordTextUse(theApp(), "M", 1, 2000005);  // never an offset subtraction for texts
    EXPECT_EQ(theApp().m_mapUsedTexts.Ids(), std::vector<std::uint32_t>{2000005});
    EXPECT_TRUE(theApp().m_mapUsedFonts.Empty());
    EXPECT_EQ(Flushed(File("xref_txt.txt")), "Mask\tNo\tText-ID\r\nM\t1\t2000005\r\n");
    EXPECT_FALSE(std::filesystem::exists(File("xref_fnt.txt")));
}

TEST_F(XrefTest, AFileLeftFromEarlierGetsNoSecondHeader) {
    m_dir.write("Dev/xref_txt.txt", "Mask\tNo\tText-ID\r\nOld\t1\t1\r\n");
    RecordTextUse(theApp(), "New", 2, 9);
    EXPECT_EQ(Flushed(File("xref_txt.txt")), "Mask\tNo\tText-ID\r\nOld\t1\t1\r\nNew\t2\t9\r\n");
}

TEST_F(XrefTest, AFileRemovedDuringTheRunIsCreatedAgainWithItsHeader) {
    RecordTextUse(theApp(), "A", 1, 1);
    FlushCrossReferenceFiles();
    std::filesystem::remove(File("xref_txt.txt"));  // as set-up deletes the files of an earlier run
    RecordTextUse(theApp(), "B", 2, 2);
    EXPECT_EQ(Flushed(File("xref_txt.txt")), "Mask\tNo\tText-ID\r\nB\t2\t2\r\n");

    // Replaced by another file: the lines go to the file that is there now.
    m_dir.write("Dev/xref_txt.txt.new", "Mask\tNo\tText-ID\r\nX\t9\t9\r\n");
    std::filesystem::rename(File("xref_txt.txt.new"), File("xref_txt.txt"));
    RecordTextUse(theApp(), "C", 3, 3);
    EXPECT_EQ(Flushed(File("xref_txt.txt")), "Mask\tNo\tText-ID\r\nX\t9\t9\r\nC\t3\t3\r\n");
}

TEST_F(XrefTest, TheDeviceFolderIsFoundIgnoringCaseAndFollowedWhenItChanges) {
    theApp().m_strDevicePath = (m_dir / "dev").string();  // set-up lower-cases the device folder
    RecordFontUse(theApp(), "M", 1, 3);
    EXPECT_EQ(Flushed(File("xref_fnt.txt")), "Mask\tNo\tFont-ID\r\nM\t1\t3\r\n");
    EXPECT_FALSE(std::filesystem::exists(m_dir / "dev"));

    std::filesystem::create_directories(m_dir / "Other");
    theApp().m_strDevicePath = (m_dir / "Other").string();
    RecordFontUse(theApp(), "M", 2, 4);
    EXPECT_EQ(Flushed(m_dir / "Other" / "xref_fnt.txt"), "Mask\tNo\tFont-ID\r\nM\t2\t4\r\n");
    EXPECT_EQ(Flushed(File("xref_fnt.txt")), "Mask\tNo\tFont-ID\r\nM\t1\t3\r\n");
}

TEST_F(XrefTest, AnUnopenableFileIsSkippedButTheUseIsMarked) {
    theApp().m_strDevicePath = (m_dir / "Missing").string();
    RecordFontUse(theApp(), "M", 1, 3);
    RecordTextUse(theApp(), "M", 1, 4);
    EXPECT_FALSE(std::filesystem::exists(m_dir / "Missing"));
    EXPECT_TRUE(theApp().m_mapUsedFonts.Contains(3));
    EXPECT_TRUE(theApp().m_mapUsedTexts.Contains(4));

    theApp().m_strDevicePath.clear();  // no device folder: nothing in the working folder either
    RecordTextUse(theApp(), "M", 1, 5);
    EXPECT_FALSE(std::filesystem::exists("xref_txt.txt"));
    EXPECT_TRUE(theApp().m_mapUsedTexts.Contains(5));
}

TEST_F(XrefTest, SeparatorsInsideTheMaskNameCannotSplitTheLine) {
    RecordTextUse(theApp(), "Tab\there\r\nnext", 1, 7);
    EXPECT_EQ(Flushed(File("xref_txt.txt")), "Mask\tNo\tText-ID\r\nTab here  next\t1\t7\r\n");
}

TEST_F(XrefTest, TheSameUseTwiceGivesTwoLinesAndOneMark) {
    RecordTextUse(theApp(), "M", 1, 7);
    RecordTextUse(theApp(), "M", 1, 7);
    EXPECT_EQ(Flushed(File("xref_txt.txt")), "Mask\tNo\tText-ID\r\nM\t1\t7\r\nM\t1\t7\r\n");
    EXPECT_EQ(theApp().m_mapUsedTexts.Count(), 1u);
}

// A use recorded into an application object other than the process's marks its
// sets, takes its font ID offset and goes to the files of its device folder.
TEST_F(XrefTest, AUseGoesToTheApplicationObjectGiven) {
    CTarvikApp other;
    std::filesystem::create_directories(m_dir / "Other");
    other.m_strDevicePath = (m_dir / "Other").string();
    other.m_anOffsets[static_cast<int>(ResKind::Font)] = 500;
    RecordFontUse(other, "M", 1, 512);
    RecordTextUse(other, "M", 2, 33);
    AddDownloadFontFile(other, "/Proj/Other/Fonts/Arial.ttf");
    EXPECT_EQ(other.m_mapUsedFonts.Ids(), std::vector<std::uint32_t>{12});
    EXPECT_EQ(other.m_mapUsedTexts.Ids(), std::vector<std::uint32_t>{33});
    EXPECT_EQ(other.m_astrDownloadFiles, std::vector<std::string>{"/Proj/Other/Fonts/Arial.ttf;Fonts\n"});
    EXPECT_TRUE(theApp().m_mapUsedFonts.Empty());
    EXPECT_TRUE(theApp().m_mapUsedTexts.Empty());
    EXPECT_TRUE(theApp().m_astrDownloadFiles.empty());
    EXPECT_EQ(Flushed(m_dir / "Other" / "xref_fnt.txt"), "Mask\tNo\tFont-ID\r\nM\t1\t12\r\n");
    EXPECT_EQ(Flushed(m_dir / "Other" / "xref_txt.txt"), "Mask\tNo\tText-ID\r\nM\t2\t33\r\n");
    EXPECT_FALSE(std::filesystem::exists(File("xref_fnt.txt")));
    EXPECT_FALSE(std::filesystem::exists(File("xref_txt.txt")));
}

TEST_F(XrefTest, DownloadEntriesTakeTheFormOfTheirKind) {
    AddDownloadFile(theApp(), "/Proj/Dev/Resource/Resourc.res");
    AddDownloadImageFile(theApp(), "/Proj/Dev/Bitmaps/Pumpe_GRÜN.GIF");
    AddDownloadFile(theApp(), "/Proj/Dev/Keys/Keypad.xml");
    AddDownloadFontFile(theApp(), "/Proj/Dev/Fonts/Arial.ttf");
    EXPECT_EQ(theApp().m_astrDownloadFiles, (std::vector<std::string>{
                                                "/Proj/Dev/Resource/Resourc.res\n",
                                                "/proj/dev/bitmaps/pumpe_grün.gif\n",
                                                "/Proj/Dev/Keys/Keypad.xml\n",
                                                "/Proj/Dev/Fonts/Arial.ttf;Fonts\n",
                                            }));
}

}  // namespace
}  // namespace tarvik
