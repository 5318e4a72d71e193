// Image files as device-independent bitmaps: the BMP file and info headers,
// our own BMP reader (1, 4, 8, 16, 24 and 32 bits; uncompressed, RLE4, RLE8 and
// bit fields; bottom-up and top-down; info headers of 40, 108 and 124 bytes),
// GIF through giflib and JPEG through libjpeg-turbo. Every decoder reads only
// inside the bytes it is given and refuses a damaged or cut file as a whole.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace tarvik {

// The kinds of image file, told by the last extension of the path (ignoring case).
enum class ImageFileKind { Unknown, Bmp, Gif, Jpeg };
ImageFileKind ImageFileKindOf(std::string_view path);

// The 14-byte BMP file header and the first 40 bytes of the info header
// (BITMAPINFOHEADER), as a BMP file starts.
inline constexpr std::size_t kBmpFileHeaderSize = 14;
inline constexpr std::size_t kBmpInfoHeaderSize = 40;

struct BitmapInfoHeader {
    std::uint32_t biSize = 0;
    std::int32_t biWidth = 0;
    std::int32_t biHeight = 0;  // negative: the rows are stored top row first
    std::uint16_t biPlanes = 0;
    std::uint16_t biBitCount = 0;
    std::uint32_t biCompression = 0;
    std::uint32_t biSizeImage = 0;
    std::int32_t biXPelsPerMeter = 0;
    std::int32_t biYPelsPerMeter = 0;
    std::uint32_t biClrUsed = 0;
    std::uint32_t biClrImportant = 0;
};
// The header from its 40 bytes (all zero bytes give an all-zero header).
BitmapInfoHeader ReadBitmapInfoHeader(std::span<const std::uint8_t, kBmpInfoHeaderSize> bytes);

// Compression codes of the info header.
inline constexpr std::uint32_t kBiRgb = 0;
inline constexpr std::uint32_t kBiRle8 = 1;
inline constexpr std::uint32_t kBiRle4 = 2;
inline constexpr std::uint32_t kBiBitfields = 3;

// Bytes of one pixel row in a device-independent bitmap: padded to a multiple of 4.
constexpr std::uint64_t DibRowBytes(std::uint32_t nBitsPerPixel, std::uint32_t nWidth) {
    return ((static_cast<std::uint64_t>(nBitsPerPixel) * nWidth + 31) / 32) * 4;
}

// What the first bytes of a BMP file promise, checked against the file's size:
// the signature, a known info header size, one plane, a known depth and
// compression, a width and height of 1 to 65535 pixels, and for uncompressed
// pixels enough bytes behind the pixel offset. False for anything else.
bool BmpHeaderUsable(std::span<const std::uint8_t> fileStart, std::uint64_t nFileSize);

struct RgbColour {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    friend bool operator==(const RgbColour&, const RgbColour&) = default;
};

// A decoded image as a device-independent bitmap holds it: the rows bottom row
// first, each DibRowBytes long; 1- and 4-bit pixels packed leftmost pixel in the
// most significant bits; 24 and 32 bits as blue, green, red (and a fourth byte).
// Images of 8 bits or fewer carry their colour table.
struct DecodedImage {
    std::uint32_t nWidth = 0;
    std::uint32_t nHeight = 0;
    std::uint8_t nBitsPerPixel = 0;
    std::vector<std::uint8_t> abBits;
    std::vector<RgbColour> aColours;

    std::uint64_t RowBytes() const { return DibRowBytes(nBitsPerPixel, nWidth); }
};

// The most pixels a decoder accepts for one image (the record holds 16-bit sizes).
inline constexpr std::uint64_t kMaxDecodedPixels = 64ull * 1024 * 1024;

// The decoders; nothing when the bytes are not a complete image of the kind.
std::optional<DecodedImage> DecodeBmp(std::span<const std::uint8_t> file);
// GIF: the first image on its logical screen, 8 bits per pixel.
std::optional<DecodedImage> DecodeGif(std::span<const std::uint8_t> file);
// JPEG: 24 bits per pixel, 8 bits (a grey ramp as colour table) for a greyscale file.
std::optional<DecodedImage> DecodeJpeg(std::span<const std::uint8_t> file);
// The decoder of the kind.
std::optional<DecodedImage> DecodeImage(ImageFileKind kind, std::span<const std::uint8_t> file);

}  // namespace tarvik
