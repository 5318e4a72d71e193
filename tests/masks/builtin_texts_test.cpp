// The built-in texts and the list column headers entered before the masks are
// compiled: German and English projects, firmware 1.53 without the formats, a
// list element's missing headers filled and its row written back, a header
// already there kept, the list of "!DEFAULT_COMPONENTS" never changed.
#include "mask_project.h"

#include "services/project_model.h"

#include <gtest/gtest.h>

#include <map>

namespace tarvik::test {
namespace {

// The project's texts of the default language: ID -> text.
std::map<std::uint32_t, std::u16string> Texts(ProjectModel& model) {
    std::map<std::uint32_t, std::u16string> out;
    LangTextRecord t;
    for (int first = 1; model.GetDefaultLangText(first, t) == 0; first = 0) {
        out[t.textId()] = t.textW();
    }
    return out;
}

std::vector<std::uint32_t> ColumnTexts(ProjectModel& model, std::string_view mask) {
    MaskStructure s;
    EXPECT_EQ(model.GetMaskElementByIndex(1, mask, s), 0);
    std::vector<std::uint32_t> ids;
    for (std::size_t q = 0; q < 10; ++q) {
        ids.push_back(s.u32(0x64 + 4 * q));
    }
    return ids;
}

constexpr std::string_view kLists = R"json({"masks": [
    {"name": "!default_components", "id": 1, "elements": [
      {"field": 1, "id": 2, "type": "list", "fields": {"columnSet": 31}}]},
    {"name": "EVENTS", "id": 3, "elements": [
      {"field": 1, "id": 4, "type": "list", "fields": {"columnSet": 31}}]},
    {"name": "HALF", "id": 5, "elements": [
      {"field": 1, "id": 6, "type": "list", "fields": {"columnSet": 3, "columnTexts": [7, 0, 0, 0, 0, 0, 0, 0, 0, 0]}}]},
    {"name": "KEPT", "id": 8, "elements": [
      {"field": 1, "id": 9, "type": "list", "fields": {"columnSet": 1, "columnTexts": [7, 0, 0, 0, 0, 0, 0, 0, 0, 0]}}]}]})json";

TEST(BuiltinTextsTest, GermanProjectGetsCaptionsFormatsAndColumnHeaders) {
    MaskProject p(kLists);
    CLogIDTableReader logIds{theApp()};
    CMaskReader reader(theApp(), logIds);
    reader.AddBuiltinTexts();
    const auto texts = Texts(p.model());
    EXPECT_EQ(texts.at(32773), u"Eingabe");
    EXPECT_EQ(texts.at(32774), u"Kennwort");
    EXPECT_EQ(texts.at(32797), u"Esc");
    for (const std::uint32_t format : {32775u, 32776u, 32777u, 32785u}) {
        EXPECT_EQ(texts.count(format), 1u) << format;
    }
    // EVENTS: five new headers, columns 5 to 9 stay 0.
    const std::vector<std::uint32_t> ids = ColumnTexts(p.model(), "EVENTS");
    const std::u16string headers[] = {u"Datum", u"Zeit", u"S", u"K", u"Bezeichnung"};
    for (std::size_t q = 0; q < 5; ++q) {
        ASSERT_NE(ids[q], 0u) << q;
        EXPECT_EQ(texts.at(ids[q]), headers[q]);
    }
    EXPECT_EQ(std::vector<std::uint32_t>(ids.begin() + 5, ids.end()), std::vector<std::uint32_t>(5, 0));
    // HALF: the date column keeps its text, the time column gets one.
    const std::vector<std::uint32_t> half = ColumnTexts(p.model(), "HALF");
    EXPECT_EQ(half[0], 7u);
    EXPECT_EQ(texts.at(half[1]), u"Zeit");
    EXPECT_EQ(half[2], 0u);
    // KEPT: nothing to add; the default components' list is never changed.
    EXPECT_EQ(ColumnTexts(p.model(), "KEPT")[0], 7u);
    EXPECT_EQ(ColumnTexts(p.model(), "!default_components"), std::vector<std::uint32_t>(10, 0));
    EXPECT_TRUE(p.Messages().empty());
}

TEST(BuiltinTextsTest, EnglishProjectOnFirmware153) {
    MaskProject p(kLists, {.nFirmware = 153, .wLanguage = 1033, .bDisplayProp1 = false});
    CLogIDTableReader logIds{theApp()};
    CMaskReader reader(theApp(), logIds);
    reader.AddBuiltinTexts();
    const auto texts = Texts(p.model());
    EXPECT_EQ(texts.count(32773), 0u);  // the display property is not set
    EXPECT_EQ(texts.at(32774), u"Password");
    EXPECT_EQ(texts.at(32797), u"Esc");
    EXPECT_EQ(texts.count(32775), 0u);  // no built-in formats below 1.54
    EXPECT_EQ(texts.count(32785), 0u);
    const std::vector<std::uint32_t> ids = ColumnTexts(p.model(), "EVENTS");
    EXPECT_EQ(texts.at(ids[0]), u"Date");
    EXPECT_EQ(texts.at(ids[1]), u"Time");
    EXPECT_EQ(texts.at(ids[3]), u"C");
    EXPECT_EQ(texts.at(ids[4]), u"Description");
}

}  // namespace
}  // namespace tarvik::test
