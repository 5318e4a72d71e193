// The menus from real menu files in a device folder and the project's menu
// table: item tables byte by byte (POSITION walk, sub-menu offsets, flags 2, 4
// and 8, unwritten bytes at the fill value), the parser's quirks, the text
// cross-reference, the used-menu marks and the failing table creation.
#include "sections/menus.h"

#include "plant/logid_table.h"
#include "section_fixture.h"
#include "services/scoped_env.h"
#include "support/held_lock.h"
#include "ui/message_box.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace tarvik {
namespace {

using namespace test;  // Hex, ToHex, Written, SectionEnvironment

// Menu number 1 appears in the record as ID 11000001, which is 11000000 plus the number.
constexpr const char* kOneMenu = R"({"menus": [{"id": 1, "file": "main.mnu", "logicalId": 4}]})";
// The offset field of an item that has neither a sub-menu nor a parameter: the bytes keep the fill
// value.
constexpr const char* kFF = "FF FF FF FF";

struct MenuRun {
    std::string strRecord;  // hexadecimal
    std::size_t nMenus = 0;
};

// Writes the text as main.mnu, which is why every project using this helper has to name that file
// if its menu is to be read. Generate() is expected to give 0 even when the menus are built,
// unlike the alarm and calendar readers, so success has to be judged by the record, the menu count
// and the messages.
MenuRun RunMenu(SectionEnvironment& env, std::string_view file) {
    env.write("Menus/main.mnu", file);
    CLogIDTableReader logIds{theApp()};
    CResMenuReader reader(theApp(), logIds, env.model());
    EXPECT_EQ(reader.Generate(), 0);
    return {ToHex(Written(reader)), reader.Menus().size()};
}

// A plain item: flags, text ID, password level, children, offset field.
std::string Item(const char* flags, const char* text, const char* pw, const char* children, const char* offset) {
    return std::string(" ") + flags + " " + text + " " + pw + " " + children + " " + offset;
}

// A record starts with 12 header bytes, the 2-byte count of top-level items and two fill bytes, so
// the first item is at byte 16. The length counts every node, written or not: two items give 16 +
// 2 * 16 = 48, or 30 in hexadecimal.
TEST(MenusTest, ItemTablesAsTheRecordTableGivesThem) {
    struct Case {
        const char* pszName;
        std::string strFile;
        std::string strRecord;
    };
    const std::string header1 = "C1 D8 A7 00 0C 00 00 00";  // menu ID 11000001, type 12
    // Offsets count from the first item, not from the start of the record. In the sub-menu case
    // three top-level items take 48 bytes, so item 10 points to 48, and its three children take 48
    // more, so item 20 points to 96. Slots are filled in the order in which items are found:
    // positions 1 and 2 land in slots 0 and 1, without a gap for the absent 0. A parameter is
    // added to 4000000, so 25 gives 4000025 and -1 gives 3999999.
    const std::vector<Case> cases = {
        {"POSITION 1 before POSITION 0: the POSITION 0 item first",
         "<MENU>\n<ITEM>1<POSITION>1</POSITION></ITEM>\n<ITEM>2\n<POSITION> 0 </POSITION>\n</ITEM>\n</MENU>\n",
         header1 + " 30 00 00 00 02 00 FF FF" + Item("00 00 00 00", "82 84 1E 00", "00 00", "00 00", kFF) +
             Item("00 00 00 00", "81 84 1E 00", "00 00", "00 00", kFF)},
        {"sub-menus at the next free offsets; a parameter item adds the mask offset",
         "<MENU>\n"
         "<ITEM>10<MENUTYPE>8</MENUTYPE><POSITION>0</POSITION><PWLEVEL>3</PWLEVEL>\n"
         "  <ITEM>11<POSITION>0</POSITION></ITEM><ITEM>12<POSITION>1</POSITION></ITEM>"
         "<ITEM>13<POSITION>2</POSITION></ITEM>\n"
         "</ITEM>\n"
         "<ITEM>20<MENUTYPE>8</MENUTYPE><POSITION>1</POSITION><ITEM>21<POSITION>0</POSITION></ITEM></ITEM>\n"
         "<ITEM>30<MENUTYPE>4</MENUTYPE><PARA1>25</PARA1><POSITION>2</POSITION></ITEM>\n"
         "</MENU>",
         header1 + " 80 00 00 00 03 00 FF FF" +                                     // 7 nodes: 4 + 112 -> 128
             Item("08 00 00 00", "8A 84 1E 00", "03 00", "03 00", "30 00 00 00") +  // 10: sub-menu at 48
             Item("08 00 00 00", "94 84 1E 00", "00 00", "01 00", "60 00 00 00") +  // 20: sub-menu at 96
             Item("04 00 00 00", "9E 84 1E 00", "00 00", "00 00", "19 09 3D 00") +  // 30: 4000025
             Item("00 00 00 00", "8B 84 1E 00", "00 00", "00 00", kFF) +            // 11
             Item("00 00 00 00", "8C 84 1E 00", "00 00", "00 00", kFF) +            // 12
             Item("00 00 00 00", "8D 84 1E 00", "00 00", "00 00", kFF) +            // 13
             Item("00 00 00 00", "95 84 1E 00", "00 00", "00 00", kFF)},            // 21
        {"flag 2 wins over 8: its children are counted but not written",
         "<MENU>\n<ITEM>5<MENUTYPE>10</MENUTYPE><PARA1>-1</PARA1><POSITION>0</POSITION><ITEM>6</ITEM></ITEM>\n</MENU>",
         header1 + " 30 00 00 00 01 00 FF FF" + Item("0A 00 00 00", "85 84 1E 00", "00 00", "01 00", "FF 08 3D 00") +
             " FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF"},
        {"POSITION 0 and 2: the second is not written, its slot is counted",
         "<MENU>\n<ITEM>1<POSITION>0</POSITION></ITEM><ITEM>2<POSITION>2</POSITION></ITEM>\n</MENU>",
         header1 + " 30 00 00 00 02 00 FF FF" + Item("00 00 00 00", "81 84 1E 00", "00 00", "00 00", kFF) +
             " FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF"},
        {"POSITION 1 and 2: the walk that finds 1 goes on to 2, which is the child count",
         "<MENU>\n<ITEM>1<POSITION>1</POSITION></ITEM><ITEM>2<POSITION>2</POSITION></ITEM>\n</MENU>",
         header1 + " 30 00 00 00 02 00 FF FF" + Item("00 00 00 00", "81 84 1E 00", "00 00", "00 00", kFF) +
             Item("00 00 00 00", "82 84 1E 00", "00 00", "00 00", kFF)},
        {"descending positions are found one per walk; no POSITION is never written",
         "<MENU>\n<ITEM>7<POSITION>2</POSITION></ITEM><ITEM>8<POSITION>1</POSITION></ITEM>"
         "<ITEM>9<POSITION>0</POSITION></ITEM><ITEM>4</ITEM>\n</MENU>",
         header1 + " 50 00 00 00 04 00 FF FF" + Item("00 00 00 00", "89 84 1E 00", "00 00", "00 00", kFF) +
             Item("00 00 00 00", "88 84 1E 00", "00 00", "00 00", kFF) +
             Item("00 00 00 00", "87 84 1E 00", "00 00", "00 00", kFF) +
             " FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF"},
        {"a repeated name is refused: its tags belong to the enclosing node, its end tag ends it",
         "<MENU>\n<ITEM>1<POSITION>0</POSITION></ITEM><ITEM>1<POSITION>1</POSITION></ITEM>"
         "<ITEM>3<POSITION>1</POSITION></ITEM>\n</MENU>",
         header1 + " 20 00 00 00 01 00 FF FF" + Item("00 00 00 00", "81 84 1E 00", "00 00", "00 00", kFF)},
        {"an empty name is refused: its tags belong to the enclosing item",
         "<MENU>\n<ITEM>1<POSITION>0</POSITION><ITEM> <PWLEVEL>5</PWLEVEL></ITEM></ITEM>\n</MENU>",
         header1 + " 20 00 00 00 01 00 FF FF" + Item("00 00 00 00", "81 84 1E 00", "05 00", "00 00", kFF)},
        {"a tag without its end tag ends the item; the scan goes on behind the tag in the parent",
         "<MENU>\n<ITEM>2<POSITION>0</POSITION><MENUTYPE>8</MENUTYPE><ITEM>3<POSITION>0</POSITION><PWLEVEL>9</ITEM>"
         "<ITEM>4<POSITION>1</POSITION></ITEM></ITEM>\n</MENU>",
         header1 + " 40 00 00 00 02 00 FF FF" + Item("08 00 00 00", "82 84 1E 00", "00 00", "01 00", "20 00 00 00") +
             Item("00 00 00 00", "84 84 1E 00", "00 00", "00 00", kFF) +
             Item("00 00 00 00", "83 84 1E 00", "00 00", "00 00", kFF)},
        {"the first line with blanks around it; an empty menu", "  <MENU>  \r\n</MENU>\r\n",
         header1 + " 10 00 00 00 00 00 FF FF"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        // A new environment per case, so that the check for no messages covers this menu text
        // alone.
        SectionEnvironment env(kOneMenu);
        const MenuRun run = RunMenu(env, c.strFile);
        EXPECT_EQ(run.strRecord, ToHex(Hex(c.strRecord)));
        EXPECT_TRUE(env.messages().empty());
    }
}

// The first line has to be <MENU> in capitals with at most blanks around it. Lower case, an empty
// line in front, an empty file and trailing text each leave the reader without a menu, and no
// message tells of it.
TEST(MenusTest, FilesThatAreNoMenusAreDroppedSilently) {
    for (const char* file : {"<menu>\n<ITEM>1</ITEM>\n", "\n<MENU>\n", "", "<MENU> x\n"}) {
        SCOPED_TRACE(file);
        SectionEnvironment env(kOneMenu);
        const MenuRun run = RunMenu(env, file);
        EXPECT_EQ(run.nMenus, 0u);
        EXPECT_EQ(run.strRecord, "");
        EXPECT_TRUE(env.messages().empty());
    }
    // RunMenu writes a valid main.mnu here, but the table names another file. The missing menu
    // therefore comes from the absent file and not from its text.
    SectionEnvironment env(R"({"menus": [{"id": 1, "file": "missing.mnu"}]})");
    EXPECT_EQ(RunMenu(env, "<MENU>\n").nMenus, 0u);
}

// Each project has a good first menu and a second one whose file name varies. The first must come
// through in every case, so a refused name costs only its own menu and does not stop the run.
TEST(MenusTest, AFileNameWithAFolderPartIsNotReadAndNamedInAMessage) {
    const std::string menu = "<MENU>\n<ITEM>7<POSITION>0</POSITION></ITEM>\n";
    struct Case {
        std::string strName;  // the menu table's file name of the second menu
        bool bPlain;
    };
    // The backslash counts as a folder separator too, even where the platform allows it as an
    // ordinary character in a file name.
    const std::vector<Case> cases = {
        {"../outside.mnu", false},   {"/etc/outside.mnu", false}, {"sub/outside.mnu", false}, {"..", false},
        {"sub\\outside.mnu", false}, {"outside.mnu", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.strName);
        std::string name = c.strName;
        // Doubles each backslash for the JSON text and then steps over the pair. A step of one
        // would find the second half of the pair again and never end. For sub\outside.mnu the name
        // becomes sub\\outside.mnu, which the JSON parser reads as the original.
        for (std::size_t at = name.find('\\'); at != std::string::npos; at = name.find('\\', at + 2)) {
            name.insert(at, 1, '\\');  // a JSON string
        }
        SectionEnvironment env(R"({"menus": [{"id": 1, "file": "main.mnu"}, {"id": 2, "file": ")" + name + R"("}]})");
        // A menu file wherever each name could lead: beside the menu folder, below it, in it.
        env.write("outside.mnu", menu);
        env.write("Menus/sub/outside.mnu", menu);
        env.write("Menus/outside.mnu", menu);
        const MenuRun run = RunMenu(env, menu);
        if (c.bPlain) {
            EXPECT_EQ(run.nMenus, 2u);
            EXPECT_TRUE(env.messages().empty());
            continue;
        }
        EXPECT_EQ(run.nMenus, 1u);  // main.mnu only
        EXPECT_EQ(env.messages(), (std::vector<std::pair<int, std::string>>{
                                      {9999, "'" + c.strName +
                                                 "' ist kein Dateiname ohne Ordner: die Datei wird nicht "
                                                 "gelesen!"}}));
        // The refused menu has no progress line, and the menu list does not close with "... OK" as
        // the alarm and calendar lists do.
        EXPECT_EQ(env.log.ProgressLines(),
                  (std::vector<std::string>{"Generierte Menüs :", " ...  (11000001) main.mnu"}));
    }
}

// The two menus differ in their logical ID: the first has one and is marked as used, the second
// has none and is not. The mark is the project's number 1, not the record ID 11000001, whereas the
// No column of the cross-reference holds the text ID with its base, such as 2000007 for text 7.
TEST(MenusTest, TextsCrossReferencedMenusWithLogicalIdsMarkedUsed) {
    SectionEnvironment env(R"({"menus": [{"id": 1, "file": "main.mnu", "logicalId": 4},
                                         {"id": 2, "file": "other.mnu"}]})");
    env.write("Menus/other.mnu", "<MENU>\n<ITEM>1234<POSITION>0</POSITION></ITEM>\n");
    const MenuRun run = RunMenu(env, "<MENU>\n<ITEM>7<POSITION>0</POSITION></ITEM><ITEM>8</ITEM>\n");
    EXPECT_EQ(run.nMenus, 2u);
    // The file is closed before it is compared, so the rows of both menus are in it.
    CloseCrossReferenceFiles();
    // Only items that are written: item 8 has no POSITION.
    EXPECT_EQ(env.textXref(), "Mask\tNo\tText-ID\r\n!MENU\t2000007\t7\r\n!MENU\t2001234\t1234\r\n");
    EXPECT_EQ(theApp().m_mapUsedMenus.Ids(), std::vector<std::uint32_t>{1});
    const std::vector<std::string>& lines = env.log.ProgressLines();
    EXPECT_EQ(lines, (std::vector<std::string>{"Generierte Menüs :", " ...  (11000001) main.mnu",
                                               " ...  (11000002) other.mnu"}));
}

TEST(MenusTest, MalformedTagTextEndsCleanly) {
    // Cut tags, ">" without "<", nesting deeper than the limit, NUL bytes: the parse ends without
    // reading outside the text, and what it built is written.
    using namespace std::string_literals;
    std::string deep = "<MENU>\n";
    // Five levels more than the limit. Each item gets a different number because a repeated name
    // is refused and would not add a level.
    for (std::size_t i = 0; i < CResMenu::kMaxDepth + 5; ++i) {
        deep += "<ITEM>" + std::to_string(i) + "<MENUTYPE>8</MENUTYPE><POSITION>0</POSITION>";
    }
    // Texts that would cost a scan of the whole text per tag if end tags were searched anew.
    std::string slashes = "<MENU>\n";
    std::string unclosed = "<MENU>\n";
    // The first text has 50000 openings that share the single ">" added after the loop. The second
    // has 50000 tags with different names, none of which is ever closed, so the result of one
    // search cannot answer the next.
    for (int i = 0; i < 50000; ++i) {
        slashes += "</";
        unclosed += "<ITEM>" + std::to_string(i) + "<MENUTYPE>8</MENUTYPE><A" + std::to_string(i) + ">>";
    }
    slashes += ">";
    // The text with the NUL byte carries the s suffix, otherwise everything behind the NUL would
    // be lost before the parser sees it.
    const std::vector<std::string> files = {slashes,
                                            unclosed,
                                            "<MENU>\n<ITEM>1",
                                            "<MENU>\n<ITEM>1<POS",
                                            "<MENU>\n>>><<<>>",
                                            "<MENU>\nx>y>z</x>",
                                            "<MENU>\n<ITEM>1\0<POSITION>0</POSITION></ITEM>"s,
                                            "<MENU>\n<A><A><A></A>",
                                            deep};
    for (const std::string& file : files) {
        SectionEnvironment env(kOneMenu);
        const MenuRun run = RunMenu(env, file);
        // Each text starts with a proper <MENU> line, so the menu is kept however broken the rest
        // is.
        EXPECT_EQ(run.nMenus, 1u);
    }
    // The deep text runs again in an environment of its own to check its messages. Several levels
    // lie beyond the limit, but the menu is named once.
    SectionEnvironment env(kOneMenu);
    RunMenu(env, deep);
    EXPECT_EQ(env.messages(), (std::vector<std::pair<int, std::string>>{
                                  {9999, "Menü 'main.mnu': Einträge tiefer als 1000 Ebenen werden übergangen!"}}));
}

// A failure to create the table ends Generate() before the heading "Generierte Menüs :" is logged,
// so the progress list stays empty. The box text is the only notice, and the log counts it as one
// failure without a number.
TEST(MenusTest, AMenuTableThatCannotBeCreatedGivesMessageBox10214AndNoMenus) {
    SectionEnvironment env(kOneMenu);
    env.write("MENUS/main.mnu", "<MENU>\n<ITEM>1<POSITION>0</POSITION></ITEM>\n");
    std::vector<std::string> boxes;
    // The handler stores into boxes by reference, so boxes is declared first and outlives it.
    // Without a handler the test could not see the text or the icon.
    ScopedMessageBoxHandler handler([&](const std::string& text, MessageIcon icon) {
        boxes.push_back(text);
        EXPECT_EQ(icon, MessageIcon::Exclamation);
    });
    auto unselected = CreateProjectModel();  // a project model without its device: no table can be made
    CLogIDTableReader logIds{theApp()};
    // The reader is built here and not through RunMenu, because RunMenu always passes the
    // environment's own model, for which the table can be made.
    CResMenuReader reader(theApp(), logIds, *unselected);
    EXPECT_EQ(reader.Generate(), 0);
    const std::string table = (env.device() / "MENU").string();
    EXPECT_EQ(boxes, std::vector<std::string>{"Fehler beim Erzeugen der Datenbankdatei\n'" + table + "'!"});
    EXPECT_EQ(reader.Size(), 0u);
    EXPECT_TRUE(env.log.ProgressLines().empty());
    EXPECT_EQ(env.log.UnnumberedFailureCount(), 1u) << "the box is a failure of the run";
}

// The table cannot be made because another process holds the database's lock: no
// box (the run stops on the lock failure of its own), and no menus.
TEST(MenusTest, AMenuTableLockedByAnotherProcessGivesNoBox) {
    // Set ahead of the environment and the reader, so that the short wait already applies when the
    // database is first used.
    const ScopedEnv timeout("TARVIK_DB_LOCK_TIMEOUT_MS", "50");
    SectionEnvironment env(kOneMenu);
    env.write("MENUS/main.mnu", "<MENU>\n<ITEM>1<POSITION>0</POSITION></ITEM>\n");
    std::vector<std::string> boxes;
    ScopedMessageBoxHandler handler([&](const std::string& text, MessageIcon) { boxes.push_back(text); });
    HeldWriteLock lock(env.device() / "project.db");
    // Without the lock in hand the table would be created as usual and the checks below would say
    // nothing about a locked database, so the test stops here.
    ASSERT_TRUE(lock.Held());
    CLogIDTableReader logIds{theApp()};
    CResMenuReader reader(theApp(), logIds, env.model());
    EXPECT_EQ(reader.Generate(), 0);
    EXPECT_TRUE(boxes.empty());
    // The model keeps the reason for the failure. This is what separates this case from the one
    // above, where the box reports it and the failure count is 1 instead of 0.
    EXPECT_FALSE(env.model().LockFailure().empty());
    EXPECT_EQ(reader.Size(), 0u);
    EXPECT_EQ(env.log.UnnumberedFailureCount(), 0u);
}

// A menu file above 16 MiB is not read: a message of ours names it and the limit,
// and the menu is left out. At the limit the file is read as always.
TEST(MenusTest, AMenuFileAboveTheLimitIsNamedAndLeftOut) {
    const std::string menu = "<MENU>\n<ITEM>1<POSITION>0</POSITION></ITEM>\n";
    // The two sizes are 16777217 and 16777216 bytes, one past the limit and exactly at it, so a
    // comparison with >= in place of > would fail the second round.
    for (const std::uintmax_t nSize :
         {std::uintmax_t{CResMenu::kMaxFileSize} + 1, std::uintmax_t{CResMenu::kMaxFileSize}}) {
        SCOPED_TRACE(nSize);
        SectionEnvironment env(kOneMenu);
        env.write("MENUS/main.mnu", menu);
        const std::filesystem::path file = env.device() / "MENUS" / "main.mnu";
        // Done after the write, and the reader is then built directly: RunMenu would write
        // main.mnu anew and undo the size. The items stay at the start of the file, so at the
        // limit the menu still parses despite the NUL bytes behind it.
        std::filesystem::resize_file(file, nSize);  // NUL bytes after the items, sparse
        CLogIDTableReader logIds{theApp()};
        CResMenuReader reader(theApp(), logIds, env.model());
        EXPECT_EQ(reader.Generate(), 0);
        if (nSize > CResMenu::kMaxFileSize) {
            EXPECT_EQ(reader.Menus().size(), 0u);
            EXPECT_EQ(env.messages(), (std::vector<std::pair<int, std::string>>{
                                          {9999, "Menü '" + file.string() +
                                                     "': die Datei hält 16777217 Byte, eine Menüdatei höchstens "
                                                     "16777216 Byte! Das Menü fehlt im Image."}}));
        } else {
            EXPECT_EQ(reader.Menus().size(), 1u);
            EXPECT_TRUE(env.messages().empty());
        }
    }
}

}  // namespace
}  // namespace tarvik
