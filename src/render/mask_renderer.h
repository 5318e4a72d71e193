// The mask renderer: every mask of an image drawn with QPainter as the panel
// will show it, from the image alone: the display's size and colour depth of
// the system info, the palette, the bitmaps (1- and 4-bit ones take the device
// palette's first colours, as on the panel), the raster fonts glyph for glyph,
// TrueType fonts through Qt at the element's size and style, the texts of each
// language, and every element record read by its declared fields
// (masks/element_records.h) with sample values in the element's own format.
// The base masks' elements come first in a mask's record, so they lie beneath.
// Used by tarvik-dump --render and by the viewer tarvik-view.
#pragma once

#include "graphics/dib.h"
#include "image/dump.h"

#include <QImage>
#include <QRect>

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tarvik {

// The colour an element record holds, for the device's colour depth: a palette
// index at 8 bits and below, 5-5-5 / 5-6-5 (blue in the high bits) at 15 / 16 bits,
// 0xRRGGBB at 24 and 32 bits.
RgbColour DeviceColour(std::uint32_t value, std::uint32_t colourDepth, std::span<const RgbColour> palette);

// A colour as a display of that depth shows it (the low bits of 15- and 16-bit displays dropped).
RgbColour ShownColour(RgbColour c, std::uint32_t colourDepth);

struct RenderOptions {
    // Elements with a visibility password level above it are left out; without one every element is drawn.
    std::optional<std::uint32_t> nVisibilityLevel;
};

// One element of a mask record as the viewer and the index page point at it.
struct MaskElement {
    std::size_t nIndex = 0;                // its place in the mask record (0 the background)
    std::uint8_t nTyp = 0;                 // the record type (kTyp*)
    std::uint32_t nResId = 0;              // the element header's resource ID
    QRect box;                             // where it is drawn; empty for an element without a place (a key)
    std::uint32_t nFollowUpMask = 0;       // a key's or touch key's follow-up mask (a mask of the image), else 0
    std::uint32_t nKeyCode = 0;            // a key's key code
    std::span<const std::uint8_t> record;  // the element record's bytes
};

class MaskRenderer {
public:
    // `fontFolders`: where a TrueType font record's file is looked for (beside the image, the device's FONTS).
    MaskRenderer(const ImageInspection& inspection, std::span<const std::uint8_t> image,
                 std::vector<std::filesystem::path> fontFolders = {});
    ~MaskRenderer();
    MaskRenderer(const MaskRenderer&) = delete;
    MaskRenderer& operator=(const MaskRenderer&) = delete;

    std::uint32_t DisplayWidth() const { return m_nWidth; }
    std::uint32_t DisplayHeight() const { return m_nHeight; }
    std::uint32_t ColourDepth() const { return m_nDepth; }
    // The language codes of the text table in its order (one 0 when the image has no texts).
    const std::vector<std::uint16_t>& Languages() const { return m_languages; }
    // The resource IDs of the masks in image order (the default components left out).
    std::vector<std::uint32_t> MaskIds() const;
    bool HasMask(std::uint32_t maskId) const;
    // The elements of the mask's record in record order (nothing for an unknown mask).
    std::vector<MaskElement> Elements(std::uint32_t maskId) const;
    // The element's declared fields with their values, in record order ("name", "value").
    static std::vector<std::pair<std::string, std::string>> ElementFields(const MaskElement& element);
    // A text of the image in the language (the first language's where the language lacks it).
    std::u16string Text(std::uint32_t id, std::uint16_t language) const;

    // The mask drawn in the language, at the display's size (RGB32).
    QImage Render(std::uint32_t maskId, std::uint16_t language, const RenderOptions& options = {}) const;

private:
    struct RasterGlyphs {
        std::uint32_t nWidth = 0, nHeight = 0, nFirst = 0, nLast = 0, nGlyphBytes = 0;
        std::span<const std::uint8_t> record;
    };
    struct FontEntry {
        std::optional<RasterGlyphs> raster;
        std::string strFace;  // a TrueType font's face name
        std::string strFile;  // and its file name
        QString family;       // the Qt family of its file, when the file was found
    };
    struct BitmapEntry {
        std::uint32_t nWidth = 0, nHeight = 0, nBits = 0;
        std::span<const std::uint8_t> record;  // embedded pixels only
    };
    struct MaskSpan {
        std::uint32_t nResId = 0;
        std::span<const std::uint8_t> record;
    };
    struct TextStyle;  // a text to draw: its font, size and style
    class Canvas;      // the painter over the picture

    void DrawElement(Canvas& canvas, const MaskElement& e, std::uint16_t language) const;
    void DrawBitmap(Canvas& canvas, std::int64_t x, std::int64_t y, std::uint32_t id) const;
    // The text at (x, y); the width and height it covers.
    QSize DrawText(Canvas& canvas, std::int64_t x, std::int64_t y, const std::u16string& text, const TextStyle& style,
                   std::uint16_t language, RgbColour ink) const;
    QSize TextSize(const std::u16string& text, const TextStyle& style, std::uint16_t language) const;
    RgbColour Colour(std::uint32_t value) const;
    std::int64_t FontHeight(std::uint32_t fontId, std::uint16_t language) const;
    std::uint32_t DeviceFont(std::uint32_t fontId, std::uint16_t language) const;
    // The sample moment in the format text `formatId`, in `absent` where the image has no such text.
    std::u16string DateTimeSample(std::uint32_t formatId, std::uint16_t language, std::u16string_view absent) const;

    std::uint32_t m_nWidth = 0, m_nHeight = 0, m_nDepth = 16;
    std::vector<RgbColour> m_palette;
    std::vector<std::uint16_t> m_languages;
    std::map<std::uint16_t, std::map<std::uint32_t, std::u16string>> m_texts;  // by language, then text ID
    std::map<std::uint32_t, FontEntry> m_fonts;
    std::uint32_t m_defaultFont = 0;  // the device's default font record, 0 without one
    std::map<std::pair<std::uint32_t, std::uint16_t>, std::uint32_t> m_deviceFonts;  // (font, language) -> font
    std::map<std::uint32_t, BitmapEntry> m_bitmaps;
    std::vector<MaskSpan> m_masks;  // the mask records, read when a mask is drawn
    std::vector<int> m_appFonts;    // the font files given to Qt, removed again with the renderer
};

}  // namespace tarvik
