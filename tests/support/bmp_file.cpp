// BMP files for tests, written field by field; see bmp_file.h.
#include "support/bmp_file.h"

namespace tarvik::test {

namespace {

// Builds BMP files in memory from a BmpSpec. MakeBmp works out the size of each part, fills a
// string of that length with zeros and then writes headers, colour table and pixels at fixed
// offsets through the little-endian Put16 and Put32. GreyRampBmp only prepares a spec, which a
// caller can change before passing it on. The spec's pixels must cover width x height, as they are
// read without a size check.
void Put16(std::string& s, std::size_t at, std::uint32_t v) {
    s[at] = static_cast<char>(v & 0xFF);
    s[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}
void Put32(std::string& s, std::size_t at, std::uint32_t v) {
    Put16(s, at, v & 0xFFFF);
    Put16(s, at + 2, v >> 16);
}

}  // namespace

std::string MakeBmp(const BmpSpec& spec) {
    const std::uint32_t nColours = spec.bitCount > 8 ? 0 : (spec.clrUsed != 0 ? spec.clrUsed : (1u << spec.bitCount));
    // Rows are padded to a multiple of four bytes: 5 pixels of 8 bits are 40 bits, (40 + 31) / 32
    // = 2 words, so 8 bytes.
    const std::uint32_t rowBytes = ((spec.bitCount * spec.width + 31) / 32) * 4;
    const std::uint32_t nTable = 14 + spec.infoSize;
    const std::uint32_t nPixelsAt = nTable + 4 * nColours;
    const std::uint32_t nPixelBytes =
        spec.compression == 0 ? rowBytes * spec.height : static_cast<std::uint32_t>(spec.rle.size());
    // The zeros stand for everything not written below: reserved fields, row padding and missing
    // colours. The OR that packs small pixels relies on them too.
    std::string s(nPixelsAt + nPixelBytes, '\0');
    // File header.
    s[0] = 'B';
    s[1] = 'M';
    Put32(s, 2, static_cast<std::uint32_t>(s.size()));  // bfSize
    Put32(s, 10, nPixelsAt);                            // bfOffBits
    // Info header.
    Put32(s, 14, spec.infoSize);  // biSize
    Put32(s, 18, spec.width);     // biWidth
    Put32(
        s, 22,
        spec.topDown ? static_cast<std::uint32_t>(-static_cast<std::int32_t>(spec.height)) : spec.height);  // biHeight
    Put16(s, 26, 1);                                                                                        // biPlanes
    Put16(s, 28, spec.bitCount);     // biBitCount
    Put32(s, 30, spec.compression);  // biCompression
    Put32(s, 34, nPixelBytes);       // biSizeImage
    Put32(s, 46, spec.clrUsed);      // biClrUsed
    for (std::uint32_t i = 0; i < nColours && i < spec.colours.size(); ++i) {
        s[nTable + 4 * i] = static_cast<char>(spec.colours[i].blue);
        s[nTable + 4 * i + 1] = static_cast<char>(spec.colours[i].green);
        s[nTable + 4 * i + 2] = static_cast<char>(spec.colours[i].red);
    }
    if (spec.compression != 0) {
        s.replace(nPixelsAt, spec.rle.size(), std::string(spec.rle.begin(), spec.rle.end()));
        return s;
    }
    const std::uint32_t nBytesPerPixel = spec.bitCount > 8 ? spec.bitCount / 8u : 0;
    for (std::uint32_t y = 0; y < spec.height; ++y) {
        // File row r holds picture row y: bottom-up files start with the bottom row.
        const std::uint32_t r = spec.topDown ? y : spec.height - 1 - y;
        const std::size_t row = nPixelsAt + static_cast<std::size_t>(r) * rowBytes;
        for (std::uint32_t x = 0; x < spec.width; ++x) {
            if (nBytesPerPixel != 0) {
                for (std::uint32_t k = 0; k < nBytesPerPixel; ++k) {
                    s[row + x * nBytesPerPixel + k] = static_cast<char>(
                        spec.pixels[(static_cast<std::size_t>(y) * spec.width + x) * nBytesPerPixel + k]);
                }
                continue;
            }
            const std::uint8_t v = spec.pixels[static_cast<std::size_t>(y) * spec.width + x];
            const std::uint32_t perByte = 8u / spec.bitCount;
            // The leftmost pixel takes the highest bits. With 4 bits, x = 0 is shifted by 4 and x
            // = 1 by 0; an index too big for its bits would spill into its neighbour.
            const std::uint32_t shift = (perByte - 1 - x % perByte) * spec.bitCount;
            s[row + x / perByte] = static_cast<char>(static_cast<std::uint8_t>(s[row + x / perByte]) | (v << shift));
        }
    }
    return s;
}

BmpSpec GreyRampBmp(std::uint32_t width, std::uint32_t height, std::uint32_t colours) {
    BmpSpec spec;
    spec.width = width;
    spec.height = height;
    spec.bitCount = 8;
    spec.clrUsed = colours == 256 ? 0 : colours;
    for (std::uint32_t i = 0; i < colours; ++i) {
        // Spreads the greys from 0 to 255: 4 colours give 0, 85, 170 and 255. A single colour
        // divides by 1 and is black. `colours` has to lie between 1 and 256.
        const auto v = static_cast<std::uint8_t>(i * 255 / (colours > 1 ? colours - 1 : 1));
        spec.colours.push_back({v, v, v});
    }
    spec.pixels.resize(static_cast<std::size_t>(width) * height);
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            spec.pixels[static_cast<std::size_t>(y) * width + x] = static_cast<std::uint8_t>((x + y) % colours);
        }
    }
    return spec;
}

}  // namespace tarvik::test
