// The raster font file reader against an independent reader of the same file:
// FreeType opens the .FNT file itself and renders its glyphs, and the rows it
// gives must be the rows the font record carries.
#include "graphics/font_file.h"
#include "font_test_support.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

namespace tarvik {
namespace {

using test::FileBytes;
using test::PatternDrawing;

// One drawn font: its size and the characters compared.
struct DrawnFont {
    std::uint16_t width;
    std::uint16_t height;
    std::uint8_t first;
    // Inclusive: 32 to 127 makes 96 characters.
    std::uint8_t last;
};

TEST(FontFileTest, GlyphRowsMatchWhatFreeTypeRendersFromTheSameFile) {
    // The widths fall below, on and across byte boundaries: 8 pixels fill one byte, while 12 leave
    // half of the second unused. The last case starts at character code 0.
    const DrawnFont cases[] = {{12, 16, 32, 127}, {8, 8, 32, 255}, {5, 7, 48, 57}, {20, 24, 65, 90}, {1, 3, 0, 4}};
    FT_Library lib = nullptr;
    ASSERT_EQ(FT_Init_FreeType(&lib), 0);
    test::TempDir dir;
    for (const DrawnFont& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        const RasterFontDrawing drawing = PatternDrawing(c.width, c.height, c.first, c.last);
        const std::vector<std::uint8_t> bytes = WriteRasterFontFile(drawing);
        // FreeType reads from disk the same bytes that ParseRasterFont gets from memory, so a
        // difference can only come from the reading.
        const std::filesystem::path file = dir.write("font.fnt", FileBytes(bytes));
        const std::optional<RasterFont> ours = ParseRasterFont(std::span<const std::uint8_t>(bytes));
        ASSERT_TRUE(ours);

        FT_Face face = nullptr;
        ASSERT_EQ(FT_New_Face(lib, file.c_str(), 0, &face), 0);
        ASSERT_TRUE(face->num_fixed_sizes >= 1);
        // The font holds bitmaps of a fixed size and no outlines, so that size must be selected
        // before a glyph can be loaded.
        ASSERT_EQ(FT_Select_Size(face, 0), 0);
        // The counter is wider than last on purpose of the end: from 32 in steps of 7 it reaches
        // 249 and then 256, which stops the loop at 255, where an 8-bit counter would wrap to 4 or
        // less and go on.
        for (std::uint32_t code = c.first; code <= c.last; code += 7) {
            SCOPED_TRACE(code);
            // Glyph index 0 is the default character; the characters follow from 1.
            const FT_UInt index = code - c.first + 1;
            ASSERT_EQ(FT_Load_Glyph(face, index, FT_LOAD_DEFAULT), 0);
            const FT_Bitmap& bitmap = face->glyph->bitmap;
            // One bit per pixel in FreeType's bitmap is what allows its bytes to be compared
            // directly with the glyph's.
            ASSERT_EQ(bitmap.pixel_mode, FT_PIXEL_MODE_MONO);
            ASSERT_EQ(bitmap.width, c.width);
            ASSERT_EQ(bitmap.rows, c.height);
            const std::uint32_t rowBytes = ours->nRowBytes;
            // Glyphs lie one after another from the first character on: at 12 x 16, code 39 in a
            // font starting at 32 begins at 7 * 32 = 224.
            const std::uint8_t* glyph = ours->abGlyphs.data() + (code - c.first) * ours->nGlyphBytes;
            for (std::uint32_t row = 0; row < c.height; ++row) {
                for (std::uint32_t b = 0; b < rowBytes; ++b) {
                    // Each side steps by its own row length, as FreeType's pitch may be larger
                    // than rowBytes. Whole bytes are compared, so unused bits at the end of a row
                    // must match too.
                    ASSERT_EQ(glyph[row * rowBytes + b], bitmap.buffer[row * bitmap.pitch + b])
                        << "row " << row << " byte " << b;
                }
            }
        }
        // A face belongs to its library, so it is released before FT_Done_FreeType.
        FT_Done_Face(face);
    }
    FT_Done_FreeType(lib);
}

TEST(FontFileTest, HeaderFieldsAndErrors) {
    const std::vector<std::uint8_t> bytes = WriteRasterFontFile(PatternDrawing(12, 16, 32, 127));
    // Starts as an error so that None below proves the parser sets it on success. The later cases
    // also each expect another value than the one before.
    RasterFontError error = RasterFontError::Truncated;
    const std::optional<RasterFont> font = ParseRasterFont(std::span<const std::uint8_t>(bytes), &error);
    ASSERT_TRUE(font);
    EXPECT_EQ(error, RasterFontError::None);
    EXPECT_EQ(font->nWidth, 12u);
    EXPECT_EQ(font->nHeight, 16u);
    EXPECT_EQ(font->nRowBytes, 2u);
    // 2 bytes per row times 16 rows.
    EXPECT_EQ(font->nGlyphBytes, 32u);
    EXPECT_EQ(font->CharCount(), 96u);
    EXPECT_EQ(font->abGlyphs.size(), 96u * 32);

    std::vector<std::uint8_t> vector = bytes;
    // Offset 66 is the low byte of the type field, whose lowest bit marks a vector font.
    vector[66] = 1;
    EXPECT_FALSE(ParseRasterFont(std::span<const std::uint8_t>(vector), &error));
    EXPECT_EQ(error, RasterFontError::NotRaster);
    std::vector<std::uint8_t> old = bytes;
    // The version is stored low byte first, so byte 1 turns 0x0300 into 0x0200.
    old[1] = 2;
    EXPECT_FALSE(ParseRasterFont(std::span<const std::uint8_t>(old), &error));
    EXPECT_EQ(error, RasterFontError::NotVersion300);
    EXPECT_FALSE(ParseRasterFont(std::span<const std::uint8_t>(bytes).first(1), &error));
    EXPECT_EQ(error, RasterFontError::Truncated);
    // With one row and one character, the width of 256 is all that can be too large.
    EXPECT_FALSE(ParseRasterFont(FileBytes(WriteRasterFontFile(PatternDrawing(256, 1, 65, 65))), &error));
    EXPECT_EQ(error, RasterFontError::TooLarge);
}

}  // namespace
}  // namespace tarvik
