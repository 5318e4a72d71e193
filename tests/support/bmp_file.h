// BMP files written byte by byte as the format defines them, for the tests
// of the image reader, the bitmap section and the inspector's extraction.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tarvik::test {

struct BmpColour {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
};

struct BmpSpec {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint16_t bitCount = 8;
    // Pixels, top row first: one palette index per pixel for 1, 4 and 8 bits,
    // blue, green, red (and a fourth byte for 32 bits) per pixel above that.
    std::vector<std::uint8_t> pixels;
    std::vector<BmpColour> colours;  // the colour table (padded with black to its length)
    bool topDown = false;            // store rows top row first, with a negative height
    std::uint32_t infoSize = 40;     // 40, 108 or 124
    std::uint32_t clrUsed = 0;       // 0: the table has 2^bitCount entries
    std::uint32_t compression = 0;   // 1 RLE8, 2 RLE4: `rle` is the pixel data
    std::vector<std::uint8_t> rle;
};

// The bytes of the file.
std::string MakeBmp(const BmpSpec& spec);

// An 8-bit image of `width` x `height` whose pixel (x, y) is (x + y) mod
// `colours`, with a grey colour table of `colours` entries.
BmpSpec GreyRampBmp(std::uint32_t width, std::uint32_t height, std::uint32_t colours = 256);

}  // namespace tarvik::test
