// tarvik-fnt on the system's DejaVu fonts (fonts-dejavu-core): a fixed-pitch font
// gives the example's raster fonts byte for byte; a proportional one is warned
// about and each glyph centred in a cell of the average advance, or of the widest
// with --widest, since a raster font has one width for every character.
#include "graphics/font_file.h"
#include "tool_run.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace tarvik {
namespace {

namespace fs = std::filesystem;

const std::string kTarvikFnt = TARVIK_BINARY_DIR "/tools/tarvik-fnt/tarvik-fnt";
const fs::path kFonts = "/usr/share/fonts/truetype/dejavu";

// The first and last column of a glyph that hold ink (-1, -1 for none).
std::pair<int, int> InkColumns(const RasterFont& font, char c) {
    const std::size_t glyph = static_cast<std::size_t>(static_cast<unsigned char>(c) - font.nFirstChar);
    int first = -1;
    int last = -1;
    for (std::uint32_t row = 0; row < font.nHeight; ++row) {
        for (std::uint32_t col = 0; col < font.nWidth; ++col) {
            const std::uint8_t byte = font.abGlyphs[glyph * font.nGlyphBytes + row * font.nRowBytes + col / 8];
            if ((byte & (0x80 >> (col % 8))) != 0) {
                first = first < 0 ? static_cast<int>(col) : std::min(first, static_cast<int>(col));
                last = std::max(last, static_cast<int>(col));
            }
        }
    }
    return {first, last};
}

// Blank columns left and right of a glyph's ink.
std::pair<int, int> Margins(const RasterFont& font, char c) {
    const auto [first, last] = InkColumns(font, c);
    return {first, static_cast<int>(font.nWidth) - 1 - last};
}

TEST(RasterFontToolTest, AFixedPitchFontGivesTheExamplesFontsByteForByte) {
    const struct {
        const char* pszTrueType;
        const char* pszExample;
    } cases[] = {
        {"DejaVuSansMono.ttf", "Kessel16.fnt"},
        {"DejaVuSansMono-Bold.ttf", "Kessel16B.fnt"},
    };
    const test::TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszTrueType);
        const fs::path out = dir / c.pszExample;
        const auto run = test::RunProgram(
            {kTarvikFnt, (kFonts / c.pszTrueType).string(), "16", out.string(), "32", "255"}, dir.path());
        ASSERT_EQ(run.nExit, 0) << run.strErr;
        EXPECT_EQ(run.strErr, "") << "no warning for a fixed-pitch font";
        EXPECT_EQ(run.strOut, out.string() + ": 10x19, characters 32..255\n");
        EXPECT_EQ(test::readBytes(out), test::readBytes(fs::path(TARVIK_SOURCE_DIR) / "examples" / "Kesselhaus" /
                                                        "Panel1" / "Fonts" / c.pszExample));
    }
}

TEST(RasterFontToolTest, AProportionalFontIsWarnedAboutAndItsGlyphsCentred) {
    const test::TempDir dir;
    const std::string font = (kFonts / "DejaVuSans.ttf").string();
    const fs::path average = dir / "average.fnt";
    const fs::path widest = dir / "widest.fnt";
    const auto runAverage = test::RunProgram({kTarvikFnt, font, "16", average.string()}, dir.path());
    const auto runWidest = test::RunProgram({kTarvikFnt, "--widest", font, "16", widest.string()}, dir.path());
    ASSERT_EQ(runAverage.nExit, 0) << runAverage.strErr;
    ASSERT_EQ(runWidest.nExit, 0) << runWidest.strErr;
    const auto a = ParseRasterFont(test::readBytes(average));
    const auto w = ParseRasterFont(test::readBytes(widest));
    ASSERT_TRUE(a && w);
    EXPECT_LT(a->nWidth, w->nWidth);
    EXPECT_EQ(a->nHeight, w->nHeight);

    const std::string warning = "tarvik-fnt: warning: '" + font + "' is a proportional font (advances ";
    EXPECT_EQ(runAverage.strErr.rfind(warning, 0), 0u) << runAverage.strErr;
    EXPECT_NE(runAverage.strErr.find("each glyph is centred in a cell of the average advance, " +
                                     std::to_string(a->nWidth) + " pixels; "),
              std::string::npos)
        << runAverage.strErr;
    EXPECT_NE(runAverage.strErr.find("glyph(s) wider than the cell are cut on both sides (--widest: a cell of the "
                                     "widest advance)\n"),
              std::string::npos)
        << runAverage.strErr;
    EXPECT_EQ(runWidest.strErr.rfind(warning, 0), 0u) << runWidest.strErr;
    EXPECT_NE(
        runWidest.strErr.find("centred in a cell of the widest advance, " + std::to_string(w->nWidth) + " pixels\n"),
        std::string::npos)
        << runWidest.strErr;

    // Narrow and wide glyphs stand in the middle of their cell (the bearings of a
    // glyph are not quite even: one column either way), in both cells; a glyph
    // wider than the average cell loses the same on both sides.
    for (const RasterFont* f : {&*a, &*w}) {
        for (const char c : {'i', 'l', 'I', 'r', 'u', 'o', 'n'}) {
            SCOPED_TRACE(std::string(1, c) + " in a cell of " + std::to_string(f->nWidth));
            const auto [left, right] = Margins(*f, c);
            EXPECT_GE(left, 0);
            EXPECT_LE(std::abs(left - right), 2) << left << " " << right;
        }
    }
    for (const char c : {'m', 'W', 'M'}) {
        SCOPED_TRACE(std::string(1, c));
        EXPECT_EQ(InkColumns(*a, c), std::make_pair(0, static_cast<int>(a->nWidth) - 1)) << "cut to the cell";
        const auto [left, right] = Margins(*w, c);
        EXPECT_LE(std::abs(left - right), 2) << left << " " << right;
    }
}

}  // namespace
}  // namespace tarvik
