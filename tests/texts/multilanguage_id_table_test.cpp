// The multilanguage section: text preparation, both passes with their checks
// and messages, the ID table record and the whole section, byte for byte.
#include "texts/multilanguage_id_table.h"

#include "app/tarvik_app.h"
#include "plant/logid_table.h"
#include "platform/text.h"
#include "services/project_model.h"
#include "ui/log_model.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tarvik {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Expected bytes, built field by field as the record tables give them.
struct Expect {
    Bytes b;
    Expect& u8(std::uint8_t v) {
        b.push_back(v);
        return *this;
    }
    Expect& u16(std::uint16_t v) { return u8(v & 0xFF).u8(v >> 8); }
    Expect& u32(std::uint32_t v) { return u16(v & 0xFFFF).u16(v >> 16); }
    Expect& zeros(std::size_t n) {
        b.insert(b.end(), n, 0);
        return *this;
    }
    Expect& text(std::string_view bytes) {
        b.insert(b.end(), bytes.begin(), bytes.end());
        return *this;
    }
    // A text table header: ID, type 6, length, name, font 0, index, primary, sub.
    Expect& tableHeader(std::uint32_t id, std::uint32_t length, std::string_view name, std::uint8_t index,
                        std::uint16_t primary, std::uint16_t sub) {
        u32(id).u16(6).u16(0).u32(length);
        text(name).zeros(101 - name.size()).zeros(3);
        u32(0).u8(index).u8(0).u16(primary).u16(sub).u16(0);
        return *this;
    }
};

LangText T(std::uint32_t id, std::uint16_t lang, std::u16string text, std::uint16_t logId = 0) {
    return LangText{id, lang, std::move(text), logId};
}

class IdTableTest : public ::testing::Test {
protected:
    void SetUp() override {
        theApp().Reset();
        CodePage::setActive(CodePage::windows1252());
    }

    static Bytes Written(CMultilanguageidtableReader& reader, std::uint32_t offset = 1000) {
        Bytes out(reader.Size(), 0xEE);
        LeWriter w(out);
        EXPECT_EQ(reader.Write(w, offset), offset + out.size());
        return out;
    }

    std::vector<int> Codes() const {
        std::vector<int> codes;
        for (const auto& m : m_log.MessageLines()) {
            codes.push_back(m.data ? m.data->m_nCode : -1);
        }
        return codes;
    }

    LogCapture m_log;
    CLogIDTableReader m_logIds{theApp()};
    std::unique_ptr<ProjectModel> m_project = CreateProjectModel();
};

TEST(PrepareText, CutAndEscapes) {
    struct Case {
        std::u16string in;
        std::u16string out;
    };
    const Case cases[] = {
        {u"a\\nb", u"a\nb"},     // backslash n between two words: two lines
        {u"a\\\\nb", u"a\\nb"},  // a, backslash, backslash, n, b: a, backslash, n, b
        {u"\\nx", u"\nx"},       // also at the very start
        {u"x\\n", u"x\n"},       // and at the end
        {u"\\n\\n", u"\n\n"},
        {u"a\\\\\\nb", u"a\\\\nb"},  // three backslashes and n: two backslashes and n
        {u"a\\\\n\\nb", u"a\\n\nb"},
        {u"C:\\temp\\x", u"C:\\temp\\x"},  // other backslashes stay
        {u"a\\", u"a\\"},
        {u"ab\0cd", u"ab"},  // the record's text ends at its zero
        {u"", u""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PrepareText(c.in), c.out) << utf16ToUtf8(c.in);
    }
}

TEST(PrepareText, CutTo255BeforeTheEscapes) {
    // 300 characters with an escape at 254-255: the cut splits it, so it stays a backslash.
    std::u16string in(254, u'x');
    in += u"\\n";
    in += std::u16string(300 - in.size(), u'y');
    const std::u16string out = PrepareText(in);
    ASSERT_EQ(out.size(), 255u);
    EXPECT_EQ(out.back(), u'\\');

    // With the escape inside the first 255 the result is one shorter.
    std::u16string early = u"\\n" + std::u16string(298, u'z');
    EXPECT_EQ(PrepareText(early), u"\n" + std::u16string(253, u'z'));
}

TEST(PrepareText, CutKeepsSurrogatePairsWhole) {
    std::u16string in(254, u'x');
    in += u"\U0001F600";  // units 254 and 255
    EXPECT_EQ(PrepareText(in), std::u16string(254, u'x'));
}

TEST_F(IdTableTest, DefaultLanguageOnlyWholeSection) {
    CMultilanguageidtableReader reader(theApp(), *m_project, m_logIds, false);
    ASSERT_EQ(reader.Generate({T(1, 0x0407, u"Ein"), T(2, 0x0407, u"T\u00FCr")}, {}), 1);

    Expect e;
    // ID table record: 28 + 3 rows of 8.
    e.u32(8000001).u16(5).u16(0).u32(52);
    e.u8(1).u8(0).u16(0).u32(2000001).u32(2000002).u16(3).u16(8);
    e.u32(2000001).u32(0);
    e.u32(2000002).u32(4);
    e.u32(0).u32(0);
    // Text table of the default language: "Ein\0" "T\xFCr\0" = 8 bytes.
    e.tableHeader(8000002, 136, "Deutsch(Deutschland)", 0, 7, 1);
    e.text(std::string("Ein\0T\xFCr\0", 8));
    EXPECT_EQ(reader.Size(), 52u + 136u);
    EXPECT_EQ(Written(reader), e.b);
    EXPECT_TRUE(m_log.MessageLines().empty());
    EXPECT_EQ(m_log.ProgressLines(), (std::vector<std::string>{
                                         "Generierte Multisprachen :",
                                         "  ... Texttabelle Sprache '(8000002) Deutsch(Deutschland)' erzeugt",
                                         "  ... OK",
                                     }));
}

// Default German, then English, French and English again: four tables (the
// second English run is a language of its own), rows for IDs of one language
// only, 0xFFFFFFFF where a language lacks the text.
TEST_F(IdTableTest, OtherLanguagesUnicode) {
    CMultilanguageidtableReader reader(theApp(), *m_project, m_logIds, true);
    ASSERT_EQ(reader.Generate(
                  {T(1, 0x0407, u"Ja"), T(3, 0x0407, u"Nur deutsch")},
                  {T(1, 0x0409, u"Yes"), T(2, 0x0409, u"Only English"), T(1, 0x040C, u"Oui"), T(1, 0x0409, u"Yeah")}),
              1);
    ASSERT_EQ(reader.TableCount(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(reader.Table(i).LanguageIndex(), i);
        EXPECT_EQ(reader.Table(i).ResourceId(), 8000002 + i);
    }
    EXPECT_EQ(reader.Table(3).Name(), "Englisch(USA)");
    EXPECT_EQ(reader.Table(2).PrimaryLanguage(), 0x0C);

    const Bytes out = Written(reader);
    Expect e;
    // 3 distinct IDs + closing row, 20 bytes each.
    e.u32(8000001).u16(5).u16(0).u32(28 + 4 * 20);
    e.u8(4).u8(0).u16(1).u32(2000001).u32(2000003).u16(4).u16(20);
    e.u32(2000001).u32(0).u32(0).u32(0).u32(0);
    e.u32(2000002).u32(0xFFFFFFFF).u32(8).u32(0xFFFFFFFF).u32(0xFFFFFFFF);
    e.u32(2000003).u32(6).u32(0xFFFFFFFF).u32(0xFFFFFFFF).u32(0xFFFFFFFF);
    e.zeros(20);
    ASSERT_GE(out.size(), e.b.size());
    EXPECT_EQ(Bytes(out.begin(), out.begin() + e.b.size()), e.b);

    // The four tables follow one after the other; table 3 holds "Yeah".
    std::size_t at = 108;
    for (std::size_t i = 0; i < 4; ++i) {
        LeReader r(out);
        EXPECT_EQ(r.u32(at), 8000002 + i);
        EXPECT_EQ(r.u16(at + 4), 6);
        EXPECT_EQ(r.u8(at + 120), i);
        if (i == 3) {
            EXPECT_EQ(r.fixedTextW(at + 128, 5), u"Yeah");
        }
        at += r.u32(at + 8);
    }
    EXPECT_EQ(at, out.size());
    EXPECT_EQ(reader.Size(), out.size());
}

TEST_F(IdTableTest, RepeatedDefaultIdOneRowMessage15EachTime) {
    CMultilanguageidtableReader reader(theApp(), *m_project, m_logIds, false);
    ASSERT_EQ(reader.Generate({T(4, 0x0407, u"a"), T(4, 0x0407, u"b"), T(4, 0x0407, u"c")}, {}), 1);
    EXPECT_EQ(reader.IdList(), std::vector<std::uint32_t>{2000004});
    // Each repetition: the table's RG0020, then message 15.
    EXPECT_EQ(Codes(), (std::vector<int>{20, 15, 20, 15}));
    EXPECT_EQ(m_log.MessageLines()[1].strText,
              "RG0015: Der ID Eintrag '2000004' ist in der default Sprache mehrfach vorhanden !");
    const Bytes out = Written(reader);
    LeReader r(out);
    EXPECT_EQ(r.u16(24), 2);             // one row and the closing row
    EXPECT_EQ(r.u32(28 + 4), 4u);        // the row points at the last text, "c"
    EXPECT_EQ(r.u8(44 + 128 + 4), 'c');  // table record at 28 + 2 * 8
}

TEST_F(IdTableTest, EuroSignIn8BitMode) {
    CMultilanguageidtableReader reader(theApp(), *m_project, m_logIds, false);
    ASSERT_EQ(reader.Generate({T(1, 0x0407, u"5 \u20AC")}, {T(1, 0x0409, u"\u20AC 5")}), 1);
    EXPECT_EQ(Codes(), std::vector<int>{37});
    EXPECT_EQ(m_log.MessageLines()[0].strText, "RG0037: Der Text ID Eintrag '2000001' enthält Unicode-Zeichnen!");
    const Bytes out = Written(reader);
    const std::size_t table0 = 28 + 2 * 12;
    EXPECT_EQ(Bytes(out.begin() + table0 + 128, out.begin() + table0 + 132), (Bytes{'5', ' ', 0x80, 0}));
    const std::size_t table1 = table0 + 132;
    EXPECT_EQ(Bytes(out.begin() + table1 + 128, out.begin() + table1 + 132), (Bytes{0x80, ' ', '5', 0}));
}

TEST_F(IdTableTest, CharacterCheckOnlyIn8BitMode) {
    CMultilanguageidtableReader reader(theApp(), *m_project, m_logIds, true);
    ASSERT_EQ(reader.Generate({T(1, 0x0407, u"5 \u20AC")}, {}), 1);
    EXPECT_TRUE(m_log.MessageLines().empty());
}

TEST_F(IdTableTest, NoDefaultTextNoSection) {
    CMultilanguageidtableReader reader(theApp(), *m_project, m_logIds, false);
    EXPECT_EQ(reader.Generate({}, {T(1, 0x0409, u"Yes")}), 0);
    EXPECT_EQ(reader.Size(), 0u);
    Bytes none;
    LeWriter w(none);
    EXPECT_EQ(reader.Write(w, 400), 400u);
    EXPECT_EQ(reader.TableCount(), 0u);
    EXPECT_EQ(m_log.ProgressLines(), (std::vector<std::string>{
                                         "Generierte Multisprachen :",
                                         "  ... es wurden keine mehrsprachigen Texte verwendet !",
                                     }));
}

TEST_F(IdTableTest, IdsZeroAndAllBitsNeverGetARow) {
    CMultilanguageidtableReader reader(theApp(), *m_project, m_logIds, false);
    const std::uint32_t toZero = 0u - 2000000u;  // + offset wraps to 0
    const std::uint32_t toAllBits = toZero - 1;  // + offset is 0xFFFFFFFF
    ASSERT_EQ(
        reader.Generate({T(toAllBits, 0x0407, u"Mein Deutsch"), T(toZero, 0x0407, u"weg"), T(9, 0x0407, u"x")}, {}), 1);
    EXPECT_EQ(reader.IdList(), std::vector<std::uint32_t>{2000009});
    EXPECT_EQ(reader.Table(0).Name(), "Mein Deutsch");  // a name text wins also after the code's name
    EXPECT_EQ(Codes(), std::vector<int>{19});
}

TEST_F(IdTableTest, LogicalIdsOfDefaultTextsOnly) {
    CMultilanguageidtableReader reader(theApp(), *m_project, m_logIds, false);
    ASSERT_EQ(reader.Generate({T(1, 0x0407, u"a", 11), T(2, 0x0407, u"b", 12), T(3, 0x0407, u"c", 0)},
                              {T(4, 0x0409, u"d", 14)}),
              1);
    ASSERT_EQ(m_logIds.Tables().size(), 1u);
    const CLogIDTable& t = m_logIds.Tables()[0];
    EXPECT_EQ(t.m_nKind, 6);
    ASSERT_EQ(t.m_aEntries.size(), 2u);
    EXPECT_EQ(t.m_aEntries[0].m_nLogID, 11);
    EXPECT_EQ(t.m_aEntries[0].m_nProjectNumber, 1u);  // without the text ID offset
    EXPECT_EQ(t.m_aEntries[1].m_nLogID, 12);
    EXPECT_EQ(t.m_aEntries[1].m_nProjectNumber, 2u);
}

TEST_F(IdTableTest, TextExistsAndSortedIds) {
    CMultilanguageidtableReader reader(theApp(), *m_project, m_logIds, false);
    ASSERT_EQ(reader.Generate({T(5, 0x0407, u"a"), T(7, 0x0407, u"b")}, {T(9, 0x0409, u"c"), T(1, 0x0409, u"d")}), 1);
    EXPECT_EQ(reader.IdList(), (std::vector<std::uint32_t>{2000001, 2000005, 2000007, 2000009}));
    EXPECT_TRUE(reader.TextExists(1));
    EXPECT_TRUE(reader.TextExists(7));
    EXPECT_FALSE(reader.TextExists(6));
    EXPECT_FALSE(reader.TextExists(2000005));
}

// The bounds are the first and the last default-language text delivered; rows
// of texts that only another language has below or above them stay in the table.
TEST_F(IdTableTest, BoundsAreTheFirstAndLastDefaultLanguageText) {
    CMultilanguageidtableReader reader(theApp(), *m_project, m_logIds, false);
    ASSERT_EQ(reader.Generate({T(5, 0x0407, u"a"), T(7, 0x0407, u"b")}, {T(9, 0x0409, u"c"), T(1, 0x0409, u"d")}), 1);
    const Bytes out = Written(reader);
    LeReader r(out);
    EXPECT_EQ(r.u32(16), 2000005u);
    EXPECT_EQ(r.u32(20), 2000007u);
    EXPECT_EQ(r.u16(24), 5);  // four rows and the closing row
    EXPECT_EQ(r.u32(28), 2000001u);
    EXPECT_EQ(r.u32(28 + 3 * 12), 2000009u);
}

TEST_F(IdTableTest, MoreThan255LanguagesReported) {
    std::vector<LangText> others;
    for (std::uint16_t lang = 1; lang <= 256; ++lang) {  // 256 other languages: 257 tables
        others.push_back(T(1, lang, u"x"));
    }
    CMultilanguageidtableReader reader(theApp(), *m_project, m_logIds, false);
    ASSERT_EQ(reader.Generate({T(1, 0x0407, u"a")}, others), 1);
    EXPECT_EQ(Codes(), std::vector<int>{9999});
    const Bytes out = Written(reader);
    LeReader r(out);
    EXPECT_EQ(r.u8(12), 255);
    EXPECT_EQ(r.u16(26), 4 + 4 * 255);
    // Exactly 255 tables follow the ID table.
    std::size_t at = r.u32(8);
    int tables = 0;
    while (at < out.size()) {
        EXPECT_EQ(r.u8(at + 120), tables);
        at += r.u32(at + 8);
        ++tables;
    }
    EXPECT_EQ(tables, 255);
}

TEST_F(IdTableTest, MoreThan65534IdsReported) {
    std::vector<LangText> texts;
    for (std::uint32_t id = 1; id <= 65535; ++id) {
        texts.push_back(T(id, 0x0407, u"t"));
    }
    CMultilanguageidtableReader reader(theApp(), *m_project, m_logIds, false);
    ASSERT_EQ(reader.Generate(texts, {}), 1);
    EXPECT_EQ(Codes(), std::vector<int>{9999});
    EXPECT_EQ(reader.IdList().size(), 65534u);
    EXPECT_FALSE(reader.TextExists(65535));
    const Bytes out = Written(reader);
    LeReader r(out);
    EXPECT_EQ(r.u16(24), 65535);
    EXPECT_EQ(r.u32(20), 2065535u);  // the last default-language text delivered
    EXPECT_EQ(r.u32(8), 28u + 65535u * 8u);
}

// In 8-bit mode a character beyond the code page becomes "?": a surrogate pair
// as one character, an unpaired surrogate as one too.
TEST_F(IdTableTest, SurrogatesIn8BitMode) {
    struct Case {
        std::u16string text;
        Bytes bytes;  // in the table, terminator included
    };
    const std::vector<Case> cases = {
        {u"a\U0001F600b", {'a', '?', 'b', 0}},
        {std::u16string{u'x', char16_t(0xD83D)}, {'x', '?', 0}},
        {std::u16string{char16_t(0xDE00), u'y'}, {'?', 'y', 0}},
        {std::u16string{char16_t(0xDE00), char16_t(0xD83D)}, {'?', '?', 0}},
        {u"\u00E4\u20AC", {0xE4, 0x80, 0}},
    };
    for (const Case& c : cases) {
        theApp().Reset();
        CMultilanguageidtableReader reader(theApp(), *m_project, m_logIds, false);
        ASSERT_EQ(reader.Generate({T(1, 0x0407, c.text)}, {T(1, 0x0409, c.text)}), 1);
        const Bytes out = Written(reader);
        const std::size_t first = 28 + 2 * 12;  // behind the ID table of one row
        for (const std::size_t table : {first, first + reader.Table(0).Size()}) {
            EXPECT_EQ(Bytes(out.begin() + table + 128, out.begin() + table + 128 + c.bytes.size()), c.bytes);
        }
    }
}

// IDs that only other languages have, in two languages and out of order: one
// row each, every language's offset on its own text.
TEST_F(IdTableTest, IdsOnlyInOtherLanguagesOneRowEach) {
    CMultilanguageidtableReader reader(theApp(), *m_project, m_logIds, true);
    ASSERT_EQ(reader.Generate({T(5, 0x0407, u"a")}, {T(9, 0x0409, u"b"), T(1, 0x0409, u"c"), T(1, 0x040C, u"d"),
                                                     T(3, 0x040C, u"e"), T(9, 0x040C, u"f"), T(5, 0x040C, u"g")}),
              1);
    EXPECT_EQ(reader.IdList(), (std::vector<std::uint32_t>{2000001, 2000003, 2000005, 2000009}));
    EXPECT_TRUE(m_log.MessageLines().empty());
    const std::vector<std::vector<std::optional<std::uint32_t>>> offsets = {
        {std::nullopt, std::nullopt, 0u, std::nullopt},  // default language
        {4u, std::nullopt, std::nullopt, 0u},            // 0x0409
        {0u, 4u, 12u, 8u},                               // 0x040C
    };
    ASSERT_EQ(reader.TableCount(), 3u);
    for (std::size_t t = 0; t < 3; ++t) {
        for (std::size_t i = 0; i < 4; ++i) {
            EXPECT_EQ(reader.Table(t).Lookup(reader.IdList()[i]), offsets[t][i]) << t << " " << i;
        }
    }
    const Bytes out = Written(reader);
    LeReader r(out);
    EXPECT_EQ(r.u16(24), 5);  // four rows and the closing row
    for (std::size_t i = 0; i < 4; ++i) {
        const std::size_t row = 28 + 16 * i;
        EXPECT_EQ(r.u32(row), reader.IdList()[i]);
        for (std::size_t t = 0; t < 3; ++t) {
            EXPECT_EQ(r.u32(row + 4 + 4 * t), offsets[t][i].value_or(0xFFFFFFFF)) << t << " " << i;
        }
    }
}

}  // namespace
}  // namespace tarvik
