// Raster font files on arbitrary bytes: a font or a reason, never both; an
// accepted font has fields the record's single bytes hold and one glyph of
// row bytes x height per character; written again as a file of our own and
// read back, it gives the same glyphs (the bits right of the width cleared).
#include "fuzz_support.h"
#include "graphics/font_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tarvik;
    RasterFontError error = RasterFontError::None;
    const std::optional<RasterFont> font = ParseRasterFont(std::span<const std::uint8_t>(data, size), &error);
    fuzz::Check(font.has_value() == (error == RasterFontError::None), "a font or a reason");
    fuzz::Check(font.has_value() == RasterFontErrorText(error).empty(), "every reason has a text");
    if (!font) {
        return 0;
    }
    fuzz::Check(font->nWidth <= 255 && font->nHeight <= 255 && font->nGlyphBytes <= 255, "single-byte fields");
    fuzz::Check(font->nRowBytes == (font->nWidth + 7) / 8 && font->nGlyphBytes == font->nRowBytes * font->nHeight,
                "row bytes and glyph bytes");
    fuzz::Check(font->abGlyphs.size() == std::size_t{font->CharCount()} * font->nGlyphBytes, "one glyph per character");

    RasterFontDrawing drawing;
    drawing.nWidth = static_cast<std::uint16_t>(font->nWidth);
    drawing.nHeight = static_cast<std::uint16_t>(font->nHeight);
    drawing.nFirstChar = font->nFirstChar;
    drawing.nLastChar = font->nLastChar;
    std::vector<std::uint8_t> masked = font->abGlyphs;
    for (std::uint32_t i = 0; i < font->CharCount(); ++i) {
        for (std::uint32_t row = 0; row < font->nHeight; ++row) {
            std::uint8_t* bits =
                masked.data() + std::size_t{i} * font->nGlyphBytes + std::size_t{row} * font->nRowBytes;
            for (std::uint32_t col = 0; col < font->nRowBytes * 8; ++col) {
                const std::uint8_t bit = static_cast<std::uint8_t>(0x80u >> (col % 8));
                if (col >= font->nWidth) {
                    bits[col / 8] = static_cast<std::uint8_t>(bits[col / 8] & ~bit);
                } else {
                    drawing.abPixels.push_back((bits[col / 8] & bit) != 0 ? 1 : 0);
                }
            }
        }
    }
    const std::vector<std::uint8_t> written = WriteRasterFontFile(drawing);
    const std::optional<RasterFont> again = ParseRasterFont(std::span<const std::uint8_t>(written), &error);
    fuzz::Check(again.has_value(), "a written font reads back");
    fuzz::Check(again->nWidth == font->nWidth && again->nHeight == font->nHeight &&
                    again->nFirstChar == font->nFirstChar && again->nLastChar == font->nLastChar,
                "the same sizes and range");
    fuzz::Check(again->abGlyphs == masked, "the same glyphs");
    return 0;
}
