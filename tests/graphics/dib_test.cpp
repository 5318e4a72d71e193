// The image decoders against files drawn by the test: the decoded pixel at
// (x, y) is the one the test drew there, and a damaged or cut file is refused.
#include "graphics/dib.h"
#include "encoded_images.h"
#include "support/bmp_file.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <span>

namespace tarvik {
namespace {

// Returns a view, not a copy, so the string must outlive the span. A temporary, as in
// DecodeBmp(Bytes(test::MakeBmp(spec))), lives until the decoder has returned.
std::span<const std::uint8_t> Bytes(const std::string& s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// The pixel value at (x, y), y counted from the top row, of a decoded image of at most 8 bits.
int PixelAt(const DecodedImage& image, std::uint32_t x, std::uint32_t y) {
    // Decoded rows lie bottom row first, so the top row is the last one stored: at height 4, y = 0
    // starts at 3 * RowBytes().
    const std::size_t row = static_cast<std::size_t>(image.nHeight - 1 - y) * image.RowBytes();
    const std::uint32_t bits = image.nBitsPerPixel;
    const std::uint32_t bit = x * bits;
    const std::uint8_t b = image.abBits.at(row + bit / 8);
    // The leftmost pixel sits in the highest bits. With 4 bits, x = 1 gives a shift of 0, the low
    // nibble; with 1 bit, x = 10 gives byte 1 and a shift of 5.
    return (b >> (8 - bits - bit % 8)) & ((1 << bits) - 1);
}

// A picture of `bits` bits with a pattern that differs in every row and column.
test::BmpSpec Pattern(std::uint32_t width, std::uint32_t height, std::uint16_t bits) {
    test::BmpSpec spec;
    spec.width = width;
    spec.height = height;
    spec.bitCount = bits;
    const std::uint32_t nColours = bits <= 8 ? 1u << bits : 0;
    for (std::uint32_t i = 0; i < nColours; ++i) {
        spec.colours.push_back(
            {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i), static_cast<std::uint8_t>(i * 7)});
    }
    // Up to 8 bits an entry of pixels is one colour index; above that it is one byte of a pixel,
    // so a 24-bit row has width * 3 entries.
    const std::uint32_t nBytes = bits > 8 ? bits / 8u : 1;
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            for (std::uint32_t k = 0; k < nBytes; ++k) {
                // The steps 3 and 5 are odd, so they never vanish modulo 2, 16 or 256 and direct
                // neighbours always differ. In a 4-bit picture (5, 0) holds 15 and (5, 1) holds 20
                // % 16 = 4.
                const std::uint32_t v = x * 3 + y * 5 + k * 11;
                spec.pixels.push_back(static_cast<std::uint8_t>(bits <= 8 ? v % nColours : v & 0xFF));
            }
        }
    }
    return spec;
}

void ExpectPixelsOf(const DecodedImage& image, const test::BmpSpec& spec) {
    // These checks come first because the loops below take their limits and offsets from the spec.
    // A failed ASSERT leaves only this function; the calling test goes on.
    ASSERT_EQ(image.nWidth, spec.width);
    ASSERT_EQ(image.nHeight, spec.height);
    ASSERT_EQ(image.nBitsPerPixel, spec.bitCount);
    if (spec.bitCount <= 8) {
        for (std::uint32_t y = 0; y < spec.height; ++y) {
            for (std::uint32_t x = 0; x < spec.width; ++x) {
                ASSERT_EQ(PixelAt(image, x, y), spec.pixels[y * spec.width + x]) << x << "," << y;
            }
        }
        return;
    }
    const std::uint32_t n = spec.bitCount / 8u;
    for (std::uint32_t y = 0; y < spec.height; ++y) {
        const std::size_t row = static_cast<std::size_t>(spec.height - 1 - y) * image.RowBytes();
        // Bytes are compared in stored order, without swapping colours. Only width * n bytes of a
        // row count, 15 for five 24-bit pixels; padding after them is not looked at.
        for (std::uint32_t i = 0; i < spec.width * n; ++i) {
            ASSERT_EQ(image.abBits.at(row + i), spec.pixels[y * spec.width * n + i]) << i << "," << y;
        }
    }
}

TEST(DibTest, UncompressedBmpOfEveryDepthAndHeader) {
    struct Case {
        const char* name;
        std::uint16_t bits;
        std::uint32_t width;
        bool topDown;
        std::uint32_t infoSize;
    };
    // Several widths end inside a byte or off the four-byte boundary BMP pads rows to: 33 pixels
    // of 4 bits take 16.5 bytes. The top-down cases go through the same comparison, so the decoder
    // has to return those rows bottom first too.
    const Case cases[] = {
        {"1 bit", 1, 13, false, 40},
        {"4 bit", 4, 33, false, 40},
        {"8 bit", 8, 7, false, 40},
        {"24 bit", 24, 5, false, 40},
        {"32 bit", 32, 3, false, 40},
        {"8 bit top-down", 8, 9, true, 40},
        {"4 bit top-down", 4, 5, true, 40},
        {"8 bit, 108-byte header", 8, 6, false, 108},
        {"1 bit, 124-byte header", 1, 40, false, 124},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::BmpSpec spec = Pattern(c.width, 4, c.bits);
        spec.topDown = c.topDown;
        spec.infoSize = c.infoSize;
        const std::optional<DecodedImage> image = DecodeBmp(Bytes(test::MakeBmp(spec)));
        ASSERT_TRUE(image);
        ExpectPixelsOf(*image, spec);
        // ExpectPixelsOf ignores padding, so the size of all four padded rows is checked here.
        EXPECT_EQ(image->abBits.size(), image->RowBytes() * 4);
        if (c.bits <= 8) {
            ASSERT_EQ(image->aColours.size(), 1u << c.bits);
            EXPECT_EQ(image->aColours[1], (RgbColour{1, 254, 7}));
        }
    }
}

TEST(DibTest, ShortColourTableThroughClrUsed) {
    test::BmpSpec spec = test::GreyRampBmp(5, 3, 6);
    const std::optional<DecodedImage> image = DecodeBmp(Bytes(test::MakeBmp(spec)));
    ASSERT_TRUE(image);
    // Six entries cannot follow from the bit depth, whose full table is a power of two; the count
    // has to come from the header.
    ASSERT_EQ(image->aColours.size(), 6u);
    EXPECT_EQ(image->aColours[5], (RgbColour{255, 255, 255}));
    EXPECT_EQ(PixelAt(*image, 4, 2), 0);  // (4 + 2) mod 6
    EXPECT_EQ(PixelAt(*image, 3, 1), 4);
}

TEST(DibTest, Rle8AndRle4) {
    // RLE8, 6 x 2, bottom row first: bottom row "3 3 3 7 8 9", then a top row
    // "5 5" with the rest skipped by the end of line; then the end of bitmap.
    test::BmpSpec rle8 = Pattern(6, 2, 8);
    rle8.compression = 1;
    // Read in pairs: 3,3 is a run of three; 0,3 announces the literals 7, 8, 9, and the 0 after
    // them pads to an even count; 0,0 ends the line; 2,5 is a run of two. The values expected
    // below come from this stream, not from the pixels Pattern drew.
    rle8.rle = {3, 3, 0, 3, 7, 8, 9, 0, 0, 0, 2, 5, 0, 0, 0, 1};
    std::optional<DecodedImage> image = DecodeBmp(Bytes(test::MakeBmp(rle8)));
    ASSERT_TRUE(image);
    const int bottom8[] = {3, 3, 3, 7, 8, 9};
    for (std::uint32_t x = 0; x < 6; ++x) {
        EXPECT_EQ(PixelAt(*image, x, 1), bottom8[x]) << x;
    }
    EXPECT_EQ(PixelAt(*image, 0, 0), 5);
    EXPECT_EQ(PixelAt(*image, 1, 0), 5);
    EXPECT_EQ(PixelAt(*image, 2, 0), 0);

    // RLE4, 5 x 1: a run of 2 alternating 1 and 2, then 3 literal pixels 0xA 0xB 0xC.
    test::BmpSpec rle4 = Pattern(5, 1, 4);
    rle4.compression = 2;
    // The three literal nibbles take two bytes, the last nibble of 0xC0 being unused. Two is
    // already even, so no pad byte follows and 0,1 ends the bitmap directly.
    rle4.rle = {2, 0x12, 0, 3, 0xAB, 0xC0, 0, 1};
    image = DecodeBmp(Bytes(test::MakeBmp(rle4)));
    ASSERT_TRUE(image);
    const int row4[] = {1, 2, 0xA, 0xB, 0xC};
    for (std::uint32_t x = 0; x < 5; ++x) {
        EXPECT_EQ(PixelAt(*image, x, 0), row4[x]) << x;
    }
}

TEST(DibTest, DamagedFilesAreRefused) {
    const std::string good = test::MakeBmp(Pattern(8, 8, 8));
    std::string liar = good;
    // Offset 22 is the 14-byte file header plus the size and width fields. Only the low byte
    // changes; the file holds 64 pixel bytes where 40 rows would need 320.
    liar[22] = 40;  // biHeight 40: more rows than the file holds
    std::string noSignature = good;
    noSignature[0] = 'X';
    test::BmpSpec rle = Pattern(6, 2, 8);
    rle.compression = 1;
    rle.rle = {3, 3, 0, 3, 7};  // the literal run and the end code are missing
    test::BmpSpec wrongDepth = Pattern(4, 4, 8);
    std::string depth = test::MakeBmp(wrongDepth);
    depth[28] = 7;
    // The zeros bring the file to 108 bytes, enough to be read as the 54 bytes of BMP headers, so
    // it is not merely too short.
    const std::string png = "\x89PNG\r\n\x1a\n" + std::string(100, '\0');
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"cut short", good.substr(0, good.size() - 10)},
        {"only the headers", good.substr(0, 54)},
        {"header cut", good.substr(0, 30)},
        {"empty", ""},
        {"height beyond the data", liar},
        {"no signature", noSignature},
        {"RLE data ends early", test::MakeBmp(rle)},
        {"unknown depth", depth},
        {"a PNG named .bmp", png},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(DecodeBmp(Bytes(c.bytes))) << c.name;
    }
}

TEST(DibTest, GifThroughGiflib) {
    const std::vector<test::BmpColour> colours = {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
    const std::vector<std::uint8_t> pixels = {0, 1, 2, 3, 3, 2, 1, 0, 1, 1, 2, 2};
    const std::string gif = test::MakeGif(4, 3, pixels, colours);
    const std::optional<DecodedImage> image = DecodeGif(Bytes(gif));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->nWidth, 4u);
    EXPECT_EQ(image->nHeight, 3u);
    // Four colours would fit in 2 bits, but a decoded GIF is expected at one byte per pixel.
    EXPECT_EQ(image->nBitsPerPixel, 8);
    for (std::uint32_t y = 0; y < 3; ++y) {
        for (std::uint32_t x = 0; x < 4; ++x) {
            EXPECT_EQ(PixelAt(*image, x, y), pixels[y * 4 + x]);
        }
    }
    EXPECT_EQ(image->aColours.at(3), (RgbColour{0, 0, 255}));
    EXPECT_FALSE(DecodeGif(Bytes(gif.substr(0, gif.size() - 6))));  // cut in the raster
    // Ten bytes hold the 6-byte signature and only 4 of the 7 bytes of the screen descriptor.
    EXPECT_FALSE(DecodeGif(Bytes(gif.substr(0, 10))));
    EXPECT_FALSE(DecodeGif(Bytes(std::string("GIF89a"))));
}

TEST(DibTest, JpegThroughLibjpeg) {
    std::vector<std::uint8_t> grey(16 * 8, 128);
    std::vector<std::uint8_t> rgb(16 * 8 * 3);
    for (std::size_t i = 0; i < rgb.size(); i += 3) {
        rgb[i] = 200;  // red, green, blue
        rgb[i + 1] = 40;
        rgb[i + 2] = 10;
    }
    const std::string colourJpeg = test::MakeJpeg(16, 8, rgb, false);
    std::optional<DecodedImage> image = DecodeJpeg(Bytes(colourJpeg));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->nWidth, 16u);
    EXPECT_EQ(image->nHeight, 8u);
    EXPECT_EQ(image->nBitsPerPixel, 24);
    // Blue, green, red as a DIB holds them; JPEG is lossy, so near the drawn colour.
    EXPECT_NEAR(image->abBits[0], 10, 6);
    EXPECT_NEAR(image->abBits[1], 40, 6);
    EXPECT_NEAR(image->abBits[2], 200, 6);

    image = DecodeJpeg(Bytes(test::MakeJpeg(16, 8, grey, true)));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->nBitsPerPixel, 8);
    EXPECT_NEAR(image->abBits[5], 128, 2);
    EXPECT_EQ(image->aColours.size(), 256u);

    EXPECT_FALSE(DecodeJpeg(Bytes(colourJpeg.substr(0, colourJpeg.size() / 2))));  // cut short
    // Twenty bytes cover just the start marker (2) and the JFIF segment (18), so no frame header
    // is reached.
    EXPECT_FALSE(DecodeJpeg(Bytes(colourJpeg.substr(0, 20))));
    EXPECT_FALSE(DecodeJpeg(Bytes(std::string("not a jpeg at all"))));
}

TEST(DibTest, KindByTheLastExtensionIgnoringCase) {
    // The odd cases: a trailing space after the extension is ignored, only the last of two
    // extensions counts, and a dot in a directory name is not an extension.
    const struct {
        const char* path;
        ImageFileKind kind;
    } cases[] = {
        {"/A/LOGO.BMP", ImageFileKind::Bmp},   {"/a/photo.JPEG", ImageFileKind::Jpeg},
        {"x.jpe", ImageFileKind::Jpeg},        {"x.JFIF ", ImageFileKind::Jpeg},
        {"x.jpg", ImageFileKind::Jpeg},        {"/a/LOGO.GIF", ImageFileKind::Gif},
        {"x.bmp.png", ImageFileKind::Unknown}, {"/a.bmp/noext", ImageFileKind::Unknown},
        {"x.png", ImageFileKind::Unknown},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ImageFileKindOf(c.path), c.kind) << c.path;
    }
}

}  // namespace
}  // namespace tarvik

namespace tarvik {
namespace {

// Damaged copies of valid files of every kind: bytes changed, files cut. Whatever
// the decoders answer, they read only inside the bytes (the sanitizer build checks).
TEST(DibTest, MutatedFilesNeverReadOutside) {
    test::BmpSpec rle8 = Pattern(6, 2, 8);
    rle8.compression = 1;
    // Unlike the stream in Rle8AndRle4, this one has a delta escape: 0,2,1,0 moves one pixel right
    // and no row up, so changed bytes can also turn into large jumps.
    rle8.rle = {3, 3, 0, 3, 7, 8, 9, 0, 0, 0, 2, 5, 0, 2, 1, 0, 0, 1};
    test::BmpSpec rle4 = Pattern(5, 1, 4);
    rle4.compression = 2;
    rle4.rle = {2, 0x12, 0, 3, 0xAB, 0xC0, 0, 1};
    const std::vector<std::uint8_t> gifPixels(64, 1);
    std::vector<std::uint8_t> rgb(16 * 16 * 3, 77);
    const struct {
        ImageFileKind kind;
        std::string bytes;
    } originals[] = {
        {ImageFileKind::Bmp, test::MakeBmp(Pattern(9, 5, 8))},
        {ImageFileKind::Bmp, test::MakeBmp(Pattern(13, 3, 1))},
        {ImageFileKind::Bmp, test::MakeBmp(Pattern(3, 3, 24))},
        {ImageFileKind::Bmp, test::MakeBmp(rle8)},
        {ImageFileKind::Bmp, test::MakeBmp(rle4)},
        {ImageFileKind::Gif, test::MakeGif(8, 8, gifPixels, {{0, 0, 0}, {1, 2, 3}})},
        {ImageFileKind::Jpeg, test::MakeJpeg(16, 16, rgb, false)},
    };
    // A fixed seed makes the same damage in each run, so a failure can be repeated.
    std::uint32_t seed = 12345;
    const auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        // The low bits of such a generator repeat after short periods, the lowest simply
        // alternating, so the lowest eight are dropped.
        return seed >> 8;
    };
    int nDecoded = 0;
    for (const auto& o : originals) {
        for (int round = 0; round < 400; ++round) {
            std::string bytes = o.bytes;
            if (round % 4 == 0) {
                // The remainder is below the old size, so the file always gets shorter and may
                // become empty.
                bytes.resize(next() % bytes.size());
            } else {
                for (int k = 0; k < 1 + round % 5; ++k) {
                    // The right side of an assignment is evaluated first, so the value is drawn
                    // before the position and the sequence is the same with every compiler.
                    bytes[next() % bytes.size()] = static_cast<char>(next());
                }
            }
            if (const auto image = DecodeImage(o.kind, Bytes(bytes))) {
                ++nDecoded;
                // Damage may change the height or width in the header, so the size is measured
                // against what the decoder reports, not against the original picture.
                EXPECT_EQ(image->abBits.size(), image->RowBytes() * image->nHeight);
            }
        }
    }
    EXPECT_GT(nDecoded, 0);  // some changes leave a decodable file (pixel bytes changed)
}

}  // namespace
}  // namespace tarvik
