// The palette: Palette.pal into the project environment, the test palette,
// and the 780-byte record, only for devices of 8, 15, 16, 24 and 32 bits.
#include "graphics/palette.h"
#include "graphics_test_support.h"
#include "services/scoped_env.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace tarvik {
namespace {

// A palette file: the 24-byte RIFF header and entry i = (i, 255 - i, i / 2, flags 4).
std::string PaletteFile() {
    // The length 24 has to be given because the literal holds zero bytes; without it the string
    // would end after the sixth byte. Header and 256 entries of 4 bytes make 24 + 1024 = 1048
    // bytes.
    std::string s = std::string("RIFF\x14\x04\0\0PAL data\x04\x04\0\0\0\x03\0\x01", 24);
    for (int i = 0; i < 256; ++i) {
        // Each colour follows its own formula, so swapped channels or a wrong stride show up in
        // the checks: entry 200 is (200, 55, 100).
        s += static_cast<char>(i);
        s += static_cast<char>(255 - i);
        s += static_cast<char>(i / 2);
        s += '\x04';
    }
    return s;
}

TEST(PaletteTest, TheRecordOfAPaletteCapableDevice) {
    test::TempDir tmp;
    test::ScopedEnv env("TMPDIR", tmp.path().string());  // no "Palette" folder: no test palette
    test::GraphicsProject p("{}", 16);
    p.Put("Hardware/Palette.pal", PaletteFile());
    LoadPalette(theApp());
    EXPECT_TRUE(p.Log().Messages().empty());
    EXPECT_TRUE(theApp().m_bPaletteLoaded);
    // The flags byte is kept in memory but has no place in the record, which holds three bytes for
    // an entry.
    EXPECT_EQ(theApp().m_aPalette[7].flags, 4);

    CResPaletteReader palette(theApp());
    EXPECT_EQ(palette.Generate(), 1);
    EXPECT_EQ(p.Log().Progress(), (std::vector<std::string>{"Generierte Palette :", "...  palette.pal"}));
    const std::vector<std::uint8_t> bytes = test::WrittenBytes(palette);
    // 12 header bytes and 256 * 3 = 768 colour bytes. A wrong size ends the test here, before the
    // reads below, which go up to offset 614.
    ASSERT_EQ(bytes.size(), 780u);
    const LeReader r{std::span<const std::uint8_t>(bytes)};
    EXPECT_EQ(r.u32(0), 13000000u);  // resource ID
    EXPECT_EQ(r.u16(4), 13);         // type code
    EXPECT_EQ(r.u16(6), 0);
    EXPECT_EQ(r.u32(8), 780u);  // record length
    EXPECT_EQ(r.u8(12), 0);     // entry 0: red, green, blue
    EXPECT_EQ(r.u8(13), 255);
    EXPECT_EQ(r.u8(14), 0);
    EXPECT_EQ(r.u8(12 + 3 * 200), 200);  // entry 200
    EXPECT_EQ(r.u8(13 + 3 * 200), 55);
    EXPECT_EQ(r.u8(14 + 3 * 200), 100);
    EXPECT_FALSE(std::filesystem::exists(tmp / "Palette"));
}

TEST(PaletteTest, OtherColourDepthsReadNoFileAndWriteNoRecord) {
    for (const std::uint32_t nDepth : {0u, 1u, 4u}) {
        test::GraphicsProject p("{}", nDepth);
        // A complete file is in place, so an unset flag below comes from the colour depth and not
        // from a missing palette.
        p.Put("hardware/Palette.pal", PaletteFile());
        LoadPalette(theApp());
        EXPECT_FALSE(theApp().m_bPaletteLoaded);
        CResPaletteReader palette(theApp());
        palette.Generate();
        EXPECT_TRUE(p.Log().Progress().empty());
        EXPECT_EQ(palette.Size(), 0u);
        EXPECT_TRUE(test::WrittenBytes(palette).empty());
    }
}

TEST(PaletteTest, TheRemoteUnitsHardwareFolder) {
    test::GraphicsProject p("{}", 8);
    // A decoy with the size of a real palette file: if its zeros were taken instead of the remote
    // file, entry 1 could not have green 254.
    p.Put("hardware/Palette.pal", std::string(1048, '\0'));
    const std::filesystem::path remote = p.Put("remote/Palette.pal", PaletteFile()).parent_path();
    theApp().m_strRemoteHardwarePath = remote.string();
    EXPECT_EQ(PaletteFilePath(theApp()), remote.string() + "/Palette.pal");
    LoadPalette(theApp());
    EXPECT_EQ(theApp().m_aPalette[1].green, 254);
    // The colour conversion of an 8-bit device looks colours up in the loaded palette.
    EXPECT_EQ(theApp().ConvertColor(0x00329B64), 100u);  // red 100, green 155, blue 50: entry 100
}

// The short file is cut to 1000 of its 1048 bytes. Its first (1000 - 24) / 4 = 244 entries are
// still complete, yet none of them may reach the record.
TEST(PaletteTest, AMissingOrShortFileLeavesTheBlackPalette) {
    // A case without `file` puts no palette into the project; a null `message` means that only the
    // message number is compared.
    const struct {
        const char* name;
        std::optional<std::string> file;
        const char* message;
    } cases[] = {
        {"missing", std::nullopt, "... Palette nicht gefunden!"},
        {"short", PaletteFile().substr(0, 1000), nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::GraphicsProject p("{}", 24);
        if (c.file) {
            p.Put("hardware/Palette.pal", *c.file);
        }
        LoadPalette(theApp());
        const auto messages = p.Log().Messages();
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].first, 1999);
        if (c.message != nullptr) {
            EXPECT_EQ(messages[0].second, c.message);
        }
        EXPECT_FALSE(theApp().m_bPaletteLoaded);
        // Unlike with depths 0, 1 and 4, a failed load still gives a record of full size, with all
        // 768 colour bytes zero.
        CResPaletteReader palette(theApp());
        const std::vector<std::uint8_t> bytes = test::WrittenBytes(palette);
        ASSERT_EQ(bytes.size(), 780u);
        EXPECT_EQ(std::count(bytes.begin() + 12, bytes.end(), 0), 768);
    }
}

TEST(PaletteTest, TheTestPaletteInTheTemporaryFolder) {
    test::TempDir tmp;
    // The folder has to exist before LoadPalette runs, since the load does not create it.
    std::filesystem::create_directories(tmp / "Palette");
    test::ScopedEnv env("TMPDIR", tmp.path().string());
    test::GraphicsProject p("{}", 16);
    p.Put("hardware/Palette.pal", PaletteFile());
    LoadPalette(theApp());
    const std::string written = test::readBytes(tmp / "Palette" / "NewPalette.pal");
    ASSERT_EQ(written.size(), 1048u);
    EXPECT_EQ(written.substr(0, 24), PaletteFile().substr(0, 24));
    // Takes red, green and blue of entry i and leaves out its flags byte; entry 7 starts at 24 + 4
    // * 7 = 52.
    const auto entry = [&](int i) { return written.substr(24 + 4 * static_cast<std::size_t>(i), 3); };
    // The checks sit on both sides of each change of formula: 7 and 8, 127 and 128, 247 and 248.
    // Entry 127 has i = 127 - 8 = 119, hence (136, 136, 119); entry 247 has i = 247 - 128 = 119,
    // hence (136, 136, 247).
    EXPECT_EQ(entry(7), std::string("\x07\xF8\x03", 3));    // palette entry 7
    EXPECT_EQ(entry(8), std::string("\xFF\xFF\x00", 3));    // (255 - 0, 255 - 0, 0)
    EXPECT_EQ(entry(127), std::string("\x88\x88\x77", 3));  // i = 119
    EXPECT_EQ(entry(128), std::string("\xFF\xFF\x80", 3));  // (255, 255, 128 + 0)
    EXPECT_EQ(entry(247), std::string("\x88\x88\xF7", 3));  // i = 119
    EXPECT_EQ(entry(248), std::string("\xF8\x07\x7C", 3));  // palette entry 248
}

}  // namespace
}  // namespace tarvik
