// Raster font files: the checks and the glyph conversion of the font section,
// and the writer of version 3.00 files. See font_file.h.
#include "graphics/font_file.h"

#include "platform/le.h"

#include <algorithm>

namespace tarvik {

namespace {

// Header fields of a version 3.00 file that the font section reads.
constexpr std::size_t kVersionOffset = 0;     // dfVersion
constexpr std::size_t kTypeOffset = 66;       // dfType, bit 0 set for a vector font
constexpr std::size_t kPixWidthOffset = 86;   // dfPixWidth
constexpr std::size_t kPixHeightOffset = 88;  // dfPixHeight
constexpr std::size_t kFirstCharOffset = 95;  // dfFirstChar
constexpr std::size_t kLastCharOffset = 96;   // dfLastChar

constexpr std::uint32_t kMaxFieldValue = 0xFF;  // width, height and bytes per glyph are single bytes in the record

}  // namespace

// Checks the header from the version onwards, then copies glyph by glyph, turning the file's
// column order into rows. The result is built in a local, so a bad glyph late in the table yields
// nothing rather than half a font. A caller that needs no reason may pass a null error.
std::optional<RasterFont> ParseRasterFont(std::span<const std::uint8_t> file, RasterFontError* error) {
    auto fail = [error](RasterFontError e) -> std::optional<RasterFont> {
        if (error != nullptr) {
            *error = e;
        }
        return std::nullopt;
    };
    const LeReader r(file);
    // Only the version word is needed at first, so a short file of another version is reported as
    // NotVersion300 and not as Truncated.
    if (!r.has(0, 2)) {
        return fail(RasterFontError::Truncated);
    }
    if (r.u16(kVersionOffset) != RasterFont::kVersion300) {
        return fail(RasterFontError::NotVersion300);
    }
    if (!r.has(0, RasterFont::kHeaderSize)) {
        return fail(RasterFontError::Truncated);
    }
    // The whole word must be zero: any set bit, not just bit 0, ends in NotRaster.
    if (r.u16(kTypeOffset) != 0) {
        return fail(RasterFontError::NotRaster);
    }
    RasterFont font;
    font.nWidth = r.u16(kPixWidthOffset);
    font.nHeight = r.u16(kPixHeightOffset);
    font.nFirstChar = r.u8(kFirstCharOffset);
    font.nLastChar = r.u8(kLastCharOffset);
    // CharCount subtracts unsigned values, so a reversed range would give 0 or a huge count for
    // the resize below. Equal codes are fine and mean one glyph.
    if (font.nLastChar < font.nFirstChar) {
        return fail(RasterFontError::BadRange);
    }
    // Rounded up to whole bytes: a width of 12 takes 2 bytes per row, and with a height of 16 each
    // glyph takes 32.
    font.nRowBytes = (font.nWidth + 7) / 8;
    font.nGlyphBytes = font.nRowBytes * font.nHeight;
    // Must come before the allocation: it holds the glyph data to 256 x 255 = 65280 bytes. It also
    // lets the record writer narrow these values to single bytes. Width and height are tested as
    // well as their product, since 1 byte per row times a height of 200 says nothing about the
    // width field.
    if (font.nWidth > kMaxFieldValue || font.nHeight > kMaxFieldValue || font.nGlyphBytes > kMaxFieldValue) {
        return fail(RasterFontError::TooLarge);
    }

    const std::uint32_t nCount = font.CharCount();
    font.abGlyphs.resize(static_cast<std::size_t>(nCount) * font.nGlyphBytes);
    for (std::uint32_t i = 0; i < nCount; ++i) {
        // Only the entries of real characters are read; a sentinel entry behind them is neither
        // needed nor checked.
        const std::size_t entry = RasterFont::kHeaderSize + RasterFont::kGlyphEntrySize * i;
        if (!r.has(entry, RasterFont::kGlyphEntrySize)) {
            return fail(RasterFontError::Truncated);
        }
        const std::uint32_t nBitmap = r.u32(entry + 2);  // the width at entry + 0 is not used
        // The bitmap offset counts from the start of the file and comes from the file itself, so
        // the whole glyph must be shown to lie inside before the span is taken.
        if (!r.has(nBitmap, font.nGlyphBytes)) {
            return fail(RasterFontError::Truncated);
        }
        // The file stores each 8-pixel column top to bottom, one column after the other.
        const std::span<const std::uint8_t> columns = r.bytes(nBitmap, font.nGlyphBytes);
        // Each glyph has its fixed place in the output, whatever order or overlap the bitmap
        // offsets have in the file.
        std::uint8_t* out = font.abGlyphs.data() + static_cast<std::size_t>(i) * font.nGlyphBytes;
        for (std::uint32_t row = 0; row < font.nHeight; ++row) {
            // Gathers one row from all columns. With 2 row bytes and a height of 16, row 3 is made
            // of columns[3] and columns[19].
            for (std::uint32_t c = 0; c < font.nRowBytes; ++c) {
                *out++ = columns[c * font.nHeight + row];
            }
        }
    }
    // Set only once every glyph has passed, so None always goes with a returned font.
    if (error != nullptr) {
        *error = RasterFontError::None;
    }
    return font;
}

// Views the same bytes as unsigned without copying them; the text need not end in a zero.
std::optional<RasterFont> ParseRasterFont(std::string_view file, RasterFontError* error) {
    return ParseRasterFont(
        std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(file.data()), file.size()), error);
}

// The return behind the switch serves a value that is none of the enumerators.
std::string_view RasterFontErrorText(RasterFontError error) {
    switch (error) {
        case RasterFontError::None:
            return "";
        case RasterFontError::Truncated:
            return "the file is truncated";
        case RasterFontError::NotVersion300:
            return "not a version 3.00 font file";
        case RasterFontError::NotRaster:
            return "not a raster font";
        case RasterFontError::BadRange:
            return "the last character lies below the first";
        case RasterFontError::TooLarge:
            return "width, height or bytes per glyph above 255";
    }
    return "";
}

// Computes the whole layout first, then fills header, glyph table, bitmaps and face name at those
// offsets. The drawing must have its last character at or above the first and hold CharCount x
// height x width pixel values, because Pixel indexes them without a check.
std::vector<std::uint8_t> WriteRasterFontFile(const RasterFontDrawing& d) {
    const std::uint32_t nCount = d.CharCount();
    const std::uint32_t nRowBytes = (d.nWidth + 7u) / 8u;
    const std::uint32_t nGlyphBytes = nRowBytes * d.nHeight;
    const std::size_t nTable = RasterFont::kHeaderSize;
    // For the default 96 characters of 8x8 the bitmaps start at 148 + 6 x 97 = 730, the face name
    // at 730 + 768 = 1498, and the file is 1498 + 6 + 1 = 1505 bytes long.
    const std::size_t nBits = nTable + RasterFont::kGlyphEntrySize * (nCount + 1);  // with the sentinel entry
    const std::size_t nFace = nBits + static_cast<std::size_t>(nCount) * nGlyphBytes;
    const std::size_t nSize = nFace + d.strFace.size() + 1;
    // The zero fill is relied on twice: the pixel loop only sets bits, and the byte behind the
    // face name stays as its terminator.
    std::vector<std::uint8_t> file(nSize, 0);
    LeWriter w(file);

    w.u16(0, RasterFont::kVersion300);                  // dfVersion
    w.u32(2, static_cast<std::uint32_t>(nSize));        // dfSize
    w.fixedText(6, 60, "Tarvik raster font");           // dfCopyright
    w.u16(66, 0);                                       // dfType: raster
    w.u16(68, d.nPoints);                               // dfPoints
    w.u16(70, 96);                                      // dfVertRes
    w.u16(72, 96);                                      // dfHorizRes
    w.u16(74, d.nAscent != 0 ? d.nAscent : d.nHeight);  // dfAscent
    w.u16(76, 0);                                       // dfInternalLeading
    w.u16(78, 0);                                       // dfExternalLeading
    w.u8(80, 0);                                        // dfItalic
    w.u8(81, 0);                                        // dfUnderline
    w.u8(82, 0);                                        // dfStrikeOut
    w.u16(83, 400);                                     // dfWeight
    w.u8(85, 0);                                        // dfCharSet: ANSI
    w.u16(86, d.nWidth);                                // dfPixWidth
    w.u16(88, d.nHeight);                               // dfPixHeight
    w.u8(90, 0x30);                                     // dfPitchAndFamily: fixed pitch, modern
    w.u16(91, d.nWidth);                                // dfAvgWidth
    w.u16(93, d.nWidth);                                // dfMaxWidth
    w.u8(95, d.nFirstChar);                             // dfFirstChar
    w.u8(96, d.nLastChar);                              // dfLastChar
    w.u8(97, 0);                                        // dfDefaultChar, relative to the first
    w.u8(98, 0);                                        // dfBreakChar, relative to the first
    w.u16(99, static_cast<std::uint16_t>(nRowBytes));   // dfWidthBytes
    w.u32(101, 0);                                      // dfDevice
    w.u32(105, static_cast<std::uint32_t>(nFace));      // dfFace
    w.u32(109, 0);                                      // dfBitsPointer
    w.u32(113, static_cast<std::uint32_t>(nBits));      // dfBitsOffset
    w.u8(117, 0);                                       // dfReserved
    w.u32(118, 0x11);                                   // dfFlags: DFF_FIXED | DFF_1COLOR
    w.u16(122, 0);                                      // dfAspace
    w.u16(124, 0);                                      // dfBspace
    w.u16(126, 0);                                      // dfCspace
    w.u32(128, 0);                                      // dfColorPointer
    w.fill(132, 16, 0);                                 // dfReserved1

    // Runs one step past the last character for the sentinel. With 96 default glyphs, entry 96
    // points at 730 + 95 x 8 = 1490, the same bitmap as entry 95.
    for (std::uint32_t i = 0; i <= nCount; ++i) {
        const std::size_t entry = nTable + RasterFont::kGlyphEntrySize * i;
        const std::uint32_t nGlyph = std::min(i, nCount - 1);  // the sentinel repeats the last glyph
        w.u16(entry, d.nWidth);                                // glyph width
        w.u32(entry + 2, static_cast<std::uint32_t>(nBits + std::size_t{nGlyph} * nGlyphBytes));  // bitmap offset
    }
    for (std::uint32_t i = 0; i < nCount; ++i) {
        const std::size_t base = nBits + static_cast<std::size_t>(i) * nGlyphBytes;
        for (std::uint32_t row = 0; row < d.nHeight; ++row) {
            for (std::uint32_t col = 0; col < d.nWidth; ++col) {
                if (d.Pixel(i, row, col)) {
                    // The inverse of the gathering in ParseRasterFont. At height 16, the pixel in
                    // row 3, column 10 goes to byte 1 x 16 + 3 = 19 of its glyph with mask 0x80 >>
                    // 2 = 0x20.
                    file[base + std::size_t{col / 8} * d.nHeight + row] |=
                        static_cast<std::uint8_t>(0x80u >> (col % 8));
                }
            }
        }
    }
    w.bytes(nFace, d.strFace);
    return file;
}

}  // namespace tarvik
