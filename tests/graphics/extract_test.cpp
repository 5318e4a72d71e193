// From drawn BMP files through the bitmap and palette sections into an image,
// out again as PNG files, read back with libpng: every pixel has the colour
// the test drew. The mapping onto the device palette, the row order and the
// packing are checked by a decoder that is not ours.
#include "graphics/bitmap_section.h"
#include "graphics/graphics_decoders.h"
#include "graphics/palette.h"
#include "graphics_test_support.h"
#include "image/image_fixture.h"
#include "plant/logid_table.h"
#include "support/bmp_file.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <png.h>

#include <functional>

namespace tarvik {
namespace {

// The device palette: entry i = (i, 255 - i, i / 2).
test::BmpColour DeviceColour(int i) {
    return {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i), static_cast<std::uint8_t>(i / 2)};
}

std::string PaletteFile() {
    std::string s(24, '\0');
    for (int i = 0; i < 256; ++i) {
        const test::BmpColour c = DeviceColour(i);
        s += static_cast<char>(c.red);
        s += static_cast<char>(c.green);
        s += static_cast<char>(c.blue);
        s += '\0';
    }
    return s;
}

struct Rgb {
    std::uint8_t r, g, b;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

// The PNG's pixels as red, green, blue, top row first, through libpng.
std::vector<Rgb> ReadPng(const std::filesystem::path& file, std::uint32_t& width, std::uint32_t& height) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&image, file.c_str()) == 0) {
        ADD_FAILURE() << image.message;
        return {};
    }
    image.format = PNG_FORMAT_RGB;
    std::vector<std::uint8_t> buffer(PNG_IMAGE_SIZE(image));
    if (png_image_finish_read(&image, nullptr, buffer.data(), 0, nullptr) == 0) {
        ADD_FAILURE() << image.message;
        return {};
    }
    width = image.width;
    height = image.height;
    std::vector<Rgb> out;
    for (std::size_t i = 0; i + 2 < buffer.size(); i += 3) {
        out.push_back(Rgb{buffer[i], buffer[i + 1], buffer[i + 2]});
    }
    return out;
}

// The records of a section as records of the test image (payload with its padding).
void AddRecords(const std::vector<std::uint8_t>& section, std::vector<test::TestRecord>& records) {
    const LeReader r{std::span<const std::uint8_t>(section)};
    for (std::size_t at = 0; at < section.size(); at += r.u32(at + 8)) {
        const std::span<const std::uint8_t> payload = r.bytes(at + 12, r.u32(at + 8) - 12);
        records.push_back({r.u32(at), r.u16(at + 4), test::Bytes(payload.begin(), payload.end())});
    }
}

TEST(ExtractTest, EmbeddedBitmapsComeOutAsDrawn) {
    test::GraphicsProject p(R"({"bitmaps": [{"id": 1, "file": "eight.bmp", "logicalId": 1},
                                            {"id": 2, "file": "four.bmp", "logicalId": 2},
                                            {"id": 3, "file": "one.bmp", "logicalId": 3},
                                            {"id": 4, "file": "down.bmp", "logicalId": 4}]})",
                            8);
    p.Put("hardware/Palette.pal", PaletteFile());

    // 8 bits, 7 x 5: four colours of the device palette (entries 10, 20, 30, 40)
    // under the image's own indices 0 to 3, so that the mapping moves every pixel.
    test::BmpSpec eight;
    eight.width = 7;
    eight.height = 5;
    eight.bitCount = 8;
    eight.clrUsed = 4;
    eight.colours = {DeviceColour(10), DeviceColour(20), DeviceColour(30), DeviceColour(40)};
    for (std::uint32_t y = 0; y < 5; ++y) {
        for (std::uint32_t x = 0; x < 7; ++x) {
            eight.pixels.push_back(static_cast<std::uint8_t>((x + 2 * y) % 4));
        }
    }
    p.Put("BITMAPS/eight.bmp", test::MakeBmp(eight));
    test::BmpSpec down = eight;  // the same picture stored top row first
    down.topDown = true;
    p.Put("BITMAPS/down.bmp", test::MakeBmp(down));
    // 4 bits, 9 x 3: values pass unchanged and show as the first 16 palette colours.
    test::BmpSpec four;
    four.width = 9;
    four.height = 3;
    four.bitCount = 4;
    for (std::uint32_t y = 0; y < 3; ++y) {
        for (std::uint32_t x = 0; x < 9; ++x) {
            four.pixels.push_back(static_cast<std::uint8_t>((x * 5 + y) % 16));
        }
    }
    p.Put("BITMAPS/four.bmp", test::MakeBmp(four));
    // 1 bit, 11 x 2: black and white.
    test::BmpSpec one;
    one.width = 11;
    one.height = 2;
    one.bitCount = 1;
    one.colours = {{0, 0, 0}, {255, 255, 255}};
    for (std::uint32_t i = 0; i < 22; ++i) {
        one.pixels.push_back(static_cast<std::uint8_t>(i % 3 == 0));
    }
    p.Put("BITMAPS/one.bmp", test::MakeBmp(one));

    LoadPalette(theApp());
    CLogIDTableReader logIds{theApp()};
    CResBitmapList bitmaps(theApp(), logIds);
    bitmaps.Generate(p.Model());
    CResPaletteReader palette(theApp());
    std::vector<test::TestRecord> records = {test::SystemInfoRecord()};
    AddRecords(test::WrittenBytes(bitmaps), records);
    AddRecords(test::WrittenBytes(palette), records);
    ASSERT_EQ(records.size(), 6u);
    ASSERT_TRUE(p.Log().Messages().empty()) << p.Log().Messages().front().second;

    test::TempDir out;
    const ExtractResult result = ExtractBitmaps(test::BuildImage(records), out.path());
    EXPECT_TRUE(result.astrProblems.empty()) << result.astrProblems.front();
    ASSERT_EQ(result.files.size(), 4u);

    const struct {
        const char* file;
        const test::BmpSpec* spec;
        std::function<Rgb(std::uint8_t)> colour;
    } cases[] = {
        {"1000001.png", &eight,
         [&](std::uint8_t v) {
             const auto c = eight.colours[v];
             return Rgb{c.red, c.green, c.blue};
         }},
        {"1000004.png", &eight,
         [&](std::uint8_t v) {
             const auto c = eight.colours[v];
             return Rgb{c.red, c.green, c.blue};
         }},
        {"1000002.png", &four,
         [](std::uint8_t v) {
             const auto c = DeviceColour(v);
             return Rgb{c.red, c.green, c.blue};
         }},
        {"1000003.png", &one,
         [](std::uint8_t v) {
             return v != 0 ? Rgb{255, 255, 255} : Rgb{0, 0, 0};
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        std::uint32_t width = 0;
        std::uint32_t height = 0;
        const std::vector<Rgb> pixels = ReadPng(out / c.file, width, height);
        ASSERT_EQ(width, c.spec->width);
        ASSERT_EQ(height, c.spec->height);
        for (std::size_t i = 0; i < pixels.size(); ++i) {
            ASSERT_EQ(pixels[i], c.colour(c.spec->pixels[i])) << "pixel " << i % width << "," << i / width;
        }
    }
}

}  // namespace
}  // namespace tarvik
