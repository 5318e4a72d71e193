// Help on messages: the topic table, the F1 rule, the help opener over real
// pages of an installation folder, and the pages the installation ships.
#include "ui/help.h"

#include "platform/text.h"
#include "services/localisation.h"
#include "support/temp_dir.h"
#include "ui/message_box.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

namespace tarvik {
namespace {

// The table ends with a row of code -1, and that row is no topic: looking up -1 gives nothing, the
// same answer as for 0, 42, 1500 and 1999, which have no row. A lookup that matched the closing
// row too would return a context for -1 and fail here.
TEST(HelpTopics, TableIsSearchedFromTheStartAndEndsWithMinusOne) {
    const std::span<const HelpTopic> table = HelpTopicTable();
    ASSERT_FALSE(table.empty());
    EXPECT_EQ(table.back().nCode, -1);
    // 0xFFFFFFFF and nullopt are different answers. Code 41 has a row whose context is 0xFFFFFFFF,
    // so the lookup succeeds; nullopt means that no row was found.
    const struct {
        int code;
        std::optional<std::uint32_t> context;
    } cases[] = {
        {1, 917},
        {5, 921},
        {9, 926},
        {13, 931},
        {29, 950},
        {31, 964},
        {32, 962},
        {40, 961},
        {41, 0xFFFFFFFF},
        {-1, std::nullopt},
        {0, std::nullopt},
        {42, std::nullopt},
        {1999, std::nullopt},
        {1500, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(HelpTopicForCode(c.code), c.context) << c.code;
    }
}

// A log whose selected entry has the code (or no data at all).
struct F1Case {
    const char* name;
    std::optional<int> code;  // nothing: an entry without data
    // False must override the selection: the last case selects code 5, whose own topic is 921, and
    // still expects the general topic 562.
    bool focusOnMessages;
    F1Action::Kind kind;
    // Compared when the kind is OpenHelp; the 0 in the NoHelpBox rows is a filler that is not
    // checked.
    std::uint32_t context;
    // True in the rows that fall back to topic 562, false where the message itself decides, by its
    // own topic or by the box.
    bool defaultHandling;
};

TEST(F1Rule, OpensTheTopicOfTheSelectedMessage) {
    const F1Case cases[] = {
        {"code 5", 5, true, F1Action::Kind::OpenHelp, 921, false},
        {"code 41", 41, true, F1Action::Kind::OpenHelp, 0xFFFFFFFF, false},
        {"code 1999", 1999, true, F1Action::Kind::NoHelpBox, 0, false},
        {"code 9999", 9999, true, F1Action::Kind::NoHelpBox, 0, false},
        {"hint line, code -1", -1, true, F1Action::Kind::OpenHelp, 562, true},
        {"code not in the table", 1500, true, F1Action::Kind::OpenHelp, 562, true},
        {"entry without data", std::nullopt, true, F1Action::Kind::OpenHelp, 562, true},
        {"focus on the progress list", 5, false, F1Action::Kind::OpenHelp, 562, true},
    };
    for (const F1Case& c : cases) {
        // A fresh log for each case: a message added with AddMessage selects itself, so F1Rule
        // sees this case's code without a separate select call.
        LogModel log;
        if (c.code) {
            log.AddMessage("text", *c.code, "Mask", 1);
        } else {
            log.AddMessageLine("condition", std::nullopt);
        }
        const F1Action action = F1Rule(log, c.focusOnMessages);
        EXPECT_EQ(action.kind, c.kind) << c.name;
        if (c.kind == F1Action::Kind::OpenHelp) {
            EXPECT_EQ(action.nContext, c.context) << c.name;
        }
        EXPECT_EQ(action.bDefaultHandling, c.defaultHandling) << c.name;
    }
    // With no line at all there is no selection to look at, and the rule has to fall back to the
    // general topic.
    LogModel empty;
    EXPECT_EQ(F1Rule(empty, true).nContext, kGeneralHelpTopic);
    LogModel unselected;
    unselected.AddMessage("text", 5, "", 0);
    // The message just added is the selected one and would lead to topic 921. Taking the selection
    // away shows that a log with lines but no selection behaves like the empty one.
    unselected.SelectMessage(std::nullopt);
    EXPECT_EQ(F1Rule(unselected, true).nContext, kGeneralHelpTopic);
}

class HelpOpenerTest : public ::testing::Test {
protected:
    // The callbacks capture the fixture, so an opener may not outlive its test. They let a test
    // change the installation folder through m_folder and read the opened pages from m_opened
    // without starting a browser.
    HelpOpener Opener(const std::string& language = "1031") {
        HelpSettings settings;
        settings.installFolder = [this] { return m_folder; };
        settings.strLanguageCode = language;
        settings.openUrl = [this](const std::string& url) {
            m_opened.push_back(url);
            // Reports the page as opened, which WinHelp passes on as its own true result.
            return true;
        };
        return HelpOpener(settings);
    }
    test::TempDir m_dir;
    // Initialised from m_dir, so it has to be declared after it: members are built in the order of
    // their declaration.
    std::string m_folder = m_dir.path().string();
    std::vector<std::string> m_opened;
};

TEST_F(HelpOpenerTest, F1OpensThePageOfTheContextOrTheNoHelpBox) {
    m_dir.write("Help/Tarvik_1031/921.html", "<html>5</html>");
    m_dir.write("Help/Tarvik_1031/562.html", "<html>general</html>");
    std::vector<std::pair<std::string, MessageIcon>> boxes;
    // Collects the boxes instead of showing them. The vector is declared first so that it still
    // exists when the handler is removed at the end of the test.
    const ScopedMessageBoxHandler capture(
        [&](const std::string& text, MessageIcon icon) { boxes.emplace_back(text, icon); });
    const HelpOpener help = Opener();

    LogModel log;
    log.AddMessage("DLL", 5, "", 0);
    // The message selected itself when added, so code 5 leads to context 921 and to the page
    // 921.html in the folder of language 1031.
    HandleF1(log, true, help);
    ASSERT_EQ(m_opened.size(), 1u);
    EXPECT_EQ(m_opened[0], "file://" + (m_dir.path() / "Help/Tarvik_1031/921.html").string());

    HandleF1(log, false, help);  // the progress list has the focus
    ASSERT_EQ(m_opened.size(), 2u);
    EXPECT_EQ(m_opened[1], "file://" + (m_dir.path() / "Help/Tarvik_1031/562.html").string());
    EXPECT_TRUE(boxes.empty());

    // The new message takes the selection over from code 5. Code 1999 leads to the box and opens
    // nothing, so m_opened stays at two entries.
    log.AddMessage("Maske", 1999, "Start", 3);
    HandleF1(log, true, help);
    EXPECT_EQ(m_opened.size(), 2u);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].first, "Für die Meldungen 1999 und 9999 gibt es keine Hilfe.");
    EXPECT_EQ(boxes[0].second, MessageIcon::None);
}

TEST_F(HelpOpenerTest, MissingPageOrFolderDoesNothing) {
    m_dir.write("Help/Tarvik_1033/921.html", "<html>en</html>");
    // A page in another language is no substitute: the opener looks in the folder of its own
    // language code and reports false.
    EXPECT_FALSE(Opener("1031").WinHelp(921));  // only the English page exists
    EXPECT_TRUE(Opener("1033").WinHelp(921));
    // This is the context of code 41. No page has that name, so the topic is found in the table
    // but nothing opens.
    EXPECT_FALSE(Opener("1033").WinHelp(0xFFFFFFFF));
    m_folder.clear();  // the registry value cannot be read
    EXPECT_FALSE(Opener("1033").WinHelp(921));
    // Of the four calls one succeeded; the three failed ones must not have reached openUrl.
    EXPECT_EQ(m_opened.size(), 1u);
}

TEST_F(HelpOpenerTest, PagesAreFoundIgnoringCaseAndContentsOpensTheMainPage) {
    m_dir.write("help/tarvik_1031/950.HTML", "<html>29</html>");
    m_dir.write("help/Tarvik.html", "<html>contents</html>");
    const HelpOpener help = Opener();
    ASSERT_TRUE(help.PageFor(HELP_CONTEXT, 950));
    // The path comes back as it is spelled on disk, lower-case folder and upper-case extension
    // included, so it can be opened on a case-sensitive file system.
    EXPECT_EQ(*help.PageFor(HELP_CONTEXT, 950), m_dir.path() / "help/tarvik_1031/950.HTML");
    // Contents and finder both lead to the main page, which lies beside the language folders and
    // not inside one; the context number plays no part.
    EXPECT_EQ(*help.PageFor(HELP_CONTENTS, 0), m_dir.path() / "help/Tarvik.html");
    EXPECT_EQ(*help.PageFor(HELP_FINDER, 0), m_dir.path() / "help/Tarvik.html");
}

TEST(HelpLanguage, CodeOfTheLanguageName) {
    EXPECT_EQ(HelpLanguageCode("DEU"), "1031");
    EXPECT_EQ(HelpLanguageCode("ENU"), "1033");
    // The name is compared with its case: "deu" is not "DEU" and gets the English code, as an
    // empty name does.
    EXPECT_EQ(HelpLanguageCode("deu"), "1033");
    EXPECT_EQ(HelpLanguageCode(""), "1033");
    // The UTF-8 bytes are escaped one by one: the space becomes %20 and ü, the bytes C3 BC,
    // becomes %C3%BC. The slashes stay as separators.
    EXPECT_EQ(FileUrl("/a b/ü.html"), "file:///a%20b/%C3%BC.html");
}

// The installation ships a page for every numbered message of the string table, in
// both languages: a new message without its page fails here.
TEST(ShippedHelp, EveryNumberedMessageHasItsPage) {
    // With an empty table the loops below would check nothing and the test would pass.
    ASSERT_FALSE(NumberedMessages().empty());
    HelpSettings settings;
    // Looks at the pages in the source tree. No openUrl is set because the test calls PageFor
    // alone, which finds a page without opening it.
    settings.installFolder = [] { return std::string(TARVIK_SOURCE_DIR "/share"); };
    for (const char* language : {"1031", "1033"}) {
        settings.strLanguageCode = language;
        const HelpOpener help(settings);
        for (const NumberedMessage& m : NumberedMessages()) {
            EXPECT_FALSE(DefaultString(m.nStringId).empty()) << m.nStringId;
            const std::optional<std::uint32_t> topic = HelpTopicForMessage(m.nCode);
            // Has to stop the test, since the next line dereferences the topic.
            ASSERT_TRUE(topic) << "code " << m.nCode << " has no help topic";
            EXPECT_TRUE(help.PageFor(HELP_CONTEXT, *topic)) << "code " << m.nCode << " " << language;
        }
        EXPECT_TRUE(help.PageFor(HELP_CONTEXT, kGeneralHelpTopic)) << language;
    }
    EXPECT_TRUE(HelpOpener(settings).PageFor(HELP_CONTENTS, 0));
}

// A message text as the pages write it: HTML with the single quote escaped too.
std::string AsHtml(std::string_view text) {
    std::string out;
    for (const char c : htmlEscaped(text)) {
        // Replaces the single quotes that are left after htmlEscaped, so that 'X' is searched for
        // as &#x27;X&#x27;, the way the pages contain it.
        out += c == '\'' ? std::string("&#x27;") : std::string(1, c);
    }
    return out;
}

// Each page shows the message in the page's language: the German default on the
// German page, the English catalog's text on the English one.
TEST(ShippedHelp, EachPageShowsTheMessageInItsLanguage) {
    const std::filesystem::path share = TARVIK_SOURCE_DIR "/share";
    const auto catalog = ReadCatalogFile(share / "lang" / "ENU.txt");
    ASSERT_TRUE(catalog);
    std::map<int, std::string> english;
    for (const CatalogEntry& e : *catalog) {
        english[e.nId] = e.strText;
    }
    for (const NumberedMessage& m : NumberedMessages()) {
        const std::optional<std::uint32_t> topic = HelpTopicForMessage(m.nCode);
        ASSERT_TRUE(topic) << m.nCode;
        // Stops before english[...] is used: on a missing id that operator would insert an empty
        // text, and the search would run for an empty span.
        ASSERT_TRUE(english.contains(m.nStringId)) << m.nStringId;
        const std::string name = std::to_string(*topic) + ".html";
        const std::string german = test::readBytes(share / "Help" / "Tarvik_1031" / name);
        const std::string en = test::readBytes(share / "Help" / "Tarvik_1033" / name);
        // Searching with the opening and closing tags makes the whole message match; a page whose
        // text merely begins with the message fails.
        const std::string germanText = "<span class=\"msg\">" + AsHtml(DefaultString(m.nStringId)) + "</span>";
        const std::string englishText = "<span class=\"msg\">" + AsHtml(english[m.nStringId]) + "</span>";
        EXPECT_NE(german.find(germanText), std::string::npos) << "code " << m.nCode << ": " << germanText;
        EXPECT_NE(en.find(englishText), std::string::npos) << "code " << m.nCode << ": " << englishText;
        // Where both languages have the same text, the German one is rightly found on the English
        // page, so the check for leftover German text is left out.
        if (english[m.nStringId] != DefaultString(m.nStringId)) {
            EXPECT_EQ(en.find(germanText), std::string::npos) << "code " << m.nCode;
        }
    }
}

}  // namespace
}  // namespace tarvik
