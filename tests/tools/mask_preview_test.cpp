// tarvik-dump --render on an image the real run makes from a mask of the test
// (a rectangle, a line, a bitmap and a static text in a raster font of the
// test): the PNG compared pixel for pixel with the picture the test draws from
// the same geometry; and the index page naming every mask.
#include "graphics/font_file.h"
#include "support/bmp_file.h"
#include "tool_run.h"

#include <fmt/format.h>
#include <png.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <fstream>

namespace tarvik {
namespace {

using json = nlohmann::json;
using test::ExampleProject;
using test::kTarvikDump;
using test::kTarvikProject;
using test::RunProgram;

struct Rgb {
    std::uint8_t r = 0, g = 0, b = 0;
    bool operator==(const Rgb&) const = default;
};

// The PNG's pixels as 8-bit RGB, read with libpng; empty when it cannot be read.
std::vector<Rgb> ReadPng(const std::filesystem::path& file, std::uint32_t& width, std::uint32_t& height) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, file.c_str())) {
        return {};
    }
    image.format = PNG_FORMAT_RGB;
    std::vector<Rgb> pixels(std::size_t{image.width} * image.height);
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
        return {};
    }
    width = image.width;
    height = image.height;
    return pixels;
}

constexpr std::uint32_t kWidth = 800, kHeight = 480;  // the example device's display
constexpr Rgb kWhite{255, 255, 255}, kBlack{0, 0, 0}, kRed{255, 0, 0}, kBlue{0, 0, 255}, kGreen{0, 255, 0};
// The example palette's second entry (128, 0, 0) as its 16-bit display shows it: where a 1-bit bitmap's
// index 1 lands on the panel, whatever white its own colour table gives.
constexpr Rgb kDarkRed{132, 0, 0};

// The glyph of 'A' in the test's font: a diagonal pattern; every other character blank.
bool GlyphInk(std::uint32_t row, std::uint32_t col) {
    return (row + col) % 3 == 0;
}
// The test's bitmap: a 16 x 8 checkerboard of 4-pixel squares, black at the top left.
bool BitmapBlack(std::uint32_t x, std::uint32_t y) {
    return ((x / 4) + (y / 4)) % 2 == 0;
}

TEST(MaskPreviewTest, TheRenderedMaskIsThePictureOfItsGeometry) {
    ExampleProject example;
    const std::filesystem::path device = example.Device("Panel1");

    RasterFontDrawing font;  // 8 x 8, characters 32 to 127
    font.abPixels.assign(static_cast<std::size_t>(font.CharCount()) * font.nHeight * font.nWidth, 0);
    for (std::uint32_t row = 0; row < 8; ++row) {
        for (std::uint32_t col = 0; col < 8; ++col) {
            font.abPixels[(static_cast<std::size_t>('A' - 32) * 8 + row) * 8 + col] = GlyphInk(row, col) ? 1 : 0;
        }
    }
    const std::vector<std::uint8_t> fontBytes = WriteRasterFontFile(font);
    example.Dir().write("Kesselhaus/Panel1/Fonts/probe.fnt", std::string(fontBytes.begin(), fontBytes.end()));

    test::BmpSpec bmp;
    bmp.width = 16;
    bmp.height = 8;
    bmp.bitCount = 1;
    bmp.colours = {{0, 0, 0}, {255, 255, 255}};
    for (std::uint32_t y = 0; y < 8; ++y) {
        for (std::uint32_t x = 0; x < 16; ++x)
            bmp.pixels.push_back(BitmapBlack(x, y) ? 0 : 1);
    }
    example.Dir().write("Kesselhaus/Panel1/Bitmaps/probe.bmp", test::MakeBmp(bmp));

    // Colours as the project gives them: 0x00BBGGRR.
    const json project = json::parse(R"({
      "defaultLanguage": 1031,
      "texts": [{"id": 1, "texts": {"1031": "AA"}}],
      "fonts": [{"id": 1, "file": "probe.fnt"}],
      "bitmaps": [{"id": 1, "file": "probe.bmp"}],
      "masks": [{"name": "PROBE", "id": 20, "kind": 3, "fields": {"width": 800, "height": 480, "bgColor": 16777215},
        "elements": [
          {"field": 1, "id": 201, "type": "rectangle", "x": 40, "y": 30, "kind": 1310780,
           "fields": {"color": 255, "frameColor1": 16711680}},
          {"field": 2, "id": 202, "type": "line", "x": 10, "y": 200, "kind": 13107500,
           "fields": {"color": 65280, "thickness": 1}},
          {"field": 3, "id": 203, "type": "bitmap", "x": 300, "y": 100, "kind": 1},
          {"field": 4, "id": 204, "type": "displayField", "x": 500, "y": 50, "kind": 4,
           "fields": {"font": 1, "text1": 1, "fgColor": 0, "bgColor": 16777215, "width": 16, "height": 8}}
        ]}]
    })");
    example.Dir().write("probe.json", project.dump());
    ASSERT_EQ(RunProgram({kTarvikProject, "import", (example.Dir().path() / "probe.json").string(), device.string()},
                         example.Dir().path())
                  .nExit,
              0);
    const auto compiled = example.Compile("Panel1");
    // The example's recipes and data logger name data points this project lacks: messages, but an image.
    ASSERT_TRUE(std::filesystem::exists(example.ImageFile("Panel1"))) << compiled.strOut << compiled.strErr;

    const std::filesystem::path out = example.Dir().path() / "preview";
    const auto rendered =
        RunProgram({kTarvikDump, "--render", out.string(), example.ImageFile("Panel1").string()}, example.Dir().path());
    ASSERT_EQ(rendered.nExit, 0) << rendered.strErr;

    // The rectangle: 60 x 20 at (40, 30) (kind = width | height << 16), red, framed in blue.
    // The line: from (10, 200) to (300, 200) (kind = x2 | y2 << 16), green.
    std::vector<Rgb> expected(std::size_t{kWidth} * kHeight, kWhite);
    const auto set = [&expected](std::uint32_t x, std::uint32_t y, Rgb c) {
        expected[std::size_t{y} * kWidth + x] = c;
    };
    for (std::uint32_t y = 30; y < 50; ++y) {
        for (std::uint32_t x = 40; x < 100; ++x)
            set(x, y, y == 30 || y == 49 || x == 40 || x == 99 ? kBlue : kRed);
    }
    for (std::uint32_t x = 10; x <= 300; ++x)
        set(x, 200, kGreen);
    for (std::uint32_t y = 0; y < 8; ++y) {
        for (std::uint32_t x = 0; x < 16; ++x)
            set(300 + x, 100 + y, BitmapBlack(x, y) ? kBlack : kDarkRed);
    }
    for (std::uint32_t glyph = 0; glyph < 2; ++glyph) {
        for (std::uint32_t row = 0; row < 8; ++row) {
            for (std::uint32_t col = 0; col < 8; ++col) {
                if (GlyphInk(row, col))
                    set(500 + 8 * glyph + col, 50 + row, kBlack);
            }
        }
    }

    std::vector<std::filesystem::path> pictures;
    for (const auto& entry : std::filesystem::directory_iterator(out)) {
        if (entry.path().extension() == ".png")
            pictures.push_back(entry.path());
    }
    ASSERT_FALSE(pictures.empty());
    for (const std::filesystem::path& picture : pictures) {
        SCOPED_TRACE(picture.filename().string());
        EXPECT_TRUE(picture.filename().string().starts_with("mask_"));
        std::uint32_t width = 0, height = 0;
        const std::vector<Rgb> pixels = ReadPng(picture, width, height);
        ASSERT_EQ(width, kWidth);
        ASSERT_EQ(height, kHeight);
        std::size_t differing = 0;
        std::string first;
        for (std::uint32_t y = 0; y < kHeight; ++y) {
            for (std::uint32_t x = 0; x < kWidth; ++x) {
                const Rgb got = pixels[std::size_t{y} * kWidth + x], want = expected[std::size_t{y} * kWidth + x];
                if (got != want && differing++ == 0) {
                    first = fmt::format("({}, {}): {} {} {} for {} {} {}", x, y, got.r, got.g, got.b, want.r, want.g,
                                        want.b);
                }
            }
        }
        EXPECT_EQ(differing, 0u) << "first at " << first;
    }

    const std::string index = test::readBytes(out / "index.html");
    EXPECT_NE(index.find("PROBE (ID "), std::string::npos) << index;
    for (const std::filesystem::path& picture : pictures) {
        EXPECT_NE(index.find("<img src=\"" + picture.filename().string() + "\""), std::string::npos);
    }
}

// The example maps its font for French onto a TrueType font: drawn with FreeType from the file in the
// device's FONTS folder, or, for an image with no font file at hand, as grey boxes with the face name.
TEST(MaskPreviewTest, ATrueTypeFontIsDrawnFromItsFileOrAsAPlaceholder) {
    ExampleProject example;
    example.Compile("Panel1");
    ASSERT_TRUE(std::filesystem::exists(example.ImageFile("Panel1")));
    const std::filesystem::path alone = example.Dir().path() / "alone" / "resourc.res";
    std::filesystem::create_directories(alone.parent_path());
    std::filesystem::copy_file(example.ImageFile("Panel1"), alone);

    const auto count = [](const std::filesystem::path& picture, Rgb colour) {
        std::uint32_t width = 0, height = 0;
        const std::vector<Rgb> pixels = ReadPng(picture, width, height);
        EXPECT_FALSE(pixels.empty()) << picture;
        return std::count(pixels.begin(), pixels.end(), colour);
    };
    constexpr Rgb kPlaceholder{132, 130, 132};  // the grey (128, 128, 128) as the 16-bit display shows it
    const std::filesystem::path inPlace = example.Dir().path() / "in-place", bare = example.Dir().path() / "bare";
    ASSERT_EQ(RunProgram({kTarvikDump, "--render", inPlace.string(), example.ImageFile("Panel1").string()},
                         example.Dir().path())
                  .nExit,
              0);
    ASSERT_EQ(RunProgram({kTarvikDump, "--render", bare.string(), alone.string()}, example.Dir().path()).nExit, 0);
    // The start mask (ID 13): its texts in French.
    const std::string french = "mask_4000013_1036.png", german = "mask_4000013_1031.png";
    EXPECT_GT(count(bare / french, kPlaceholder), count(inPlace / french, kPlaceholder));
    EXPECT_GT(count(inPlace / french, kBlack), count(bare / french, kBlack));
    EXPECT_NE(test::readBytes(inPlace / french), test::readBytes(bare / french));
    // The raster fonts of the other languages need no file.
    EXPECT_EQ(test::readBytes(inPlace / german), test::readBytes(bare / german));
}

TEST(MaskPreviewTest, NoImageNoPictures) {
    test::TempDir dir;
    EXPECT_EQ(
        RunProgram({kTarvikDump, "--render", (dir / "out").string(), (dir / "missing.res").string()}, dir.path()).nExit,
        2);
    EXPECT_EQ(RunProgram({kTarvikDump, "--render", (dir / "out").string()}, dir.path()).nExit, 2);
    // Bytes that are no image: nothing to draw, but no crash.
    dir.write("junk.res", std::string(100, '\x5a'));
    const auto junk =
        RunProgram({kTarvikDump, "--render", (dir / "out").string(), (dir / "junk.res").string()}, dir.path());
    EXPECT_EQ(junk.nExit, 0) << junk.strErr;
    EXPECT_TRUE(std::filesystem::exists(dir / "out" / "index.html"));
}

}  // namespace
}  // namespace tarvik
