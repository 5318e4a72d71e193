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

// The project imported into the example's Panel1, compiled by the real run, and its masks drawn by
// tarvik-dump --render: the folder of the pictures. A failing step fails the test (check HasFailure()).
std::filesystem::path ImportCompileAndRender(const ExampleProject& example, const json& project) {
    const std::filesystem::path file = example.Dir().path() / "project-of-the-test.json";
    example.Dir().write(file.filename().string(), project.dump());
    const auto imported =
        RunProgram({kTarvikProject, "import", file.string(), example.Device("Panel1").string()}, example.Dir().path());
    EXPECT_EQ(imported.nExit, 0) << imported.strErr;
    const auto compiled = example.Compile("Panel1");
    // The example's recipes and data logger name data points this project lacks: messages, but an image.
    EXPECT_TRUE(std::filesystem::exists(example.ImageFile("Panel1"))) << compiled.strOut << compiled.strErr;
    const std::filesystem::path out = example.Dir().path() / "preview";
    const auto rendered =
        RunProgram({kTarvikDump, "--render", out.string(), example.ImageFile("Panel1").string()}, example.Dir().path());
    EXPECT_EQ(rendered.nExit, 0) << rendered.strErr;
    return out;
}

TEST(MaskPreviewTest, TheRenderedMaskIsThePictureOfItsGeometry) {
    ExampleProject example;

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
    const std::filesystem::path out = ImportCompileAndRender(example, project);
    ASSERT_FALSE(HasFailure());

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

// --- every element type against the picture the test draws ---------------------------------

constexpr Rgb kYellow{255, 255, 0};

// The expected picture of a mask: white, with what the case draws on it.
struct Expected {
    std::vector<Rgb> pixels = std::vector<Rgb>(std::size_t{kWidth} * kHeight, kWhite);
    void Fill(std::uint32_t x, std::uint32_t y, std::uint32_t w, std::uint32_t h, Rgb c) {
        for (std::uint32_t j = y; j < y + h && j < kHeight; ++j) {
            for (std::uint32_t i = x; i < x + w && i < kWidth; ++i)
                pixels[std::size_t{j} * kWidth + i] = c;
        }
    }
    void Frame(std::uint32_t x, std::uint32_t y, std::uint32_t w, std::uint32_t h, Rgb c) {
        Fill(x, y, w, 1, c);
        Fill(x, y + h - 1, w, 1, c);
        Fill(x, y, 1, h, c);
        Fill(x + w - 1, y, 1, h, c);
    }
    // `n` characters of the solid test font (8 x 8, every character but the blank inked).
    void Glyphs(std::uint32_t x, std::uint32_t y, std::uint32_t n, Rgb c) { Fill(x, y, 8 * n, 8, c); }
};

// The first difference of a picture from its expectation; empty when they are the same.
std::string FirstDifference(const std::filesystem::path& picture, const Expected& expected) {
    std::uint32_t width = 0, height = 0;
    const std::vector<Rgb> pixels = ReadPng(picture, width, height);
    if (width != kWidth || height != kHeight)
        return fmt::format("{} x {} pixels", width, height);
    for (std::uint32_t y = 0; y < kHeight; ++y) {
        for (std::uint32_t x = 0; x < kWidth; ++x) {
            const Rgb got = pixels[std::size_t{y} * kWidth + x], want = expected.pixels[std::size_t{y} * kWidth + x];
            if (got != want)
                return fmt::format("({}, {}): {} {} {} for {} {} {}", x, y, got.r, got.g, got.b, want.r, want.g,
                                   want.b);
        }
    }
    return {};
}

// Colours as the project gives them (0x00BBGGRR).
constexpr std::uint32_t kProjectRed = 0x0000FF, kProjectYellow = 0x00FFFF, kProjectGreen = 0x00FF00,
                        kProjectWhite = 0xFFFFFF;

struct ElementCase {
    const char* name;
    const char* element;  // the element's JSON, font 1 the solid test font, texts 1 "AB" and 2 "CDE"
    void (*draw)(Expected&);
};

// Each case one mask of its own: its element and the picture the test expects of it.
const ElementCase kElementCases[] = {
    {"display field: the sample value 12.3 of two digits before and one after the point",
     R"({"type": "displayField", "x": 100, "y": 50, "kind": 0, "fields": {"font": 1, "width": 60, "height": 10,
        "fgColor": 255, "bgColor": 65535, "prePrecision": 2, "postPrecision": 1}})",
     [](Expected& e) {
         e.Fill(100, 50, 60, 10, kYellow);
         e.Glyphs(101, 50, 4, kRed);
     }},
    {"input field: its framed box of the font's height and the sample value 123.45",
     R"({"type": "inputField", "x": 100, "y": 50, "kind": 1, "fields": {"font": 1, "width": 60, "fgColor": 255,
        "bgColor": 65535, "prePrecision": 3, "postPrecision": 2, "keyIncrement": 17, "keyDecrement": 17}})",
     [](Expected& e) {
         e.Fill(100, 50, 60, 8, kYellow);
         e.Frame(100, 50, 60, 8, kRed);
         e.Glyphs(101, 50, 6, kRed);
     }},
    {"static text: its text in its box",
     R"({"type": "displayField", "x": 100, "y": 50, "kind": 4, "fields": {"font": 1, "text1": 2, "width": 40,
        "height": 12, "fgColor": 255, "bgColor": 65535}})",
     [](Expected& e) {
         e.Fill(100, 50, 40, 12, kYellow);
         e.Glyphs(100, 50, 3, kRed);
     }},
    {"bar graph: 60 % of its range from the bottom in the colour of its range, framed in the scale colour",
     R"({"type": "barGraph", "x": 100, "y": 50, "kind": 0, "fields": {"width": 20, "height": 100, "to": 100,
        "rangeCount": 1, "rangeTo": [100, 0, 0, 0, 0, 0, 0, 0, 0, 0],
        "rangeColors": [65280, 0, 0, 0, 0, 0, 0, 0, 0, 0], "bgColor": 16777215}})",
     [](Expected& e) {
         e.Fill(100, 90, 20, 60, kGreen);
         e.Frame(100, 50, 20, 100, kBlack);
     }},
    {"touch key: released, its text centred in its framed box",
     R"({"type": "touchKey", "x": 100, "y": 50, "kind": 1, "fields": {"width": 100, "height": 40, "font": 1,
        "text1": 1, "fgColor": 255, "bgColor": 65535}})",
     [](Expected& e) {
         e.Fill(100, 50, 100, 40, kYellow);
         e.Frame(100, 50, 100, 40, kRed);
         e.Glyphs(100 + (100 - 16) / 2, 50 + (40 - 8) / 2, 2, kRed);
     }},
    {"list box: its entries one per line, the first one selected",
     R"({"type": "listBox", "x": 100, "y": 50, "kind": 8, "fields": {"width": 100, "height": 40, "font": 1,
        "fgColor": 255, "bgColor": 65535, "entryTexts": [1, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
        0, 0, 0, 0, 0, 0, 0, 0, 0, 0]}})",
     [](Expected& e) {
         e.Fill(100, 50, 100, 40, kYellow);
         e.Frame(100, 50, 100, 40, kRed);
         e.Fill(101, 51, 98, 8, kRed);
         e.Glyphs(102, 51, 2, kYellow);
         e.Glyphs(102, 59, 3, kRed);
     }},
    {"combo box: closed, its first entry and the button that opens it",
     R"({"type": "comboBox", "x": 100, "y": 50, "kind": 8, "fields": {"width": 100, "font": 1, "fgColor": 255,
        "bgColor": 65535, "entryTexts": [1, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0]}})",
     [](Expected& e) {
         e.Fill(100, 50, 100, 10, kYellow);  // the font's height and a line above and below
         e.Frame(100, 50, 100, 10, kRed);
         e.Glyphs(101, 51, 2, kRed);
         e.Frame(190, 50, 10, 10, kRed);
         e.Fill(192, 53, 5, 1, kRed);  // the arrow
         e.Fill(193, 54, 3, 1, kRed);
     }},
    {"key: nothing of its own to see",
     R"({"type": "key", "kind": 1, "fields": {"keyCode": 112, "functionCode": 10, "followUpMask": 30}})",
     [](Expected&) {}},
    {"bitmap: its pixels' indices in the device palette's first colours, whatever its own colour table says",
     R"({"type": "bitmap", "x": 300, "y": 100, "kind": 1})", [](Expected& e) { e.Fill(300, 100, 8, 8, kDarkRed); }},
    {"bitmap with range switches: the first range's bitmap, where the sample value lies",
     R"({"type": "bitmap", "x": 300, "y": 100, "kind": 1, "fields": {"rangeSwitch": 1, "rangeCount": 2,
        "rangeFrom": [0, 50, 0, 0, 0, 0, 0, 0, 0, 0], "rangeTo": [50, 100, 0, 0, 0, 0, 0, 0, 0, 0],
        "rangeBitmaps": [2, 1, 0, 0, 0, 0, 0, 0, 0, 0]}})",
     [](Expected& e) { e.Fill(300, 100, 8, 8, kBlack); }},
    {"rectangle: its colour inside its frame colour",
     R"({"type": "rectangle", "x": 40, "y": 30, "kind": 1310780, "fields": {"color": 65535, "frameColor1": 255}})",
     [](Expected& e) {
         e.Fill(40, 30, 60, 20, kYellow);
         e.Frame(40, 30, 60, 20, kRed);
     }},
    {"line: two pixels thick, a square pen to the right and down",
     R"({"type": "line", "x": 10, "y": 200, "kind": 13107500, "fields": {"color": 255, "thickness": 2}})",
     [](Expected& e) { e.Fill(10, 200, 292, 2, kRed); }},
};

// The masks of the cases in one image: mask 30 + i shows case i; mask 50 has the base mask 51.
TEST(MaskPreviewTest, EveryElementTypeIsDrawnAsItsRecordSays) {
    ExampleProject example;
    RasterFontDrawing font;  // 8 x 8, characters 32 to 127, all but the blank solid
    font.abPixels.assign(static_cast<std::size_t>(font.CharCount()) * font.nHeight * font.nWidth, 1);
    std::fill_n(font.abPixels.begin(), 64, 0);
    const std::vector<std::uint8_t> fontBytes = WriteRasterFontFile(font);
    example.Dir().write("Kesselhaus/Panel1/Fonts/solid.fnt", std::string(fontBytes.begin(), fontBytes.end()));

    // Bitmap 1: 8 x 8 of index 1, white in its own colour table; bitmap 2: 8 x 8 of index 0.
    for (const std::uint8_t index : {1, 0}) {
        test::BmpSpec bmp;
        bmp.width = 8;
        bmp.height = 8;
        bmp.bitCount = 1;
        bmp.colours = {{0, 0, 0}, {255, 255, 255}};
        bmp.pixels.assign(64, index);
        example.Dir().write(fmt::format("Kesselhaus/Panel1/Bitmaps/index{}.bmp", index), test::MakeBmp(bmp));
    }
    json project = json::parse(R"({"defaultLanguage": 1031,
      "texts": [{"id": 1, "texts": {"1031": "AB"}}, {"id": 2, "texts": {"1031": "CDE"}}],
      "fonts": [{"id": 1, "file": "solid.fnt"}],
      "bitmaps": [{"id": 1, "file": "index1.bmp"}, {"id": 2, "file": "index0.bmp"}], "masks": []})");
    const auto mask = [](int id, const char* name, json elements, json fields) {
        fields.update(json{{"width", 800}, {"height", 480}, {"bgColor", kProjectWhite}});
        return json{{"name", name}, {"id", id}, {"kind", 3}, {"fields", fields}, {"elements", elements}};
    };
    for (std::size_t i = 0; i < std::size(kElementCases); ++i) {
        json element = json::parse(kElementCases[i].element);
        element["field"] = 1;
        element["id"] = 3000 + static_cast<int>(i);
        project["masks"].push_back(
            mask(30 + static_cast<int>(i), fmt::format("CASE{}", i).c_str(), json::array({element}), json::object()));
    }
    // The base mask's yellow rectangle lies beneath the mask's own red one, which covers its right half.
    project["masks"].push_back(mask(51, "BASE",
                                    json::parse(fmt::format(R"([{{"field": 1, "id": 5101, "type": "rectangle", "x": 100,
        "y": 100, "kind": {}, "fields": {{"color": {}, "frameColor1": {}}}}}])",
                                                            100 | (50 << 16), kProjectYellow, kProjectYellow)),
                                    json::object()));
    project["masks"].push_back(mask(50, "OWN",
                                    json::parse(fmt::format(R"([{{"field": 1, "id": 5001, "type": "rectangle", "x": 150,
        "y": 100, "kind": {}, "fields": {{"color": {}, "frameColor1": {}}}}}])",
                                                            100 | (50 << 16), kProjectRed, kProjectRed)),
                                    json{{"baseMask", 51}}));
    const std::filesystem::path out = ImportCompileAndRender(example, project);
    ASSERT_FALSE(HasFailure());

    for (std::size_t i = 0; i < std::size(kElementCases); ++i) {
        SCOPED_TRACE(kElementCases[i].name);
        Expected expected;
        kElementCases[i].draw(expected);
        EXPECT_EQ(FirstDifference(out / fmt::format("mask_{}_1031.png", 4000030 + i), expected), "");
    }
    Expected based;
    based.Fill(100, 100, 100, 50, kYellow);
    based.Fill(150, 100, 100, 50, kRed);
    EXPECT_EQ(FirstDifference(out / "mask_4000050_1031.png", based), "") << "the base mask beneath";
}

// A TrueType text at the element's height: twice the height, about twice the ink.
TEST(MaskPreviewTest, TrueTypeTextTakesTheElementsSize) {
    ExampleProject example;
    const std::filesystem::path device = example.Device("Panel1");
    std::filesystem::copy_file(device / "Fonts" / "DejaVuSansMono.ttf", device / "Fonts" / "probe.ttf");
    const json project = json::parse(R"({"defaultLanguage": 1031,
      "texts": [{"id": 1, "texts": {"1031": "Hg"}}],
      "fonts": [{"id": 2, "file": "probe.ttf"}],
      "masks": [{"name": "SIZES", "id": 20, "kind": 3, "fields": {"width": 800, "height": 480, "bgColor": 16777215},
        "elements": [
          {"field": 1, "id": 201, "type": "displayField", "x": 10, "y": 10, "kind": 4,
           "fields": {"font": 2, "text1": 1, "width": 100, "height": 16, "fgColor": 0, "bgColor": 16777215}},
          {"field": 2, "id": 202, "type": "displayField", "x": 10, "y": 100, "kind": 4,
           "fields": {"font": 2, "text1": 1, "width": 200, "height": 32, "fgColor": 0, "bgColor": 16777215}}
        ]}]})");
    const std::filesystem::path out = ImportCompileAndRender(example, project);
    ASSERT_FALSE(HasFailure());
    std::uint32_t width = 0, height = 0;
    const std::vector<Rgb> pixels = ReadPng(out / "mask_4000020_1031.png", width, height);
    ASSERT_EQ(width, kWidth);
    // The rows with ink in each band: the text's rendered height.
    const auto inkRows = [&](std::uint32_t top, std::uint32_t bottom) {
        std::uint32_t first = bottom, last = top;
        for (std::uint32_t y = top; y < bottom; ++y) {
            for (std::uint32_t x = 0; x < kWidth; ++x) {
                if (pixels[std::size_t{y} * kWidth + x] == kBlack) {
                    first = std::min(first, y);
                    last = std::max(last, y);
                }
            }
        }
        return last >= first ? last - first + 1 : 0;
    };
    const std::uint32_t small = inkRows(0, 90), large = inkRows(90, 200);
    ASSERT_GT(small, 8u);
    EXPECT_GE(large * 10, small * 17) << small << " and " << large << " rows";
    EXPECT_LE(large * 10, small * 23) << small << " and " << large << " rows";
}

// Visibility levels are ignored unless chosen: the viewer's --level N leaves out what a higher level sees.
TEST(MaskPreviewTest, AVisibilityLevelAboveTheChosenOneIsLeftOut) {
    ExampleProject example;
    const json project = json::parse(R"({"defaultLanguage": 1031, "masks": [{"name": "LEVELS", "id": 20, "kind": 3,
      "fields": {"width": 800, "height": 480, "bgColor": 16777215}, "elements": [
        {"field": 1, "id": 201, "type": "rectangle", "x": 40, "y": 30, "kind": 1310780,
         "fields": {"color": 255, "frameColor1": 255, "visibilityPasswordLevel": 3}}]}]})");
    const std::filesystem::path out = ImportCompileAndRender(example, project);
    ASSERT_FALSE(HasFailure());
    Expected drawn, left;
    drawn.Fill(40, 30, 60, 20, kRed);
    EXPECT_EQ(FirstDifference(out / "mask_4000020_1031.png", drawn), "") << "--render draws every level";
    const std::string image = example.ImageFile("Panel1").string();
    for (const auto& [level, expected] : {std::pair{"3", &drawn}, std::pair{"2", &left}}) {
        SCOPED_TRACE(level);
        const std::filesystem::path grab = example.Dir().path() / "grab.png";
        const auto grabbed =
            RunProgram({test::kTarvikView, "--grab", grab.string(), "--level", level, image}, example.Dir().path());
        ASSERT_EQ(grabbed.nExit, 0) << grabbed.strErr;
        EXPECT_EQ(FirstDifference(grab, *expected), "");
        // The same choice for the pictures of --render.
        const std::filesystem::path folder = example.Dir().path() / (std::string("level") + level);
        const auto rendered =
            RunProgram({kTarvikDump, "--render", folder.string(), "--level", level, image}, example.Dir().path());
        ASSERT_EQ(rendered.nExit, 0) << rendered.strErr;
        EXPECT_EQ(FirstDifference(folder / "mask_4000020_1031.png", *expected), "");
    }
}

// On a terminal --render tells its progress, "mask N of M" rewritten on one line; into a file it says nothing.
TEST(MaskPreviewTest, TheProgressIsShownOnATerminalOnly) {
    ExampleProject example;
    example.Compile("Panel1");
    const std::string image = example.ImageFile("Panel1").string();
    const std::filesystem::path out = example.Dir().path() / "preview";
    const auto filed = RunProgram({kTarvikDump, "--render", out.string(), image}, example.Dir().path());
    ASSERT_EQ(filed.nExit, 0) << filed.strErr;
    EXPECT_EQ(filed.strErr.find("mask 1 of"), std::string::npos) << filed.strErr;
    // util-linux's script runs the program on a terminal of its own and copies what it shows to its output.
    if (!std::filesystem::exists("/usr/bin/script"))
        GTEST_SKIP() << "no /usr/bin/script to give the program a terminal";
    const auto shown = RunProgram({"/usr/bin/script", "-qec",
                                   test::ShellQuoted(kTarvikDump) + " --render " + test::ShellQuoted(out.string()) +
                                       " " + test::ShellQuoted(image),
                                   "/dev/null"},
                                  example.Dir().path());
    EXPECT_EQ(shown.nExit, 0) << shown.strOut;
    EXPECT_NE(shown.strOut.find("\rtarvik-dump: mask 1 of 7\rtarvik-dump: mask 2 of 7"), std::string::npos)
        << shown.strOut;
    EXPECT_NE(shown.strOut.find("mask 7 of 7"), std::string::npos) << shown.strOut;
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
