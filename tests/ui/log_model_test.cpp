// The log model: the three lists, the message line format, the final lines of
// a run and the auto-close rule.
#include "ui/log_model.h"
#include "ui/message_box.h"

#include "services/localisation.h"

#include <gtest/gtest.h>

namespace tarvik {
namespace {

// Each free function has to accept that no log is installed and do nothing, and the counters then
// give 0. The first assertion guards the premise: a log left installed by an earlier test would
// make the rest meaningless.
TEST(LogModel, FreeFunctionsWithoutALogDoNothing) {
    ASSERT_EQ(CurrentLog(), nullptr);
    AddProgressLine("p");
    AddSizeLine("s");
    AddMessage("m", 5, "Mask", 1);
    AddFinalLines();
    PumpMessages();
    CountUnnumberedFailure();
    EXPECT_EQ(NumberedMessageCount(), 0u);
    EXPECT_EQ(RunFailureCount(), 0u);
}

// A failure box counts for the exit code beside the numbered messages, and adds no
// line: the box itself has shown it. A plain box (help, program start) counts nothing.
TEST(LogModel, FailureBoxesCountBesideTheNumberedMessages) {
    LogCapture log;
    std::vector<std::string> boxes;
    ScopedMessageBoxHandler handler([&](const std::string& text, MessageIcon) { boxes.push_back(text); });
    // Reaches the handler like the failure box below, but must leave the failure count at 0.
    ShowMessageBox("Keine Hilfe", MessageIcon::None);
    EXPECT_EQ(RunFailureCount(), 0u);
    ShowFailureBox("Konnte die Datei k.xml nicht laden!", MessageIcon::Error);
    AddMessage("Konnte Datei /p/r.res nicht erzeugen", 29);
    EXPECT_EQ(boxes, (std::vector<std::string>{"Keine Hilfe", "Konnte die Datei k.xml nicht laden!"}));
    EXPECT_EQ(log.NumberedMessageCount(), 1u);
    EXPECT_EQ(log.UnnumberedFailureCount(), 1u);
    // The sum of both kinds: one numbered message (code 29) and one failure box.
    EXPECT_EQ(RunFailureCount(), 2u);
    EXPECT_EQ(log.MessageLines().size(), 1u);
}

TEST(LogModel, LinesGoToTheirListsWithTheirData) {
    LogCapture log;
    AddProgressLine("  ... Datenpunkte");
    AddSizeLine("Größe Datenpunkte : 24 Byte");
    AddMessage("Konnte Datei /p/r.res nicht erzeugen", 29);
    // The message carries a mask name and an element id as data beside its text, and a later
    // double-click needs them. They do not show in the line, which gets just the code in front.
    AddMessage("Maske 'Start', Element", 1999, "Start", 0x2c);
    EXPECT_EQ(log.ProgressLines(), std::vector<std::string>{"  ... Datenpunkte"});
    EXPECT_EQ(log.SizeLines(), std::vector<std::string>{"Größe Datenpunkte : 24 Byte"});
    ASSERT_EQ(log.MessageLines().size(), 2u);
    EXPECT_EQ(log.MessageLines()[0].strText, "RG0029: Konnte Datei /p/r.res nicht erzeugen");
    EXPECT_EQ(log.MessageLines()[0].data->m_nCode, 29);
    // AddMessage without a mask still attaches data, with an empty context. That differs from a
    // line without data, where there is no code to read either.
    EXPECT_EQ(log.MessageLines()[0].data->m_strContext, "");
    EXPECT_EQ(log.MessageLines()[1].strText, "RG1999: Maske 'Start', Element");
    EXPECT_EQ(log.MessageLines()[1].data->m_strContext, "Start");
    EXPECT_EQ(log.MessageLines()[1].data->m_nElementId, 0x2cu);
    // The index of the line added last, counted from 0: each new message takes the selection.
    EXPECT_EQ(log.SelectedMessage(), 1u);
    EXPECT_EQ(NumberedMessageCount(), 2u);
}

TEST(LogModel, MessageLineFormat) {
    // The code is padded with zeros to four digits, so 1 becomes RG0001, but a longer one is not
    // cut: 12345 becomes RG12345.
    const struct {
        int code;
        const char* text;
        const char* line;
    } cases[] = {
        {1, "a", "RG0001: a"},
        {40, "Speicherüberschneidung! Datenpunkt: X", "RG0040: Speicherüberschneidung! Datenpunkt: X"},
        {1999, "%s %d", "RG1999: %s %d"},  // the text is an argument, never a format
        {12345, "b", "RG12345: b"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FormatMessageLine(c.code, c.text), c.line);
    }
}

// The note line of a context: each part where it is known, in one order.
TEST(LogModel, ContextText) {
    // Members that are not named stay unset, and the text leaves out their part. This one has
    // mask, element, field and object, and so shows the full order of the parts.
    const MessageContext element{.strMask = "HAUPT",
                                 .nField = 7,
                                 .nElementId = 1007,
                                 .strField = "dataPoint",
                                 .strObjectKind = "data point",
                                 .nObjectId = 33,
                                 .strObjectName = "Kessel.T"};
    const MessageContext background{.strMask = "HAUPT", .nMaskId = 10};
    // An element id without a field number reads "element ID 12". With both numbers, as in the
    // first context, the id moves into brackets: "element 7 (ID 1007)".
    const MessageContext editorOnly{.strMask = "Start", .nElementId = 12};
    const struct {
        MessageContext context;
        const char* pszText;
    } cases[] = {
        {MessageContext{}, ""},
        {element, "mask 'HAUPT' element 7 (ID 1007), field dataPoint: data point 33 'Kessel.T'"},
        {background, "mask 'HAUPT' (ID 10)"},
        {editorOnly, "mask 'Start' element ID 12"},
        {ObjectContext("driver", std::nullopt, "SIMPLC"), "driver 'SIMPLC'"},
        {ObjectContext("text", 5), "text 5"},
        {FileContext("/p/Alarm.adf", 4), "file '/p/Alarm.adf' line 4"},
        {FileContext("/p/k.xml", 3, 9), "file '/p/k.xml' line 3 column 9"},
        {FileContext("/p/F.FNT"), "file '/p/F.FNT'"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ContextText(c.context), c.pszText);
        // Empty() and the text have to agree: a context counts as empty exactly when its text is
        // empty. A part known to one and not to the other fails here.
        EXPECT_EQ(c.context.Empty(), std::string(c.pszText).empty()) << c.pszText;
    }
    // The object part alone, as it stands after the colon in the full text.
    EXPECT_EQ(ObjectText(element), "data point 33 'Kessel.T'");
    EXPECT_EQ(MessageSeverity(30), "warning");
    EXPECT_EQ(MessageSeverity(39), "note");
    EXPECT_EQ(MessageSeverity(3), "error");
}

// The codes logged more than once, in the order of their first message, with the first
// context met; hint lines and single codes are none. Boxes and failures are notifications.
TEST(LogModel, RepeatedCodesAndNotifications) {
    LogCapture log;
    // Code 26 comes three times and code 3 twice, while 9999 comes once and drops out. Code 26 is
    // listed first because its first message precedes that of code 3; the larger count is not what
    // decides.
    AddMessage("Die EEprom Adresse 0x10 ...", 26);
    // The first message of code 26 has no context, so the summary takes this one: "first: data
    // point 4".
    AddMessage("'M' ... vergeben !", 26, ObjectContext("data point", 4));
    AddMessage("Die DLL 'A.DLL' ...", 3, ObjectContext("driver", std::nullopt, "A"));
    AddMessage("unique", 9999);
    AddMessage("Die DLL 'B.DLL' ...", 3, ObjectContext("driver", std::nullopt, "B"));
    AddMessage("Die EEprom Adresse 0x20 ...", 26);
    AddMessageLine("hint", CErrData{-1, {}, 0});
    const std::vector<RepeatedCode> repeats = log.RepeatedCodes();
    ASSERT_EQ(repeats.size(), 2u);
    EXPECT_EQ(RepeatSummaryLine(repeats[0]), "RG0026 \u00d7 3, first: data point 4");
    EXPECT_EQ(RepeatSummaryLine(repeats[1]), "RG0003 \u00d7 2, first: driver 'A'");
    // The first line is that of the very first message, even though the context shown in the
    // summary came from the second.
    EXPECT_EQ(repeats[0].strFirstLine, "RG0026: Die EEprom Adresse 0x10 ...");
    // No context at all: the summary falls back to the first line without its "RG0007: ", since
    // the code already stands at the front.
    RepeatedCode bare{7, 2, "RG0007: a text", {}};
    EXPECT_EQ(RepeatSummaryLine(bare), "RG0007 \u00d7 2, first: a text");

    // Swallows the boxes so that nothing waits for a user; the log still records both as
    // notifications, in their order.
    const ScopedMessageBoxHandler quiet([](const std::string&, MessageIcon) {});
    ShowMessageBox("a box", MessageIcon::None);
    ShowFailureBox("a failure", MessageIcon::Error);
    ASSERT_EQ(log.Notifications().size(), 2u);
    EXPECT_EQ(log.Notifications()[0].strText, "a box");
    EXPECT_EQ(log.Notifications()[0].kind, RunNotification::Kind::Box);
    EXPECT_EQ(log.Notifications()[1].kind, RunNotification::Kind::Failure);
}

TEST(LogModel, CaptureRestoresThePreviousLog) {
    // Captures nest: the inner log takes all lines while it lives, and its end makes the outer one
    // current again. The outer log must therefore hold "outer" and nothing of what was added in
    // between.
    LogCapture outer;
    {
        LogCapture inner;
        AddProgressLine("inner");
        EXPECT_EQ(inner.ProgressLines().size(), 1u);
    }
    AddProgressLine("outer");
    EXPECT_EQ(outer.ProgressLines(), std::vector<std::string>{"outer"});
}

TEST(LogModel, AutoCloseRule) {
    // Checked on its own first, because the cases below compare with the looked-up text and would
    // also accept a wrong one.
    const std::string escapeHint = LocalString(10068);
    EXPECT_EQ(escapeHint, "< Um das Fenster zu schliessen, drücken Sie bitte die 'ESC' Taste ! >");
    const struct {
        const char* name;
        bool message;
        bool key;
        bool closes;
    } cases[] = {
        {"clean run", false, false, true},
        {"run with a message", true, false, false},
        {"clean run with a key press", false, true, false},
        {"message and key press", true, true, false},
    };
    for (const auto& c : cases) {
        LogCapture log;
        AddProgressLine("  ... Datei '/p/r.res' erzeugt");
        if (c.message) {
            AddMessage("ungültiger Datenpunkt 'X' !", 2);
        }
        if (c.key) {
            log.SetKeyPressed();
        }
        // The window may close when there was neither a message nor a key press. Otherwise the
        // call itself adds two progress lines, an empty one and the Escape hint, which makes three
        // with the line added above; when it closes it adds none.
        EXPECT_EQ(log.ApplyAutoClose(), c.closes) << c.name;
        if (c.closes) {
            EXPECT_EQ(log.ProgressLines().size(), 1u) << c.name;
        } else {
            ASSERT_EQ(log.ProgressLines().size(), 3u) << c.name;
            EXPECT_EQ(log.ProgressLines()[1], "") << c.name;
            EXPECT_EQ(log.ProgressLines()[2], escapeHint) << c.name;
        }
    }
}

TEST(LogModel, FinalLinesWithoutMessagesAddNothing) {
    // The progress line shows that the log was in use; the hints depend on messages, and here
    // there is none to explain.
    LogCapture log;
    AddProgressLine("x");
    AddFinalLines();
    EXPECT_TRUE(log.MessageLines().empty());
}

TEST(LogModel, FinalLinesPointToF1AndToTheDoubleClickForMaskMessages) {
    {
        // Code 29 lies outside 1000-1999, so the F1 hint comes alone, without the lines about the
        // double-click.
        LogCapture log;
        AddMessage("Konnte Datei /p/r.res nicht erzeugen", 29);
        AddFinalLines();
        ASSERT_EQ(log.MessageLines().size(), 2u);
        EXPECT_EQ(log.MessageLines()[1].strText, "<Markieren Sie den Fehler und drücken Sie F1 für Hilfe>");
        // The hint carries data with code -1. It therefore takes the selection like a message, but
        // is not counted: two lines, one numbered message.
        EXPECT_EQ(log.MessageLines()[1].data->m_nCode, -1);
        EXPECT_EQ(log.SelectedMessage(), 1u);
        EXPECT_EQ(log.NumberedMessageCount(), 1u);
    }
    {
        LogCapture log;
        // Code 1500 is in the range of the mask messages, so two more hints follow the F1 hint:
        // four lines in all.
        AddMessage("Maske 'Start'", 1500, "Start", 7);
        AddFinalLines();
        ASSERT_EQ(log.MessageLines().size(), 4u);
        EXPECT_EQ(log.MessageLines()[1].strText, "<Markieren Sie den Fehler und drücken Sie F1 für Hilfe>");
        EXPECT_EQ(log.MessageLines()[2].strText, "<Fehlercodes 1000-1999: Doppelklick zum Bearbeiten möglich!>");
        EXPECT_EQ(log.MessageLines()[2].data->m_nCode, -1);
        EXPECT_EQ(log.MessageLines()[3].strText,
                  "<Dies ist nur möglich, solange die Maske nicht neu gespeichert wurde, ansonsten Starten Sie Tarvik "
                  "bitte neu!>");
        EXPECT_FALSE(log.MessageLines()[3].data);
        EXPECT_EQ(log.SelectedMessage(), 2u);  // the double-click hint stays selected
    }
}

// The front-end sees every line and is pumped before each.
class RecordingView : public LogView {
public:
    void ProgressLineAdded(const std::string& text) override { events.push_back("progress:" + text); }
    void SizeLineAdded(const std::string& text) override { events.push_back("size:" + text); }
    // Writes both flags into the event, with * for a selected line, so that one comparison of
    // strings covers kind, selection, text and order.
    void MessageLineAdded(const MessageLine& line, bool numbered, bool selected) override {
        events.push_back(std::string(numbered ? "message:" : "hint:") + (selected ? "*" : "") + line.strText);
    }
    void Pump(bool untilEmpty) override { events.push_back(untilEmpty ? "pump-all" : "pump"); }
    std::vector<std::string> events;
};

TEST(LogModel, TheViewIsPumpedBeforeEveryLine) {
    LogCapture log;
    RecordingView view;
    log.SetView(&view);
    AddProgressLine("a");
    AddSizeLine("b");
    AddMessage("c", 1500, "M", 1);
    AddFinalLines();
    // Each line has a "pump" directly before it, and "pump-all" surrounds the final hints. The
    // last hint lacks the * because it has no data.
    const std::vector<std::string> expected = {
        "pump",
        "progress:a",
        "pump",
        "size:b",
        "pump",
        "message:*RG1500: c",
        "pump-all",
        "pump",
        "hint:*<Markieren Sie den Fehler und drücken Sie F1 für Hilfe>",
        "pump",
        "hint:*<Fehlercodes 1000-1999: Doppelklick zum Bearbeiten möglich!>",
        "pump",
        "hint:<Dies ist nur möglich, solange die Maske nicht neu gespeichert wurde, ansonsten Starten Sie Tarvik bitte "
        "neu!>",
        "pump-all"};
    EXPECT_EQ(view.events, expected);
    // The log keeps a plain pointer to the view. The view was declared later and is destroyed
    // first, so the log has to let go of it here.
    log.SetView(nullptr);
}

}  // namespace
}  // namespace tarvik
