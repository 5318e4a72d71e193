// Text conversions: the Windows-1252 table for every byte, UTF-8 <-> UTF-16
// with surrogate pairs and malformed input, cutting and case folding.
#include "platform/text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

namespace tarvik {
namespace {

TEST(CodePageTest, Windows1252TableForAll256Bytes) {
    // 0x80-0x9F as the code page defines them; the five undefined bytes (0x81,
    // 0x8D, 0x8F, 0x90, 0x9D) stand for the C1 control characters of their value.
    const char32_t high[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                               0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                               0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                               0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
    const auto& cp = CodePage::windows1252();
    for (int b = 0; b < 256; ++b) {
        const char32_t expected = (b >= 0x80 && b < 0xA0) ? high[b - 0x80] : static_cast<char32_t>(b);
        EXPECT_EQ(cp.toUnicode(static_cast<std::uint8_t>(b)), expected) << "byte " << b;
        bool mapped = false;
        EXPECT_EQ(cp.fromUnicode(expected, &mapped), b) << "byte " << b;
        EXPECT_TRUE(mapped);
        // Every byte survives byte -> UTF-8 -> byte.
        const std::string one(1, static_cast<char>(b));
        EXPECT_EQ(cp.fromUtf8(cp.toUtf8(one)), one) << "byte " << b;
    }
}

TEST(CodePageTest, UnmappableCharactersBecomeQuestionMarks) {
    const auto& cp = CodePage::windows1252();
    bool all = true;
    EXPECT_EQ(cp.fromUtf8("Gr\u00FC\u00DFe \u20AC \u4E2D \U0001F600", &all), "Gr\xFC\xDF" "e \x80 ? ?");
    EXPECT_FALSE(all);
    EXPECT_EQ(cp.fromUtf8("plain", &all), "plain");
    EXPECT_TRUE(all);
    // Malformed UTF-8 cannot be mapped either.
    EXPECT_EQ(cp.fromUtf8("a\xFF" "b"), "a?b");
}

TEST(CodePageTest, NamesAndTheActivePage) {
    EXPECT_EQ(CodePage::byName("1252"), &CodePage::windows1252());
    EXPECT_EQ(CodePage::byName(" Windows-1252 "), &CodePage::windows1252());
    ASSERT_NE(CodePage::byName("iso-8859-15"), nullptr);
    EXPECT_EQ(CodePage::byName("iso-8859-15")->fromUtf8("\u20AC"), "\xA4");
    EXPECT_EQ(CodePage::byName("klingon"), nullptr);
    EXPECT_EQ(&CodePage::active(), &CodePage::windows1252());
}

TEST(Utf16Test, SurrogatePairSurvivesTheRoundTrip) {
    const std::string text = "A\U0001F600\u00FC\u20AC";
    const std::u16string w = utf8ToUtf16(text);
    ASSERT_EQ(w.size(), 5u);
    EXPECT_EQ(w[1], 0xD83D);
    EXPECT_EQ(w[2], 0xDE00);
    EXPECT_EQ(utf16ToUtf8(w), text);
    EXPECT_EQ(utf16ToLeBytes(u"A\u20AC"), std::string("A\0\xAC\x20", 4));
}

TEST(Utf16Test, MalformedInputBecomesReplacementCharacters) {
    struct Case {
        std::string in;
        std::u16string out;
    } cases[] = {
        {"\xC3", u"\uFFFD"},                // cut sequence
        {"\xC0\xAF", u"\uFFFD\uFFFD"},      // overlong
        {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},  // encoded surrogate
        {"a\x80" "b", u"a\uFFFD" "b"},      // stray continuation byte
    };
    for (const auto& c : cases) {
        EXPECT_EQ(utf8ToUtf16(c.in), c.out);
    }
    EXPECT_EQ(utf16ToUtf8(std::u16string(1, char16_t(0xD800))), "\uFFFD");
    EXPECT_EQ(utf16ToUtf8(std::u16string(1, char16_t(0xDC00)) + u"x"), "\uFFFDx");
}

// The position counted piece by piece agrees with utf8Length over the line of
// every prefix, however the text is cut into pieces (inside sequences too).
TEST(Utf8PositionTest, AgreesWithUtf8LengthOfEveryPrefix) {
    const std::string texts[] = {
        "ab\ncd",
        "\xC3\xA4\xE2\x82\xAC\xF0\x9F\x97\x93x",         // 2, 3 and 4 bytes
        "\xC3(\xE2\x82\n\xE2\x82x\xF0\x9F\x97",             // broken and cut-off sequences, one across a newline
        "\xC0\xAF\xED\xA0\x80\xF5\x80\x80\x80\x80\xFF\n\n",  // overlong, surrogate, beyond U+10FFFF, stray
    };
    for (const std::string& text : texts) {
        for (std::size_t end = 0; end <= text.size(); ++end) {
            const std::string_view before = std::string_view(text).substr(0, end);
            const std::size_t newline = before.rfind('\n');
            const std::size_t lineStart = newline == std::string_view::npos ? 0 : newline + 1;
            for (std::size_t piece = 1; piece <= 4; ++piece) {
                Utf8Position position;
                for (std::size_t from = 0; from < end; from += piece) position.feed(before.substr(from, piece));
                EXPECT_EQ(position.line(), 1 + static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n')));
                EXPECT_EQ(position.column(), utf8Length(before.substr(lineStart))) << end << ", pieces of " << piece;
            }
        }
    }
}

TEST(Utf16Test, FilesWithAByteOrderMark) {
    struct Case {
        std::string bytes;
        std::optional<std::string> text;  // none: not a UTF-16 file
        bool bigEndian;
        bool exact;
    };
    const Case cases[] = {
        {std::string("\xFF\xFE\x61\0=\0\xE4\0", 8), "a=\xC3\xA4", false, true},
        {std::string("\xFE\xFF\0a\0=\0\xE4", 8), "a=\xC3\xA4", true, true},
        {std::string("\xFF\xFE\x3D\xD8\x00\xDE", 6), "\xF0\x9F\x98\x80", false, true},  // a surrogate pair
        {std::string("\xFF\xFE\x3D\xD8\x61\0", 6), "\xEF\xBF\xBD\x61", false, false},   // an unpaired half
        {std::string("\xFF\xFE\x61\0\x62", 5), "a", false, false},                      // an odd last byte
        {std::string("\xFF\xFE", 2), "", false, true},
        {"a=1\n", std::nullopt, false, true},
        {"\xEF\xBB\xBF\x61=1\n", std::nullopt, false, true},
    };
    for (const Case& c : cases) {
        bool bigEndian = !c.bigEndian;
        bool exact = !c.exact;
        const std::optional<std::string> text = utf16FileText(c.bytes, &bigEndian, &exact);
        EXPECT_EQ(text, c.text);
        if (c.text) {
            EXPECT_EQ(bigEndian, c.bigEndian);
            EXPECT_EQ(exact, c.exact);
            if (c.exact) {
                EXPECT_EQ(utf16FileBytes(*text, bigEndian), c.bytes);
            }
        }
    }
}

TEST(FileTextTest, EachValueInItsOwnEncoding) {
    EXPECT_EQ(fileTextToUtf8("M\xFCller"), "M\xC3\xBCller");      // the code page
    EXPECT_EQ(fileTextToUtf8("M\xC3\xBCller"), "M\xC3\xBCller");  // UTF-8
    EXPECT_EQ(fileTextToUtf8("\xEF\xBF\xBD"), "\xEF\xBF\xBD");    // a replacement character is valid UTF-8
    EXPECT_EQ(utf8ToFileText("K\xC3\xB6ln", true), "K\xF6ln");
    EXPECT_EQ(utf8ToFileText("K\xC3\xB6ln", false), "K\xC3\xB6ln");
    EXPECT_EQ(utf8ToFileText("\xCE\xA9", true), "\xCE\xA9");              // not in the code page
    EXPECT_EQ(utf8ToFileText("\xC3\x83\xC2\xA9", true), "\xC3\x83\xC2\xA9");  // its bytes would read as UTF-8
}

TEST(CutTest, CutsCharactersNotBytes) {
    EXPECT_EQ(cutToChars("\u00FC\u00FC\u00FC", 2), "\u00FC\u00FC");
    EXPECT_EQ(cutToChars("ab", 5), "ab");
    EXPECT_EQ(cutToChars("abc", 0), "");
    EXPECT_EQ(cutToUnits(u"ab\U0001F600", 3), u"ab");  // the pair is not split
    EXPECT_EQ(cutToUnits(u"ab\U0001F600", 4), u"ab\U0001F600");
}

TEST(CaseTest, FoldingAndTrimming) {
    EXPECT_TRUE(equalsIgnoreCase("Resource Offset", "RESOURCE offset"));
    EXPECT_TRUE(equalsIgnoreCase("\u00DCbung", "\u00FCBUNG"));
    EXPECT_FALSE(equalsIgnoreCase("abc", "abcd"));
    EXPECT_EQ(toLowerText("C:/Proj/D\u00C9V"), "c:/proj/d\u00E9v");
    EXPECT_EQ(toUpperText("logo\u00E4.bmp"), "LOGO\u00C4.BMP");
    EXPECT_EQ(trimRight("ab \t\r\n"), "ab");
    EXPECT_EQ(trim("  a b  "), "a b");
}

}  // namespace
}  // namespace tarvik
