// The mask preview: every mask of an image drawn as the panel would show it,
// from the image alone (its system information, palette, bitmaps, raster
// fonts, texts and element records as the inspector decodes them), one PNG
// per mask and language and an HTML index of them all (tarvik-dump --render).
#pragma once

#include "graphics/dib.h"
#include "image/dump.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace tarvik {

// An RGB picture, row by row from the top; every write outside it is dropped.
struct PreviewCanvas {
    std::uint32_t nWidth = 0;
    std::uint32_t nHeight = 0;
    std::vector<RgbColour> pixels;

    PreviewCanvas(std::uint32_t width, std::uint32_t height, RgbColour paper = {255, 255, 255});
    void Set(std::int64_t x, std::int64_t y, RgbColour c);
    RgbColour At(std::uint32_t x, std::uint32_t y) const { return pixels[std::size_t{y} * nWidth + x]; }
    void Fill(std::int64_t x, std::int64_t y, std::int64_t w, std::int64_t h, RgbColour c);
    // A one-pixel outline inside the box.
    void Frame(std::int64_t x, std::int64_t y, std::int64_t w, std::int64_t h, RgbColour c);
    // A line from (x1, y1) to (x2, y2), `thickness` pixels wide (a square pen from the line's pixel to the right and
    // down).
    void Line(std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2, std::uint32_t thickness, RgbColour c);
};

// The colour an element record holds, for the device's colour depth: a palette
// index at 8 bits, 5-5-5 / 5-6-5 (blue in the high bits) at 15 / 16 bits,
// 0xRRGGBB at 24 and 32 bits.
RgbColour DeviceColour(std::uint32_t value, std::uint32_t colourDepth, std::span<const RgbColour> palette);

// One mask of the image drawn in one language.
struct MaskPreview {
    std::uint32_t nMaskId = 0;    // the mask's resource ID
    std::uint16_t nLanguage = 0;  // the language code (1031)
    PreviewCanvas canvas{0, 0};
};

// What an image holds for its masks, read from the inspection of the image
// (decoded with the inspector's decoders) and the image bytes.
class MaskPreviewer {
public:
    // `fontFolders`: where a TrueType font record's file is looked for (beside the image, the device's FONTS).
    MaskPreviewer(const ImageInspection& inspection, std::span<const std::uint8_t> image,
                  std::vector<std::filesystem::path> fontFolders = {});
    ~MaskPreviewer();
    MaskPreviewer(const MaskPreviewer&) = delete;
    MaskPreviewer& operator=(const MaskPreviewer&) = delete;

    std::uint32_t DisplayWidth() const { return m_nWidth; }
    std::uint32_t DisplayHeight() const { return m_nHeight; }
    std::uint32_t ColourDepth() const { return m_nDepth; }
    // The language codes of the text table in its order (one 0 when the image has no texts).
    const std::vector<std::uint16_t>& Languages() const { return m_languages; }
    // The resource IDs of the masks in image order (the default components left out).
    std::vector<std::uint32_t> MaskIds() const;
    // The mask drawn in the language.
    MaskPreview Render(std::uint32_t maskId, std::uint16_t language) const;

private:
    using Fields = std::map<std::string, std::int64_t>;  // numeric fields by name
    struct RasterGlyphs {
        std::uint32_t nWidth = 0, nHeight = 0, nFirst = 0, nLast = 0, nGlyphBytes = 0;
        std::span<const std::uint8_t> record;
    };
    struct TrueTypeFace;  // a FreeType face of the font file
    struct FontEntry {
        std::optional<RasterGlyphs> raster;
        std::string strFace;                     // a TrueType font's face name
        std::string strFile;                     // and its file name
        std::shared_ptr<TrueTypeFace> trueType;  // when its file was found
    };
    struct BitmapEntry {
        std::uint32_t nWidth = 0, nHeight = 0, nBits = 0;
        std::span<const std::uint8_t> record;  // embedded pixels only
    };

    void DrawElement(PreviewCanvas& canvas, const Fields& e, std::uint16_t language) const;
    void DrawBitmap(PreviewCanvas& canvas, std::int64_t x, std::int64_t y, std::uint32_t id) const;
    // The text in the font at (x, y) in `ink`; the width and height it covers.
    std::pair<std::int64_t, std::int64_t> DrawText(PreviewCanvas& canvas, std::int64_t x, std::int64_t y,
                                                   const std::u16string& text, std::uint32_t fontId,
                                                   std::uint16_t language, RgbColour ink) const;
    std::pair<std::int64_t, std::int64_t> DrawTrueType(PreviewCanvas& canvas, std::int64_t x, std::int64_t y,
                                                       const std::u16string& text, TrueTypeFace& face,
                                                       RgbColour ink) const;
    std::u16string Text(std::uint32_t id, std::uint16_t language) const;
    // The colour field of the element; `absent` when the record does not hold it.
    RgbColour Colour(const Fields& e, const char* name, RgbColour absent) const;
    std::int64_t FontHeight(std::uint32_t fontId, std::uint16_t language) const;
    std::uint32_t DeviceFont(std::uint32_t fontId, std::uint16_t language) const;

    std::uint32_t m_nWidth = 0, m_nHeight = 0, m_nDepth = 16;
    std::vector<RgbColour> m_palette;
    std::vector<std::uint16_t> m_languages;
    std::map<std::uint16_t, std::map<std::uint32_t, std::u16string>> m_texts;  // by language, then text ID
    std::map<std::uint32_t, FontEntry> m_fonts;
    std::uint32_t m_defaultFont = 0;  // the device's default font record, 0 without one
    std::map<std::pair<std::uint32_t, std::uint16_t>, std::uint32_t> m_deviceFonts;  // (font, language) -> font
    std::map<std::uint32_t, BitmapEntry> m_bitmaps;
    std::vector<std::pair<std::uint32_t, std::vector<Fields>>> m_masks;  // resource ID, element records
    void* m_pFreeType = nullptr;  // the FreeType library, made for the first TrueType file found
};

// Writes DIR/mask_<ID>_<language>.png for every mask and language and DIR/index.html;
// `maskName` gives a mask's name by resource ID (may be empty); TrueType font files are looked for in
// `fontFolders`. False with the reason in `error`.
bool RenderMaskPreviews(const ImageInspection& inspection, std::span<const std::uint8_t> image,
                        const std::filesystem::path& folder, const std::vector<std::filesystem::path>& fontFolders,
                        const std::function<std::string(std::uint32_t)>& maskName, std::string* error);

}  // namespace tarvik
