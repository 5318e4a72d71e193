// The inspector's decoding of the multilanguage section: an image holding the
// section, inspected with the section's decoders, gives back every text of
// every language under its ID, in 8-bit and in UTF-16 mode; damage is named.
#include "texts/multilanguage_decoder.h"

#include "app/tarvik_app.h"
#include "image/image_fixture.h"
#include "plant/logid_table.h"
#include "platform/text.h"
#include "services/project_model.h"
#include "support/decoded_texts.h"
#include "texts/multilanguage_id_table.h"
#include "ui/log_model.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace tarvik {
namespace {

// Generates a small multilanguage section, cuts it into records, rebuilds an image around them and
// runs the inspector over the result. One parameterised test compares decoded texts and ID table
// fields in both encodings. Two damage tests alter the records between generation and BuildImage,
// so the generator stays untouched and the inspector alone has to notice. Generate must come
// before SectionRecords, because the section's size and bytes come from the generated tables. The
// table below ties each of the two record types to its decoder.
constexpr SectionDecoder kDecoders[] = {
    {RES_TYPE_MULTILANGUAGE_ID_TABLE, DecodeMultilanguageIdTable},
    {RES_TYPE_TEXT_TABLE, DecodeLanguageTextTable},
};

// The section's records as the image fixture's records.
std::vector<test::TestRecord> SectionRecords(CMultilanguageidtableReader& reader) {
    // Size() has its value from Generate, so a reader that generated nothing yields an empty
    // buffer and no records.
    test::Bytes section(reader.Size(), 0xFF);
    LeWriter w(section);
    reader.Write(w, 0);
    std::vector<test::TestRecord> records;
    std::size_t at = 0;
    // Records lie back to back, and nLength counts the header too. It therefore serves both as the
    // step to the next record and as the end of the payload, which starts kResHeaderSize bytes in.
    // A length of zero would keep this loop from ending.
    while (at < section.size()) {
        const RES_HEADER hdr = ReadResHeader(LeReader(section), at);
        records.push_back({hdr.nResID, hdr.nTyp,
                           test::Bytes(section.begin() + at + kResHeaderSize, section.begin() + at + hdr.nLength)});
        at += hdr.nLength;
    }
    return records;
}

using test::DecodedTexts;

// The parameter is the reader's unicode flag: false for 8-bit texts, true for UTF-16.
class DecoderTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        // The application object is shared by all tests in the process, so its state is reset
        // before each one. The code page is fixed as well, since 8-bit texts such as "Grüße" are
        // encoded through it.
        theApp().Reset();
        CodePage::setActive(CodePage::windows1252());
    }
    LogCapture m_log;
    CLogIDTableReader m_logIds{theApp()};
    std::unique_ptr<ProjectModel> m_project = CreateProjectModel();
};

// Text 3 is empty in German but present, so it must come back as "" while text 2 is simply absent
// from the English and French maps. IDs gain 2000000 on the way, and the languages are numbered by
// first appearance: German 0, English 1, French 2.
TEST_P(DecoderTest, EveryRowWithItsTextsInEveryLanguage) {
    const bool unicode = GetParam();
    CMultilanguageidtableReader reader(theApp(), *m_project, m_logIds, unicode);
    ASSERT_EQ(
        reader.Generate({{1, 0x0407, u"Grüße", 0}, {2, 0x0407, u"Zeile 1\\nZeile 2", 0}, {3, 0x0407, u"", 0}},
                        {{1, 0x0409, u"Greetings", 0}, {3, 0x0409, u"empty in German", 0}, {1, 0x040C, u"Salut", 0}}),
        1);
    std::vector<test::TestRecord> records{test::SystemInfoRecord()};
    for (auto& r : SectionRecords(reader)) {
        records.push_back(std::move(r));
    }
    const test::Bytes image = test::BuildImage(records);
    const ImageInspection in = InspectImage(image, kDecoders);
    EXPECT_TRUE(in.valid()) << (in.astrProblems.empty() ? "" : in.astrProblems.front());

    const test::DecodedTextMap expected = {
        {0, {{2000001, "Grüße"}, {2000002, "Zeile 1\nZeile 2"}, {2000003, ""}}},
        {1, {{2000001, "Greetings"}, {2000003, "empty in German"}}},
        {2, {{2000001, "Salut"}}},
    };
    EXPECT_EQ(DecodedTexts(in, unicode), expected);

    // The ID table's fields name the encoding and every row with its offsets.
    const InspectedRecord& idTable = in.records[1];
    ASSERT_TRUE(idTable.decoding);
    // A field missing from the decoding reads as a null value through operator[], so the
    // comparison below fails instead of the lookup.
    std::map<std::string, nlohmann::ordered_json> fields;
    for (const DecodedField& f : idTable.decoding->fields) {
        fields[f.strName] = f.value;
    }
    EXPECT_EQ(fields["text encoding"], unicode ? 1 : 0);
    // Three distinct text IDs and the closing row make 4. The closing row has one ID and three
    // offsets of 4 bytes, 16 zero bytes, hence 32 hex digits.
    EXPECT_EQ(fields["rows"], 4);
    EXPECT_EQ(fields["row 2: text ID"], 2000003);
    // Rows count from 0, so row 1 is text 2000002, which has no English text; 0xFFFFFFFF marks the
    // gap.
    EXPECT_EQ(fields["row 1: text offset in language 1"], 0xFFFFFFFFu);
    EXPECT_EQ(fields["closing row"], std::string(32, '0'));
}

INSTANTIATE_TEST_SUITE_P(Modes, DecoderTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Utf16" : "EightBit"; });

TEST(DecoderDamage, OffsetOffATextAndUnsortedRows) {
    theApp().Reset();
    LogCapture log;
    CLogIDTableReader logIds{theApp()};
    const auto project = CreateProjectModel();
    CMultilanguageidtableReader reader(theApp(), *project, logIds, false);
    ASSERT_EQ(reader.Generate({{1, 0x0407, u"abc", 0}, {2, 0x0407, u"de", 0}}, {}), 1);
    std::vector<test::TestRecord> records = SectionRecords(reader);
    // Offsets here count within the payload, so the 12 header bytes are taken off the record
    // position 28 where the rows begin. With one language a row is 8 bytes: row 0 starts at 16,
    // row 1 at 24 and its offset at 28. "abc" with its terminator fills 0 to 3, so 2 is no text
    // start.
    LeWriter w(records[0].payload);
    w.u32(28 - 12 + 8 + 4, 2);  // row 1 offset: inside "abc"
    w.u32(28 - 12, 2000005);    // row 0 ID above row 1's
    // The patches address the ID table as records[0], so the system information record goes in
    // front only after them.
    records.insert(records.begin(), test::SystemInfoRecord());
    const ImageInspection in = InspectImage(test::BuildImage(records), kDecoders);
    EXPECT_FALSE(in.valid());
    // Joining the problems lets the checks find a message at any position and print the full list
    // on failure.
    std::string all;
    for (const std::string& p : in.astrProblems) {
        all += p + "\n";
    }
    // The one changed ID causes two problems: 2000005 stands before 2000002, and it lies above the
    // last ID, 2000002, in the table's header.
    EXPECT_NE(all.find("does not follow 2000005 in ascending order"), std::string::npos) << all;
    EXPECT_NE(all.find("outside [first ID, last ID]"), std::string::npos) << all;
    EXPECT_NE(all.find("text ID 2000002: offset 2 is not the start of a text"), std::string::npos) << all;
}

TEST(DecoderDamage, TextTableWithoutIdTable) {
    theApp().Reset();
    LogCapture log;
    CLogIDTableReader logIds{theApp()};
    const auto project = CreateProjectModel();
    CMultilanguageidtableReader reader(theApp(), *project, logIds, false);
    ASSERT_EQ(reader.Generate({{1, 0x0407, u"abc", 0}}, {}), 1);
    std::vector<test::TestRecord> records = SectionRecords(reader);
    // The ID table is the section's first record, so erasing the front leaves just the text table.
    records.erase(records.begin());  // drop the ID table
    records.insert(records.begin(), test::SystemInfoRecord());
    const ImageInspection in = InspectImage(test::BuildImage(records), kDecoders);
    ASSERT_FALSE(in.astrProblems.empty());
    EXPECT_NE(in.astrProblems.back().find("does not follow its ID table"), std::string::npos);
}

}  // namespace
}  // namespace tarvik
