// The thinning of the project tables: the lists handed over, the progress
// lines, and the marks they leave in a real project database.
#include "run/thinning.h"

#include "app/tarvik_app.h"
#include "services/project_model.h"
#include "support/project_fixture.h"
#include "ui/log_model.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarvik {
namespace {

TEST(ThinningTest, UsedIdListsHoldEachIdOnceWithoutZeroAndEndWithZero) {
    struct Case {
        std::vector<std::uint32_t> recorded;
        std::vector<std::uint32_t> list;
    };
    const Case cases[] = {
        {{}, {0}},                                // an empty set: only the terminator
        {{0}, {0}},                               // a recorded 0 is not handed over
        {{5, 0, 3}, {5, 3, 0}},                   // in the set's order
        {{7, 7, 2, 7, 2}, {7, 2, 0}},             // recorded several times, handed over once
        {{4000000000u, 1}, {4000000000u, 1, 0}},  // 32-bit project IDs
    };
    for (const Case& c : cases) {
        CIdSet set;
        for (std::uint32_t id : c.recorded) {
            set.Add(id);
        }
        EXPECT_EQ(BuildUsedIdList(set), c.list);
    }
}

// A device with three bitmaps, two fonts, two menus and three texts (in two
// languages), every one marked as used, in a real project database.
class ThinningDbTest : public ::testing::Test {
protected:
    void SetUp() override { theApp().Reset(); }
    void TearDown() override { theApp().Reset(); }

    // The marks of the table's IDs: 'U' unused, 'u' used, '-' no such entry.
    std::string Marks(const char* table, std::initializer_list<std::uint32_t> ids) {
        std::string marks;
        for (std::uint32_t id : ids) {
            const std::optional<bool> mark = m_model->GetUnusedMark(table, id);
            marks += !mark ? '-' : *mark ? 'U' : 'u';
        }
        return marks;
    }
    void RunAllSteps() {
        AdaptBitmapStatus(*m_model, theApp().m_mapUsedBitmaps);
        ThinFonts(*m_model, theApp().m_mapUsedFonts);
        ThinMenus(*m_model, theApp().m_mapUsedMenus);
        ThinTexts(*m_model, theApp().m_mapUsedTexts);
    }

    test::ProjectFixture m_project{R"json({
      "bitmaps": [{"id": 1, "file": "logo.bmp"}, {"id": 2, "file": "pump.bmp"}, {"id": 3, "file": "valve.bmp"}],
      "fonts": [{"id": 1, "file": "small.fnt"}, {"id": 2, "file": "big.fnt"}],
      "menus": [{"id": 5, "file": "main.mnu"}, {"id": 6, "file": "service.mnu"}],
      "texts": [{"id": 10, "texts": {"1031": "zehn", "1033": "ten"}},
                {"id": 11, "texts": {"1031": "elf", "1033": "eleven"}},
                {"id": 12, "texts": {"1031": "zwölf", "1033": "twelve"}}]})json"};
    ProjectModel* m_model = &m_project.model();
};

TEST_F(ThinningDbTest, UsedRowsStayUnmarkedUnusedRowsAreMarkedNothingIsDeleted) {
    theApp().m_mapUsedBitmaps.Add(2);
    theApp().m_mapUsedBitmaps.Add(0);  // a recorded 0 changes nothing
    // no font used at all: the list is only the terminator
    theApp().m_mapUsedMenus.Add(6);
    theApp().m_mapUsedMenus.Add(99);  // an ID the project does not know
    theApp().m_mapUsedTexts.Add(12);
    theApp().m_mapUsedTexts.Add(11);

    LogCapture log;
    RunAllSteps();
    EXPECT_EQ(log.ProgressLines(), (std::vector<std::string>{
                                       "Bitmap Status anpassen :",
                                       "... OK",
                                       "Ausdünnen der Fonts :",
                                       "... OK",
                                       "Ausdünnen der Menüs :",
                                       "... OK",
                                       "Ausdünnen der Texte :",
                                       "... OK",
                                   }));
    EXPECT_EQ(log.NumberedMessageCount(), 0u);

    EXPECT_EQ(Marks("BITMAP", {1, 2, 3}), "UuU");
    EXPECT_EQ(Marks("FONT", {1, 2}), "UU");
    EXPECT_EQ(Marks("MENU", {5, 6, 99}), "Uu-");
    EXPECT_EQ(Marks("TEXT", {10, 11, 12}), "Uuu");

    const std::optional<ProjectData> after = m_model->ReadModel();
    ASSERT_TRUE(after);
    EXPECT_EQ(after->bitmaps.size(), 3u);
    EXPECT_EQ(after->fonts.size(), 2u);
    EXPECT_EQ(after->menus.size(), 2u);
    ASSERT_EQ(after->texts.size(), 3u);
    for (const ProjectText& t : after->texts) {
        EXPECT_EQ(t.mapTexts.size(), 2u) << t.nId;  // every language kept
    }
}

TEST_F(ThinningDbTest, TheMarksFollowEachRun) {
    theApp().m_mapUsedBitmaps.Add(1);
    theApp().m_mapUsedFonts.Add(1);
    theApp().m_mapUsedMenus.Add(5);
    theApp().m_mapUsedTexts.Add(10);
    RunAllSteps();
    EXPECT_EQ(Marks("BITMAP", {1, 2, 3}) + Marks("FONT", {1, 2}) + Marks("MENU", {5, 6}) + Marks("TEXT", {10, 11, 12}),
              "uUU"
              "uU"
              "uU"
              "uUU");

    // The next run uses other objects: what it uses loses its mark, what it no longer uses gets one.
    theApp().Reset();
    theApp().m_mapUsedBitmaps.Add(3);
    theApp().m_mapUsedFonts.Add(2);
    theApp().m_mapUsedMenus.Add(6);
    theApp().m_mapUsedTexts.Add(11);
    RunAllSteps();
    EXPECT_EQ(Marks("BITMAP", {1, 2, 3}) + Marks("FONT", {1, 2}) + Marks("MENU", {5, 6}) + Marks("TEXT", {10, 11, 12}),
              "UUu"
              "Uu"
              "Uu"
              "UuU");
}

}  // namespace
}  // namespace tarvik
