// The viewer tarvik-view on the example's compiled image, in this process on the
// offscreen platform: a click on the start mask's touch key goes to its follow-up
// mask (also at 2x), back and forward, the key bar's key, the clicked element's
// fields with its source element and data point name from the project database,
// the panel menu with its sub-menu; and --grab writes the renderer's picture.
#include "viewer.h"
#include "render/mask_previews.h"
#include "tool_run.h"

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QTest>
#include <QToolBar>
#include <QTreeWidget>

namespace tarvik {
namespace {

using test::ExampleProject;
using test::kTarvikDump;
using test::kTarvikView;
using test::RunProgram;

// One application for the test program's viewers, made on the first use.
QApplication& App() {
    static int argc = 1;
    static char name[] = "tools_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);  // lives to the end of the process
    return *app;
}

constexpr std::uint32_t kStart = 4000013, kTrend = 4000014, kList = 4000015;

// The value of the viewer's field row `name`; empty without it.
std::string FieldValue(const MaskViewer& viewer, const std::string& name) {
    for (int i = 0; i < viewer.Fields()->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* row = viewer.Fields()->topLevelItem(i);
        if (row->text(0).toStdString() == name)
            return row->text(1).toStdString();
    }
    return {};
}

TEST(ViewerTest, AClickOnTheExamplesTouchKeyGoesToItsFollowUpMask) {
    App();
    ExampleProject example;
    example.Compile("Panel1");
    ASSERT_TRUE(std::filesystem::exists(example.ImageFile("Panel1")));
    MaskViewer viewer(example.ImageFile("Panel1"), test::readBytes(example.ImageFile("Panel1")));
    ASSERT_TRUE(viewer.ShowMask(kStart));
    // The mask list: ID, name from the project database, size.
    const QTreeWidget* masks = viewer.findChild<QTreeWidget*>("masks");
    ASSERT_NE(masks, nullptr);
    const QList<QTreeWidgetItem*> start = masks->findItems("4000013", Qt::MatchExactly, 0);
    ASSERT_EQ(start.size(), 1);
    EXPECT_EQ(start.front()->text(1).toStdString(), "START");
    EXPECT_TRUE(start.front()->text(2).startsWith("800 x 480, 9 elements")) << start.front()->text(2).toStdString();

    // The start mask's touch key: 200 x 60 at (20, 400), to the list mask.
    QTest::mouseClick(viewer.Picture(), Qt::LeftButton, Qt::KeyboardModifiers{}, QPoint(120, 430));
    EXPECT_EQ(viewer.CurrentMask(), kList);
    viewer.Back();
    EXPECT_EQ(viewer.CurrentMask(), kStart);
    viewer.Forward();
    EXPECT_EQ(viewer.CurrentMask(), kList);
    // At 2x the list mask's touch key, at the same place, lies twice as far: back to the start mask.
    viewer.SetZoom(2);
    EXPECT_EQ(viewer.View().width(), 1600);
    QTest::mouseClick(viewer.Picture(), Qt::LeftButton, Qt::KeyboardModifiers{}, QPoint(240, 860));
    EXPECT_EQ(viewer.CurrentMask(), kStart);
    viewer.SetZoom(1);

    // The key bar: the start mask's key 112 goes to the trend mask.
    ASSERT_EQ(viewer.KeyBar()->actions().size(), 1);
    viewer.KeyBar()->actions().front()->trigger();
    EXPECT_EQ(viewer.CurrentMask(), kTrend);
    viewer.Back();

    // The soft key (200 x 60 at (300, 300)) on data point 9: its fields, its source element, its data point's name.
    QTest::mouseClick(viewer.Picture(), Qt::LeftButton, Qt::KeyboardModifiers{}, QPoint(400, 330));
    EXPECT_EQ(viewer.CurrentMask(), kStart);
    EXPECT_EQ(FieldValue(viewer, "nX"), "300");
    EXPECT_EQ(FieldValue(viewer, "nLogDataPointID"), "3000009 (Sollwert)");
    EXPECT_NE(FieldValue(viewer, "source element").find("mask START, field 6, element ID 1306"), std::string::npos)
        << FieldValue(viewer, "source element");

    // The panel menu: its first item opens a sub-menu of two items.
    const QList<QAction*> items = viewer.PanelMenu()->actions();
    ASSERT_FALSE(items.isEmpty());
    ASSERT_NE(items.front()->menu(), nullptr);
    EXPECT_EQ(items.front()->menu()->actions().size(), 2);

    // The language switch draws the texts of the language: the combo box's first entry differs.
    const QImage german = viewer.View();
    ASSERT_TRUE(viewer.SetLanguage(1036));
    EXPECT_NE(viewer.View(), german);
    EXPECT_FALSE(viewer.SetLanguage(9999));
}

TEST(ViewerTest, GrabWritesTheRenderersPicturePixelForPixel) {
    ExampleProject example;
    example.Compile("Panel1");
    const std::filesystem::path image = example.ImageFile("Panel1"), out = example.Dir().path() / "out";
    ASSERT_EQ(RunProgram({kTarvikDump, "--render", out.string(), image.string()}, example.Dir().path()).nExit, 0);
    const std::filesystem::path grab = example.Dir().path() / "grab.png";
    const auto grabbed =
        RunProgram({kTarvikView, "--grab", grab.string(), "--mask", "4000013", "--language", "1036", image.string()},
                   example.Dir().path());
    ASSERT_EQ(grabbed.nExit, 0) << grabbed.strErr;
    const QImage viewed(QString::fromStdString(grab.string()));
    const QImage rendered(QString::fromStdString((out / MaskPictureName(kStart, 1036)).string()));
    ASSERT_FALSE(viewed.isNull());
    EXPECT_EQ(viewed.convertToFormat(QImage::Format_RGB32), rendered.convertToFormat(QImage::Format_RGB32));

    EXPECT_EQ(
        RunProgram({kTarvikView, "--grab", grab.string(), "--mask", "77", image.string()}, example.Dir().path()).nExit,
        1);
    EXPECT_EQ(RunProgram({kTarvikView, "--mask", "77", image.string()}, example.Dir().path()).nExit, 2);
    EXPECT_EQ(RunProgram({kTarvikView, "--grab", grab.string(), (example.Dir().path() / "none.res").string()},
                         example.Dir().path())
                  .nExit,
              2);
}

}  // namespace
}  // namespace tarvik
