// The language text table record, byte for byte, in both classes: header,
// language names, the three cases of adding a text, and the layout that keeps
// every offset on the text stored for its ID.
#include "texts/multilanguage_text_table.h"

#include "app/tarvik_app.h"
#include "platform/text.h"
#include "support/logged_messages.h"
#include "ui/log_model.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace tarvik {
namespace {

using Bytes = std::vector<std::uint8_t>;

class TextTableTest : public ::testing::Test {
protected:
    void SetUp() override {
        theApp().Reset();
        CodePage::setActive(CodePage::windows1252());
    }

    template <typename Table>
    static Bytes Written(const Table& table) {
        Bytes out(table.Size(), 0xEE);
        LeWriter w(out);
        EXPECT_EQ(table.Write(w, 0), out.size());
        return out;
    }

    // The expected 128-byte header, as the record table gives it.
    static Bytes Header(std::uint32_t id, std::uint32_t length, const std::string& nameBytes, std::uint32_t fontId,
                        std::uint8_t index, std::uint16_t primary, std::uint16_t sub) {
        Bytes h(128, 0);
        auto put32 = [&](std::size_t at, std::uint32_t v) {
            for (int i = 0; i < 4; ++i) {
                h[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
            }
        };
        put32(0, id);
        h[4] = 6;  // type code, u16
        put32(8, length);
        for (std::size_t i = 0; i < nameBytes.size(); ++i) {
            h[12 + i] = static_cast<std::uint8_t>(nameBytes[i]);
        }
        put32(116, fontId);
        h[120] = index;
        h[122] = static_cast<std::uint8_t>(primary);
        h[123] = static_cast<std::uint8_t>(primary >> 8);
        h[124] = static_cast<std::uint8_t>(sub);
        h[125] = static_cast<std::uint8_t>(sub >> 8);
        return h;
    }

    LogCapture m_log;
};

TEST_F(TextTableTest, ThreeCharacterText8Bit) {
    CMultilanguagetexttable t;
    t.SetHeader(theApp().m_HdrTemplate, theApp().NextSystemId());
    t.SetLanguageIndex(0);
    t.SetLanguageCode(0x0407);
    t.SetFontId(0);
    EXPECT_EQ(t.AddText(5, "abc"), 0u);
    EXPECT_EQ(t.Size(), 132u);
    EXPECT_EQ(t.Lookup(5), 0u);
    EXPECT_FALSE(t.Lookup(6).has_value());

    Bytes expected = Header(8000001, 132, "Deutsch(Deutschland)", 0, 0, 0x07, 1);
    for (std::uint8_t b : {'a', 'b', 'c', '\0'}) {
        expected.push_back(b);
    }
    EXPECT_EQ(Written(t), expected);
    EXPECT_EQ(m_log.ProgressLines(),
              std::vector<std::string>{"  ... Texttabelle Sprache '(8000001) Deutsch(Deutschland)' erzeugt"});
}

TEST_F(TextTableTest, ThreeCharacterTextUtf16) {
    CMultilanguagetexttableW t;
    t.SetHeader(theApp().m_HdrTemplate, theApp().NextSystemId());
    t.SetLanguageIndex(2);
    t.SetLanguageCode(0x0C07);  // sublanguage 3
    t.SetFontId(0x11223344);
    EXPECT_EQ(t.AddText(5, u"a\u00E4\u20AC"), 0u);
    EXPECT_EQ(t.Size(), 136u);
    EXPECT_EQ(t.Lookup(5), 0u);

    // Name in the code page: "(Österreich)" with Ö as 0xD6.
    Bytes expected = Header(8000001, 136, "Deutsch(\xD6sterreich)", 0x11223344, 2, 0x07, 3);
    for (std::uint8_t b : {0x61, 0x00, 0xE4, 0x00, 0xAC, 0x20, 0x00, 0x00}) {
        expected.push_back(b);
    }
    EXPECT_EQ(Written(t), expected);
}

TEST_F(TextTableTest, LanguageNames) {
    struct Case {
        std::uint16_t code;
        const char* name;  // UTF-8
    };
    const Case cases[] = {
        {0x0407, "Deutsch(Deutschland)"}, {0x0409, "Englisch(USA)"}, {0x0416, "Portugisisch(Brasilien)"},
        {0x0401, "NEUTRAL LANGUAGE"},     {0x0000, "Neutral"},       {0x0807, "Deutsch(Schweiz)"},
        {0x0C0C, "Französisch(Kanada)"},  {0x1C09, "Englisch"},  // sublanguage 7 is not listed: nothing added
        {0x001D, "Schwedisch"},           {0x0424, "Slowenisch"},    {0x0425, "NEUTRAL LANGUAGE"},
        {0xFFFF, "NEUTRAL LANGUAGE"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LanguageName(c.code), c.name) << std::hex << c.code;
        CMultilanguagetexttable t;
        t.SetLanguageCode(c.code);
        EXPECT_EQ(t.Name(), c.name);
        EXPECT_EQ(t.PrimaryLanguage(), c.code & 0x3FF);
        EXPECT_EQ(t.SubLanguage(), c.code >> 10);
    }
}

TEST_F(TextTableTest, NameTextKeptAndOffsetsUnmoved) {
    CMultilanguagetexttable t;
    t.SetHeader(theApp().m_HdrTemplate, theApp().NextSystemId());
    EXPECT_EQ(t.AddText(0xFFFFFFFF, "Meine Sprache"), 0u);
    t.SetLanguageCode(0x0409);
    EXPECT_EQ(t.Name(), "Meine Sprache");
    EXPECT_TRUE(m_log.ProgressLines().empty());
    EXPECT_EQ(t.AddText(7, "xy"), 0u);
    EXPECT_EQ(t.AddText(8, "z"), 3u);
    EXPECT_FALSE(t.Lookup(0xFFFFFFFF).has_value());

    Bytes expected = Header(8000001, 136, "Meine Sprache", 0, 0, 0x09, 1);
    for (std::uint8_t b : {'x', 'y', '\0', 'z', '\0', '\0', '\0', '\0'}) {
        expected.push_back(b);
    }
    EXPECT_EQ(Written(t), expected);
}

TEST_F(TextTableTest, NameTextCutTo100Characters) {
    CMultilanguagetexttableW t;
    std::u16string name(99, u'x');
    name += u"\u00FCyz";  // the 100th character is ü, 0xFC in the code page
    t.AddText(0xFFFFFFFF, name);
    t.AddText(1, u"a");
    const Bytes out = Written(t);
    for (std::size_t i = 0; i < 99; ++i) {
        ASSERT_EQ(out[12 + i], 'x') << i;
    }
    EXPECT_EQ(out[111], 0xFC);
    EXPECT_EQ(out[112], 0x00);
}

TEST_F(TextTableTest, ReservedIdZeroNotStored) {
    CMultilanguagetexttable t;
    EXPECT_EQ(t.AddText(1, "ab"), 0u);
    EXPECT_EQ(t.AddText(0, "f\xFCr"), 3u);  // code page bytes: "für"
    EXPECT_EQ(t.AddText(2, "c"), 3u);
    EXPECT_FALSE(t.Lookup(0).has_value());
    EXPECT_EQ(t.Size(), 128u + 8u);
    ASSERT_EQ(m_log.MessageLines().size(), 1u);
    EXPECT_EQ(m_log.MessageLines()[0].data->m_nCode, 19);
    EXPECT_EQ(m_log.MessageLines()[0].strText, "RG0019: Der Text 'für' wurde einer reservierten ID zugewiesen !");
    EXPECT_EQ(m_log.MessageLines()[0].data->m_strContext, "");
    EXPECT_EQ(test::NumberedMessageNotes(m_log), (std::vector<std::pair<int, std::string>>{{19, "text 0 'für'"}}));
}

// A second text under an ID: RG0020 names the text stored before; the block
// keeps both texts, each at the offset recorded for it, and the ID now finds
// the newer one. The texts after it keep their offsets whatever the lengths.
TEST_F(TextTableTest, SecondTextUnderAnIdEveryOffsetOnItsText) {
    CMultilanguagetexttableW t;
    EXPECT_EQ(t.AddText(10, u"kurz"), 0u);
    EXPECT_EQ(t.AddText(11, u"B"), 10u);
    EXPECT_EQ(t.AddText(10, u"viel l\u00E4nger"), 14u);
    EXPECT_EQ(t.AddText(12, u"C"), 38u);
    ASSERT_EQ(m_log.MessageLines().size(), 1u);
    EXPECT_EQ(m_log.MessageLines()[0].data->m_nCode, 20);
    EXPECT_EQ(m_log.MessageLines()[0].strText, "RG0020: Die ID '10' wurde schon an den Text 'kurz' vergeben !");
    EXPECT_EQ(test::NumberedMessageNotes(m_log), (std::vector<std::pair<int, std::string>>{{20, "text 10 'kurz'"}}));

    const Bytes out = Written(t);
    EXPECT_EQ(out.size(), 128u + 44u);
    auto textAt = [&](std::uint32_t offset) {
        LeReader r(out);
        return r.fixedTextW(128 + offset, (out.size() - 128 - offset) / 2);
    };
    EXPECT_EQ(textAt(*t.Lookup(10)), u"viel l\u00E4nger");
    EXPECT_EQ(textAt(*t.Lookup(11)), u"B");
    EXPECT_EQ(textAt(*t.Lookup(12)), u"C");
    EXPECT_EQ(textAt(0), u"kurz");
}

TEST_F(TextTableTest, SignedDecimalIdInMessage) {
    CMultilanguagetexttable t;
    t.AddText(0x80000000u, "a");
    t.AddText(0x80000000u, "b");
    ASSERT_EQ(m_log.MessageLines().size(), 1u);
    EXPECT_EQ(m_log.MessageLines()[0].strText, "RG0020: Die ID '-2147483648' wurde schon an den Text 'a' vergeben !");
}

TEST_F(TextTableTest, EmptyTableIsHeaderOnly) {
    CMultilanguagetexttable t;
    t.SetHeader(theApp().m_HdrTemplate, theApp().NextSystemId());
    EXPECT_EQ(t.Size(), 128u);
    EXPECT_EQ(Written(t), Header(8000001, 128, "NEUTRAL LANGUAGE", 0, 0, 0, 0));
}

// IDs that arrive out of order after ascending ones: every ID still finds its
// last text, in both classes, and RG0020 names the text stored before, also
// for an ID first stored while the order was still ascending.
TEST_F(TextTableTest, IdsOutOfOrderAfterAscendingOnes) {
    struct Add {
        std::uint32_t id;
        const char* text;
        std::uint32_t offset;  // in the 8-bit table; twice that in the UTF-16 table
    };
    const Add adds[] = {{20, "A", 0}, {30, "Bb", 2}, {10, "C", 5}, {30, "Dd", 7}, {25, "E", 10}, {10, "F", 12}};
    CMultilanguagetexttable narrow;
    CMultilanguagetexttableW wide;
    for (const Add& a : adds) {
        const std::string text = a.text;
        EXPECT_EQ(narrow.AddText(a.id, text), a.offset) << a.id;
        EXPECT_EQ(wide.AddText(a.id, std::u16string(text.begin(), text.end())), 2 * a.offset) << a.id;
    }
    const std::pair<std::uint32_t, std::uint32_t> found[] = {{20, 0}, {30, 7}, {10, 12}, {25, 10}};
    for (const auto& [id, offset] : found) {
        EXPECT_EQ(narrow.Lookup(id), offset) << id;
        EXPECT_EQ(wide.Lookup(id), 2 * offset) << id;
    }
    EXPECT_FALSE(narrow.Lookup(15).has_value());
    EXPECT_FALSE(wide.Lookup(31).has_value());
    const std::vector<std::string> once = {"RG0020: Die ID '30' wurde schon an den Text 'Bb' vergeben !",
                                           "RG0020: Die ID '10' wurde schon an den Text 'C' vergeben !"};
    ASSERT_EQ(m_log.MessageLines().size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(m_log.MessageLines()[i].strText, once[i / 2]) << i;  // each message from both tables
    }
    EXPECT_EQ(Written(narrow).size(), 128u + 16u);
    const Bytes out = Written(wide);
    EXPECT_EQ(out.size(), 128u + 28u);
    LeReader r(out);
    EXPECT_EQ(r.fixedTextW(128 + 14, 3), u"Dd");
}

}  // namespace
}  // namespace tarvik
