// Raster font files (Windows .FNT, version 3.00): the header fields the font
// section reads, the checks that a file can be carried in a font record, the
// conversion of its column-major glyph bitmaps into the record's rows, and a
// writer of such files (the example's font, the tests and the benchmark).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tarvik {

// The parts of a version 3.00 raster font file that a font record carries.
struct RasterFont {
    static constexpr std::size_t kHeaderSize = 148;    // the fixed header of a version 3.00 file
    static constexpr std::size_t kGlyphEntrySize = 6;  // u16 width, u32 bitmap offset
    static constexpr std::uint16_t kVersion300 = 0x0300;

    std::uint32_t nWidth = 0;       // dfPixWidth
    std::uint32_t nHeight = 0;      // dfPixHeight
    std::uint8_t nFirstChar = 0;    // dfFirstChar
    std::uint8_t nLastChar = 0;     // dfLastChar
    std::uint32_t nRowBytes = 0;    // width / 8 rounded up
    std::uint32_t nGlyphBytes = 0;  // row bytes x height, per glyph
    // The glyphs of first..last in order, each height rows of row-bytes bytes,
    // top row first, most significant bit the leftmost pixel.
    std::vector<std::uint8_t> abGlyphs;

    std::uint32_t CharCount() const { return static_cast<std::uint32_t>(nLastChar) - nFirstChar + 1; }
};

// Why a file cannot be carried (each gives the font section's "cannot be loaded" message).
enum class RasterFontError {
    None,
    Truncated,      // shorter than the header, or a glyph table entry or bitmap past the end
    NotVersion300,  // dfVersion is not 3.00
    NotRaster,      // dfType marks a vector font
    BadRange,       // last character below the first
    TooLarge,       // width, height or bytes per glyph above 255: the record's 8-bit fields cannot hold them
};

// Reads the file's bytes as a raster font; on failure nothing, and `error` says why.
std::optional<RasterFont> ParseRasterFont(std::span<const std::uint8_t> file, RasterFontError* error = nullptr);
std::optional<RasterFont> ParseRasterFont(std::string_view file, RasterFontError* error = nullptr);
std::string_view RasterFontErrorText(RasterFontError error);

// A raster font to write as a version 3.00 file: fixed pitch, `pixels` holds
// for each character first..last `height` rows of `width` values (non-zero = ink).
struct RasterFontDrawing {
    std::uint16_t nWidth = 8;
    std::uint16_t nHeight = 8;
    std::uint8_t nFirstChar = 32;
    std::uint8_t nLastChar = 127;
    std::string strFace = "Tarvik";
    std::uint16_t nPoints = 10;
    std::uint16_t nAscent = 0;           // 0: the height
    std::vector<std::uint8_t> abPixels;  // (last - first + 1) x height x width

    std::uint32_t CharCount() const { return static_cast<std::uint32_t>(nLastChar) - nFirstChar + 1; }
    bool Pixel(std::uint32_t index, std::uint32_t row, std::uint32_t col) const {
        return abPixels[(static_cast<std::size_t>(index) * nHeight + row) * nWidth + col] != 0;
    }
};

// The bytes of a version 3.00 .FNT file of the drawing: the 148-byte header,
// the glyph table (one entry more than characters, the sentinel), the glyph
// bitmaps column by column (each 8-pixel column top to bottom), the face name.
std::vector<std::uint8_t> WriteRasterFontFile(const RasterFontDrawing& drawing);

}  // namespace tarvik
