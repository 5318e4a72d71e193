// Face names and the TrueType test on real font files from the system's fonts.
#include "services/font_face.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace tarvik {
namespace {

using test::TempDir;

// Checks two functions that read font files and one that judges a file by its name.
// GetFontFaceName and IsTrueTypeFile go by the contents, while IsTrueTypeFileName is given names
// of files that need not exist. An installed system font serves as the valid input, and the tests
// copy it, cut it short or change its bytes in temporary folders to get the other cases.
const std::filesystem::path kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const std::filesystem::path kDejaVuBold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

TEST(FontFace, DejaVuSansFamilyName) {
    ASSERT_TRUE(std::filesystem::exists(kDejaVu)) << "package fonts-dejavu-core";
    EXPECT_EQ(GetFontFaceName(kDejaVu), "DejaVu Sans");
    EXPECT_TRUE(IsTrueTypeFile(kDejaVu));
    if (std::filesystem::exists(kDejaVuBold)) {
        // the family, not the full name ("DejaVu Sans Bold")
        EXPECT_EQ(GetFontFaceName(kDejaVuBold), "DejaVu Sans");
    }
}

TEST(FontFace, ProjectPathFoundIgnoringCase) {
    TempDir dir;
    std::filesystem::create_directories(dir / "Fonts");
    std::filesystem::copy_file(kDejaVu, dir / "Fonts/Sans.TTF");
    EXPECT_EQ(GetFontFaceName(dir / "FONTS/sans.ttf"), "DejaVu Sans");
    EXPECT_TRUE(IsTrueTypeFile(dir / "fonts/SANS.ttf"));
}

TEST(FontFace, FilesThatAreNoTrueTypeFont) {
    TempDir dir;
    const std::string font = test::readBytes(kDejaVu);
    // The font has to be clearly longer than the 64 bytes kept below, or the cut file would not be
    // cut.
    ASSERT_GT(font.size(), 1000u);
    // The explicit length is needed because the literal begins with a zero byte and would
    // otherwise give an empty string.
    dir.write("raster.fnt", std::string("\x00\x03", 2) + std::string(200, 'x'));  // a raster font's version 3.00
    dir.write("text.ttf", "not a font at all, just text with a font's extension");
    dir.write("empty.ttf", "");
    dir.write("cut.ttf", font.substr(0, 64));  // the signature, then nothing
    // A valid signature with a table count of 0 after it: the first four bytes alone don't make a
    // font.
    dir.write("signature.ttf", std::string("true", 4) + std::string(60, '\0'));
    for (const char* name : {"raster.fnt", "text.ttf", "empty.ttf", "cut.ttf", "signature.ttf", "missing.ttf"}) {
        EXPECT_EQ(GetFontFaceName(dir / name), std::nullopt) << name;
        EXPECT_FALSE(IsTrueTypeFile(dir / name)) << name;
    }
}

TEST(FontFace, TrueTypeFileNames) {
    EXPECT_TRUE(IsTrueTypeFileName("ARIAL.TTF"));
    EXPECT_TRUE(IsTrueTypeFileName("fonts/x.otf"));
    EXPECT_TRUE(IsTrueTypeFileName("a.b.ttc"));
    EXPECT_FALSE(IsTrueTypeFileName("SYSTEM.FNT"));
    // Without a dot, "ttf" is a name and not an extension. In the next case the last extension
    // counts, not the one before it.
    EXPECT_FALSE(IsTrueTypeFileName("ttf"));
    EXPECT_FALSE(IsTrueTypeFileName("x.ttf.bak"));
}

// The font's bytes with the second character of every family name entry made a
// zero character (two bytes in a Windows entry, one in a Macintosh entry).
std::string WithZeroInFamilyName(std::string font) {
    // Numbers in a font file are big-endian. The casts to an unsigned byte keep values from 0x80
    // up from being sign-extended where char is signed.
    auto u16 = [&](std::size_t at) {
        return (static_cast<std::uint8_t>(font[at]) << 8) | static_cast<std::uint8_t>(font[at + 1]);
    };
    auto u32 = [&](std::size_t at) { return (static_cast<std::uint32_t>(u16(at)) << 16) | u16(at + 2); };
    const std::size_t nTables = u16(4);
    for (std::size_t t = 0; t < nTables; ++t) {
        // The table directory starts at byte 12 and has 16 bytes per table: tag, checksum, offset
        // and length. The offset, read below at entry + 8, counts from the start of the file.
        const std::size_t entry = 12 + 16 * t;
        if (font.compare(entry, 4, "name") != 0) {
            continue;
        }
        const std::size_t table = u32(entry + 8);
        const std::size_t strings = table + u16(table + 4);
        for (std::size_t r = 0; r < static_cast<std::size_t>(u16(table + 2)); ++r) {
            const std::size_t rec = table + 6 + 12 * r;  // platform, encoding, language, name ID, length, offset
            // Name ID 1 is the font family. A length of at least 4 bytes guarantees a second
            // character even at two bytes each, so the writes stay inside the entry.
            if (u16(rec + 6) == 1 && u16(rec + 8) >= 4) {
                const std::size_t text = strings + u16(rec + 10);
                if (u16(rec) == 3) {
                    font[text + 2] = font[text + 3] = '\0';
                } else {
                    font[text + 1] = '\0';
                }
            }
        }
    }
    return font;
}

// Entry lengths and the table's checksum are left as they were, so the zero character alone has to
// end the name: "DejaVu Sans" becomes "D". The file still counts as TrueType.
TEST(FontFace, AFamilyNameEndsAtAZeroCharacter) {
    TempDir dir;
    dir.write("zero.ttf", WithZeroInFamilyName(test::readBytes(kDejaVu)));
    EXPECT_EQ(GetFontFaceName(dir / "zero.ttf"), "D");
    EXPECT_TRUE(IsTrueTypeFile(dir / "zero.ttf"));
}

}  // namespace
}  // namespace tarvik

