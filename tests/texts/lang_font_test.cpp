// The device font section over real settings files and a real font list: the
// mapping of Device.Set [Fonts] for the languages that Project.Set enables,
// sorted by language and font, and the one record.
#include "texts/lang_font.h"
#include "app/tarvik_app.h"
#include "graphics/font_section.h"
#include "graphics/font_test_support.h"
#include "plant/logid_table.h"
#include "platform/le.h"
#include "ui/log_model.h"

#include <gtest/gtest.h>

namespace tarvik {
namespace {

// Runs the font list and the language font reader over small settings texts and checks the
// entries, record bytes, messages and progress lines that come out. LangFontRun writes the font
// files and both settings sections, generates the font list and then lets the reader resolve names
// against it, so a test needs just the two section texts. The expected IDs follow from the list
// below: a font with id n gets 7000000 + n, so Arial is 7000001 and Times_DE is 7000004.
constexpr const char* kFonts = R"({"fonts": [
  {"id": 1, "file": "Arial.fnt"}, {"id": 2, "file": "Arial_DE.fnt"},
  {"id": 3, "file": "Times.fnt"}, {"id": 4, "file": "Times_DE.fnt"}]})";

// A run of the font list and the language fonts over the two settings sections.
struct LangFontRun {
    // The order matters: files and settings must exist before Generate(), and Read() takes the
    // generated list to turn font names into IDs. The section headers are added here, so callers
    // pass bare lines, each ended by a newline.
    LangFontRun(const std::string& mapping, const std::string& languages) : p(kFonts) {
        // All four fonts share the same raster bytes, so they differ just in name and ID.
        const std::string raster = test::FileBytes(WriteRasterFontFile(test::PatternDrawing(8, 8, 32, 33)));
        for (const char* name : {"Arial", "Arial_DE", "Times", "Times_DE"}) {
            p.Write(std::string("Fonts/") + name + ".fnt", raster);
        }
        p.Write("Device.Set", "[Fonts]\n" + mapping);
        p.WriteProjectSet("[Languages/Fonts]\n" + languages);
        fonts.Generate();
        result = reader.Read(fonts);
    }
    std::vector<std::uint8_t> Record() {
        // Filling with 0xFF exposes padding the writer leaves untouched, since the expected
        // records hold zeros there.
        std::vector<std::uint8_t> b(reader.Size(), 0xFF);
        LeWriter w(b);
        // The 40 is a running offset: Write() returns it advanced by the record size, while the
        // bytes still start at the front of the buffer. EXPECT is used because ASSERT cannot
        // return from a non-void function.
        EXPECT_EQ(reader.Write(w, 40), 40 + b.size());
        return b;
    }
    std::vector<std::pair<int, std::string>> Messages() const {
        std::vector<std::pair<int, std::string>> out;
        for (const MessageLine& m : log.MessageLines()) {
            // Drops the first eight characters of the message text; substr throws if a text is
            // shorter than that.
            out.emplace_back(m.data->m_nCode, m.strText.substr(8));
        }
        return out;
    }

    // Members are built in this order, and fonts takes logIds and the model of p, so both must
    // stay declared above it.
    test::FontProject p;
    LogCapture log;
    CLogIDTableReader logIds{theApp()};
    CResFontList fonts{theApp(), logIds, p.model()};
    CLangFontReader reader{theApp()};
    // The return value of Read(): 1 even when no entry results, 0 when the language section cannot
    // be read.
    int result = 0;
};

TEST(LangFontTest, OneMappingForAnEnabledLanguageGivesA28ByteRecord) {
    LangFontRun run("1031-ARIAL=ARIAL_DE\n", "1031=1\n");
    EXPECT_EQ(run.result, 1);
    EXPECT_TRUE(run.Messages().empty());
    ASSERT_EQ(run.reader.Size(), 28u);
    const std::vector<std::uint8_t> b = run.Record();
    const std::vector<std::uint8_t> expected = {
        0x80, 0x9F, 0xD5, 0x00,  // resource ID 14000000
        0x0F, 0x00, 0x00, 0x00,  // type code 15, 0
        0x1C, 0x00, 0x00, 0x00,  // record length 28
        0x01, 0x00, 0x00, 0x00,  // n = 1, 0
        0xC1, 0xCF, 0x6A, 0x00,  // font ID 7000001
        0x07, 0x04, 0x00, 0x00,  // language 1031, 0
        0xC2, 0xCF, 0x6A, 0x00,  // device font ID 7000002
    };
    EXPECT_EQ(b, expected);
    EXPECT_NE(std::find(run.log.ProgressLines().begin(), run.log.ProgressLines().end(),
                        " ...  (LangID=1031;Font=ARIAL) DeviceFont=ARIAL_DE"),
              run.log.ProgressLines().end());
}

TEST(LangFontTest, LanguageNotEnabledGivesNoRecord) {
    // The value must be exactly 1: 01 does not enable the language, and a later 1031=0 overrides
    // an earlier 1031=1.
    for (const char* languages : {"1031=0\n", "1033=1\n", "", "1031=01\n", "1031=1\n1031=0\n"}) {
        SCOPED_TRACE(languages);
        LangFontRun run("1031-ARIAL=ARIAL_DE\n", languages);
        EXPECT_EQ(run.result, 1);
        EXPECT_TRUE(run.reader.Entries().empty());
        EXPECT_EQ(run.reader.Size(), 0u);
        // Without entries not even the 16-byte header is written, so an empty buffer suffices and
        // the offset stays 40.
        std::vector<std::uint8_t> none;
        LeWriter w(none);
        EXPECT_EQ(run.reader.Write(w, 40), 40u);
    }
}

TEST(LangFontTest, EntriesSortedByLanguageThenFont) {
    // Eight lines give five entries: one is replaced, and the two with no dash or an unknown font
    // are dropped without a message. Default maps to font ID 7999999 and so sorts behind the
    // listed fonts.
    LangFontRun run(
        "1033-TIMES=TIMES_DE\n"
        "1031-TIMES=TIMES_DE\n"
        "1033-ARIAL=ARIAL_DE\n"
        "1031-ARIAL=ARIAL_DE\n"
        "1031-Arial=TIMES\n"    // the same language and font: the later line holds
        "1031ARIAL=TIMES\n"     // no "-"
        "1031-COURIER=ARIAL\n"  // a font the list does not know
        "1031-Default=Times_DE\n",
        "1033=1\n1031=1\n");
    EXPECT_TRUE(run.Messages().empty());
    const std::vector<std::tuple<std::uint16_t, std::uint32_t, std::uint32_t>> expected = {{1031, 7000001, 7000003},
                                                                                           {1031, 7000003, 7000004},
                                                                                           {1031, 7999999, 7000004},
                                                                                           {1033, 7000001, 7000002},
                                                                                           {1033, 7000003, 7000004}};
    ASSERT_EQ(run.reader.Entries().size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const CLangFont& e = run.reader.Entries()[i];
        EXPECT_EQ(std::make_tuple(e.m_wLanguageId, e.m_nFontId, e.m_nDeviceFontId), expected[i]) << i;
    }
    const std::vector<std::uint8_t> b = run.Record();
    // A 16-byte header plus 12 bytes per entry: 16 + 5 * 12 = 76.
    ASSERT_EQ(b.size(), 16u + 5 * 12);
    const LeReader r{std::span<const std::uint8_t>(b)};
    EXPECT_EQ(r.u16(12), 5u);
    // Entry 2 starts at 16 + 24 = 40 with its font ID; the language follows 4 bytes into an entry,
    // so that of entry 3 is at 56.
    EXPECT_EQ(r.u32(16 + 2 * 12), 7999999u);
    EXPECT_EQ(r.u16(16 + 3 * 12 + 4), 1033u);
}

TEST(LangFontTest, OfTwoLinesForOneLanguageAndFontTheLaterHolds) {
    // The second and third rows tell file order from key order: sorted by bytes, "1031-arial"
    // would come last and leave 7000004 instead of 7000002.
    const struct {
        const char* mapping;
        const char* languages;
        std::uint32_t nDeviceFont;  // of the one entry
        std::size_t nLines;         // progress lines of device fonts
    } cases[] = {
        // Font names that differ in case: two keys, both lines processed, in the file's order.
        {"1031-ARIAL=ARIAL_DE\n1031-arial=TIMES_DE\n", "1031=1\n", 7000004, 2},
        {"1031-arial=TIMES_DE\n1031-ARIAL=ARIAL_DE\n", "1031=1\n", 7000002, 2},
        {"1031-arial=TIMES_DE\n1031-TIMES=TIMES_DE\n1031-Arial=ARIAL_DE\n", "1031=1\n", 7000002, 3},
        // The same key twice: the later line replaces the earlier one.
        {"1031-ARIAL=TIMES_DE\n1031-ARIAL=ARIAL_DE\n", "1031=1\n", 7000002, 1},
        {"1031-ARIAL=Nowhere\n1031-ARIAL=ARIAL_DE\n", "1031=1\n", 7000002, 1},  // no message for the first
        // A language listed twice: its later line holds.
        {"1031-ARIAL=ARIAL_DE\n", "1031=0\n1031=1\n", 7000002, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mapping);
        LangFontRun run(c.mapping, c.languages);
        EXPECT_TRUE(run.Messages().empty());
        // Searches by font ID because the third row also yields an entry for TIMES.
        const auto it = std::find_if(run.reader.Entries().begin(), run.reader.Entries().end(),
                                     [](const CLangFont& e) { return e.m_nFontId == 7000001; });
        ASSERT_NE(it, run.reader.Entries().end());
        EXPECT_EQ(it->m_wLanguageId, 1031u);
        EXPECT_EQ(it->m_nDeviceFontId, c.nDeviceFont);
        // Counts processed lines: keys differing in case each log one, while a repeated identical
        // key logs one in total.
        EXPECT_EQ(std::count_if(run.log.ProgressLines().begin(), run.log.ProgressLines().end(),
                                [](const std::string& l) { return l.starts_with(" ...  (LangID="); }),
                  static_cast<std::ptrdiff_t>(c.nLines));
    }
}

// An unknown device font keeps its entry with ID 0, unlike an unknown font on the left side, which
// yields no entry. The message shows the name in upper case although the settings say Nowhere.
TEST(LangFontTest, UnknownDeviceFontGivesMessage30AndAnEntryWithDeviceFont0) {
    LangFontRun run("1031-ARIAL=Nowhere\n", "1031=1\n");
    ASSERT_EQ(run.Messages().size(), 1u);
    EXPECT_EQ(run.Messages()[0], std::make_pair(30, std::string("'NOWHERE' - unbekannte Schriftart!")));
    ASSERT_EQ(run.reader.Entries().size(), 1u);
    EXPECT_EQ(run.reader.Entries()[0].m_nDeviceFontId, 0u);
}

// One malformed line discards its whole section, including the good line before it. In the mapping
// the result is still 1; in the language list it is 0.
TEST(LangFontTest, UnreadableSections) {
    {
        LangFontRun run("1031-ARIAL=ARIAL_DE\nbroken line\n", "1031=1\n");
        EXPECT_EQ(run.result, 1);
        EXPECT_TRUE(run.reader.Entries().empty());
    }
    {
        LangFontRun run("1031-ARIAL=ARIAL_DE\n", "1031=1\nbroken line\n");
        EXPECT_EQ(run.result, 0);
        EXPECT_TRUE(run.reader.Entries().empty());
    }
}

}  // namespace
}  // namespace tarvik
