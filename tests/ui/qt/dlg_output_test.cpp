// The output window on Qt's offscreen platform: lines in their lists, the
// tabs, the horizontal extent, Escape, F1 and the double-click, and the run
// with its auto-close rule.
#include "ui/qt/dlg_output.h"

#include "services/localisation.h"
#include "support/temp_dir.h"
#include "ui/launch_support.h"
#include "ui/message_box.h"
#include "ui/qt/front_end.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

// Fontconfig keeps its configuration cache until the process ends.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}

namespace tarvik {
namespace {

// One application for the whole test program, destroyed after the last test
// and before the static destructors run (QtTest's input devices hang on it).
QApplication*& AppPointer() {
    static QApplication* s_app = nullptr;
    return s_app;
}

QApplication& App() {
    // QApplication refers to argc and argv as long as it lives, so both have to be static; locals
    // would be gone after the first call.
    static int argc = 1;
    static char name[] = "ui_qt_tests";
    static char* argv[] = {name, nullptr};
    if (AppPointer() == nullptr) {
        AppPointer() = new QApplication(argc, argv);
    }
    return *AppPointer();
}

class QtEnvironment : public ::testing::Environment {
public:
    void TearDown() override {
        // The pointer is still null when no test asked for the application, for example under a
        // filter; deleting null does nothing.
        delete AppPointer();
        AppPointer() = nullptr;
    }
};
// Registered before main runs, while the globals are initialised. GoogleTest owns the environment
// from then on and calls TearDown after the last test, so it must not be deleted here.
[[maybe_unused]] ::testing::Environment* const g_qtEnvironment = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

class OutputWindowTest : public ::testing::Test {
protected:
    // Widgets cannot be created without an application, so it has to exist before the test body
    // builds its window.
    void SetUp() override { App(); }

    // The callbacks read the fixture's members when they are called, so a test can change
    // m_install or write pages to m_dir first. They also bind the window to the fixture: it may
    // not outlive it.
    FrontEndSettings Settings() {
        FrontEndSettings settings;
        settings.strHeader = "Tarvik  V0.1.0";
        settings.help.installFolder = [this] { return m_dir.path().string(); };
        settings.help.openUrl = [this](const std::string& url) {
            m_opened.push_back(url);
            return true;
        };
        // The project and the two paths are plain values that the double-click test finds again in
        // the arguments of the editor; nothing is created at these paths.
        settings.editorEnvironment = [this] {
            return EditorEnvironment{"Proj", "/home/u/plant/panel1", "/home/u/plant/panel1/Device.Set",
                                     m_install.string()};
        };
        return settings;
    }
    static QStringList Rows(const LogListBox* list) {
        QStringList rows;
        for (int i = 0; i < list->count(); ++i) {
            rows << list->LineText(i);
        }
        return rows;
    }
    // Lets pending layout and paint events run.
    // Calls `action` once the window waits for the user after the run (the Escape hint is shown).
    static void WhenWaitingForTheUser(CDlgOutput& window, std::function<void()> action) {
        // A child of the window, so it is deleted with the window even if the condition never
        // comes true.
        auto* timer = new QTimer(&window);
        QObject::connect(timer, &QTimer::timeout, &window, [&window, timer, action = std::move(action)] {
            const LogListBox* progress = window.ProgressList();
            // The hint alone is not enough. The window must also be the active modal widget, so
            // that the action meets a dialog that is really waiting. An empty list is ruled out
            // first, because the index count - 1 would be -1.
            if (progress->count() > 0 && progress->LineText(progress->count() - 1).toStdString() == LocalString(10068) &&
                QApplication::activeModalWidget() == &window) {
                // Stopped before the action, which sends keys or closes the window and may let
                // events run; the timer could otherwise fire a second time.
                timer->stop();
                action();
            }
        });
        timer->start(5);
    }
    static void Settle() {
        // Several passes, because handling one event can post another: a layout change, for
        // example, asks for a repaint that is handled in a later pass.
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
        }
    }

    test::TempDir m_dir;
    // Gives the test a runtime folder of its own and restores the variable afterwards. It uses
    // m_dir, which is therefore declared before it and removed after it.
    test::ScopedEnv m_runtime{"XDG_RUNTIME_DIR", m_dir.path().string()};
    // A folder that does not exist, so by default there is no editor to start; the double-click
    // test puts a real one in its place.
    std::filesystem::path m_install = m_dir / "missing-installation";
    std::vector<std::string> m_opened;
    std::vector<std::string> m_boxes;
    // Declared last, so it is removed first: the handler writes to m_boxes and must not be called
    // once that vector is gone.
    ScopedMessageBoxHandler m_capture{[this](const std::string& text, MessageIcon) { m_boxes.push_back(text); }};
};

TEST_F(OutputWindowTest, LinesAppearInTheirLists) {
    CDlgOutput window(Settings());
    window.show();
    {
        // Makes the window's log the current one, so that the free functions used by a generation
        // run write to this window. The scope ends before the checks, which read the lists
        // directly.
        const ScopedLog installed(window.Log());
        AddProgressLine("  ... Datenpunkte");
        AddSizeLine("Größe Datenpunkte : 24 Byte");
        AddMessage("Konnte Datei /p/r.res nicht erzeugen", 29);
        AddMessage("Maske 'Start'", 1999, "Start", 3);
    }
    Settle();  // the lines' selection is applied at the window's event turn
    EXPECT_EQ(Rows(window.ProgressList()), QStringList{"  ... Datenpunkte"});
    EXPECT_EQ(Rows(window.SizeList()), QStringList{"Größe Datenpunkte : 24 Byte"});
    EXPECT_EQ(Rows(window.MessageList()),
              (QStringList{"RG0029: Konnte Datei /p/r.res nicht erzeugen", "RG1999: Maske 'Start'"}));
    EXPECT_EQ(window.MessageList()->currentRow(), 1);  // the last line is selected
    EXPECT_EQ(window.Header()->text(), "Tarvik  V0.1.0");
    EXPECT_FALSE(window.windowIcon().isNull());
    EXPECT_TRUE(window.windowFlags() & Qt::FramelessWindowHint);
}

// A message's context in its line's tooltip and, for the selected line, in the context
// line below the lists; a repeated code's summary among the final lines.
TEST_F(OutputWindowTest, TheContextInTheTooltipAndTheContextLine) {
    CDlgOutput window(Settings());
    window.show();
    const MessageContext where{.strMask = "HAUPT",
                               .nField = 7,
                               .nElementId = 1007,
                               .strField = "dataPoint",
                               .strObjectKind = "data point",
                               .nObjectId = 33,
                               .strObjectName = "Kessel.T"};
    const QString note = "mask 'HAUPT' element 7 (ID 1007), field dataPoint: data point 33 'Kessel.T'";
    {
        const ScopedLog installed(window.Log());
        AddMessage("Die DLL 'X.DLL' konnte nicht geladen werden !", 3);
        AddMessage("Maske 'HAUPT', Element Eingabefeld: Datenpunkt unbekannt!", 1999, "HAUPT", 1007, where);
        Settle();
        const LogListBox* list = window.MessageList();
        ASSERT_EQ(list->count(), 2);
        EXPECT_EQ(list->LineToolTip(0), QString());
        // The context given as the last argument goes to the tooltip and does not change the line;
        // the message before it has none and gets an empty tooltip.
        EXPECT_EQ(list->LineToolTip(1), note);
        // What the view shows on hovering: the tooltip role of the line's index.
        EXPECT_EQ(list->model()->index(1, 0).data(Qt::ToolTipRole).toString(), note);
        // The role must hold no value at all, not an empty string, for a line without context.
        EXPECT_FALSE(list->model()->index(0, 0).data(Qt::ToolTipRole).isValid());
        EXPECT_EQ(window.ContextLine()->text(), note);  // the selected line's
        // Selecting another row updates the context line at once, without an event turn in
        // between, and clears it when the row has no context.
        window.MessageList()->setCurrentRow(0);
        EXPECT_EQ(window.ContextLine()->text(), QString());
        // The double-click still opens the editor with the mask and element of the line.
        window.MessageList()->setCurrentRow(1);
        ASSERT_NE(window.Log().SelectedData(), nullptr);
        EXPECT_EQ(window.Log().SelectedData()->m_strContext, "HAUPT");
        EXPECT_EQ(window.Log().SelectedData()->m_nElementId, 1007u);
        // The second message of code 3 makes it a repeated code, so AddFinalLines adds a summary.
        // The three messages occupy rows 0 to 2, which puts the summary at row 3. Neither message
        // has a context, so the text of the first one stands in.
        AddMessage("Die DLL 'X.DLL' konnte nicht geladen werden !", 3);
        AddFinalLines();
    }
    Settle();
    EXPECT_EQ(window.MessageList()->LineText(3).toStdString(),
              "RG0003 \u00d7 2, first: Die DLL 'X.DLL' konnte nicht geladen werden !");
}

TEST_F(OutputWindowTest, TabsAreImagesOnlyAndSwitchTheLists) {
    CDlgOutput window(Settings());
    window.show();
    Settle();
    QTabWidget* tabs = window.Tabs();
    ASSERT_EQ(tabs->count(), 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_TRUE(tabs->tabText(i).isEmpty());
        EXPECT_FALSE(tabs->tabIcon(i).isNull());
    }
    EXPECT_TRUE(window.MessageList()->isVisible());
    EXPECT_FALSE(window.SizeList()->isVisible());
    // A real click in the middle of the second tab, so the path from the mouse to the visible list
    // is tested and not just setCurrentIndex. Tab 0 holds the messages, tab 1 the sizes.
    QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(1).center());
    EXPECT_EQ(tabs->currentIndex(), 1);
    EXPECT_FALSE(window.MessageList()->isVisible());
    EXPECT_TRUE(window.SizeList()->isVisible());
    QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(0).center());
    EXPECT_TRUE(window.MessageList()->isVisible());
    EXPECT_FALSE(window.SizeList()->isVisible());
}

TEST_F(OutputWindowTest, HorizontalExtentGrowsWithALongLineAndNeverShrinks) {
    CDlgOutput window(Settings());
    window.show();
    const ScopedLog installed(window.Log());
    for (LogListBox* list : {window.MessageList(), window.SizeList()}) {
        // Brings the list to the front: the test compares with its viewport width and scroll bar,
        // which need a laid-out, visible list.
        window.Tabs()->setCurrentWidget(list);
        const auto add = [&](const std::string& text) {
            if (list == window.MessageList()) {
                AddMessage(text, 5);
            } else {
                AddSizeLine(text);
            }
            // The extent and the scroll bar are read straight after each line, so pending events
            // have to be handled first.
            Settle();
        };
        add("short");
        const int shortExtent = list->HorizontalExtent();
        // A maximum of 0 means that there is nothing to scroll to: the short line fits the
        // viewport.
        EXPECT_EQ(list->horizontalScrollBar()->maximum(), 0);
        add("Die Funktion Device_GetConvertFunctionIDs ist in der DLL /opt/kestasoft/drivers/"
            "EIN_SEHR_LANGER_TREIBERNAME_DER_NICHT_IN_DIE_LISTE_PASST.DLL unbekannt !");
        const int longExtent = list->HorizontalExtent();
        const int longMaximum = list->horizontalScrollBar()->maximum();
        EXPECT_GT(longExtent, shortExtent);
        EXPECT_GT(longExtent, list->viewport()->width());
        EXPECT_GT(longMaximum, 0);
        add("short again");
        // The extent is the widest line so far, not the last one. Following the last line would
        // cut off the long one, which is still in the list.
        EXPECT_EQ(list->HorizontalExtent(), longExtent);
        EXPECT_EQ(list->horizontalScrollBar()->maximum(), longMaximum);
    }
    // The progress list never scrolls horizontally.
    EXPECT_EQ(window.ProgressList()->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
}

TEST_F(OutputWindowTest, TenThousandLinesKeepTheSelectionAndExtentRules) {
    CDlgOutput window(Settings());
    window.show();
    const ScopedLog installed(window.Log());
    const std::string longLine =
        "Die Funktion Device_GetConvertFunctionIDs ist in der DLL /opt/kestasoft/drivers/"
        "EIN_SEHR_LANGER_TREIBERNAME_DER_NICHT_IN_DIE_LISTE_PASST.DLL unbekannt !";
    int longExtent = 0;
    for (int i = 0; i < 10000; ++i) {
        AddProgressLine("  ... (" + std::to_string(3000000 + i) + ") Datenpunkt");
        // Every tenth line gives 1000 size lines. The long one is among them, since 5000 is
        // divisible by 10.
        if (i % 10 == 0) {
            AddSizeLine(i == 5000 ? longLine : "Größe " + std::to_string(i));
        }
        // Tested before the multiples of 1000, so that 5000 yields the long line and not two
        // messages. The messages come at 0, 1000 and so on up to 9000: ten in all, the long one at
        // index 5.
        if (i == 5000) {
            AddMessage(longLine, 5);
            // The extent has to be measured while the long line is the last one, to compare it
            // with the value after four more short messages.
            Settle();
            longExtent = window.MessageList()->HorizontalExtent();
        } else if (i % 1000 == 0) {
            AddMessage("Meldung " + std::to_string(i), 31);
        }
    }
    Settle();
    ASSERT_EQ(window.ProgressList()->count(), 10000);
    ASSERT_EQ(window.SizeList()->count(), 1000);
    ASSERT_EQ(window.MessageList()->count(), 10);  // every thousandth line, the long one among them
    // The last line of each list is the selected one, and it is in view.
    for (LogListBox* list : {window.ProgressList(), window.SizeList(), window.MessageList()}) {
        // With so many lines arriving between two event turns, the selection and the scrolling
        // still have to end at the last line.
        EXPECT_EQ(list->currentRow(), list->count() - 1);
        const QRect last = list->LineRect(list->count() - 1);
        EXPECT_TRUE(list->viewport()->rect().intersects(last)) << list->objectName().toStdString();
    }
    EXPECT_EQ(window.Log().SelectedMessage(), std::optional<std::size_t>(9));
    // The extent widened at the long line and kept its width after it; every line is that wide.
    EXPECT_GT(longExtent, window.MessageList()->viewport()->width());
    EXPECT_EQ(window.MessageList()->HorizontalExtent(), longExtent);
    // Row 9 is a short line but must be as wide as the extent.
    EXPECT_GE(window.MessageList()->LineRect(9).width(), longExtent);
    EXPECT_GT(window.SizeList()->HorizontalExtent(), window.SizeList()->viewport()->width());
    EXPECT_EQ(window.MessageCount()->text(), "10");
    // The window's lists hold the lines; the model keeps only the message list, with its data.
    EXPECT_TRUE(window.Log().ProgressLines().empty());
    EXPECT_TRUE(window.Log().SizeLines().empty());
    ASSERT_EQ(window.Log().MessageLines().size(), 10u);
    // Index 5 is the long message, the one with code 5; the others have code 31. This shows that
    // the data stayed with its line.
    EXPECT_EQ(window.Log().MessageLines()[5].data->m_nCode, 5);
}

TEST_F(OutputWindowTest, ProgressBarShowsStepsAndItemsAndTheWindowResizes) {
    CDlgOutput window(Settings());
    window.show();
    const ScopedLog installed(window.Log());
    ReportStepProgress(1, 4);
    Settle();
    // The bar runs to 1000, so one of four steps stands at 250.
    EXPECT_EQ(window.ProgressBar()->value(), 250);
    ReportItemProgress(50, 100);  // half of the second step
    Settle();
    // Items divide the step that is running: 250 for the finished step plus half of the next 250
    // makes 375.
    EXPECT_EQ(window.ProgressBar()->value(), 375);
    ReportStepProgress(4, 4);
    Settle();
    EXPECT_EQ(window.ProgressBar()->value(), 1000);

    // A larger window gives the room to the lists; the bar stays at the bottom.
    const QSize before = window.size();
    const int tabsHeight = window.Tabs()->height();
    window.resize(before.width() + 200, before.height() + 150);
    Settle();
    EXPECT_EQ(window.ProgressList()->width(), window.Tabs()->width());
    EXPECT_GT(window.Tabs()->height(), tabsHeight);
    EXPECT_GT(window.ProgressBar()->geometry().top(), window.Tabs()->geometry().bottom());
    EXPECT_LT(window.ProgressBar()->geometry().bottom(), window.height());
    // Never smaller than the size it opens with.
    window.resize(100, 100);
    Settle();
    // The request for 100 by 100 ends at the size the window had when it opened, not at the
    // enlarged one.
    EXPECT_EQ(window.size(), before);
}

TEST_F(OutputWindowTest, EscapeClosesTheWindow) {
    CDlgOutput window(Settings());
    window.show();
    Settle();
    window.MessageList()->setFocus();
    // The key goes to the list and not to the window, because that is where the focus is in use;
    // it must still close the dialog. The result is Rejected, while a run that closes by itself
    // gives Accepted.
    QTest::keyClick(window.MessageList(), Qt::Key_Escape);
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(window.result(), QDialog::Rejected);
}

TEST_F(OutputWindowTest, F1ReachesTheHelpOpener) {
    m_dir.write("Help/Tarvik_1031/921.html", "<html>5</html>");
    m_dir.write("Help/Tarvik_1031/562.html", "<html>general</html>");
    CDlgOutput window(Settings());
    window.show();
    // The F1 rule asks which list has the focus, and setFocus takes effect only in the active
    // window.
    window.activateWindow();
    // Written to the window's log directly, so no log has to be installed as the current one.
    window.Log().AddMessage("Die Funktion ... unbekannt !", 5, "", 0);
    window.Log().AddMessage("Maske 'Start'", 1999, "Start", 3);
    Settle();

    window.MessageList()->setCurrentRow(0);
    window.MessageList()->setFocus();
    // Row 0 has code 5, and the message list has the focus: context 921.
    QTest::keyClick(window.MessageList(), Qt::Key_F1);
    ASSERT_EQ(m_opened.size(), 1u);
    EXPECT_EQ(m_opened[0], "file://" + (m_dir.path() / "Help/Tarvik_1031/921.html").string());

    // The selected message is unchanged, but the focus has moved, so the general page 562 opens.
    window.ProgressList()->setFocus();
    QTest::keyClick(window.ProgressList(), Qt::Key_F1);
    ASSERT_EQ(m_opened.size(), 2u);
    EXPECT_EQ(m_opened[1], "file://" + (m_dir.path() / "Help/Tarvik_1031/562.html").string());

    window.MessageList()->setFocus();
    // Code 1999 has no page. The box text arrives in m_boxes and the number of opened pages stays
    // at two.
    window.MessageList()->setCurrentRow(1);
    QTest::keyClick(window.MessageList(), Qt::Key_F1);
    EXPECT_EQ(m_opened.size(), 2u);
    EXPECT_EQ(m_boxes, std::vector<std::string>{LocalString(10187)});
}

TEST_F(OutputWindowTest, DoubleClickOnAMessageReachesTheLauncher) {
    // Replaces the missing folder by one whose editor is the recording program. What the
    // double-click starts then writes its arguments to a file beside its link.
    m_install = test::MakeInstallFolder(m_dir, "inst");
    CDlgOutput window(Settings());
    window.show();
    window.Log().AddMessage("Maske 'Start', Text 12", 1500, "Start", 44);
    window.Log().AddMessage("Konnte Datei /p/r.res nicht erzeugen", 29, "", 0);
    Settle();
    LogListBox* list = window.MessageList();

    // On code 29: nothing.
    const QRect second = list->LineRect(1);
    // A double-click begins with a normal click, which selects the row; both events are sent so
    // that the list goes through the same steps as with a real mouse.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, second.center());
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, second.center());
    Settle();
    // Code 29 lies outside 1000-1999, so no editor may start and no argument file may exist. This
    // has to come before the other double-click, which creates that file.
    EXPECT_FALSE(std::filesystem::exists(m_install / "Orbelle" / "Tessaly.args"));

    const QRect first = list->LineRect(0);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, first.center());
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, first.center());
    // The editor is a process of its own, so its file appears some time later; the helper waits
    // for it and gives nothing back after its timeout.
    const auto recorded = test::WaitForRecordedArgs(m_install / "Orbelle" / "Tessaly");
    ASSERT_TRUE(recorded);
    // The first recorded line is the working folder and not an argument.
    const std::vector<std::string> arguments(recorded->begin() + 1, recorded->end());
    // The mask and the element come from the message ("Start", 44), the folder from the
    // environment. "panel1 - Proj" joins the last part of that folder with the project name.
    EXPECT_EQ(arguments, (std::vector<std::string>{"/L", "Start", "/F", "/home/u/plant/panel1", "/P", "panel1 - Proj",
                                                   "/E", "44"}));
    EXPECT_TRUE(m_boxes.empty());
}

TEST_F(OutputWindowTest, CleanRunClosesByItself) {
    CDlgOutput window(Settings());
    // The function passed in is the run, and its return value becomes the result. Without a
    // message or a key press the window closes as accepted and adds no Escape hint, so the
    // progress list holds the run's own line alone.
    const int result = window.RunGeneration([] {
        AddProgressLine("  ... Datei '/p/r.res' erzeugt");
        return 0;
    });
    EXPECT_EQ(result, 0);
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(window.result(), QDialog::Accepted);
    EXPECT_EQ(Rows(window.ProgressList()), QStringList{"  ... Datei '/p/r.res' erzeugt"});
    // The run installs the window's log for its own duration; afterwards no log may be current, or
    // later tests would write to a destroyed window.
    EXPECT_EQ(CurrentLog(), nullptr);
}

TEST_F(OutputWindowTest, RunWithAMessageStaysOpenWithTheEscapeHint) {
    CDlgOutput window(Settings());
    // Set up before the run, because RunGeneration does not return until the window is closed, and
    // nothing after it could close it.
    WhenWaitingForTheUser(window, [&window] {
        EXPECT_TRUE(window.isVisible());
        QTest::keyClick(window.MessageList(), Qt::Key_Escape);
    });
    const int result = window.RunGeneration([] {
        AddMessage("Konnte Datei /p/r.res nicht erzeugen", 29);
        AddFinalLines();
        return 2;
    });
    // Closing with Escape does not change the result: it is the 2 returned by the run.
    EXPECT_EQ(result, 2);
    EXPECT_FALSE(window.isVisible());
    const QStringList progress = Rows(window.ProgressList());
    // The run wrote no progress line, so these two are the ones the auto-close rule adds: an empty
    // line and the Escape hint.
    ASSERT_EQ(progress.size(), 2);
    EXPECT_EQ(progress[0], "");
    EXPECT_EQ(progress[1].toStdString(), LocalString(10068));
    // The last message line is the F1 hint; code 29 is no mask message, so no double-click lines
    // follow it.
    EXPECT_EQ(Rows(window.MessageList()).last().toStdString(), LocalString(10098));
}

TEST_F(OutputWindowTest, KeyPressedDuringACleanRunKeepsTheWindowOpen) {
    CDlgOutput window(Settings());
    bool stayedOpen = false;
    WhenWaitingForTheUser(window, [&] {
        // Noted while the window waits, since it is closed by the time RunGeneration returns. If
        // it had closed by itself, the action would not run and the flag would stay false.
        stayedOpen = window.isVisible();
        window.reject();
    });
    const int result = window.RunGeneration([&window] {
        AddProgressLine("  ... Systeminfo");
        // Space has no meaning for closing the window; it stands for some key pressed during the
        // run, which alone is enough to keep a clean run's window open.
        QTest::keyClick(window.ProgressList(), Qt::Key_Space);  // the user presses a key during the run
        PumpMessages();
        AddProgressLine("  ... Datei '/p/r.res' erzeugt");
        return 0;
    });
    // The window was closed with reject(), yet the result is still the 0 of the run.
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(stayedOpen);
    EXPECT_FALSE(window.isVisible());
    EXPECT_TRUE(window.Log().KeyPressed());
    EXPECT_EQ(window.ProgressList()->LineText(window.ProgressList()->count() - 1).toStdString(), LocalString(10068));
}

TEST_F(OutputWindowTest, SetUpFailureEndsAtOnce) {
    CDlgOutput window(Settings());
    // No timer is set to close the window, so the test would hang if this run ended up waiting for
    // the user. The box reaches the handler, and the 1 comes back unchanged.
    const int result = window.RunGeneration([] {
        ShowMessageBox("Ungültige Pfadangabe !", MessageIcon::Exclamation);
        return 1;
    });
    EXPECT_EQ(result, 1);
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(m_boxes, std::vector<std::string>{"Ungültige Pfadangabe !"});
}

TEST_F(OutputWindowTest, FrontEndSelection) {
    FrontEndChoice options;
    {
        test::ScopedEnv display("DISPLAY", ":99");
        // An empty value counts as no display. Both variables are set in each part, so the desktop
        // on which the tests run has no influence.
        test::ScopedEnv wayland("WAYLAND_DISPLAY", "");
        EXPECT_FALSE(UsesConsole(options));
        // The explicit choice wins over the display that was found.
        options.bConsole = true;
        EXPECT_TRUE(UsesConsole(options));
        options.bConsole = false;
    }
    test::ScopedEnv display("DISPLAY", "");
    test::ScopedEnv wayland("WAYLAND_DISPLAY", "");
    // Without a display the console is the default; asking for the window overrides that in turn.
    EXPECT_TRUE(UsesConsole(options));
    options.bWindow = true;
    EXPECT_FALSE(UsesConsole(options));
    // JSON lines are for programs: the console even where a display is.
    test::ScopedEnv withDisplay("DISPLAY", ":99");
    // A new object, because options still asks for the window and would hide the effect of bJson.
    FrontEndChoice json;
    json.bJson = true;
    EXPECT_TRUE(UsesConsole(json));
}

}  // namespace
}  // namespace tarvik
