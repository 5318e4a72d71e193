// The double-click rule: which messages open the mask editor, the editor's
// command line and window title, the start through a real spawned program and
// the activation of a running editor through the window messages.
#include "ui/editor.h"

#include "platform/window_messages.h"
#include "ui/launch_support.h"
#include "ui/launcher.h"
#include "ui/message_box.h"

#include <gtest/gtest.h>

namespace tarvik {
namespace {

using namespace std::chrono_literals;

// Checks what a double-click on a logged message leads to, from the code range that allows editing
// down to the started or activated program. The HandleDoubleClick tests fill a LogModel, where the
// newest message is the selected one, and pass a callback that yields the EditorEnvironment when
// it is needed. The fixture points XDG_RUNTIME_DIR at a private folder, so window messages stay
// within the test, and collects message box texts in m_boxes. The Launcher tests at the end use no
// fixture and check starting and word splitting directly.
class DoubleClickTest : public ::testing::Test {
protected:
    // Only the installation folder varies. "Proj" and the last part of the plant folder become the
    // "panel1 - Proj" seen in the command line and the window title.
    EditorEnvironment Environment(const std::filesystem::path& install) const {
        return {"Proj", "/home/u/plant/panel1", "/home/u/plant/panel1/Device.Set", install.string()};
    }
    test::TempDir m_dir;
    // Must stay below m_dir: members are initialised in declaration order and this one reads its
    // path. On destruction the variable is restored before m_dir goes.
    test::ScopedEnv m_runtime{"XDG_RUNTIME_DIR", m_dir.path().string()};
    std::vector<std::string> m_boxes;
    // Declared last, so it is destroyed first and the handler, which writes through `this`, cannot
    // outlive m_boxes.
    ScopedMessageBoxHandler m_capture{[this](const std::string& text, MessageIcon) { m_boxes.push_back(text); }};
};

TEST_F(DoubleClickTest, RuleAppliesOnlyToMaskElementMessages) {
    // 999 and 2000 lie just outside the accepted range 1000-1999 and carry the same context as the
    // accepted rows, so there the code alone decides. For 1999 it is the context
    // "!DEFAULT_COMPONENTS" that rules the message out.
    const struct {
        const char* name;
        int code;
        const char* context;
        bool applies;
    } cases[] = {
        {"1999 of the default components", 1999, "!DEFAULT_COMPONENTS", false},
        {"1999 of a mask", 1999, "Start", true},
        {"1500 of a mask", 1500, "Start", true},
        {"1000", 1000, "Start", true},
        {"999", 999, "Start", false},
        {"2000", 2000, "Start", false},
        {"29, no mask", 29, "", false},
        {"hint line", -1, "", false},
    };
    for (const auto& c : cases) {
        LogModel log;
        log.AddMessage("text", c.code, c.context, 5);
        EXPECT_EQ(EditableSelection(log) != nullptr, c.applies) << c.name;
    }
    // An entry can be selected and still have no data; the rule must answer nullptr then and not
    // read a code.
    LogModel noData;
    noData.AddMessageLine("condition", std::nullopt);
    EXPECT_EQ(EditableSelection(noData), nullptr);
}

TEST_F(DoubleClickTest, NothingHappensWhenTheRuleDoesNotApply) {
    bool asked = false;
    // The environment comes from a callback so that it is gathered after the rule has accepted the
    // message; `asked` shows whether that order is kept.
    const auto environment = [&] {
        asked = true;
        return EditorEnvironment{};
    };
    for (const auto& [code, context] : {std::pair{1999, "!DEFAULT_COMPONENTS"}, std::pair{29, ""}}) {
        LogModel log;
        log.AddMessage("text", code, context, 5);
        // The result is an optional outcome: false means that nothing was tried, which differs
        // from StartFailed.
        EXPECT_FALSE(HandleDoubleClick(log, environment)) << code;
    }
    EXPECT_FALSE(asked);
    EXPECT_TRUE(m_boxes.empty());
}

TEST_F(DoubleClickTest, CommandLineAndTitleOfTheEditor) {
    // The program path stands unquoted while the values of /L, /F and /P are quoted, so a blank in
    // the installation folder is left for the launch to resolve.
    const EditorRequest request = BuildEditorRequest(CErrData{1500, "Start", 44}, Environment("/opt/kestasoft"));
    EXPECT_EQ(request.strCommandLine,
              "/opt/kestasoft/Orbelle/Tessaly /L \"Start\" /F \"/home/u/plant/panel1\" /P \"panel1 - Proj\" /E 44");
    EXPECT_EQ(request.strTitle, "Start [panel1 - Proj] - Orbelle - Tessaly");
    EXPECT_EQ(request.nElementId, 44u);
    // The element ID is formatted with "%d".
    EXPECT_NE(BuildEditorRequest(CErrData{1500, "M", 0xFFFFFFFF}, Environment("/i")).strCommandLine.find("/E -1"),
              std::string::npos);
}

TEST_F(DoubleClickTest, StartsTheEditorWithItsArguments) {
    // An installation folder with a blank in its name: the unquoted program path still resolves.
    const std::filesystem::path install = test::MakeInstallFolder(m_dir, "Kesta Soft");
    LogModel log;
    log.AddMessage("Maske 'Start', Text 12 fehlt", 1500, "Start", 44);
    const std::optional<EditorOutcome> outcome = HandleDoubleClick(log, [&] { return Environment(install); });
    ASSERT_EQ(outcome, EditorOutcome::Started);
    // The started program runs on its own, so its record has to be waited for.
    const auto recorded = test::WaitForRecordedArgs(install / "Orbelle" / "Tessaly");
    ASSERT_TRUE(recorded);
    // The first entry shows that the editor starts in the test's own working folder. The quotes
    // are gone and "panel1 - Proj" has stayed one argument.
    const std::vector<std::string> expected = {"cwd:" + std::filesystem::current_path().string(),
                                               "/L",
                                               "Start",
                                               "/F",
                                               "/home/u/plant/panel1",
                                               "/P",
                                               "panel1 - Proj",
                                               "/E",
                                               "44"};
    EXPECT_EQ(*recorded, expected);
    EXPECT_TRUE(m_boxes.empty());
}

TEST_F(DoubleClickTest, ActivatesTheRunningEditorInstead) {
    const std::filesystem::path install = test::MakeInstallFolder(m_dir, "inst");
    // Has to listen before the double-click. Its title must equal the one BuildEditorRequest makes
    // for mask "Start", since the running editor is found by it.
    WindowMessageListener editor(WindowTitled("Start [panel1 - Proj] - Orbelle - Tessaly"));
    ASSERT_TRUE(editor.IsListening()) << editor.Error();
    LogModel log;
    log.AddMessage("Maske 'Start'", 1999, "Start", 44);
    EXPECT_EQ(HandleDoubleClick(log, [&] { return Environment(install); }), EditorOutcome::Activated);
    // The restore message comes first and the one with the element second; Receive hands them out
    // in that order.
    const auto restore = editor.Receive(1s);
    ASSERT_TRUE(restore);
    EXPECT_EQ(restore->message.nMessage, kSysCommand);
    EXPECT_EQ(restore->message.wParam, kSysCommandRestore);
    const auto show = editor.Receive(1s);
    ASSERT_TRUE(show);
    EXPECT_EQ(show->message.nMessage, 0x401u);
    EXPECT_EQ(show->message.wParam, 0u);
    // The element ID of the message, 44, travels in lParam while wParam stays 0.
    EXPECT_EQ(show->message.lParam, 44u);
    EXPECT_FALSE(std::filesystem::exists(install / "Orbelle" / "Tessaly.args"));  // not started
}

TEST_F(DoubleClickTest, FailingStartShowsTheBox) {
    LogModel log;
    log.AddMessage("Maske 'Start'", 1999, "Start", 44);
    // This folder is never created, and no listener has the title, so neither activation nor start
    // can succeed.
    EXPECT_EQ(HandleDoubleClick(log, [&] { return Environment(m_dir / "no-installation"); }),
              EditorOutcome::StartFailed);
    EXPECT_EQ(m_boxes, std::vector<std::string>{"Fehler beim Starten des Programms!"});
}

TEST(Launcher, StartsInTheGivenFolderAndReportsTheProcess) {
    test::TempDir dir;
    const std::filesystem::path install = test::MakeInstallFolder(dir, "inst");
    std::filesystem::create_directories(dir / "work");
    std::uint32_t id = 0;
    // Without the C++ escapes the tail reads a "b c" d\"e, which the program must receive as three
    // arguments: a, b c and d"e.
    const std::string line = "\"" + (install / "Orbelle" / "Tessaly").string() + "\" a \"b c\" d\\\"e";
    ASSERT_EQ(LaunchProgram(line, (dir / "work").string(), &id), 1);
    EXPECT_NE(id, 0u);
    const auto recorded = test::WaitForRecordedArgs(install / "Orbelle" / "Tessaly");
    ASSERT_TRUE(recorded);
    EXPECT_EQ(*recorded, (std::vector<std::string>{"cwd:" + (dir / "work").string(), "a", "b c", "d\"e"}));
}

TEST(Launcher, SplitsCommandLinesAsThePlatformDoes) {
    // Blanks outside quotes separate words, however many there are. Before a quote, two
    // backslashes give one backslash and the quote still groups (a\\"b c" becomes a\b c), while a
    // single one makes the quote literal. A backslash before another character stays. A doubled
    // quote inside quotes gives one quote. An empty pair of quotes still counts as a word, but an
    // empty line has none.
    const struct {
        const char* line;
        std::vector<std::string> words;
    } cases[] = {
        {"a b  c", {"a", "b", "c"}}, {" \"a b\" c ", {"a b", "c"}}, {"a\\\\\"b c\"", {"a\\b c"}}, {"a\\\"b", {"a\"b"}},
        {"a\\b", {"a\\b"}},          {"\"a\"\"b\"", {"a\"b"}},      {"x \"\"", {"x", ""}},        {"", {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SplitCommandLine(c.line), c.words) << c.line;
    }
}

}  // namespace
}  // namespace tarvik
