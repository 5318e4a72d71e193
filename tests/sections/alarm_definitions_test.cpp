// The alarm definitions from a real Alarm.adf in a device folder: the record
// bytes on firmware 2.09 and 2.10 for lines of each format, the text
// cross-reference, message 10 once per run, a missing and an unreadable file.
#include "sections/alarm_definitions.h"

#include "section_fixture.h"

#include <gtest/gtest.h>

namespace tarvik {
namespace {

using namespace test;  // Hex, ToHex, Written, SectionEnvironment

// Runs Generate() on a small Alarm.adf and compares the whole record. IDs are a field plus a base:
// data point 100 becomes 3000100 and text 20 becomes 2000020, while text 0 stays 0. The record has
// a 16-byte head and then 40 bytes per entry on firmware 2.10 or 20 on 2.09, which gives the
// lengths 56, 96 (two entries) and 36.
TEST(AlarmDefinitionsTest, LinesGiveTheEntryBytes) {
    struct Case {
        const char* pszName;
        std::int16_t nFWVersion;
        std::string strFile;
        std::string strRecord;  // the whole record, hexadecimal
    };
    // Some input is narrowed on its way into the entry: a third field of 2 is stored as switch 1,
    // and the value 65537 keeps its low 16 bits, so 01 00. The eighth field counts when the
    // seventh is not zero: after a 0 the 9 is stored as 00 00, after a 1 the -1 is stored as FF
    // FF.
    const std::vector<Case> cases = {
        {"14 fields on firmware 2.10: a 40-byte entry", 210, "5;100;1;AB;3;20;1;7;1;101;102;103;104;105\n",
         "01 1B B7 00 0E 00 00 00 38 00 00 00 01 00 00 00"   // ID 12000001, type 14, length 56, 1 entry
         " 24 C7 2D 00 94 84 1E 00 41 42 00 01 03 00 07 00"  // 3000100, 2000020, "AB", switch 1, value 3, parameter 7
         " 05 00 01 25 C7 2D 00 26 C7 2D 00 27 C7 2D 00 28"  // entry 5, flags 1, 3000101 ... 3000105
         " C7 2D 00 29 C7 2D 00 00"},
        {"the same line on firmware 2.09: a 20-byte entry", 209, "5;100;1;AB;3;20;1;7;1;101;102;103;104;105\r\n",
         "01 1B B7 00 0E 00 00 00 24 00 00 00 01 00 00 00"
         " 24 C7 2D 00 94 84 1E 00 41 42 00 01 03 00 07 00 05 00 01 00"},
        {"8 fields: code padded with a blank, no text, no parameter", 210, "5;100;0;A;3;0;0;9",
         "01 1B B7 00 0E 00 00 00 38 00 00 00 01 00 00 00"
         " 24 C7 2D 00 00 00 00 00 41 20 00 00 03 00 00 00"
         " 05 00 00 C0 C6 2D 00 C0 C6 2D 00 C0 C6 2D 00 C0"
         " C6 2D 00 C0 C6 2D 00 00"},
        {"a 9-field line after a 14-field line: extra data points 0 + offset", 210,
         "1;1;1;XY;1;0;0;0;0;11;12;13;14;15\n2;2;2;Z;65537;0;1;-1;1 \n",
         "01 1B B7 00 0E 00 00 00 60 00 00 00 02 00 00 00"
         " C1 C6 2D 00 00 00 00 00 58 59 00 01 01 00 00 00 01 00 00 CB C6 2D 00 CC C6 2D 00 CD C6 2D 00 CE"
         " C6 2D 00 CF C6 2D 00 00"
         " C2 C6 2D 00 00 00 00 00 5A 20 00 00 01 00 FF FF 02 00 01 C0 C6 2D 00 C0 C6 2D 00 C0 C6 2D 00 C0"
         " C6 2D 00 C0 C6 2D 00 00"},
        {"a code longer than two characters keeps two", 209, "7;1;1;ABCDEF;0;0;0;0",
         "01 1B B7 00 0E 00 00 00 24 00 00 00 01 00 00 00"
         " C1 C6 2D 00 00 00 00 00 41 42 00 01 00 00 00 00 07 00 00 00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        SectionEnvironment env("{}", c.nFWVersion);
        env.write("Alarm.adf", c.strFile);
        CResAlarmDefReader reader(theApp());
        EXPECT_EQ(reader.Generate(), 1);
        EXPECT_TRUE(env.messages().empty());
        // Both sides pass through ToHex, so the spacing in strRecord does not matter and a
        // mismatch prints as readable bytes.
        EXPECT_EQ(ToHex(Written(reader)), ToHex(Hex(c.strRecord)));
    }
}

// The field is converted as a whole before it is cut to two characters. The euro sign takes three
// bytes in the file but one in the record, 80, so the X behind it still fits.
TEST(AlarmDefinitionsTest, TheCodeReadsAsUtf8WhereItIsValidElseInTheCodePage) {
    struct Case {
        const char* pszName;
        std::string strCode;    // field 4 as the file holds it
        std::string strRecord;  // the whole record on firmware 2.09, hexadecimal
    };
    // head is the 16-byte record head plus the entry's data point and text IDs, tail the ten bytes
    // behind the code: 24 + 2 + 10 gives the length 36.
    const std::string head = "01 1B B7 00 0E 00 00 00 24 00 00 00 01 00 00 00 24 C7 2D 00 94 84 1E 00";
    const std::string tail = " 00 01 03 00 07 00 05 00 01 00";
    // A hexadecimal escape takes in every hex digit that follows, so the code byte and the letter
    // B have to be separate literals.
    const std::vector<Case> cases = {
        {"a code-page byte (an older tool's file)",
         "\xC4"
         "B",
         head + " C4 42" + tail},
        {"valid UTF-8",
         "\xC3\x84"
         "B",
         head + " C4 42" + tail},
        {"pure ASCII", "AB", head + " 41 42" + tail},
        {"one code-page byte, padded with a blank", "\xC4", head + " C4 20" + tail},
        {"the euro sign in UTF-8",
         "\xE2\x82\xAC"
         "X",
         head + " 80 58" + tail},
        {"a field that is not UTF-8 as a whole reads wholly in the code page", "\x80\xE2\x82\xAC",
         head + " 80 E2" + tail},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        SectionEnvironment env("{}", 209);
        env.write("Alarm.adf", "5;100;1;" + c.strCode + ";3;20;1;7;1;101;102;103;104;105\r\n");
        CResAlarmDefReader reader(theApp());
        EXPECT_EQ(reader.Generate(), 1);
        EXPECT_TRUE(env.messages().empty());
        EXPECT_EQ(ToHex(Written(reader)), ToHex(Hex(c.strRecord)));
    }
}

// The second line has text 0 and must leave no row, so the file lists entries 5 and 9 but not 6.
TEST(AlarmDefinitionsTest, TextsGoToTheCrossReferenceWithTheEntryNumber) {
    SectionEnvironment env;
    env.write("Alarm.adf", "5;100;1;AB;3;20;1;7;1;101;102;103;104;105\n6;100;0;A;3;0;0;9\n9;1;1;C;0;31;0;0\n");
    CResAlarmDefReader reader(theApp());
    ASSERT_EQ(reader.Generate(), 1);
    // Closed before textXref() reads the file back, so that no row is still waiting to be written.
    CloseCrossReferenceFiles();
    EXPECT_EQ(env.textXref(), "Mask\tNo\tText-ID\r\n!ALARM\t5\t20\r\n!ALARM\t9\t31\r\n");
    EXPECT_TRUE(theApp().m_mapUsedTexts.Contains(20));
    EXPECT_TRUE(theApp().m_mapUsedTexts.Contains(31));
}

TEST(AlarmDefinitionsTest, InvalidLinesGiveMessage10OnceAndTheOthersAreWritten) {
    SectionEnvironment env("{}", 209);
    // An empty line, a cut line, a missing field, a huge number, a NUL byte; the last line has no line end.
    using namespace std::string_literals;
    // The s suffix gives the string its full length; as a plain C string the text would end at the
    // NUL byte and the valid last line would never reach the file.
    env.write("Alarm.adf",
              "\n5;100;1;AB;3;20\n1;2;3;;5;6;7;8\n1;99999999999;1;A;1;1;1;1\n3;4;5;Q\0;1;2;3;4\n8;1;1;OK;0;0;0;0"s);
    CResAlarmDefReader reader(theApp());
    EXPECT_EQ(reader.Generate(), 0);
    EXPECT_EQ(env.messages(), (std::vector<std::pair<int, std::string>>{{10, "Ungültige Alarmdefinition!"}}));
    ASSERT_EQ(reader.EntryCount(), 1u);
    const test::Bytes bytes = Written(reader);
    // One entry on firmware 2.09: 16 + 20 bytes. The entry number sits behind two IDs of 4 bytes
    // and four 2-byte parts, thus at 16 within the entry.
    ASSERT_EQ(bytes.size(), 36u);
    EXPECT_EQ(bytes[16 + 16], 8u);  // entry number of the valid last line
}

// Generate() tells the two situations apart by its result: 1 when there is nothing to read, 0 when
// something of that name exists but cannot be read.
TEST(AlarmDefinitionsTest, NoFileGivesOkAndNoRecordAnUnreadableOneNoMessage) {
    {
        SectionEnvironment env;
        CResAlarmDefReader reader(theApp());
        EXPECT_EQ(reader.Generate(), 1);
        EXPECT_EQ(env.log.ProgressLines(), (std::vector<std::string>{"Generierte Alarmdefinitionen :", "... OK"}));
        EXPECT_EQ(reader.Size(), 0u);
        EXPECT_TRUE(Written(reader).empty());
    }
    {
        SectionEnvironment env;
        // The result 0 also shows that the name is matched without regard to case; a lookup that
        // missed alarm.ADF would give 1 as in the block above.
        std::filesystem::create_directories(env.device() / "alarm.ADF");  // found, but no file to read
        CResAlarmDefReader reader(theApp());
        EXPECT_EQ(reader.Generate(), 0);
        EXPECT_TRUE(env.messages().empty());
        EXPECT_EQ(reader.Size(), 0u);
    }
}

}  // namespace
}  // namespace tarvik
