// Keypad layouts over real layout files and the real bitmap table: which
// devices have keypads, the names found, their IDs, the download list, the
// message boxes of a broken file and message 35.
#include "graphics/keypads.h"
#include "graphics_test_support.h"
#include "services/project_records.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

namespace tarvik {
namespace {

using Table = std::vector<std::pair<std::uint32_t, std::string>>;

// GetBitmapStruktur works as a cursor: a first argument of 1 starts at the beginning, 0 moves on,
// and a result other than 0 ends the walk. The loop therefore passes 1 once and 0 from then on.
Table BitmapTable(ProjectModel& model) {
    Table out;
    BitmapRecord r;
    for (int first = 1; model.GetBitmapStruktur(first, r) == 0; first = 0) {
        out.emplace_back(r.id(), r.fileName());
    }
    return out;
}

// A layout file with one keypad element per name.
std::string Layout(const std::vector<std::string>& names) {
    std::string xml = "<?xml version=\"1.0\"?>\n<keypads>\n";
    for (const std::string& n : names) {
        // Names are inserted without XML escaping, so a name with a quote, "&" or "<" would make
        // the layout file malformed.
        xml += fmt::format("  <keypad><bmp name=\"{}\"/></keypad>\n", n);
    }
    return xml + "</keypads>\n";
}

// A project whose bitmap table holds an ordinary image and a keypad entry of an earlier run.
constexpr const char* kEarlierRun =
    R"({"bitmaps": [{"id": 5, "file": "logo.bmp"}, {"id": 32768, "file": "old.bmp"},
                    {"id": 36863, "file": "last.bmp"}, {"id": 36864, "file": "after.bmp"}]})";

TEST(KeypadsTest, ADeviceWithoutKeypadsReadsNoFileButClearsTheKeypadRange) {
    test::GraphicsProject p(kEarlierRun);
    p.Put("keypads/keypad1.xml", "<keypads><broken");  // would give a message box if read
    GenerateKeypadLayouts(theApp(), p.Model());
    EXPECT_TRUE(p.Log().Boxes().empty());
    // The keypad range covers IDs 32768 to 36863. The entries at both of its ends are removed,
    // while 5 and 36864, the first ID behind it, stay.
    EXPECT_EQ(BitmapTable(p.Model()), (Table{{5, "logo.bmp"}, {36864, "after.bmp"}}));
    EXPECT_TRUE(theApp().m_mapUsedBitmaps.Empty());
}

// Either the capability flag or the device type is enough. The type is compared without regard to
// case and may carry a suffix such as "-800", but "nova_q" without the digit is too short to
// match.
TEST(KeypadsTest, WhichDevicesHaveKeypads) {
    const struct {
        const char* deviceSet;
        bool bCapability1;
        bool bHasKeypads;
    } cases[] = {
        {"", false, false},
        {"[Config]\nType=NOVA_Q9-800\n", false, true},
        {"[Config]\nType=nova_q9\n", false, true},
        {"[Config]\nType=nova_q\n", false, false},
        {"[Config]\nType=KP-700T\n", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.deviceSet);
        test::GraphicsProject p("{}");
        p.Put("Device.Set", c.deviceSet);
        // Must follow the creation of the project, whose constructor resets theApp().
        theApp().m_bCapability1 = c.bCapability1;
        EXPECT_EQ(DeviceHasKeypads(theApp()), c.bHasKeypads);
    }
}

TEST(KeypadsTest, NamesSortedIgnoringCaseWithTheirIdsAndTheDownloadList) {
    test::GraphicsProject p(kEarlierRun);
    theApp().m_bCapability1 = true;
    // The images hold a single letter and are still accepted: the step needs them to exist but
    // doesn't check that they are bitmaps.
    for (const char* image : {"keypads/b.bmp", "keypads/A.bmp", "keypads/c.bmp", "keypads/Key.bmp", "keypads/first.bmp",
                              "hardware/first.bmp", "hardware/own.bmp"}) {
        p.Put(image, "x");
    }
    // Two files of the keypads folder name Key.bmp and KEY.BMP; the second brings nothing new.
    const std::string one = p.Put("keypads/keypad1.xml", Layout({"b.bmp", "Key.bmp", "A.bmp"})).filename();
    // Both names differ only in case from names in keypad1.xml. The spelling found first is kept,
    // which is why the table below has "A.bmp" and "Key.bmp".
    p.Put("keypads/keypad2.xml", Layout({"KEY.BMP", "a.bmp"}));
    p.Put("keypads/keypad3.xml", Layout({"KEY.BMP", "c.bmp", "first.bmp"}));
    // The hardware folder's file names first.bmp again (already found in keypads) and own.bmp.
    p.Put("hardware/keypad_hw.xml", Layout({"first.bmp"}));
    p.Put("hardware/keypad_own.xml", Layout({"own.bmp"}));
    p.Put("hardware/other.xml", Layout({"never.bmp"}));  // not "keypad*.xml"
    GenerateKeypadLayouts(theApp(), p.Model());
    EXPECT_TRUE(p.Log().Boxes().empty());
    EXPECT_TRUE(p.Log().Messages().empty());
    // The old entries 32768 and 36863 are gone and the names found are numbered from 32768 without
    // gaps, in sorted order ignoring case. Entries outside the range are untouched.
    EXPECT_EQ(BitmapTable(p.Model()), (Table{{5, "logo.bmp"},
                                             {32768, "A.bmp"},
                                             {32769, "b.bmp"},
                                             {32770, "c.bmp"},
                                             {32771, "first.bmp"},
                                             {32772, "Key.bmp"},
                                             {32773, "own.bmp"},
                                             {36864, "after.bmp"}}));
    EXPECT_EQ(theApp().m_mapUsedBitmaps.Ids(), (std::vector<std::uint32_t>{32768, 32769, 32770, 32771, 32772, 32773}));
    // keypad1.xml once per new name (three), keypad2.xml not at all, keypad3.xml twice, keypad_own.xml once.
    const std::string device = p.Device().string();
    const std::string k1 = device + "/keypads/keypad1.xml\n";
    const std::string k3 = device + "/keypads/keypad3.xml\n";
    // The download list follows the order in which names were found, not the sorted order, and
    // gets a layout file's line once for each name that file was the first to bring.
    EXPECT_EQ(theApp().m_astrDownloadFiles,
              (std::vector<std::string>{k1, k1, k1, k3, k3, device + "/hardware/keypad_own.xml\n"}));
    EXPECT_EQ(one, "keypad1.xml");
}

// Keypad entries that the table holds exactly as the step would enter them stay
// untouched (the database file is not written); any difference (a name's case,
// an entry missing or too many, a logical ID, a thinning mark) rewrites them.
TEST(KeypadsTest, EntriesAsTheStepWouldEnterThemAreNotWrittenAgain) {
    const struct {
        const char* what;
        const char* keypadEntries;
        bool bWritten;
    } cases[] = {
        {"as entered", R"({"id": 32768, "file": "A.bmp"}, {"id": 32769, "file": "b.bmp"})", false},
        {"another case", R"({"id": 32768, "file": "a.bmp"}, {"id": 32769, "file": "b.bmp"})", true},
        {"one missing", R"({"id": 32768, "file": "A.bmp"})", true},
        {"one more", R"({"id": 32768, "file": "A.bmp"}, {"id": 32769, "file": "b.bmp"}, {"id": 32770, "file": "c.bmp"})",
         true},
        {"a gap", R"({"id": 32768, "file": "A.bmp"}, {"id": 32770, "file": "b.bmp"})", true},
        {"a logical ID", R"({"id": 32768, "file": "A.bmp", "logicalId": 3}, {"id": 32769, "file": "b.bmp"})", true},
        {"marked unused", R"({"id": 32768, "file": "A.bmp", "unused": true}, {"id": 32769, "file": "b.bmp"})", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The image with ID 5 lies outside the keypad range and is the same in every case, so the
        // keypad entries alone decide whether the step writes.
        test::GraphicsProject p(std::string(R"({"bitmaps": [{"id": 5, "file": "logo.bmp"}, )") + c.keypadEntries +
                                "]}");
        theApp().m_bCapability1 = true;
        p.Put("keypads/A.bmp", "x");
        p.Put("keypads/b.bmp", "x");
        p.Put("keypads/keypad1.xml", Layout({"b.bmp", "A.bmp"}));
        const std::filesystem::path db = p.Device() / "project.db";
        // A fingerprint of the database on disk. SQLite may put a change into its write-ahead log
        // or journal and leave the main file as it was, so the sizes of those files are compared
        // as well as the main file's time. A file that doesn't exist counts as size 0.
        auto stamp = [&] {
            std::vector<std::uintmax_t> sizes;
            for (const char* suffix : {"", "-wal", "-journal"}) {
                std::error_code ec;
                const std::uintmax_t size = std::filesystem::file_size(db.string() + suffix, ec);
                sizes.push_back(ec ? 0 : size);
            }
            return std::pair{sizes, std::filesystem::last_write_time(db)};
        };
        const auto before = stamp();
        GenerateKeypadLayouts(theApp(), p.Model());
        EXPECT_EQ(stamp() != before, c.bWritten);
        // Whatever the table held before, it ends up the same; the cases differ only in whether a
        // write was needed to get there.
        EXPECT_EQ(BitmapTable(p.Model()), (Table{{5, "logo.bmp"}, {32768, "A.bmp"}, {32769, "b.bmp"}}));
        EXPECT_EQ(p.Model().GetUnusedMark("BITMAP", 32768), false);
        // The images are marked as used even when the table needed no change, so later steps see
        // the same state on a repeated run.
        EXPECT_EQ(theApp().m_mapUsedBitmaps.Ids(), (std::vector<std::uint32_t>{32768, 32769}));
    }
}

TEST(KeypadsTest, OnlyTheFirstBmpChildAndNamesIgnoringCase) {
    test::GraphicsProject p("{}");
    theApp().m_bCapability1 = true;
    p.Put("keypads/one.bmp", "x");
    p.Put("keypads/two.bmp", "x");
    p.Put("keypads/three.bmp", "x");
    // "two.bmp" is ignored as the second bmp child of its keypad, and the keyboard element doesn't
    // count as a keypad. "three.bmp" comes in through an upper-case BMP element and again through
    // a "Name" attribute that isn't the first one, and is entered once.
    p.Put("keypads/keypad.xml", R"(<keypads>
  <KeyPad><bmp NAME="one.bmp"/><bmp name="two.bmp"/></KeyPad>
  <keyboard><bmp name="three.bmp"/></keyboard>
  <keypad><BMP name="three.bmp"/></keypad>
  <keypad><bmp file="three.bmp" Name="three.bmp"/></keypad>
</keypads>)");
    GenerateKeypadLayouts(theApp(), p.Model());
    EXPECT_EQ(BitmapTable(p.Model()), (Table{{32768, "one.bmp"}, {32769, "three.bmp"}}));
}

TEST(KeypadsTest, AMissingImageIsMessage35AndTheOthersAreTaken) {
    test::GraphicsProject p("{}");
    theApp().m_bCapability1 = true;
    p.Put("keypads/there.bmp", "x");
    // The missing image is named first, yet "there.bmp" gets ID 32768: a name without an image
    // uses up no ID.
    p.Put("keypads/keypad.xml", Layout({"missing.bmp", "there.bmp"}));
    GenerateKeypadLayouts(theApp(), p.Model());
    const auto messages = p.Log().Messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], (std::pair<int, std::string>{
                               35, "Keypad Layout '" + p.Device().string() + "/keypads/missing.bmp' nicht gefunden!"}));
    EXPECT_EQ(BitmapTable(p.Model()), (Table{{32768, "there.bmp"}}));
}

TEST(KeypadsTest, AnImageNameWithAFolderPartIsNotLookedForAndGivesMessage35) {
    struct Case {
        std::string strName;  // the name attribute
        bool bPlain;
    };
    const std::vector<Case> cases = {
        {"../x.bmp", false}, {"/etc/x.bmp", false},       {"sub/x.bmp", false},
        {"..", false},       {"../keypads/x.bmp", false}, {"x.bmp", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.strName);
        test::GraphicsProject p("{}");
        theApp().m_bCapability1 = true;
        // An image wherever each name could lead: beside the layout file's folder, below it, in it.
        p.Put("x.bmp", "x");
        p.Put("keypads/sub/x.bmp", "x");
        p.Put("keypads/x.bmp", "x");
        p.Put("keypads/keypad.xml", Layout({c.strName}));
        GenerateKeypadLayouts(theApp(), p.Model());
        // The plain name is the counter-check that the image and the layout are fine, so the other
        // names fail because of their folder part.
        if (c.bPlain) {
            EXPECT_EQ(BitmapTable(p.Model()), (Table{{32768, "x.bmp"}}));
            EXPECT_TRUE(p.Log().Messages().empty());
            continue;
        }
        // The image exists at the place most of these names lead to, and still nothing is entered.
        // The message shows the name as the layout file spells it, appended to the layout file's
        // folder.
        EXPECT_EQ(BitmapTable(p.Model()), Table{});
        EXPECT_TRUE(theApp().m_astrDownloadFiles.empty());
        EXPECT_EQ(p.Log().Messages(),
                  (std::vector<std::pair<int, std::string>>{
                      {35, "Keypad Layout '" + p.Device().string() + "/keypads/" + c.strName + "' nicht gefunden!"}}));
    }
}

TEST(KeypadsTest, ImageNamesReadAsUtf8WhereValidElseInTheCodePage) {
    struct Case {
        const char* pszName;
        std::string strLayout;  // the whole layout file
        std::string strTable;   // the bitmap table's name, hexadecimal
    };
    // The byte C4 alone isn't valid UTF-8. In windows-1252 and in Latin-1 it is the letter Ä,
    // which is C3 84 in UTF-8, so the same body is expected to give the same table name under
    // three different headers.
    const std::string body = "<keypads><keypad><bmp name=\"\xC4.bmp\"/></keypad></keypads>\n";
    const std::vector<Case> cases = {
        {"a code-page byte in a file that declares its code page",
         "<?xml version=\"1.0\" encoding=\"windows-1252\"?>\n" + body, "C3 84 2E 62 6D 70"},
        {"a code-page byte in a file that declares nothing", body, "C3 84 2E 62 6D 70"},
        {"Latin-1 declared: the parser converts it", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n" + body,
         "C3 84 2E 62 6D 70"},
        {"valid UTF-8", Layout({"\xC3\x84.bmp"}), "C3 84 2E 62 6D 70"},
        {"pure ASCII", Layout({"A.bmp"}), "41 2E 62 6D 70"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        test::GraphicsProject p("{}");
        theApp().m_bCapability1 = true;
        // The image's name on disk is UTF-8, so a name that stayed in the code page wouldn't match
        // it and would give message 35.
        p.Put("keypads/\xC3\x84.bmp", "x");
        p.Put("keypads/A.bmp", "x");
        p.Put("keypads/keypad.xml", c.strLayout);
        GenerateKeypadLayouts(theApp(), p.Model());
        EXPECT_TRUE(p.Log().Messages().empty());
        const Table table = BitmapTable(p.Model());
        ASSERT_EQ(table.size(), 1u);
        EXPECT_EQ(table[0].first, 32768u);
        std::string hex;
        for (const char b : table[0].second) {
            // The cast keeps bytes from 0x80 up from being formatted as negative numbers where
            // char is signed. Comparing as hexadecimal text makes a failure show the exact bytes.
            hex += fmt::format("{}{:02X}", hex.empty() ? "" : " ", static_cast<unsigned char>(b));
        }
        EXPECT_EQ(hex, c.strTable);
    }
}

// The second keypad element lacks the end of its bmp tag. The first one is well-formed and its
// image exists, but the whole file has to parse before a name is taken from it.
TEST(KeypadsTest, ASyntaxErrorShowsTheLineAndPositionAndLeavesTheTable) {
    test::GraphicsProject p(kEarlierRun);
    theApp().m_bCapability1 = true;
    p.Put("keypads/a.bmp", "x");
    const std::string layout = p.Put("keypads/keypad.xml",
                                     "<keypads>\r\n  <keypad><bmp name=\"a.bmp\"/></keypad>\r\n  <keypad><bmp "
                                     "name=\"a.bmp\"</keypad>\r\n</keypads>\r\n")
                                   .string();
    GenerateKeypadLayouts(theApp(), p.Model());
    ASSERT_EQ(p.Log().Boxes().size(), 1u);
    const std::string& box = p.Log().Boxes()[0];
    // Only the start of the box is compared, up to the reason, because the wording of the reason
    // comes from the XML parser.
    EXPECT_EQ(box.rfind("Fehler beim Parsen von " + layout + ".\nGrund: ", 0), 0u) << box;
    // The two leading spaces of the faulty line are kept in the description, but its carriage
    // return isn't. Line and position count from 1: the "<" of the closing tag, where the parser
    // expected the bmp tag to end, is the 28th character.
    EXPECT_NE(box.find("\nBeschreibung:   <keypad><bmp name=\"a.bmp\"</keypad>\nZeile:3\nZeilenpos.: 28"),
              std::string::npos)
        << box;
    // After a failed file the old keypad entries stay as well; the range isn't cleared first and
    // then left empty.
    EXPECT_EQ(BitmapTable(p.Model()),
              (Table{{5, "logo.bmp"}, {32768, "old.bmp"}, {36863, "last.bmp"}, {36864, "after.bmp"}}));
    // The file failed as a whole: none of its names was taken.
    EXPECT_EQ(theApp().m_astrDownloadFiles.size(), 0u);
}

TEST(KeypadsTest, AnUnreadableFileShowsTheLoadBox) {
    test::GraphicsProject p(kEarlierRun);
    theApp().m_bCapability1 = true;
    const std::filesystem::path layout = p.Put("keypads/keypad.xml", Layout({"a.bmp"}));
    std::filesystem::permissions(layout, std::filesystem::perms::none);
    // Taking the permissions away has no effect for a user such as root, so the test is skipped if
    // the file can still be opened.
    if (std::ifstream(layout).good()) {
        GTEST_SKIP() << "running with rights that read any file";
    }
    GenerateKeypadLayouts(theApp(), p.Model());
    ASSERT_EQ(p.Log().Boxes().size(), 1u);
    EXPECT_EQ(p.Log().Boxes()[0].rfind("Konnte die Datei " + layout.string() + " nicht laden!\nFehlercode: ", 0), 0u);
    EXPECT_EQ(BitmapTable(p.Model()).size(), 4u);
}

TEST(KeypadsTest, AtMost4096KeypadImages) {
    test::GraphicsProject p("{}");
    theApp().m_bCapability1 = true;
    std::vector<std::string> names;
    // The number is padded to five digits so that sorting by name gives the same order as
    // counting, which lets the test predict which names are left out.
    for (int i = 0; i < 4098; ++i) {
        names.push_back(fmt::format("k{:05}.bmp", i));
        p.Put("keypads/" + names.back(), "");
    }
    p.Put("keypads/keypad.xml", Layout(names));
    GenerateKeypadLayouts(theApp(), p.Model());
    const Table table = BitmapTable(p.Model());
    // IDs 32768 to 36863 are 4096 places for 4098 names. k00000 gets the first one and k04095 the
    // last.
    ASSERT_EQ(table.size(), 4096u);
    EXPECT_EQ(table.back(), (std::pair<std::uint32_t, std::string>{36863, "k04095.bmp"}));
    const auto messages = p.Log().Messages();
    // Two names, k04096 and k04097, don't fit, but a single message is given and it names the
    // first of them.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].first, 9999);
    EXPECT_NE(messages[0].second.find("'k04096.bmp'"), std::string::npos) << messages[0].second;
    // The message points at the layout file that names the first image left out.
    EXPECT_EQ(p.Log().Notes()[0].second,
              "file '" + (p.Device() / "keypads" / "keypad.xml").string() + "': bitmap 'k04096.bmp'");
}

TEST(KeypadsTest, SortingIgnoresCaseAndKeepsTheOrderOfEqualNames) {
    // Contains two pairs that differ only in case, with the members of each pair apart, so a sort
    // that isn't stable could swap them.
    std::vector<std::string> names = {"b.bmp", "Key.bmp", "A.bmp", "key.BMP", "_x.bmp", "a.bmp"};
    SortIgnoringCase(names);
    // "_" (0x5F) sorts before the lower-case letters, as the letters are compared in lower case.
    EXPECT_EQ(names, (std::vector<std::string>{"_x.bmp", "A.bmp", "a.bmp", "b.bmp", "Key.bmp", "key.BMP"}));
}

TEST(KeypadsTest, LineAndPositionOfAnOffset) {
    // The lines start at offsets 0, 4 and 8. The first ends with CR and LF, the second with LF
    // alone and the last with the end of the text, so the three kinds of line end are covered.
    const std::string text = "ab\r\ncde\nf";
    const struct {
        std::size_t nOffset;
        long nLine;
        long nColumn;
        const char* line;
    } cases[] = {{0, 1, 1, "ab"}, {1, 1, 2, "ab"}, {4, 2, 1, "cde"}, {6, 2, 3, "cde"}, {8, 3, 1, "f"}, {99, 3, 2, "f"}};
    for (const auto& c : cases) {
        const TextPosition at = PositionOfOffset(text, c.nOffset);
        EXPECT_EQ(at.nLine, c.nLine) << c.nOffset;
        EXPECT_EQ(at.nColumn, c.nColumn) << c.nOffset;
        EXPECT_EQ(at.strLineText, c.line) << c.nOffset;
    }
}

}  // namespace
}  // namespace tarvik
