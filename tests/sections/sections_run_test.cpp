// The four sections through the whole generation run with real files in a
// project folder: recipe and data-logger files, Alarm.adf, a menu file with a
// sub-menu and a calendar of the project database, read back from the written
// image through the inspector's decoders; the texts that menus and alarms use
// stay unmarked by the thinning, the menus without a logical ID are marked.
#include "app/tarvik_app.h"
#include "image/dump.h"
#include "run/pipeline.h"
#include "sections/section_decoders.h"
#include "services/project_model.h"
#include "services/scoped_env.h"
#include "support/logged_messages.h"
#include "support/project_fixture.h"
#include "support/temp_dir.h"
#include "ui/log_model.h"
#include "ui/message_box.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <map>

namespace tarvik {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kHardware = test::kMonochromePanelHardware;

// The entries are chosen for the unused marks: text 5 is used nowhere, text 7 by a menu item, text
// 20 by a menu item and an alarm. Menu 1 has a logical ID and menu 2 has none. The calendar's two
// actions have different kinds and so different lengths in the record.
constexpr const char* kProject = R"({
  "drivers": [{"number": 1, "name": "Steuerung", "type": "SIMPLC", "secondText": "19200", "dll": "SIMPLC"}],
  "devices": [{"number": 3, "name": "Kessel", "type": "PLC", "driver": 1, "node": "3", "parameters": ";;"}],
  "dataPoints": [{"id": 19, "name": "Vorlauf", "type": 16, "device": 3, "argA": "D10", "argB": "WORD"},
                 {"id": 20, "name": "Ruecklauf", "type": 16, "device": 3, "argA": "D11", "argB": "WORD"}],
  "texts": [{"id": 5, "texts": {"1031": "frei"}}, {"id": 7, "texts": {"1031": "Service"}},
            {"id": 20, "texts": {"1031": "Alarm"}}],
  "menus": [{"id": 1, "file": "main.mnu", "logicalId": 3}, {"id": 2, "file": "spare.mnu"}],
  "calendars": [{"id": 4, "name": "Woche", "inUse": true,
                 "actions": [{"kind": 5, "table": 3, "params": [34, 12, 24, 0, 0, 0]},
                             {"kind": 1, "table": 3, "params": [2, 0, 0, 0, 0, 0]}],
                 "switchTimes": [{"table": 3, "entries": [[6, 0, 1, 0]]}]}]
})";

constexpr SectionDecoder kDecoders[] = {
    {RES_TYPE_RECIPE_DEFINITIONS, DecodeRecipeDefinitions},
    {RES_TYPE_ALARM_DEFINITIONS, DecodeAlarmDefinitions},
    {RES_TYPE_MENU, DecodeMenu},
    {RES_TYPE_CALENDAR, DecodeCalendar},
};

// Holds copies of the results, because the project folder and the run's state are gone when
// RunSections returns.
struct SectionsRun {
    int nExit = -1;
    std::vector<std::pair<int, std::string>> messages;
    ImageInspection inspection;
    std::string strTextXref;
    // An empty optional equals neither true nor false, so a missing mark fails the comparison
    // instead of passing as "not unused".
    std::optional<bool> bText5Unused, bText7Unused, bText20Unused, bMenu1Unused, bMenu2Unused;
};

// Paths are relative to the project folder, so files of the device need the Panel1/ prefix.
void TempDirWrite(test::ProjectFixture& project, std::string_view rel, std::string_view bytes) {
    project.dir().write("Project/" + std::string(rel), bytes);
}

// The order matters: the environment variables and all files must be in place before
// RunGeneration, and the image, cross-reference and marks are read after it. The firmware version
// is the one input that differs between calls.
SectionsRun RunSections(std::int16_t nFWVersion) {
    SectionsRun run;
    // Declared before the ScopedEnv objects, so it is destroyed after them and the variables do
    // not outlive the folder they point to.
    test::TempDir env;
    test::ScopedEnv config("XDG_CONFIG_HOME", (env / "config").string());
    test::ScopedEnv runtime("XDG_RUNTIME_DIR", (env / "run").string());
    // A fixed time in the variable that reproducible builds use, so that the run does not depend
    // on the clock.
    test::ScopedEnv epoch("SOURCE_DATE_EPOCH", "1700000000");
    env.write("config/KestaSoft/registry.ini", "[SOFTWARE\\KestaSoft]\nDEVICE=" TARVIK_BINARY_DIR "/drivers/bin\n");
    // Setting the variable does not create the folder, and no other line here writes into it.
    fs::create_directories(env / "run");
    test::ProjectFixture project(kProject, "Panel1");
    TempDirWrite(project, "Project.Set", "[Config]\nName=Plant\n");
    TempDirWrite(project, "Panel1/Device.Set", fmt::format("[Config]\nFWVersion={}\n", nFWVersion));
    TempDirWrite(project, "Panel1/Hardware/Hardware.xml", kHardware);
    TempDirWrite(project, "Panel1/Recipe/PUMPEN.rdf", "19\r\n20\r\n");
    TempDirWrite(project, "Panel1/datenlogger/datenlogger.log", "20\n");
    // The first line has 14 fields and the second 8, so two of the alarm formats are read. The
    // tenth field of the first line, 20, is its first extra data point. The second line has text 0
    // and a code of one letter.
    TempDirWrite(project, "Panel1/Alarm.adf", "5;19;1;AB;3;20;1;7;1;20;0;0;0;0\r\n6;20;0;C;1;0;0;0\r\n");
    // The second ITEM is nested in the first and becomes its sub-menu. The numbers after ITEM are
    // the text IDs 7 and 20.
    TempDirWrite(project, "Panel1/MENUS/main.mnu",
                 "<MENU>\n<ITEM>7<MENUTYPE>8</MENUTYPE><POSITION>0</POSITION>\n"
                 "<ITEM>20<MENUTYPE>2</MENUTYPE><PARA1>12</PARA1><POSITION>0</POSITION></ITEM>\n</ITEM>\n</MENU>\n");
    // A menu without items still gives a record, which is why two records of type 12 are expected.
    TempDirWrite(project, "Panel1/MENUS/spare.mnu", "<MENU>\n</MENU>\n");
    {
        std::vector<std::string> boxes;
        // Collects the boxes instead of showing them; one box is enough to fail the run below. The
        // block ends the handler and the log capture before the results are read.
        ScopedMessageBoxHandler handler([&](const std::string& text, MessageIcon) { boxes.push_back(text); });
        LogCapture log;
        // Clears what an earlier test in the same process may have left in theApp(); the Reset at
        // the end of the block does the same for the next one.
        theApp().Reset();
        run.nExit = RunGeneration("-f" + (project.deviceFolder() / "resource" / "resourc.res").string());
        for (const MessageLine& line : log.MessageLines()) {
            if (line.data && line.data->m_nCode >= 0) {
                run.messages.emplace_back(line.data->m_nCode, line.strText);
            }
        }
        EXPECT_TRUE(boxes.empty());
        theApp().Reset();
    }
    // The run was given the folder as "resource" and the image is read from "Resource". On a
    // case-sensitive file system this works only if the run maps one spelling to the other.
    const std::string image = test::readBytes(project.deviceFolder() / "Resource" / "resourc.res");
    run.inspection =
        InspectImage(std::span(reinterpret_cast<const std::uint8_t*>(image.data()), image.size()), kDecoders);
    run.strTextXref = test::readBytes(project.deviceFolder() / "xref_txt.txt");
    // The marks are read through a model opened after the run, not through one that existed before
    // it.
    auto model = project.openAnother();
    run.bText5Unused = model->GetUnusedMark("TEXT", 5);
    run.bText7Unused = model->GetUnusedMark("TEXT", 7);
    run.bText20Unused = model->GetUnusedMark("TEXT", 20);
    run.bMenu1Unused = model->GetUnusedMark("MENU", 1);
    run.bMenu2Unused = model->GetUnusedMark("MENU", 2);
    return run;
}

// The record must have a decoding, which is dereferenced unchecked. Of two fields with the same
// name the later one wins. The callers read with at(), which throws for a missing field and so
// fails the test, and use count() where a field may be absent.
std::map<std::string, nlohmann::ordered_json> Fields(const InspectedRecord& r) {
    std::map<std::string, nlohmann::ordered_json> out;
    for (const DecodedField& f : r.decoding->fields) {
        out[f.strName] = f.value;
    }
    return out;
}

// Returns the first match in image order, so for type 12 it is menu 1 and not the spare one. The
// pointer refers into in.records and is valid as long as the inspection is.
const InspectedRecord* RecordOfType(const ImageInspection& in, std::uint16_t type) {
    for (const InspectedRecord& r : in.records) {
        if (r.hdr.nTyp == type) {
            return &r;
        }
    }
    return nullptr;
}

class SectionsRunTest : public ::testing::TestWithParam<std::int16_t> {};

TEST_P(SectionsRunTest, TheSectionsDecodeBackFromTheImage) {
    const std::int16_t fw = GetParam();
    const SectionsRun run = RunSections(fw);
    EXPECT_EQ(run.nExit, kExitImageWritten);
    EXPECT_TRUE(run.messages.empty()) << run.messages.front().second;
    ASSERT_TRUE(run.inspection.valid()) << run.inspection.astrProblems.front();
    // Records whose type is not in kDecoders have no decoding and are passed over.
    for (const InspectedRecord& r : run.inspection.records) {
        if (r.decoding) {
            EXPECT_TRUE(r.decoding->astrProblems.empty()) << r.hdr.nTyp << ": " << r.decoding->astrProblems.front();
        }
    }
    // The write order: recipes after the texts, then menus, alarms, calendar.
    std::vector<int> types;
    for (const InspectedRecord& r : run.inspection.records) {
        if (r.hdr.nTyp == 16 || r.hdr.nTyp == 12 || r.hdr.nTyp == 14 || r.hdr.nTyp == 10) {
            types.push_back(r.hdr.nTyp);
        }
    }
    // The two 12s are main.mnu and spare.mnu. The data logger adds no 16 of its own, since it is a
    // block of the recipe record.
    EXPECT_EQ(types, (std::vector<int>{16, 12, 12, 14, 10}));

    const InspectedRecord* recipes = RecordOfType(run.inspection, 16);
    ASSERT_NE(recipes, nullptr);
    auto f = Fields(*recipes);
    EXPECT_EQ(recipes->hdr.nResID, 15000000u);
    EXPECT_EQ(f.at("block[0].name"), "PUMPEN");
    EXPECT_EQ(f.at("block[0].data points"), 2);
    EXPECT_EQ(f.at("block[0].point[0].data point ID"), 3000019);
    EXPECT_EQ(f.at("block[0].point[1].name"), "\"Ruecklauf\"");
    // The data-logger file is in the folder for both versions; below 210 its block must be absent,
    // not empty.
    EXPECT_EQ(f.count("block[1].name"), fw >= 210 ? 1u : 0u);
    if (fw >= 210) {
        EXPECT_EQ(f.at("block[1].name"), "$$$datenlogger$$$");
        EXPECT_EQ(f.at("block[1].point[0].data point ID"), 3000020);
    }

    const InspectedRecord* alarms = RecordOfType(run.inspection, 14);
    ASSERT_NE(alarms, nullptr);
    f = Fields(*alarms);
    EXPECT_EQ(alarms->hdr.nResID, 12000001u);
    // The header has 12 bytes and the count 4. Two entries of 40 bytes make 96, two of 20 make 56;
    // the difference is five extra data point IDs of 4 bytes.
    EXPECT_EQ(alarms->hdr.nLength, fw >= 210 ? 96u : 56u);
    EXPECT_EQ(f.at("entries"), 2);
    EXPECT_EQ(f.at("entry[0].data point ID"), 3000019);
    EXPECT_EQ(f.at("entry[0].text ID"), 2000020);
    EXPECT_EQ(f.at("entry[0].code"), "AB");
    // A code of one letter is filled up to two with a blank.
    EXPECT_EQ(f.at("entry[1].code"), "C ");
    EXPECT_EQ(f.count("entry[0].extra data point ID[0]"), fw >= 210 ? 1u : 0u);
    if (fw >= 210) {
        EXPECT_EQ(f.at("entry[0].extra data point ID[0]"), 3000020);
        // An extra data point that the line does not give is 0 and still gets the offset: 3000000
        // + 0.
        EXPECT_EQ(f.at("entry[1].extra data point ID[4]"), 3000000);
    }

    const InspectedRecord* menu = RecordOfType(run.inspection, 12);
    ASSERT_NE(menu, nullptr);
    f = Fields(*menu);
    EXPECT_EQ(menu->hdr.nResID, 11000001u);
    EXPECT_EQ(f.at("top-level items"), 1);
    EXPECT_EQ(f.at("item[0].type flags"), 8);
    EXPECT_EQ(f.at("item[0].text ID"), 2000007);
    EXPECT_EQ(f.at("item[0].child items"), 1);
    // With child items this field is a byte offset into the item table: items have 16 bytes, so 16
    // is item[1]. Without them it is the parameter, as in item[1], where PARA1 12 becomes 4000000
    // + 12.
    EXPECT_EQ(f.at("item[0].parameter or sub-menu offset"), 16);
    EXPECT_EQ(f.at("item[1].type flags"), 2);
    EXPECT_EQ(f.at("item[1].parameter or sub-menu offset"), 4000012);

    const InspectedRecord* calendar = RecordOfType(run.inspection, 10);
    ASSERT_NE(calendar, nullptr);
    f = Fields(*calendar);
    EXPECT_EQ(calendar->hdr.nResID, 9000004u);
    EXPECT_EQ(f.at("actions"), 2);
    // 8 bytes before the actions, 6 for the date action (kind, table, two bytes of year, month,
    // day) and 4 for the other one. The year 34 of the project reads back as 2024.
    EXPECT_EQ(f.at("table offset"), 18);
    EXPECT_EQ(f.at("action[0].date: year"), 2024);  // E8 07
    EXPECT_EQ(f.at("action[0].date: month"), 12);
    EXPECT_EQ(f.at("action[0].date: day"), 24);
    EXPECT_EQ(f.at("table[0].entry[0]"), "06000100");

    // The texts of menus and alarms are in the cross-reference before the thinning runs.
    EXPECT_EQ(run.strTextXref, "Mask\tNo\tText-ID\r\n!MENU\t2000007\t7\r\n!MENU\t2000020\t20\r\n!ALARM\t5\t20\r\n");
    // Text 5 has no line in the cross-reference and is marked; 7 and 20 have lines and must carry
    // an explicit false.
    EXPECT_EQ(run.bText5Unused, true);
    EXPECT_EQ(run.bText7Unused, false);
    EXPECT_EQ(run.bText20Unused, false);
    EXPECT_EQ(run.bMenu1Unused, false);
    EXPECT_EQ(run.bMenu2Unused, true);
}

// One version on each side of the 210 gate, so that both the short and the long alarm entries and
// the recipe record with and without data logger are decoded.
INSTANTIATE_TEST_SUITE_P(Firmware, SectionsRunTest, ::testing::Values(209, 220));

// Below firmware 1.54 the recipe files are not read: no record of type 16, the other sections as before.
TEST(SectionsRunGateTest, Firmware153HasNoRecipes) {
    // 153 is the last version below the gate. PUMPEN.rdf is in the folder all the same, so the
    // missing 16 comes from the version and not from a missing file.
    const SectionsRun run = RunSections(153);
    EXPECT_EQ(run.nExit, kExitImageWritten);
    ASSERT_TRUE(run.inspection.valid()) << run.inspection.astrProblems.front();
    std::vector<int> types;
    for (const InspectedRecord& r : run.inspection.records) {
        if (r.hdr.nTyp == 16 || r.hdr.nTyp == 12 || r.hdr.nTyp == 14 || r.hdr.nTyp == 10) {
            types.push_back(r.hdr.nTyp);
        }
    }
    EXPECT_EQ(types, (std::vector<int>{12, 12, 14, 10}));
}

}  // namespace
}  // namespace tarvik
