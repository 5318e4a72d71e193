// The line splitting of the sections' text files and the scanner of the alarm
// line formats: one table of inputs against what sscanf gives for them.
#include "sections/text_lines.h"
#include "sections/alarm_definitions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarvik {
namespace {

constexpr std::string_view k14 = "%lu;%lu;%d;%[^;];%d;%lu;%d;%d;%d ;%d;%d;%d;%d;%d";
constexpr std::string_view k9 = "%u;%lu;%d;%[^;];%d;%lu;%d;%d;%d";
constexpr std::string_view k8 = "%u;%lu;%d;%[^;];%d;%lu;%d;%d";

struct ScanCase {
    std::string_view strFormat;
    std::string strInput;
    int nResult;                      // what sscanf returns
    std::vector<std::string> fields;  // the stored conversions, numbers in decimal
};

std::vector<std::string> AsText(const std::vector<ScannedField>& fields, std::string_view format) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        out.push_back(i == 3 && format.find("%[") != std::string_view::npos ? fields[i].strText
                                                                            : std::to_string(fields[i].nValue));
    }
    return out;
}

TEST(ScanFieldsTest, AsSscanfReadsTheAlarmFormats) {
    using S = std::vector<std::string>;
    const S all14 = {"5", "100", "1", "AB", "3", "20", "1", "7", "1", "101", "102", "103", "104", "105"};
    const std::vector<ScanCase> cases = {
        // The 14-field format: its blank before the tenth field's ";" matches white space or none.
        {k14, "5;100;1;AB;3;20;1;7;1;101;102;103;104;105", 14, all14},
        {k14, "5;100;1;AB;3;20;1;7;1 ;101;102;103;104;105", 14, all14},
        {k14, "5;100;1;AB;3;20;1;7;1 \t ;101;102;103;104;105", 14, all14},
        // White space after a ";" is skipped by a number, kept by the text.
        {k14,
         "5; 100;1;\tAB;3; 20;1;7;1;101; 102;103;104;105",
         14,
         {"5", "100", "1", "\tAB", "3", "20", "1", "7", "1", "101", "102", "103", "104", "105"}},
        // White space before a ";" that the format does not allow ends the scan.
        {k14, "5 ;100;1;AB;3;20;1;7;1;101;102;103;104;105", 1, {"5"}},
        {k14,
         "5;100;1;AB ;3;20;1;7;1;101;102;103;104;105",
         14,
         {"5", "100", "1", "AB ", "3", "20", "1", "7", "1", "101", "102", "103", "104", "105"}},
        // An empty text field is no match.
        {k14, "5;100;1;;3;20;1;7;1;101;102;103;104;105", 3, {"5", "100", "1"}},
        // A number followed by letters: the number is stored, the letters stop the next ";".
        {k14, "5;100;1;AB;3x;20;1;7;1;101;102;103;104;105", 5, {"5", "100", "1", "AB", "3"}},
        {k14, "5;100;1;AB;3;20;1;7;1;101;102;103;104;105abc", 14, all14},
        // Fewer fields: the count stops where the line ends.
        {k14, "5;100;0;A;3;0;0;9", 8, {"5", "100", "0", "A", "3", "0", "0", "9"}},
        {k14, "5;100;1;AB", 4, {"5", "100", "1", "AB"}},
        {k14, "5;100;1;AB;", 4, {"5", "100", "1", "AB"}},
        {k14, "", -1, {}},
        {k14, "  \t", -1, {}},
        {k14, "x;1", 0, {}},
        {k14, "-;1", 0, {}},
        {k14, "-", 0, {}},  // a sign alone: characters were read, a matching failure, not the end of input
        {k14, "5;+", 1, {"5"}},
        // Unsigned conversions take a sign and wrap; numbers beyond 32 bits are no match.
        {k14, "-1;+2;-3", 3, {"4294967295", "2", "-3"}},
        {k14, "4294967295;0", 2, {"4294967295", "0"}},
        {k14, "4294967296;0", 0, {}},
        {k14, "1;2;2147483648", 2, {"1", "2"}},
        {k14, "1;2;-2147483648;X", 4, {"1", "2", "-2147483648", "X"}},
        {k14, "99999999999999999999999999;1", 0, {}},
        // The input ends at a NUL byte, as a C string does.
        {k14, std::string("5;100\0;1;AB", 11), 2, {"5", "100"}},
        // The 9- and 8-field formats.
        {k9, "5;100;1;AB;3;20;1;7;1", 9, {"5", "100", "1", "AB", "3", "20", "1", "7", "1"}},
        {k9, "5;100;1;AB;3;20;1;7;1 ;101", 9, {"5", "100", "1", "AB", "3", "20", "1", "7", "1"}},
        {k9, "5;100;1;AB;3;20;1;7", 8, {"5", "100", "1", "AB", "3", "20", "1", "7"}},
        {k8, "5;100;0;A;3;0;0;9", 8, {"5", "100", "0", "A", "3", "0", "0", "9"}},
        {k8, " 5;100;0;A;3;0;0; 9", 8, {"5", "100", "0", "A", "3", "0", "0", "9"}},
        {k8, "5;100;0;A;3;0;0", 7, {"5", "100", "0", "A", "3", "0", "0"}},
    };
    for (const ScanCase& c : cases) {
        SCOPED_TRACE(c.strInput);
        std::vector<ScannedField> fields;
        EXPECT_EQ(ScanFields(c.strInput, c.strFormat, fields), c.nResult);
        EXPECT_EQ(AsText(fields, c.strFormat), c.fields);
    }
}

TEST(ParseAlarmLineTest, TheFirstCompleteFormatDecides) {
    struct Case {
        std::string strLine;
        bool bAccepted;
        std::uint32_t nFlag;
        std::int32_t nFirstExtra;
    };
    const std::vector<Case> cases = {
        {"5;100;1;AB;3;20;1;7;1;101;102;103;104;105", true, 1, 101},
        {"5;100;1;AB;3;20;1;7;1;101;102;103;104", true, 1, 0},  // 13 fields: read as 9
        {"5;100;1;AB;3;20;1;7;0;101", true, 0, 0},              // 10 fields: read as 9
        {"5;100;1;AB;3;20;1;7", true, 0, 0},
        {"5;100;1;AB;3;20;1", false, 0, 0},
        {"", false, 0, 0},
        {"5;100;1;;3;20;1;7;1", false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.strLine);
        const std::optional<AlarmLine> line = ParseAlarmLine(c.strLine);
        ASSERT_EQ(line.has_value(), c.bAccepted);
        if (line) {
            EXPECT_EQ(line->nFlag, static_cast<std::int32_t>(c.nFlag));
            EXPECT_EQ(line->anExtraDataPoints[0], c.nFirstExtra);
        }
    }
}

TEST(TextLinesTest, LfAndCrLfAlikeALastLineWithoutLineEnd) {
    using L = std::vector<std::string_view>;
    EXPECT_EQ(TextLines("a\nb\n"), (L{"a", "b"}));
    EXPECT_EQ(TextLines("a\r\nb"), (L{"a", "b"}));
    EXPECT_EQ(TextLines("a\n\nb\n"), (L{"a", "", "b"}));
    EXPECT_EQ(TextLines("\n"), (L{""}));
    EXPECT_EQ(TextLines(""), L{});
    EXPECT_EQ(TextLines("x\ry\r\n"), (L{"x\ry"}));
}

}  // namespace
}  // namespace tarvik
