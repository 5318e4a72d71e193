// The font section over a real project database and real font files: raster
// fonts drawn by the test, refused files, TrueType fonts in the device's
// folders, the default font and the device fonts of enabled languages.
#include "graphics/font_section.h"
#include "app/tarvik_app.h"
#include "font_test_support.h"
#include "plant/logid_table.h"
#include "platform/le.h"
#include "platform/text.h"
#include "services/scoped_env.h"
#include "support/logged_messages.h"
#include "support/temp_dir.h"
#include "ui/log_model.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>

namespace tarvik {
namespace {

using test::ExpectedRows;
using test::FileBytes;
using test::FontProject;
using test::PatternDrawing;

// Read from the host system, so the TrueType tests need this font installed. Its face name,
// "DejaVu Sans", is what the tests expect to find in the records.
const std::string kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Pairs each numbered message with its text. Lines without message data are skipped, so progress
// lines don't count as messages. The first 8 characters of the text are cut off before comparing,
// and substr throws if a numbered line is shorter than that.
std::vector<std::pair<int, std::string>> Messages(const LogModel& log) {
    std::vector<std::pair<int, std::string>> out;
    for (const MessageLine& m : log.MessageLines()) {
        if (m.data) {
            out.emplace_back(m.data->m_nCode, m.strText.substr(8));
        }
    }
    return out;
}

// The font list of a project, generated, with the lines it logged.
struct GeneratedFonts {
    // Generate runs inside the constructor, so the project files, Device.Set and the flags in
    // theApp() must be set up before this object is created. The members are built in declaration
    // order: the log capture must already be in place when Generate logs, and the logical ID table
    // must exist before the font list that is handed a reference to it.
    explicit GeneratedFonts(ProjectModel& project) : fonts(theApp(), logIds, project) { fonts.Generate(); }
    std::vector<std::pair<int, std::string>> messages() const { return Messages(log); }

    LogCapture log;
    CLogIDTableReader logIds{theApp()};
    CResFontList fonts;
};

// The buffer starts as 0xFF rather than zero, so a test can tell a byte that Write cleared from
// one it left alone. The 100 is the section's start offset in a larger image: Write returns that
// offset plus the section size, while the bytes themselves go to the start of this writer.
std::vector<std::uint8_t> WriteSection(CResFontList& fonts) {
    std::vector<std::uint8_t> image(fonts.Size(), 0xFF);
    LeWriter w(image);
    EXPECT_EQ(fonts.Write(w, 100), 100 + image.size());
    return image;
}

// The drawing has 127 - 32 + 1 = 96 characters. A row of 12 pixels takes 2 bytes, and 16 rows make
// 32 bytes per glyph, so the glyphs take 96 * 32 = 3072 bytes.
TEST(FontSectionTest, RasterFontRecordCarriesTheGlyphRowsTopFirst) {
    FontProject p(R"({"fonts": [{"id": 3, "file": "Grid12.fnt", "logicalId": 5}]})");
    const RasterFontDrawing drawing = PatternDrawing(12, 16, 32, 127);
    // The folder and file name are spelled in another case than the font table's "Grid12.fnt", so
    // the font is found only if the lookup ignores case.
    p.Write("Fonts/grid12.FNT", FileBytes(WriteRasterFontFile(drawing)));
    GeneratedFonts g(p.model());
    CResFontList& fonts = g.fonts;
    EXPECT_TRUE(g.messages().empty());

    ASSERT_EQ(fonts.Fonts().size(), 1u);
    const CResFont& f = fonts.Fonts()[0];
    // The 71 bytes on top of the glyphs are 8 bytes in front of them and 63 counted bytes behind
    // them. The record adds a 12-byte header: 12 + 3143 = 3155, rounded up to a multiple of 4
    // gives 3156.
    EXPECT_EQ(f.PayloadLength(), 3143u);  // 96 x 32 + 71
    EXPECT_EQ(f.RecordLength(), 3156u);
    EXPECT_EQ(f.m_strName, "GRID12");
    EXPECT_EQ(f.m_strPath, toUpperText(p.device().string() + "/FONTS/Grid12.fnt"));
    // A font's resource ID is the font offset plus its ID in the font table, here 7000000 + 3. The
    // map's key is the upper-case file name without its extension, and FindFontIdByName accepts
    // any case.
    EXPECT_EQ(fonts.FontNames().at("GRID12"), 7000003u);
    EXPECT_EQ(fonts.FindFontIdByName("grid12"), 7000003u);
    EXPECT_TRUE(theApp().m_mapUsedFonts.Contains(3));  // a font with a logical ID counts as used
    ASSERT_EQ(g.logIds.Tables().size(), 1u);
    EXPECT_EQ(g.logIds.Tables()[0].m_nKind, 4);
    // Other progress lines may stand around this one, so it is searched for instead of being
    // expected at a fixed index.
    EXPECT_EQ(std::find(g.log.ProgressLines().begin(), g.log.ProgressLines().end(),
                        fmt::format(" ...  (7000003) {}", f.m_strPath)) != g.log.ProgressLines().end(),
              true);

    const std::vector<std::uint8_t> image = WriteSection(fonts);
    ASSERT_EQ(image.size(), 3156u);
    const LeReader r{std::span<const std::uint8_t>(image)};
    EXPECT_EQ(r.u32(0), 7000003u);  // resource ID
    EXPECT_EQ(r.u16(4), 4u);        // type code
    EXPECT_EQ(r.u16(6), 0u);
    EXPECT_EQ(r.u32(8), 3156u);      // record length
    // The payload begins behind the 12-byte record header, so the offsets below are written as 12
    // plus the position in the payload.
    EXPECT_EQ(r.u8(12 + 0), 12u);    // width
    EXPECT_EQ(r.u8(12 + 1), 16u);    // height
    EXPECT_EQ(r.u8(12 + 2), 32u);    // first character
    EXPECT_EQ(r.u8(12 + 3), 127u);   // last character
    EXPECT_EQ(r.u8(12 + 4), 32u);    // bytes per glyph
    EXPECT_EQ(r.u8(12 + 5), 0xFFu);  // kind
    EXPECT_EQ(r.u16(12 + 6), 0u);
    // Glyph i starts at payload offset 8 + 32 * i. ExpectedRows packs the drawing's pixels
    // independently of the code under test, so a wrong row order, bit order or row padding shows
    // up as a difference in the first affected character.
    for (std::uint32_t i = 0; i < 96; ++i) {
        const std::vector<std::uint8_t> rows = ExpectedRows(drawing, i);
        const auto got = r.bytes(12 + 8 + 32 * i, 32);
        ASSERT_TRUE(std::equal(rows.begin(), rows.end(), got.begin())) << "character " << (32 + i);
    }
    // The 63 counted bytes behind the glyphs and the padding keep the fill value.
    for (std::size_t at = 12 + 8 + 3072; at < image.size(); ++at) {
        ASSERT_EQ(image[at], 0xFF) << at;
    }
}

// A font smaller than the 72-byte font header is the edge case here: the clearing of the header
// reaches past the glyphs, unlike in the large font above, where glyph data covers that area.
TEST(FontSectionTest, SmallRasterFontClearsTheWholeFontHeader) {
    // One 8x2 glyph: 2 glyph bytes, payload 73; payload bytes 10..71 lie inside the cleared header.
    FontProject p(R"({"fonts": [{"id": 1, "file": "tiny.fnt"}]})");
    p.Write("FONTS/TINY.fnt", FileBytes(WriteRasterFontFile(PatternDrawing(8, 2, 65, 65))));
    GeneratedFonts g(p.model());
    CResFontList& fonts = g.fonts;
    ASSERT_EQ(fonts.Fonts().size(), 1u);
    // 2 + 71 = 73 bytes of payload and the 12-byte header make 85, which rounds up to 88.
    EXPECT_EQ(fonts.Size(), 88u);  // 12 + 73 rounded up
    const std::vector<std::uint8_t> image = WriteSection(fonts);
    // The two glyph bytes occupy payload bytes 8 and 9, so the cleared rest begins at 10 and ends
    // with the header at 71.
    for (std::size_t at = 12 + 10; at < 12 + 72; ++at) {
        EXPECT_EQ(image[at], 0) << at;
    }
    // Byte 84 still belongs to the counted payload (its index 72) and bytes 85 to 87 are padding.
    // Write touches none of them, so whoever supplies the buffer decides their value.
    for (std::size_t at = 12 + 72; at < 88; ++at) {
        EXPECT_EQ(image[at], 0xFF) << at;
    }
}

// A font file that the section refuses: message 13, no record, the name still resolves.
struct RefusedCase {
    const char* what;
    std::vector<std::uint8_t> bytes;
};

// The cases come in two groups: files damaged by patching a good one, and intact files whose
// dimensions don't fit the one-byte fields of the font record. The empty file ends the list.
std::vector<RefusedCase> RefusedCases() {
    std::vector<RefusedCase> cases;
    const std::vector<std::uint8_t> good = WriteRasterFontFile(PatternDrawing(8, 8, 32, 40));
    // Works on a fresh copy of the good file for each case, so a case differs from a loadable font
    // in just the change it names.
    auto patched = [&](const char* what, auto change) {
        std::vector<std::uint8_t> b = good;
        change(b);
        cases.push_back({what, std::move(b)});
    };
    // The version is a little-endian word at the start of the file, so bytes 00 02 read as 0x0200.
    patched("version 2.00", [](auto& b) { b[0] = 0x00, b[1] = 0x02; });
    patched("vector font", [](auto& b) { b[66] = 1; });
    // The good file covers characters 32 to 40. With the last character set to 31, the range is
    // empty and a plain last - first + 1 would give 0.
    patched("last below first", [](auto& b) { b[96] = 31; });
    // The glyph table starts at 148 with 6 bytes per character: a 2-byte width, then a 4-byte
    // offset. This overwrites the offset of the fourth character, at 148 + 18 + 2 = 168. The value
    // is close to the largest signed 32-bit number, so adding a glyph size to it in 32-bit signed
    // arithmetic could overflow.
    patched("glyph offset past the end", [](auto& b) { LeWriter(b).u32(148 + 6 * 3 + 2, 0x7FFFFFF0); });
    // Characters 32 to 255 need 224 entries of 6 bytes, 1344 bytes from offset 148 on, but the
    // file now ends at 160, inside the third entry.
    patched("glyph table past the end", [](auto& b) {
        b[96] = 255;
        b.resize(160);
    });
    patched("header cut short", [](auto& b) { b.resize(100); });
    // 300 doesn't fit the one-byte width of the record.
    cases.push_back({"300 pixels wide", WriteRasterFontFile(PatternDrawing(300, 4, 65, 66))});
    cases.push_back({"256 rows high", WriteRasterFontFile(PatternDrawing(1, 256, 65, 65))});
    // Width 16 and height 128 each fit a byte, but 2 bytes per row times 128 rows give 256, one
    // more than the record's bytes-per-glyph field can hold.
    cases.push_back({"bytes per glyph 256", WriteRasterFontFile(PatternDrawing(16, 128, 65, 65))});
    cases.push_back({"empty file", {}});
    return cases;
}

TEST(FontSectionTest, DamagedOrUnrepresentableFontFilesGiveMessage13AndKeepTheirName) {
    for (const RefusedCase& c : RefusedCases()) {
        SCOPED_TRACE(c.what);
        // The second font is intact and follows the refused one in the table, which shows that a
        // refusal doesn't end the run over the remaining fonts.
        FontProject p(R"({"fonts": [{"id": 2, "file": "Bad.fnt"}, {"id": 4, "file": "Good.fnt"}]})");
        p.Write("Fonts/Bad.fnt", FileBytes(c.bytes));
        p.Write("Fonts/Good.fnt", FileBytes(WriteRasterFontFile(PatternDrawing(8, 8, 48, 57))));
        GeneratedFonts g(p.model());
        CResFontList& fonts = g.fonts;
        const auto messages = g.messages();
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].first, 13);
        EXPECT_EQ(messages[0].second,
                  "Die Font Datei " + toUpperText(p.device().string()) + "/FONTS/BAD.FNT kann nicht geladen werden !");
        // The name is registered even though no record is written, so a lookup still yields the
        // table's ID, 7000000 + 2.
        EXPECT_EQ(fonts.FindFontIdByName("BAD"), 7000002u);
        ASSERT_EQ(fonts.Fonts().size(), 1u);  // the good font after it is still taken
        EXPECT_EQ(fonts.Fonts()[0].m_nId, 7000004u);
    }
}

// A raster font without a file is handled like a damaged one: a message and no record, with the
// name still resolving. A TrueType font that lies nowhere is treated differently, as the next test
// shows.
TEST(FontSectionTest, MissingRasterFileGivesMessage13) {
    FontProject p(R"({"fonts": [{"id": 2, "file": "Gone.fnt"}]})");
    GeneratedFonts g(p.model());
    CResFontList& fonts = g.fonts;
    ASSERT_EQ(g.messages().size(), 1u);
    EXPECT_EQ(g.messages()[0].first, 13);
    EXPECT_TRUE(fonts.Fonts().empty());
    EXPECT_EQ(fonts.Size(), 0u);
    EXPECT_EQ(fonts.FindFontIdByName("GONE"), 7000002u);
}

// Where a TrueType file lies decides its kind and whether it goes on the download list.
struct TrueTypeCase {
    const char* where;  // folder below the device, or nullptr for nowhere
    // The low digit is 1 in all three cases. The high digit follows the place: 1 for the font
    // folder, 2 for the hardware folder, 0 when the file is in neither.
    std::uint8_t kind;
    bool downloaded;
};

TEST(FontSectionTest, TrueTypeFontKindByFolderWithFaceNameAndDownloadLine) {
    const TrueTypeCase cases[] = {
        {"Fonts", 0x11, true},
        {"Hardware", 0x21, false},
        {nullptr, 0x01, false},
    };
    const std::string ttf = test::readBytes(kDejaVu);
    for (const TrueTypeCase& c : cases) {
        SCOPED_TRACE(c.where ? c.where : "nowhere");
        // A new project per case resets theApp(), so a download line of one case can't be counted
        // in the next.
        FontProject p(R"({"fonts": [{"id": 9, "file": "Sans.ttf"}]})");
        if (c.where != nullptr) {
            p.Write(std::string(c.where) + "/Sans.ttf", ttf);
        }
        GeneratedFonts g(p.model());
        CResFontList& fonts = g.fonts;
        // Holds for the missing file too: a TrueType font that isn't found still gets a record, of
        // kind 0x01, and no message.
        EXPECT_TRUE(g.messages().empty());
        ASSERT_EQ(fonts.Fonts().size(), 1u);
        EXPECT_EQ(fonts.Fonts()[0].m_nKind, c.kind);
        // A font that lies nowhere is given the path it would have in the hardware folder, so two
        // of the three cases expect that folder.
        const std::string folder = c.where != nullptr && std::string(c.where) == "Fonts" ? "/FONTS/" : "/hardware/";
        EXPECT_EQ(fonts.Fonts()[0].m_strPath, toUpperText(p.device().string() + folder + "Sans.ttf"));
        if (c.downloaded) {
            ASSERT_EQ(theApp().m_astrDownloadFiles.size(), 1u);
            // Unlike m_strPath, the download line keeps the spelling of the device path and the
            // file name. The part behind the semicolon is the target folder.
            EXPECT_EQ(theApp().m_astrDownloadFiles[0], p.device().string() + "/FONTS/Sans.ttf;Fonts\n");
        } else {
            EXPECT_TRUE(theApp().m_astrDownloadFiles.empty());
        }

        const std::vector<std::uint8_t> image = WriteSection(fonts);
        // The TrueType payload is fixed at 72 bytes: 8 bytes of header fields, 32 for the file
        // name and 32 for the face name. With the 12-byte record header that is 84, which needs no
        // padding.
        ASSERT_EQ(image.size(), 84u);
        const LeReader r{std::span<const std::uint8_t>(image)};
        EXPECT_EQ(r.u32(0), 7000009u);
        EXPECT_EQ(r.u16(4), 4u);
        EXPECT_EQ(r.u32(8), 84u);
        for (std::size_t at = 12; at < 17; ++at) {
            EXPECT_EQ(image[at], 0);
        }
        EXPECT_EQ(r.u8(12 + 5), c.kind);
        EXPECT_EQ(r.u16(12 + 6), 0u);
        EXPECT_EQ(r.fixedText(12 + 8, 32), "SANS.TTF");
        // The face name is read from the font file itself, so it stays empty when there is no file
        // to read.
        EXPECT_EQ(r.fixedText(12 + 40, 32), c.where != nullptr ? "DejaVu Sans" : "");
        // The last byte of the face name field, which is also the last byte of the payload, must
        // be zero.
        EXPECT_EQ(image[12 + 71], 0);
    }
}

TEST(FontSectionTest, TrueTypeOnADeviceWithoutSupportGivesMessage36) {
    for (const bool capability1 : {true, false}) {
        FontProject p(R"({"fonts": [{"id": 9, "file": "ARIAL.TTF"}]})");
        p.Write("Fonts/ARIAL.TTF", test::readBytes(kDejaVu));
        // Set after the project is built, because the FontProject constructor resets the
        // application and turns Unicode support on.
        theApp().m_bUnicodeCapable = false;
        theApp().m_bCapability1 = capability1;
        GeneratedFonts g(p.model());
        CResFontList& fonts = g.fonts;
        const auto messages = g.messages();
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].first, 36);
        // Both devices refuse the font under the same message number; the capability flag only
        // picks whether the text blames the runtime version or the device.
        EXPECT_EQ(messages[0].second, capability1 ? "Die Runtimeversion unterstützt keine TrueType Font (ARIAL.TTF)!"
                                                  : "Das Gerät unterstützt keine TrueType Font (ARIAL.TTF)!");
        // The note attached to the message names the font file with its full path, then the font
        // by its table ID and its name without the extension.
        EXPECT_EQ(test::NumberedMessageNotes(g.log)[0].second,
                  fmt::format("file '{}': font 9 'ARIAL'", (p.device() / "Fonts" / "ARIAL.TTF").string()));
        EXPECT_TRUE(fonts.Fonts().empty());
        EXPECT_TRUE(theApp().m_astrDownloadFiles.empty());
    }
}

TEST(FontSectionTest, DefaultResolvesInAnyCaseUnlessAFontHasThatName) {
    {
        FontProject p(R"({})");
        // An offset other than the usual 7000000 shows that the lookup adds the current font
        // offset to the default font's ID, 999999: 500 + 999999 = 1000499.
        theApp().m_anOffsets[static_cast<int>(ResKind::Font)] = 500;
        GeneratedFonts g(p.model());
        CResFontList& fonts = g.fonts;
        for (const char* name : {"Default", "default", "DEFAULT", "dEfAuLt"}) {
            EXPECT_EQ(fonts.FindFontIdByName(name), 500u + 999999u) << name;
        }
        EXPECT_EQ(fonts.FindFontIdByName("ARIAL"), 0u);
    }
    {
        // A project font whose own name is "Default" takes precedence over the built-in rule, so
        // the result is 7000006 and not 7999999.
        FontProject p(R"({"fonts": [{"id": 6, "file": "Default.fnt"}]})");
        p.Write("Fonts/Default.fnt", FileBytes(WriteRasterFontFile(PatternDrawing(8, 8, 32, 33))));
        GeneratedFonts g(p.model());
        CResFontList& fonts = g.fonts;
        EXPECT_EQ(fonts.FindFontIdByName("default"), 7000006u);
    }
}

TEST(FontSectionTest, DefaultFontIsCopiedFromTheInstallationFolderWhenMissing) {
    test::TempDir config;
    test::TempDir install;
    // The installation path is looked up in this settings file below XDG_CONFIG_HOME. The variable
    // has to be set before Generate runs, and both temporary folders must outlive that call.
    config.write("KestaSoft/registry.ini", "[SOFTWARE\\KestaSoft]\nPATH=" + install.path().string() + "\n");
    test::ScopedEnv env("XDG_CONFIG_HOME", config.path().string());
    const std::vector<std::uint8_t> file = WriteRasterFontFile(PatternDrawing(6, 8, 32, 126));
    install.write("Orbelle/Default/Hardware/KP-700T/Default.fnt", FileBytes(file));

    FontProject p(R"({})");
    // The device type selects the installation subfolder that holds the font, so it must match the
    // folder name used for the install file above.
    p.Write("Device.Set", "[Config]\nType=KP-700T\n");
    p.Write("Hardware/Hardware.xml", "");
    GeneratedFonts g(p.model());
    CResFontList& fonts = g.fonts;
    EXPECT_TRUE(g.messages().empty());
    // The copy is compared byte for byte with the installed file. The record below is then built
    // from a font the device folder didn't have before the run.
    EXPECT_EQ(test::readBytes(p.device() / "Hardware" / "Default.fnt"), FileBytes(file));
    ASSERT_EQ(fonts.Fonts().size(), 1u);
    EXPECT_EQ(fonts.Fonts()[0].m_nId, 7999999u);
    // Characters 32 to 126 are 95 glyphs, each 8 rows of one byte, so the payload is 760 + 71 =
    // 831 bytes.
    EXPECT_EQ(fonts.Fonts()[0].PayloadLength(), 95u * 8 + 71);
    EXPECT_TRUE(theApp().m_mapUsedFonts.Contains(999999));
    EXPECT_TRUE(fonts.FontNames().empty());  // "Default" resolves by the lookup rule
    EXPECT_EQ(fonts.FindFontIdByName("Default"), 7999999u);

    // A remote unit's hardware folder takes the place of the device's.
    test::TempDir remote;
    remote.write("Default.fnt", FileBytes(WriteRasterFontFile(PatternDrawing(8, 8, 65, 66))));
    theApp().m_strRemoteHardwarePath = remote.path().string();
    // A second Generate on the same object starts a new list: there is still one font, now the
    // remote unit's with 2 * 8 + 71 = 87 bytes, although the copied Default.fnt still lies in the
    // device's folder.
    fonts.Generate();
    ASSERT_EQ(fonts.Fonts().size(), 1u);
    EXPECT_EQ(fonts.Fonts()[0].PayloadLength(), 2u * 8 + 71);
}

// A mapping line reads "language-project font=device font". It adds a font only if the language is
// listed with 1, the project has the named font, and a file for the device font exists. Lines that
// fail one of these are passed over without a message.
TEST(FontSectionTest, DeviceFontsOfEnabledLanguagesAreAddedInTheFileOrder) {
    FontProject p(R"({"fonts": [{"id": 1, "file": "Arial.fnt"}, {"id": 2, "file": "Mono.fnt"}]})");
    const std::string raster = FileBytes(WriteRasterFontFile(PatternDrawing(8, 8, 32, 127)));
    p.Write("Fonts/Arial.fnt", raster);
    p.Write("Fonts/Mono.fnt", raster);
    p.Write("Fonts/Arial_CZ.fnt", raster);
    p.Write("Fonts/Arial_RU.fnt", raster);
    p.Write("Fonts/Sans_GR.ttf", test::readBytes(kDejaVu));
    p.Write("Fonts/Unused_DE.fnt", raster);
    p.Write("Device.Set",
            "[Fonts]\n"
            "1049-ARIAL=Arial_RU\n"   // enabled
            "1029-arial=arial_cz\n"   // enabled, names in lower case
            "1032-Mono=Sans_GR\n"     // enabled, a TrueType device font
            "1031-ARIAL=Unused_DE\n"  // language set to 0
            "1036-ARIAL=Unused_DE\n"  // language not listed
            "1049-TIMES=Unused_DE\n"  // a font the project does not have
            "1049-MONO=ARIAL\n"       // the device font is a project font: only recorded as used
            "1049ARIAL=Unused_DE\n"   // no "-"
            "1029-MONO=Missing\n");   // no file: skipped without a message
    p.WriteProjectSet("[Languages/Fonts]\n1049=1\n1029=1\n1032=1\n1031=0\n");
    GeneratedFonts g(p.model());
    CResFontList& fonts = g.fonts;
    EXPECT_TRUE(g.messages().empty());

    // Two project fonts plus three device fonts. The device fonts are numbered from 0x8000 upwards
    // in the order of their mapping lines, so Russian comes before Czech although its language
    // number is higher.
    ASSERT_EQ(fonts.Fonts().size(), 5u);
    EXPECT_EQ(fonts.Fonts()[2].m_strName, "ARIAL_RU");
    EXPECT_EQ(fonts.Fonts()[2].m_nId, 7000000u + 0x8000);
    EXPECT_EQ(fonts.Fonts()[3].m_strName, "ARIAL_CZ");
    EXPECT_EQ(fonts.Fonts()[3].m_nId, 7000000u + 0x8001);
    EXPECT_EQ(fonts.Fonts()[4].m_strName, "SANS_GR");
    EXPECT_EQ(fonts.Fonts()[4].m_nKind, 0x11);
    EXPECT_EQ(fonts.Fonts()[4].m_strFaceName, "DejaVu Sans");
    EXPECT_EQ(fonts.FindFontIdByName("ARIAL_CZ"), 7000000u + 0x8001);
    EXPECT_EQ(fonts.FindFontIdByName("UNUSED_DE"), 0u);
    ASSERT_EQ(theApp().m_astrDownloadFiles.size(), 1u);
    // The name in the download line comes from the upper-cased font name, while the extension is
    // the one of the file that was found.
    EXPECT_EQ(theApp().m_astrDownloadFiles[0], p.device().string() + "/FONTS/SANS_GR.ttf;Fonts\n");
    EXPECT_TRUE(theApp().m_mapUsedFonts.Contains(1));  // ARIAL as a device font
    EXPECT_TRUE(theApp().m_mapUsedFonts.Contains(0x8000));

    // The project's font table holds the device fonts now; a second run keeps their IDs.
    CResFontList again(theApp(), g.logIds, p.model());
    again.Generate();
    ASSERT_EQ(again.Fonts().size(), 5u);
    EXPECT_EQ(again.Fonts()[3].m_nId, 7000000u + 0x8001);
}

// A device font entered into the font table is written where the table puts it
// in every later run: among the project fonts by its ID (here between 1 and
// 40000), before the default font. The next run, which finds it as a project
// font, writes the same section; the progress lines keep the order of collection.
TEST(FontSectionTest, AnEnteredDeviceFontTakesItsPlaceOfTheNextRun) {
    FontProject p(R"({"fonts": [{"id": 1, "file": "Arial.fnt"}, {"id": 40000, "file": "Mono.fnt"}]})");
    const std::string raster = FileBytes(WriteRasterFontFile(PatternDrawing(8, 8, 32, 127)));
    for (const char* file : {"Fonts/Arial.fnt", "Fonts/Mono.fnt", "Fonts/Arial_RU.fnt", "Hardware/Default.fnt"}) {
        p.Write(file, raster);
    }
    p.Write("Device.Set", "[Fonts]\n1049-ARIAL=Arial_RU\n");
    p.WriteProjectSet("[Languages/Fonts]\n1049=1\n");
    auto ids = [](const CResFontList& fonts) {
        std::vector<std::uint32_t> out;
        for (const CResFont& f : fonts.Fonts()) {
            out.push_back(f.m_nId);
        }
        return out;
    };
    // The table IDs in order are 1, 32768, 40000 and 999999. The device font isn't appended at the
    // end but sorted in by its ID.
    const std::vector<std::uint32_t> expected = {7000001u, 7000000u + 0x8000, 7040000u, 7999999u};

    GeneratedFonts first(p.model());
    EXPECT_EQ(ids(first.fonts), expected);
    const std::vector<std::string> lines = first.log.ProgressLines();
    const auto at = [&](const std::string& text) { return std::find(lines.begin(), lines.end(), text) - lines.begin(); };
    const std::string folder = toUpperText(p.device().string());
    // The default font is collected before the device font, so its progress line comes first,
    // although its record comes last in the section. 7032768 is 7000000 + 0x8000.
    EXPECT_LT(at(" ...  (7999999) " + folder + "/HARDWARE/DEFAULT.FNT"),
              at(" ...  (7032768) " + folder + "/FONTS/ARIAL_RU.FNT"));
    const std::vector<std::uint8_t> firstSection = WriteSection(first.fonts);

    GeneratedFonts second(p.model());
    EXPECT_EQ(ids(second.fonts), expected);
    // Equal bytes matter because a project that hasn't changed should give the same image on a
    // repeated run.
    EXPECT_EQ(WriteSection(second.fonts), firstSection);
}

TEST(FontSectionTest, DeviceFontsOfRepeatedMappingKeysAndLanguages) {
    const struct {
        const char* mapping;
        const char* languages;
        std::vector<std::string> deviceFonts;  // added, in order
    } cases[] = {
        // The same key twice: the later line replaces the earlier one.
        {"1049-ARIAL=Arial_RU\n1049-ARIAL=Arial_CZ\n", "1049=1\n", {"ARIAL_CZ"}},
        // Font names that differ in case: two keys, each adds its device font.
        {"1049-ARIAL=Arial_RU\n1049-arial=Arial_CZ\n", "1049=1\n", {"ARIAL_RU", "ARIAL_CZ"}},
        // A language listed twice: its later line holds.
        {"1049-ARIAL=Arial_RU\n", "1049=1\n1049=0\n", {}},
        {"1049-ARIAL=Arial_RU\n", "1049=0\n1049=1\n", {"ARIAL_RU"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mapping);
        FontProject p(R"({"fonts": [{"id": 1, "file": "Arial.fnt"}]})");
        const std::string raster = FileBytes(WriteRasterFontFile(PatternDrawing(8, 8, 32, 127)));
        for (const char* name : {"Arial", "Arial_CZ", "Arial_RU"}) {
            p.Write(std::string("Fonts/") + name + ".fnt", raster);
        }
        p.Write("Device.Set", std::string("[Fonts]\n") + c.mapping);
        p.WriteProjectSet(std::string("[Languages/Fonts]\n") + c.languages);
        GeneratedFonts g(p.model());
        EXPECT_TRUE(g.messages().empty());
        std::vector<std::string> added;
        // Index 0 is the project's own Arial; what follows it was added through the mapping.
        for (std::size_t i = 1; i < g.fonts.Fonts().size(); ++i) {
            added.push_back(g.fonts.Fonts()[i].m_strName);
        }
        EXPECT_EQ(added, c.deviceFonts);
    }
}

TEST(FontSectionTest, FontFileNameWithAFolderIsRefused) {
    // The file does exist where the name leads, so the refusal comes from the folder part of the
    // name. A plain TrueType name without a file would have given a record and no message.
    FontProject p(R"({"fonts": [{"id": 1, "file": "../Elsewhere.ttf"}]})");
    p.Write("Elsewhere.ttf", test::readBytes(kDejaVu));
    GeneratedFonts g(p.model());
    CResFontList& fonts = g.fonts;
    ASSERT_EQ(g.messages().size(), 1u);
    EXPECT_EQ(g.messages()[0].first, 13);
    EXPECT_TRUE(fonts.Fonts().empty());
    EXPECT_TRUE(theApp().m_astrDownloadFiles.empty());
}

TEST(FontSectionTest, RasterFontNamesWithAFolderPartAreNotReadAndGiveMessage13) {
    struct Case {
        std::string strName;  // the font table's file name
        bool bPlain;
    };
    const std::vector<Case> cases = {
        {"../x.fnt", false}, {"/etc/x.fnt", false},     {"sub/x.fnt", false},
        {"..", false},       {"../Fonts/x.fnt", false}, {"x.fnt", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.strName);
        // The raw literal is split around the name, which goes into the JSON unescaped; the names
        // used here need no escaping.
        FontProject p(R"({"fonts": [{"id": 1, "file": ")" + c.strName + R"("}]})");
        // A readable raster font wherever each name could lead: beside the font folder, below it, in it.
        const std::string raster = FileBytes(WriteRasterFontFile(PatternDrawing(8, 8, 32, 33)));
        p.Write("x.fnt", raster);
        p.Write("Fonts/sub/x.fnt", raster);
        p.Write("Fonts/x.fnt", raster);
        GeneratedFonts g(p.model());
        // The plain name is the counter-check: it shows that the other names fail because of their
        // folder part and not because the font is unreadable.
        if (c.bPlain) {
            EXPECT_TRUE(g.messages().empty());
            ASSERT_EQ(g.fonts.Fonts().size(), 1u);
            EXPECT_EQ(g.fonts.Fonts()[0].m_nId, 7000001u);
            continue;
        }
        EXPECT_TRUE(g.fonts.Fonts().empty());
        ASSERT_EQ(g.messages().size(), 1u);
        EXPECT_EQ(g.messages()[0].first, 13);
        EXPECT_NE(g.messages()[0].second.find(toUpperText(c.strName)), std::string::npos) << g.messages()[0].second;
    }
}

// Two intact fonts claim logical ID 7. The first in the table keeps it. The second gets no record,
// yet its name still resolves, as with a refused file.
TEST(FontSectionTest, RefusedLogicalIdSkipsTheFont) {
    FontProject p(
        R"({"fonts": [{"id": 1, "file": "A.fnt", "logicalId": 7}, {"id": 2, "file": "B.fnt", "logicalId": 7}]})");
    const std::string raster = FileBytes(WriteRasterFontFile(PatternDrawing(8, 8, 32, 33)));
    p.Write("Fonts/A.fnt", raster);
    p.Write("Fonts/B.fnt", raster);
    GeneratedFonts g(p.model());
    CResFontList& fonts = g.fonts;
    ASSERT_EQ(fonts.Fonts().size(), 1u);
    EXPECT_EQ(fonts.Fonts()[0].m_nId, 7000001u);
    EXPECT_EQ(fonts.FindFontIdByName("B"), 7000002u);
    ASSERT_EQ(g.messages().size(), 1u);  // reported by the logical ID table
}

}  // namespace
}  // namespace tarvik
